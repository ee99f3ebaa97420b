#pragma once

/* The radio dongle's C API: the wireless probes through a radio dongle on a
   serial port, or one probe on a cable.

   Every function returns a code of ErrorCode (getLibVersion, StartLog and
   StopLog excepted) and writes its outputs only when it succeeds; a null
   output pointer gives DE_Failure (a null port name DE_PortNotOpened).
   Every function but getLibVersion, isDonglePlugged, the time-out pair, the
   setCB_ functions and the log pair takes the library's lock without waiting:
   while another thread holds it, DE_Busy, and the caller retries.

   Callbacks run on the library's event thread with the lock held: they may
   call the API (the lock is recursive) and should return at once. closePort,
   resetDongle, usePort and scanPorts wait for that thread: called on it they
   return DE_Busy at once. Set the callbacks before usePort. Close the port
   before the library is unloaded. */

#include <stdbool.h>
#include <stdint.h>

#include "devices/dudovoz/BuzzPrms.h"
#include "platform/hwgate/ButtonRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DUDOVOZ_API __attribute__((visibility("default")))

typedef enum ErrorCode {
    DE_Success = 0,
    DE_Busy = 1,               /* another thread holds the lock */
    DE_UnknownNode = 2,        /* unknown, or asleep */
    DE_NoAnswer = 3,           /* the probe did not answer in time */
    DE_NoPortFound = 4,        /* scanPorts: no port answered */
    DE_SeveralPortsFound = 5,  /* scanPorts: more than one answered */
    DE_BadButtonId = 6,        /* above 2 */
    DE_AddressOutOfMemory = 7, /* at or beyond the probe's memory size */
    DE_RangeOutOfMemory = 8,   /* ending beyond the probe's memory size */
    DE_BuzzOutOfRange = 10,    /* outside the probe's range */
    DE_BadThreshold = 11,      /* low-battery threshold above 100 */
    DE_RequestRunning = 12,    /* a connection request is running */
    DE_NotWired = 16,          /* not available on a wired connection */
    DE_ListeningToOne = 17,    /* already listening to one probe only */
    DE_NotAProbe = 18,
    DE_PortNotOpened = 19, /* usePort: no link on the port */
    DE_NoPort = 20,        /* no port in use */
    DE_DongleLost = 21,    /* until closePort or resetDongle */
    DE_Failure = 22,       /* any other failure */
    DE_NotAvailable = 23,  /* isDonglePlugged */
    DE_TooManyNodes = 24,  /* more nodes than the array holds */
    DE_TooManyBuzzes = 28  /* more than 3 in a sequence */
} ErrorCode;

typedef enum NodeType { NT_Dongle = 0, NT_Probe = 1 } NodeType;
typedef enum ButtonId { BI_Button0 = 0, BI_Button1 = 1, BI_Button2 = 2 } ButtonId;
typedef enum ButtonStatus { BS_Down = 0, BS_Up = 1 } ButtonStatus;

typedef struct BuzzSequence {
    BuzzPrms* buzzes;
    uint32_t count; /* at most 3 */
} BuzzSequence;

/* Counters of one probe since they were last read. */
typedef struct ProbeStats {
    uint32_t unknownEvents;
    uint32_t illegalMessages; /* commands sent by the probe */
    uint32_t checksumErrors;
    uint32_t badlyFormedMessages;
    uint32_t unexpectedAnswers;
    uint32_t answerTimeOuts;
    uint32_t messagesReceived;
    uint32_t messagesSent;
} ProbeStats;

/* Counters of the radio link since they were last read. */
typedef struct DongleStats {
    uint32_t transmissionsFailed;
    uint32_t timeOuts;
    uint32_t packetsReceived;
    uint32_t transmissionsAcknowledged;
} DongleStats;

typedef void (*OnDongleConnected)(uint32_t dongleId);
typedef void (*OnDongleDisconnected)(uint32_t dongleId);
typedef void (*OnProbeConnected)(uint32_t probeId, void* user);
typedef void (*OnProbeConnectionTimeOut)(void* user);
typedef void (*OnButton)(uint32_t probeId, ButtonsEvents events, ButtonsStatus status);
typedef void (*OnLowBattery)(uint32_t probeId, unsigned char level);
typedef void (*OnProbeNotificationToShutDown)(uint32_t probeId);
typedef void (*OnProbeShutDown)(uint32_t probeId);
typedef void (*OnProbeWakeUp)(uint32_t probeId, ButtonsEvents events, ButtonsStatus status);

/* Port and dongle. Port names are "COM1" to "COM9999999" (at most 7
   characters); getUsedPort's buffer holds 64 bytes. */
DUDOVOZ_API unsigned int getLibVersion(void); /* 0x0101000A */
DUDOVOZ_API ErrorCode scanPorts(void);
DUDOVOZ_API ErrorCode usePort(const unsigned char* name);
DUDOVOZ_API ErrorCode closePort(void);
DUDOVOZ_API ErrorCode isPortUsed(bool* used);
DUDOVOZ_API ErrorCode getUsedPort(unsigned char* name);
DUDOVOZ_API ErrorCode isDonglePlugged(void);
DUDOVOZ_API ErrorCode getDongleId(uint32_t* id);
DUDOVOZ_API ErrorCode resetDongle(void);
DUDOVOZ_API ErrorCode isConnectionWireless(bool* wireless);
DUDOVOZ_API ErrorCode getDongleHdwVer(uint32_t* version);
DUDOVOZ_API ErrorCode getDongleStats(DongleStats* stats);
DUDOVOZ_API ErrorCode getAvailableNodesColl(uint32_t* ids, unsigned int capacity, uint32_t* count);

