#ifndef MEASURELINK_H
#define MEASURELINK_H

/* The C API of the client library libMeasureLink.so.
 *
 * First of all. No measured point arrives until a tip is active: the
 * server measures only with an active tip, so a host calls activateStylus
 * (a tip of the server's list, "SIMTIP" on the simulated default) once it
 * is connected, or before (the tip is then activated at the first tip
 * list). Without it the connection stands and MeasureCB is never called.
 * The server is the address and port of <data>/config/configOSP.cfg (Files,
 * below; 127.0.0.1 and 8001 without it), read when the library is loaded.
 * To point a host at another server or port, its user rewrites that file,
 * with the operator's program (settings, connection page) or the settings
 * tool, then starts the host again:
 *   PrefTool -s ombrelOptions -i <data>/config/configOSP.cfg -T bin
 *     --Server 192.168.1.20 --Port 8002 -o <data>/config/configOSP.cfg -t bin
 * (one command line; on the simulated default, sim-server-tree <root>
 * <port> writes the file).
 *
 * Asynchronous flavour: register callbacks, then openOmbrelConnection; the
 * callbacks run on the library's own thread. Synchronous flavour:
 * openOmbrelConnectionS, then poll. The first call of either flavour fixes
 * the flavour for the process; calls of the other then have no effect.
 *
 * Texts are narrow and zero-terminated; a null text counts as an empty one.
 * Texts and arrays handed to callbacks are valid during the call only.
 *
 * Units. Positions and tip diameters in mm; a direction is a unit vector
 * (the probe's axis); poses are 4 x 4 matrices, 16 doubles row by row, the
 * last row 0 0 0 1; times in ms (pose times as the server stamps them;
 * every wait of the synchronous flavour on the process clock). Probe mode:
 * 0 tracking (a point of the moving probe), 1 one shot (a point measured on
 * a button press), 2 multi-shot.
 *
 * Client names. The library identifies itself to the server with the name
 * given to openOmbrelConnection[S] (a null name is the empty name) and its
 * version "1.1.0". The server serves only the names it knows: PowerInspect,
 * MetrologXG, MicrologXG, SorlaneInspection, Inca3D, Polygonia, PolyWorks,
 * OSP (and, at its choice, the empty name); it refuses any other name with
 * code 2 and a client newer than itself with code 1. A refused or
 * unanswered identification ends the connection: the connection callback
 * reports false (no answer within 4000 ms of the connection), the
 * synchronous opening its code below.
 *
 * Files. The data folder is the value "Data path" of the local machine's
 * registry key SOFTWARE\Tolvane 3D\KorvoViewer\1.1\CONFIG (the file-backed
 * registry under $XDG_DATA_HOME/tracker/registry, else
 * ~/.local/share/tracker/registry); without it, the current directory.
 * Read: <data>/config/configOSP.cfg (server address and port; 127.0.0.1
 * and 8001 when missing) at load, and <data>/log/_level.log (log levels: a
 * level word, then logger#LEVEL words; WARN when missing) at load and when
 * the connection's thread starts. Written: <data>/log/MeasureLink.log,
 * recreated at each load (rolling at 10 MB, one backup); without a data
 * folder no log file is written (one warning says so). The records may
 * also go to the console. Nothing else is written.
 *
 * Threads and unloading. The exports may be called from any thread. The
 * library starts its own thread at the first opening (never while it is
 * loaded or unloaded) and ends it after a close; callbacks run on that
 * thread, one at a time, and should return promptly. A callback may call
 * the library (the tip-list callback too). While that thread runs (a
 * connection open, or not yet closed) the library stays in memory: a
 * dlclose then leaves it loaded, connection and all, until the process
 * exits; close the connection first to have it unloaded. At exit the
 * library waits at most 5000 ms for its thread, then leaves it (logged at
 * ERROR). Each host thread that called the library writes the TRACE record
 * "MeasureLink dll detached" when it ends. */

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

