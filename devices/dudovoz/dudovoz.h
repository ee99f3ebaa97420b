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

#include "devices/dudovoz/DudovozTypes.h"
#ifdef __cplusplus
extern "C" {
#endif

#define DUDOVOZ_API __attribute__((visibility("default")))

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
