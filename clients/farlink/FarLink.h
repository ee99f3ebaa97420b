#ifndef FARLINK_H
#define FARLINK_H

/* The remote-client C API of libFarLink.so.
 *
 * First of all. No measured point arrives until a tip is active: the
 * server measures only with an active tip, so a host calls activateProbe
 * (a tip of the server's list, "SIMTIP" on the simulated default) once the
 * connection callback said true. Without it the connection stands and the
 * measure callback is never called. The server is the address and port of
 * <data>/config/configOSP.cfg (MeasureLink.h says where <data> is;
 * 127.0.0.1 and 8001 without it), read when the library is loaded. To
 * point a host at another server or port, its user rewrites that file,
 * with the operator's program (settings, connection page) or the settings
 * tool, then starts the host again:
 *   PrefTool -s ombrelOptions -i <data>/config/configOSP.cfg -T bin
 *     --Server 192.168.1.20 --Port 8002 -o <data>/config/configOSP.cfg -t bin
 * (one command line; on the simulated default, sim-server-tree <root>
 * <port> writes the file).
 *
 * The library speaks its host's vocabulary over its own copy of the client
 * library's core (MeasureLink.h describes it: units, files, threads and
 * unloading are the same). The library identifies
 * itself to the server as "MetrologXG", a name the server knows. A null
 * text counts as an empty one.
 *
 * Callbacks run on the library's own thread, started by openOmbrelServer
 * (never while the library is loaded or unloaded) and ended after
 * closeOmbrelServer; a callback should return promptly. While the thread
 * runs the library stays in memory (a dlclose leaves it loaded until the
 * process exits): close before unloading.
 *
 * Files: as MeasureLink.h (the same data folder, configOSP.cfg and
 * _level.log read; log/MeasureLink.log written); the library's own records
 * go to the logger "IMT2". */

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*FarMeasureCB)(double* position, double* direction, int probeMode);
typedef void (*FarConnectionCB)(bool connected);
typedef void (*FarEventCB)(void);

/* A measured point: position in mm, direction a unit vector (the probe's
 * axis), probe mode 0 tracking, 1 one shot, 2 multi-shot. */
void initCallBackMeasure(FarMeasureCB f);
/* true once identified; false when the connection fails, is refused or not
 * identified within 4000 ms, is lost, or after closeOmbrelServer. */
void initCallBackConnectionToServerOpened(FarConnectionCB f);
/* A short press of the probe's cancel button. */
void initCallBackCancelLastMeasure(FarEventCB f);
/* Kept by nobody: never called. */
void initCallBackServerReady(FarEventCB f);
void initCallBackError(FarEventCB f);
void initCallBackProbeCalibrated(FarEventCB f);
void initCallBackMeasureSystemCalibrated(FarEventCB f);
void initCallBackProbeActivated(FarEventCB f);
void initCallBackProbeVisible(FarEventCB f);

/* Each returns at once; the outcome comes through the callbacks. Requests
 * made while not connected are dropped. resetOmbrelServer does nothing.
 * activateProbe: the tip of that name (any case of its ASCII letters),
 * added first, with diameter 0 and bended, when the server does not list
 * it. calibrateProbe (tip calibration) and calibrateMeasureSystem (head
 * calibration) always return 0 (no status). */
void openOmbrelServer(void);
void closeOmbrelServer(void);
void resetOmbrelServer(void);
void activateProbe(const char* tipName);
int calibrateProbe(void);
int calibrateMeasureSystem(void);
/* getErrorMessage: the text of an error code 0 to 7, "unknown error" above;
 * a static text of the library, valid while it is loaded (not to be
 * freed). */
const char* getErrorMessage(unsigned int code);

#ifdef __cplusplus
}
#endif

#endif
