/* The synchronous C API from a polling host written in C, against a running
 * server (driven by MeasureLinkProcess tests). Prints one line per result:
 *   "open r", "close r", "action r";
 *   "position 1 m0 .. m15" for each new pose of getPositionS, "position r"
 *   once for each run of other results r (4: no new pose);
 *   "next r m0 .. m15" for each getNextPositionS call.
 * The verdict goes to stderr.
 *
 * argv[1]: the poses wanted of each kind (default 20); argv[2]: the longest
 * wait in s (default 60); argv[3] to argv[7], when given: a tip's name,
 * diameter and calibrated position (x y z, mm), set once connected
 * ("stylus r" per try). Exit 0 when: the connection opened, the tip was
 * acknowledged, getPositionS gave the poses with "no new pose" between any
 * two, fixed-rate filling was accepted, getNextPositionS gave a pose or a
 * placeholder (a period without a pose: a server slower than the frame rate
 * measures only the newest frame) each time, a pose first, and the close went
 * through. */

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "clients/measurelink/MeasureLink.h"

static double secondsNow(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void printPose(const char* tag, int result, const double* m)
{
    printf("%s %d", tag, result);
    for (int i = 0; i < 16; ++i) printf(" %.10f", m[i]);
    printf("\n");
}

/* Polls getPositionS every 2 ms until `wanted` new poses came or the
 * deadline passed; the poses that came, or -1 when two came without a "no
 * new pose" between them or a result was neither. */
static int pollPositions(int wanted, double deadline)
{
    double m[16];
    int buttons = 0, got = 0, last = 0, faults = 0;
    while (got < wanted && secondsNow() < deadline) {
        const int r = getPositionS(m, &buttons);
        if (r == 1) {
            if (last == 1) ++faults;
            printPose("position", 1, m);
            ++got;
        } else {
            if (r != 4) ++faults;
            if (r != last) printf("position %d\n", r);
            struct timespec pause = {0, 2000000};
            nanosleep(&pause, NULL);
        }
        last = r;
    }
    return faults ? -1 : got;
}

int main(int argc, char** argv)
{
    const int wanted = argc > 1 ? atoi(argv[1]) : 20;
    const int seconds = argc > 2 ? atoi(argv[2]) : 60;
    const double deadline = secondsNow() + seconds;

    /* A client name the server knows: it refuses others (code 2). */
    const int opened = openOmbrelConnectionS("OSP");
    printf("open %d\n", opened);
    int stylus = 1, positions = 0, action = 0, measured = 0, filled = 0;
    /* The server takes a calibration only once its probe is there: asked
     * again until acknowledged. */
    if (opened == 1 && argc > 7) {
        stylus = 0;
        while (stylus != 1 && secondsNow() < deadline) {
            stylus = setStylusCalib(argv[3], atof(argv[4]), 1, atof(argv[5]), atof(argv[6]),
                                    atof(argv[7]));
            printf("stylus %d\n", stylus);
        }
    }
    if (opened == 1 && stylus == 1) {
        positions = pollPositions(wanted, deadline);
        /* Fixed-rate filling: mode 4 with placeholders for missing poses. */
        action = setActionS(5, 1);
        printf("action %d\n", action);
        double m[16];
        int buttons = 0;
        for (int i = 0; action == 1 && i < wanted && secondsNow() < deadline; ++i) {
            const int r = getNextPositionS(m, &buttons);
            printPose("next", r, m);
            if (r == 1 || (r == 4 && measured > 0)) ++filled;
            measured += r == 1;
        }
    }
    const int closed = closeOmbrelConnectionS();
    printf("close %d\n", closed);
    fflush(stdout);

    fprintf(stderr, "c_sync_api_test: open %d, stylus %d, positions %d of %d, action %d, "
                    "measured %d and filled %d of %d, close %d\n",
            opened, stylus, positions, wanted, action, measured, filled - measured, wanted, closed);
    if (opened != 1) return 2;
    if (stylus != 1) return 7;
    if (positions != wanted) return 3;
    if (action != 1) return 4;
    if (filled != wanted) return 5;
    if (closed != 1) return 6;
    return 0;
}
