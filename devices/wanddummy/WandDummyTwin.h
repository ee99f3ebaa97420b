#pragma once

// The twin of the radio dongle API: C++ functions of the same names and
// signatures (their linker names carry the parameter types), each forwarding
// to the dialog of get_wandDummy. Without a dialog they answer DE_NoPortFound
// (getLibVersion 0; the setCB_ functions do nothing). A client links them in
// place of the dongle library and calls create_wandDummy first.

#include "devices/dudovoz/DudovozTypes.h"

unsigned int getLibVersion(void);
ErrorCode scanPorts(void);
ErrorCode usePort(const unsigned char* name);
ErrorCode closePort(void);
ErrorCode getUsedPort(unsigned char* name);
ErrorCode getDongleId(uint32_t* id);
ErrorCode resetDongle(void);
ErrorCode startRequestProbeConnection(void* user);
ErrorCode getNodeType(uint32_t id, NodeType* type);
ErrorCode readMemory(uint32_t id, uint32_t address, uint32_t size, char* buffer);
ErrorCode writeMemory(uint32_t id, uint32_t address, uint32_t size, const char* data);
ErrorCode getBatteryStatus(uint32_t id, unsigned short* status);
ErrorCode getButtonStatus(uint32_t id, ButtonId button, ButtonStatus* status);
ErrorCode getButtonsStatus(uint32_t id, ButtonsStatus* status);
ErrorCode getAvailableNodesColl(uint32_t* ids, unsigned int capacity, uint32_t* count);
ErrorCode shutDown(uint32_t id);
ErrorCode buzz(uint32_t id, BuzzPrms buzz);
ErrorCode buzz_(uint32_t id, BuzzSequence* sequence);
ErrorCode stopBuzz(uint32_t id);
ErrorCode setTimeToShutDown(uint32_t id, uint32_t value);
ErrorCode getTimeToShutDown(uint32_t id, uint32_t* value);
ErrorCode setTimeFromNotificationToShutDown(uint32_t id, uint32_t value);
ErrorCode getTimeFromNotificationToShutDown(uint32_t id, uint32_t* value);
ErrorCode setClickDelay(uint32_t id, uint32_t value);
ErrorCode getClickDelay(uint32_t id, uint32_t* value);
ErrorCode getProbeFmwVer(uint32_t id, uint32_t* version);
ErrorCode getProbeHdwVer(uint32_t id, uint32_t* version);
ErrorCode getDongleHdwVer(uint32_t* version);
ErrorCode setProbeConnectionRequestTimeout(uint32_t seconds);
ErrorCode getProbeConnectionRequestTimeout(uint32_t* seconds);
ErrorCode listenOnly(uint32_t id);
ErrorCode listenAll(void);
void setCB_onDongleConnected(OnDongleConnected cb);
void setCB_onDongleDisconnected(OnDongleDisconnected cb);
void setCB_onProbeConnected(OnProbeConnected cb);
void setCB_onProbeConnectionTimeOut(OnProbeConnectionTimeOut cb);
void setCB_onButton(OnButton cb);
void setCB_onLowBattery(OnLowBattery cb);
void setCB_onProbeNotificationToShutDown(OnProbeNotificationToShutDown cb);
void setCB_onProbeShutDown(OnProbeShutDown cb);
void setCB_onProbeWakeUp(OnProbeWakeUp cb);
ErrorCode updateProbeFirmware(uint32_t id, const char* fileName);