/* Attaching and listening. */
DUDOVOZ_API ErrorCode startRequestProbeConnection(void* user);
DUDOVOZ_API ErrorCode isRequestingProbeConnection(bool* running);
DUDOVOZ_API ErrorCode setProbeConnectionRequestTimeout(uint32_t seconds);
DUDOVOZ_API ErrorCode getProbeConnectionRequestTimeout(uint32_t* seconds);
DUDOVOZ_API ErrorCode listenOnly(uint32_t id);
DUDOVOZ_API ErrorCode listenAll(void);
DUDOVOZ_API ErrorCode isListeningAll(bool* all, uint32_t* id);

/* Nodes and probe settings. */
DUDOVOZ_API ErrorCode getNodeType(uint32_t id, NodeType* type);
DUDOVOZ_API ErrorCode isNodeAvailable(uint32_t id, bool* available);
DUDOVOZ_API ErrorCode readMemory(uint32_t id, uint32_t address, uint32_t size, char* buffer);
DUDOVOZ_API ErrorCode writeMemory(uint32_t id, uint32_t address, uint32_t size, const char* data);
DUDOVOZ_API ErrorCode getBatteryStatus(uint32_t id, unsigned short* status);
DUDOVOZ_API ErrorCode getButtonStatus(uint32_t id, ButtonId button, ButtonStatus* status);
DUDOVOZ_API ErrorCode getButtonsStatus(uint32_t id, ButtonsStatus* status);
DUDOVOZ_API ErrorCode shutDown(uint32_t id);
DUDOVOZ_API ErrorCode buzz(uint32_t id, BuzzPrms buzz);
DUDOVOZ_API ErrorCode buzz_(uint32_t id, BuzzSequence* sequence);
DUDOVOZ_API ErrorCode stopBuzz(uint32_t id);
DUDOVOZ_API ErrorCode isBuzzFrequencyValid(uint32_t id, unsigned short value, bool* valid);
DUDOVOZ_API ErrorCode isBuzzIntensityValid(uint32_t id, unsigned short value, bool* valid);
DUDOVOZ_API ErrorCode isBuzzDurationValid(uint32_t id, unsigned short value, bool* valid);
DUDOVOZ_API ErrorCode getBuzzFrequencyRange(uint32_t id, unsigned short* min, unsigned short* max,
                                            unsigned short* step);
DUDOVOZ_API ErrorCode getBuzzIntensityRange(uint32_t id, unsigned short* min, unsigned short* max,
                                            unsigned short* step);
DUDOVOZ_API ErrorCode getBuzzDurationRange(uint32_t id, unsigned short* min, unsigned short* max,
                                           unsigned short* step);
DUDOVOZ_API ErrorCode isBuzzerEnabled(uint32_t id, bool* enabled);
DUDOVOZ_API ErrorCode enableBuzzer(uint32_t id, bool enabled);
DUDOVOZ_API ErrorCode setLowBatteryBuzzPrms(uint32_t id, unsigned char threshold, BuzzPrms* buzz,
                                            unsigned short period);
DUDOVOZ_API ErrorCode getLowBatteryBuzzPrms(uint32_t id, unsigned char* threshold, BuzzPrms* buzz,
                                            unsigned short* period);
DUDOVOZ_API ErrorCode setTimeToShutDown(uint32_t id, uint32_t value);
DUDOVOZ_API ErrorCode getTimeToShutDown(uint32_t id, uint32_t* value);
DUDOVOZ_API ErrorCode setTimeFromNotificationToShutDown(uint32_t id, uint32_t value);
DUDOVOZ_API ErrorCode getTimeFromNotificationToShutDown(uint32_t id, uint32_t* value);
DUDOVOZ_API ErrorCode setClickDelay(uint32_t id, uint32_t value);
DUDOVOZ_API ErrorCode getClickDelay(uint32_t id, uint32_t* value);
DUDOVOZ_API ErrorCode setProbeId(uint32_t id, uint32_t newId);
DUDOVOZ_API ErrorCode getProbeFmwVer(uint32_t id, uint32_t* version);
DUDOVOZ_API ErrorCode getProbeHdwVer(uint32_t id, uint32_t* version);
DUDOVOZ_API ErrorCode getProbeStats(uint32_t id, ProbeStats* stats);

/* Callbacks: each call replaces the previous pointer; null turns it off.
   onDongleConnected is never called. */
DUDOVOZ_API void setCB_onDongleConnected(OnDongleConnected cb);
DUDOVOZ_API void setCB_onDongleDisconnected(OnDongleDisconnected cb);
DUDOVOZ_API void setCB_onProbeConnected(OnProbeConnected cb);
DUDOVOZ_API void setCB_onProbeConnectionTimeOut(OnProbeConnectionTimeOut cb);
DUDOVOZ_API void setCB_onButton(OnButton cb);
DUDOVOZ_API void setCB_onLowBattery(OnLowBattery cb);
DUDOVOZ_API void setCB_onProbeNotificationToShutDown(OnProbeNotificationToShutDown cb);
DUDOVOZ_API void setCB_onProbeShutDown(OnProbeShutDown cb);
DUDOVOZ_API void setCB_onProbeWakeUp(OnProbeWakeUp cb);

/* The event thread's log: -1 already (not) logging, -2 the file cannot be
   created, else 0. */
DUDOVOZ_API int StartLog(const char* path);
DUDOVOZ_API int StopLog(void);

#ifdef __cplusplus
}
#endif
