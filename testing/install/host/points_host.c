/* A host of the installed client library: prints five measured points of
 * the server that the library's settings name, with the simulated probe's
 * tip active. Exit 0 once they came, 1 after 60 s without. */
#include <MeasureLink.h>
#include <stdatomic.h>
#include <stdio.h>
#include <unistd.h>

static atomic_int points, connected;
static void onPoint(double* p, double* d, int mode)
{
    printf("%.3f %.3f %.3f\n", p[0], p[1], p[2]);
    ++points;
}
static void onConnection(bool up)
{
    connected = up;
}

int main(void)
{
    setMeasureCB(onPoint);
    setConnectionCB(onConnection);
    openOmbrelConnection("OSP");
    for (int i = 0; i < 600 && !connected; ++i) usleep(100000);
    activateStylus("SIMTIP", 0.0, 0);
    for (int i = 0; i < 600 && points < 5; ++i) usleep(100000);
    closeOmbrelConnection();
    return points < 5;
}
