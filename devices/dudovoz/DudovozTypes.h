#pragma once
/* The types, codes and callback types of the radio dongle's C API (dudovoz.h),
   shared with the simulated dongle's twin of the API. */
#include <stdbool.h>
#include <stdint.h>
#include "devices/dudovoz/BuzzPrms.h"
#include "platform/hwgate/ButtonRecords.h"
#ifdef __cplusplus
extern "C" {
#endif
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

#ifdef __cplusplus
}
#endif