/* Registrations (asynchronous flavour; each fixes it). A later
 * registration of the same kind replaces the earlier one; null unregisters.
 * Called on the library's thread:
 * MeasureCB: a measured point, with the probe mode above.
 * PoseCB: a rigid body's pose: name, time in ms, pose, the targets' states.
 * ConnectionCB: true once identified (the first tip list came), false when
 *   the connection fails, is refused, is not identified in time, is lost, or
 *   after closeOmbrelConnection.
 * StylusCB: the active tip changed (name, diameter in mm).
 * Validate/Cancel: a short press of the probe's button; LValidate/LCancel a
 *   long one. StyliiDBCB: the server's tip list (names, diameters in mm).
 * StatusCB: probe and tip ready, sensor ready, probe detected, detection
 *   error, detection warning.
 * DetectObjectCB: the answer to detectObject (name, accepted, the server's
 *   result, 0 when set). FrameRateCB: the acquisition frequency set, Hz.
 * WCSSetCB: the reference frame set (asked name and flag, whether they
 *   match, the server's name and flag). */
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

/* Log levels of the library's loggers; fixes no flavour. level "MLL_n":
 * 0 off, 1 error, 2 warn, 3 info, 4 debug, 5 trace (other texts are only
 * kept); modules containing 'W' also sets the transport's logger. */
void initMeasureLink(const char* level, const char* modules);

/* Connection and requests (asynchronous flavour). Each returns at once; the
 * outcome comes through the callbacks. Requests made while not connected
 * are dropped without a word. setFrameRate, setStandBy,
 * openStylusDatabase, calibrateStylus and calibrateOmbrelSystem always
 * return 0 (no status).
 * activateStylus: diameter in mm; a tip the server does not list is added
 * first (name, diameter, bended != 0); asked before the connection, it is
 * activated at the first tip list. Tip names match whatever the case of
 * their ASCII letters, except for deleteStylus (exact). */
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

/* Synchronous flavour; every wait ends after at most 4000 ms (two waits for
 * setStylusCalib). A time-out never cancels what was asked.
 * openOmbrelConnectionS: 1 identified; 2 refused with code 1 or 3, 5
 *   refused with another code (the connection is closed before it
 *   returns); 6 no connection (no server, lost) or a failure; 0 time-out:
 *   the attempt stays open until closeOmbrelConnectionS ends it. After any
 *   result, closeOmbrelConnectionS then openOmbrelConnectionS starts anew.
 * closeOmbrelConnectionS: 1 closed (also when nothing was open); 2 another
 *   state came first (an opening); 0 time-out.
 * getPositionS: 1 a new pose copied to pose[16]; 4 no new pose since the
 *   last read; 2 not connected, or a null argument (nothing written).
 *   *buttons: the button state, as getButtonS.
 * getNextPositionS: the next pose of the triggers or of the fixed-rate
 *   filling (setActionS 5): 1 a measured pose; 4 a placeholder (time
 *   negated, matrix zero: no pose in its period); 2 not connected, a null
 *   argument or no pose to come; 0 time-out.
 * getButtonS: 0 nothing; 1 validate (pressed, or held up to 1100 ms in mode
 *   2); 2 a pose to read (mode 2 or 3), or cancel held; 6 cancel pressed
 *   (mode 2). No connection needed.
 * getCurrentAction: the action in force, as the codes of setActionS: 0 to 3
 *   measuring in that mode, 4 and 5 likewise, 6 head calibration, 7 tip
 *   calibration, 8 anything else (none).
 * setAcquisitionFrequency: Hz, sets the expected interval between poses of
 *   the fixed-rate filling to 1000 / hertz ms (0: no placeholders; below 0
 *   or above 1000 ignored).
 * setActionS: code 0 to 3 measure in mode 0 to 3, 4 in mode 5, 5 in mode 4
 *   (the fixed-rate filling when flag != 0), 6 head calibration, 7 tip
 *   calibration; 1 accepted, 5 refused, 2 not connected or nothing asked
 *   (another code), 0 time-out.
 * setStylusCalib: activates the tip (diameter in mm), then sends its
 *   calibration (calibrated flag, tip offset x, y, z in mm): 1 acknowledged
 *   by the server's activation report, 2 not connected, 0 time-out or
 *   refused (the server activated no tip: the second wait ends at once). */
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

/* Version of the library. GetDllVersion and GetDllVersionUnicode return a
 * static buffer of the library, rewritten at each call (not to be freed;
 * copy it before calling again or from another thread).
 * GetDllVersionMajor, GetDllVersionMinor and GetDllBuildNumber: its
 * numbers (1, 1 and the build). */
const char* GetDllVersion(void);
const wchar_t* GetDllVersionUnicode(void);
int GetDllVersionMajor(void);
int GetDllVersionMinor(void);
int GetDllBuildNumber(void);

#ifdef __cplusplus
}
#endif

#endif
