/* Prints measured points through the asynchronous C API of libMeasureLink.
 * Standard output holds a header line naming the columns, then one line per
 * point: the tip "x y z" (mm), its direction "dx dy dz" (a unit vector) and
 * the measuring mode (0 tracking, 1 one-shot, 2 multi-shot). Anything else
 * goes to standard error: the library's warnings and errors (its full log is
 * its log file) and, when the run fails, one line saying why. The server's
 * address and port come from the client library's settings (the registry's
 * data path and its config/configOSP.cfg), else 127.0.0.1:8001.
 *
 * Once connected it activates the stylus tip RUN_TIP (default SIMTIP, the
 * simulated probe's): the server measures with an active tip only.
 * RUN_POINTS (default 20) points are printed; RUN_SECONDS (default 120) is
 * the longest wait. Exit 0 once all came, 1 otherwise. It takes no
 * argument: --help prints the usage, anything else is refused (exit 2). */

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "clients/measurelink/MeasureLink.h"

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static int wanted = 20;
static int printed = 0;
static int connection = -1; /* -1 none yet, 0 lost or failed, 1 up */
static int everConnected = 0;

static void onMeasure(double* p, double* d, int mode)
{
    pthread_mutex_lock(&lock);
    if (printed < wanted) {
        printf("%.4f %.4f %.4f  %.5f %.5f %.5f  %d\n", p[0], p[1], p[2], d[0], d[1], d[2], mode);
        fflush(stdout);
        ++printed;
        pthread_cond_broadcast(&changed);
    }
    pthread_mutex_unlock(&lock);
}

static void onConnection(bool connected)
{
    pthread_mutex_lock(&lock);
    connection = connected ? 1 : 0;
    if (connected) everConnected = 1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
}

static int envInt(const char* name, int fallback)
{
    const char* v = getenv(name);
    if (!v || !*v) return fallback;
    char* end = NULL;
    long n = strtol(v, &end, 10);
    return (*end || n <= 0 || n > 1000000) ? fallback : (int)n;
}

/* Waits while `busy` holds, until `deadline`; 0 once it ended. */
static int waitWhile(int (*busy)(void), const struct timespec* deadline)
{
    int rc = 0;
    while (busy() && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&changed, &lock, deadline);
    return busy() ? -1 : 0;
}

static int connecting(void) { return connection == -1; }
static int collecting(void) { return printed < wanted && connection != 0; }
static int stillUp(void) { return connection == 1; }

static const char usage[] =
    "usage: measure-points\n"
    "  Connects to the tracker server named in the client library's settings\n"
    "  (the registry's data path and its config/configOSP.cfg, else\n"
    "  127.0.0.1:8001), activates the stylus tip RUN_TIP (default SIMTIP) and\n"
    "  prints a header, then one line per measured point: x y z (mm), the\n"
    "  direction dx dy dz and the measuring mode (0 tracking, 1 one-shot,\n"
    "  2 multi-shot). RUN_POINTS (default 20) points, waiting at most\n"
    "  RUN_SECONDS (default 120). Exit 0 once all came, 1 otherwise.\n";

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc > 1) {
        fputs(usage, stderr);
        return 2;
    }
    wanted = envInt("RUN_POINTS", 20);
    const char* tip = getenv("RUN_TIP");
    if (!tip || !*tip) tip = "SIMTIP";
    const int seconds = envInt("RUN_SECONDS", 120);
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;

    /* Errors only beside the points, the transport's included ("W"): the
     * failure of a run is told by the line below. */
    initMeasureLink("MLL_1", "W");
    setMeasureCB(onMeasure);
    setConnectionCB(onConnection);
    /* A client name the server knows: it refuses others (code 2). */
    openOmbrelConnection("OSP");

    printf("x_mm y_mm z_mm  dx dy dz  mode\n");
    fflush(stdout);

    pthread_mutex_lock(&lock);
    waitWhile(connecting, &deadline);
    const int up = connection == 1;
    pthread_mutex_unlock(&lock);
    if (up) activateStylus(tip, 0.0, 0);

    pthread_mutex_lock(&lock);
    const int timedOut = waitWhile(collecting, &deadline) != 0;
    const int got = printed;
    const int lost = connection == 0;
    const int seen = everConnected;
    pthread_mutex_unlock(&lock);

    /* A connection that is already gone has nothing to close. */
    if (!lost) {
        closeOmbrelConnection();
        pthread_mutex_lock(&lock);
        struct timespec closing;
        clock_gettime(CLOCK_REALTIME, &closing);
        closing.tv_sec += 5;
        waitWhile(stillUp, &closing);
        pthread_mutex_unlock(&lock);
    }

    if (got >= wanted) return 0;
    if (!seen)
        fprintf(stderr, "measure-points: no connection to the server\n");
    else if (lost)
        fprintf(stderr, "measure-points: connection lost after %d of %d points\n", got, wanted);
    else if (timedOut && got == 0)
        fprintf(stderr, "measure-points: connected, but no measured point came in %d s\n", seconds);
    else if (timedOut)
        fprintf(stderr, "measure-points: %d of %d points in %d s\n", got, wanted, seconds);
    return 1;
}
