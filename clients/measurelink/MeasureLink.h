#ifndef MEASURELINK_H
#define MEASURELINK_H

/* The C API of the client library libMeasureLink.so.
 *
 * Asynchronous flavour: register callbacks, then openOmbrelConnection; the
 * callbacks run on the library's own thread. Synchronous flavour:
 * openOmbrelConnectionS, then poll. The first call of either flavour fixes
 * the flavour for the process; calls of the other then have no effect.
 *
 * Texts are narrow and zero-terminated; a null text counts as an empty one.
 * Positions in mm; poses are 4 x 4 matrices, 16 doubles row by row. Texts
 * and arrays handed to callbacks are valid during the call only. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*MeasureCB)(double* position, double* direction, int probeMode);
typedef void (*PoseCB)(const char* rigidBody, double time, double* pose, int targetCount,
                       uint32_t* targetStates, int probeMode);
typedef void (*ConnectionCB)(bool connected);
typedef void (*StylusCB)(const char* tipName, double tipDiameter);
typedef void (*ButtonCB)(void);
typedef void (*StyliiDBCB)(int count, const char** tipNames, double* tipDiameters);
typedef void (*StatusCB)(bool probeAndTipReady, bool sensorReady, bool probeDetected,
                         bool detectionError, bool detectionWarning);
typedef void (*DetectObjectCB)(const char* name, bool accepted, int result);
typedef void (*FrameRateCB)(double hertz);
typedef void (*WCSSetCB)(const char* requestedName, bool requestedFlag, bool match,
                         const char* name, bool flag);

/* Registrations (asynchronous flavour). */
void setMeasureCB(MeasureCB f);
void setPoseCB(PoseCB f);
void setConnectionCB(ConnectionCB f);
void setStylusCB(StylusCB f);
void setValidateCB(ButtonCB f);
void setCancelCB(ButtonCB f);
void setLValidateCB(ButtonCB f);
void setLCancelCB(ButtonCB f);
void setStyliiDBCB(StyliiDBCB f);
void setStatusCB(StatusCB f);
void setDetectObjectCB(DetectObjectCB f);
void setFrameRateCB(FrameRateCB f);
void setWCSSetCB(WCSSetCB f);

/* Log levels of the library's loggers; fixes no flavour. */
void initMeasureLink(const char* level, const char* modules);

/* Connection and requests (asynchronous flavour). The int results carry no
 * status. */
void openOmbrelConnection(const char* clientName);
void closeOmbrelConnection(void);
void detectObject(const char* name, int count, const double* values, int a, int b, int c, int d);
int setFrameRate(double hertz);
int setStandBy(int on);
void setWCS(const char* name, int flag);
void activateStylus(const char* name, double diameter, int bended);
void deleteStylus(const char* name);
void renameStylus(const char* oldName, const char* newName, int createNew);
int openStylusDatabase(void);
int calibrateStylus(void);
int calibrateOmbrelSystem(void);

/* Synchronous flavour; every wait ends after at most 4000 ms.
 * openOmbrelConnectionS: 1 identified, 2 refused (code 1 or 3), 5 refused
 *   (other code), 6 disconnected or failed, 0 time-out (left connecting).
 * closeOmbrelConnectionS: 1 closed, 2 another state, 0 time-out.
 * getPositionS: 1 new pose, 4 none since the last read, 2 not connected.
 * getNextPositionS: 1 pose, 4 placeholder, 2 not connected or failed, 0
 *   time-out.
 * setActionS: 1 accepted, 5 refused, 2 not connected or nothing asked, 0
 *   time-out.
 * setStylusCalib: 1 acknowledged, 2 not connected, 0 time-out. */
int openOmbrelConnectionS(const char* clientName);
int closeOmbrelConnectionS(void);
int getPositionS(double* pose, int* buttons);
int getNextPositionS(double* pose, int* buttons);
int getButtonS(void);
int getCurrentAction(void);
void setAcquisitionFrequency(int hertz);
int setActionS(unsigned int code, int flag);
int setStylusCalib(const char* name, double diameter, int calibrated, double x, double y,
                   double z);

/* Version of the library. */
const char* GetDllVersion(void);
const wchar_t* GetDllVersionUnicode(void);
int GetDllVersionMajor(void);
int GetDllVersionMinor(void);
int GetDllBuildNumber(void);

#ifdef __cplusplus
}
#endif

#endif
