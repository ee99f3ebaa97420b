#ifndef FARLINK_H
#define FARLINK_H

/* The remote-client C API of libFarLink.so, in its host's vocabulary. The
 * callbacks run on the library's own thread; the library identifies itself
 * to the server as "MetrologXG". A null text counts as an empty one. */

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*FarMeasureCB)(double* position, double* direction, int probeMode);
typedef void (*FarConnectionCB)(bool connected);
typedef void (*FarEventCB)(void);

void initCallBackMeasure(FarMeasureCB f);
void initCallBackConnectionToServerOpened(FarConnectionCB f);
void initCallBackCancelLastMeasure(FarEventCB f);
/* Kept by nobody: never called. */
void initCallBackServerReady(FarEventCB f);
void initCallBackError(FarEventCB f);
void initCallBackProbeCalibrated(FarEventCB f);
void initCallBackMeasureSystemCalibrated(FarEventCB f);
void initCallBackProbeActivated(FarEventCB f);
void initCallBackProbeVisible(FarEventCB f);

void openOmbrelServer(void);
void closeOmbrelServer(void);
void resetOmbrelServer(void);
void activateProbe(const char* tipName);
int calibrateProbe(void);
int calibrateMeasureSystem(void);
/* Valid while the library is loaded; "unknown error" above 7. */
const char* getErrorMessage(unsigned int code);

#ifdef __cplusplus
}
#endif

#endif
