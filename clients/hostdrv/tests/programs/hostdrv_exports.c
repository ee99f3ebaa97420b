/* Loads the driver library (argv[1]) with dlopen from a program written in C
 * and looks up every gi_ function; prints each one missing. Exit 0 when all
 * are there. */
#include <dlfcn.h>
#include <stdio.h>

static const char* const names[] = {
    "gi_Init", "gi_Exit", "gi_GetLastProbedPoint", "gi_GetActualPosition",
    "gi_GetLastPositionPoint", "gi_WantManualProbedPoint", "gi_WantManualRecordPoint",
    "gi_GetPHAngles", "gi_GestLastErrorSeqId", "gi_GetVersion", "gi_GetDriverId",
    "gi_GetDriverConfiguration", "gi_GetDriverDevId", "gi_Home", "gi_SetCmmMode",
    "gi_GetCmmMode", "gi_NcApproach", "gi_NcEndBlock", "gi_NcGoto", "gi_NcMeasureSpeed",
    "gi_NcPositionSpeed", "gi_NcRetract", "gi_NcSearch", "gi_NcStopDistance", "gi_NcRTMove",
    "gi_NcPtmeas", "gi_NcPhAngles", "gi_NcEndNC", "gi_FilterDllMsg"};

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    int missing = 0;
    for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (!dlsym(library, names[i])) {
            printf("missing %s\n", names[i]);
            ++missing;
        }
    }
    const char* (*driverId)(void) = (const char* (*)(void))dlsym(library, "gi_GetDriverId");
    if (driverId) printf("driver %s\n", driverId());
    printf("found %u\n", (unsigned)(sizeof names / sizeof names[0]) - missing);
    return missing ? 1 : 0;
}
