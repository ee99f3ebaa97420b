#ifndef HOSTDRV_H
#define HOSTDRV_H

/* The measuring-machine driver libHostdrv.so that a host inspection package
 * loads: probed points, tracking positions, stylus changes and the probe's
 * cancel button become numbered events of one host callback; the OK button
 * becomes an Enter key press for the focused window. Functions that answer a
 * query return 1; the numerical-control family returns 400. */

#include <stdint.h>

#ifdef __cplusplus
namespace win {
struct MSG;
}
typedef win::MSG HostdrvMsg;
extern "C" {
#else
typedef struct HostdrvMsg HostdrvMsg;
#endif

/* Called with an event code and its data (null where the table says so); the
 * result is not used. Called on the host's thread and on the client
 * library's thread. */
typedef int32_t (*HostEventCallback)(int32_t code, void* data);

enum {
    HOSTDRV_EVENT_PROBED_POINT = 101,  /* null: read it with gi_GetLastProbedPoint */
    HOSTDRV_EVENT_HEAD_ANGLES = 102,   /* null */
    HOSTDRV_EVENT_POSITION = 105,      /* HostdrvDirectionRecord*, valid during the call */
    HOSTDRV_EVENT_HOME = 107,          /* null */
    HOSTDRV_EVENT_STYLUS = 113,        /* double*: the stylus diameter */
    HOSTDRV_EVENT_CONNECTING = 120,    /* the address of gi_NcRTMove */
    HOSTDRV_EVENT_PTMEAS = 121,        /* double*: the move value */
    HOSTDRV_EVENT_RTMOVE = 122,        /* double*: the move value */
    HOSTDRV_EVENT_CANCEL = 504         /* null */
};

/* The data of event 105. Natural alignment puts the doubles at offset 8:
 * head at 0, kind at 4, i, j, k at 8, 16, 24; 32 bytes in all. */
typedef struct HostdrvDirectionRecord {
    int32_t head; /* 32 */
    int32_t kind; /* 1 */
    double i, j, k; /* the measured direction */
} HostdrvDirectionRecord;

int32_t gi_Init(HostEventCallback callback);
int32_t gi_Exit(void);

/* Pointer arguments: a null one answers 0 and is not written. */
int32_t gi_GetLastProbedPoint(double* point6); /* x, y, z, i, j, k (mm); 0 when no new point */
int32_t gi_GetActualPosition(double* position3); /* x, y, z (mm) */
int32_t gi_GetLastPositionPoint(void);
int32_t gi_WantManualProbedPoint(void);
int32_t gi_WantManualRecordPoint(void);
int32_t gi_GetPHAngles(double* angles2);
int32_t gi_GestLastErrorSeqId(int32_t* id);
int32_t gi_GetVersion(int32_t* version);
const char* gi_GetDriverId(void);
const char* gi_GetDriverConfiguration(void);
const char* gi_GetDriverDevId(void);
int32_t gi_Home(void);
int32_t gi_SetCmmMode(int32_t mode); /* 200 or 201; 0 for any other */
int32_t gi_GetCmmMode(int32_t* mode);

int32_t gi_NcApproach(void);
int32_t gi_NcEndBlock(void);
int32_t gi_NcGoto(void);
int32_t gi_NcMeasureSpeed(void);
int32_t gi_NcPositionSpeed(void);
int32_t gi_NcRetract(void);
int32_t gi_NcSearch(void);
int32_t gi_NcStopDistance(void);
int32_t gi_NcRTMove(int32_t unused, double value);
int32_t gi_NcPtmeas(int32_t unused, const double* point6);
int32_t gi_NcPhAngles(int32_t unused, const double* angles2);
int32_t gi_NcEndNC(void);

/* The library application object's message pre-translation. */
int32_t gi_FilterDllMsg(HostdrvMsg* msg);

#ifdef __cplusplus
}
#endif

#endif
