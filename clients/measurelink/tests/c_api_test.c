/* The asynchronous C API from a host written in C, against a running server
 * (driven by MeasureLinkProcess tests). Once connected it activates the
 * simulated probe's tip "SIMTIP". Prints "point x y z dx dy dz mode"
 * per measured point on stdout, the verdict on stderr.
 *
 * argv[1]: the points wanted (default 20); argv[2]: the longest wait in s
 * (default 60). Exit 0 when: the connection callback said true on a thread
 * other than the host's, the points came, and false followed the close. */

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "clients/measurelink/MeasureLink.h"

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static pthread_t hostThread;
static int wanted = 20;
static int points = 0;
static int trueCalls = 0, falseCalls = 0, trueOnHost = 0, statusCalls = 0, sensorReady = 0;

static void onMeasure(double* p, double* d, int mode)
{
    pthread_mutex_lock(&lock);
    printf("point %.6f %.6f %.6f %.6f %.6f %.6f %d\n", p[0], p[1], p[2], d[0], d[1], d[2], mode);
    fflush(stdout);
    ++points;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
}

static void onConnection(bool connected)
{
    pthread_mutex_lock(&lock);
    if (connected) {
        ++trueCalls;
        if (pthread_equal(pthread_self(), hostThread)) trueOnHost = 1;
    } else {
        ++falseCalls;
    }
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
}

static void onStatus(bool a, bool b, bool c, bool d, bool e)
{
    (void)a, (void)c, (void)d, (void)e;
    pthread_mutex_lock(&lock);
    ++statusCalls;
    if (b) sensorReady = 1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
}

static int pointsMissing(void) { return points < wanted && falseCalls == 0; }
static int noFalse(void) { return falseCalls == 0; }
static int sensorNotReady(void) { return !sensorReady && falseCalls == 0; }
static int connecting(void) { return trueCalls == 0 && falseCalls == 0; }

static void waitWhile(int (*busy)(void), int seconds)
{
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;
    int rc = 0;
    while (busy() && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&changed, &lock, &deadline);
}

int main(int argc, char** argv)
{
    if (argc > 1) wanted = atoi(argv[1]);
    const int seconds = argc > 2 ? atoi(argv[2]) : 60;
    hostThread = pthread_self();

    setMeasureCB(onMeasure);
    setConnectionCB(onConnection);
    setStatusCB(onStatus);
    /* A client name the server knows: it refuses others (code 2). */
    openOmbrelConnection("OSP");

    pthread_mutex_lock(&lock);
    waitWhile(connecting, seconds);
    const int up = trueCalls > 0 && falseCalls == 0;
    pthread_mutex_unlock(&lock);
    if (up) activateStylus("SIMTIP", 0.0, 0);

    pthread_mutex_lock(&lock);
    waitWhile(pointsMissing, seconds);
    /* The sensor's status said ready at least once (its warm-up ended). */
    waitWhile(sensorNotReady, seconds);
    const int got = points, connected = trueCalls, onHost = trueOnHost, lostEarly = falseCalls;
    const int ready = sensorReady;
    pthread_mutex_unlock(&lock);

    closeOmbrelConnection();
    pthread_mutex_lock(&lock);
    waitWhile(noFalse, 10);
    const int closed = falseCalls > lostEarly || (lostEarly && connected);
    const int statuses = statusCalls;
    pthread_mutex_unlock(&lock);

    fprintf(stderr, "c_api_test: connected %d, on host thread %d, points %d of %d, status %d, "
                    "lost early %d, false after close %d, sensor ready %d\n",
            connected, onHost, got, wanted, statuses, lostEarly, closed, ready);
    if (connected != 1) return 2;
    if (onHost) return 3;
    if (got < wanted) return 4;
    if (lostEarly || !closed) return 5;
    return 0;
}
