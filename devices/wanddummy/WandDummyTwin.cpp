#include "devices/wanddummy/WandDummyTwin.h"

#include "devices/wanddummy/FakeProbeTalvikDlg.h"
#include "devices/wanddummy/WandDummy.h"

unsigned int getLibVersion(void)
{
    return get_wandDummy() ? get_wandDummy()->getLibVersion() : 0;
}

ErrorCode scanPorts(void)
{
    return get_wandDummy() ? get_wandDummy()->scanPorts() : DE_NoPortFound;
}

ErrorCode usePort(const unsigned char* name)
{
    return get_wandDummy() ? get_wandDummy()->usePort(name) : DE_NoPortFound;
}

ErrorCode closePort(void)
{
    return get_wandDummy() ? get_wandDummy()->closePort() : DE_NoPortFound;
}

ErrorCode getUsedPort(unsigned char* name)
{
    return get_wandDummy() ? get_wandDummy()->getUsedPort(name) : DE_NoPortFound;
}

ErrorCode getDongleId(uint32_t* id)
{
    return get_wandDummy() ? get_wandDummy()->getDongleId(id) : DE_NoPortFound;
}

ErrorCode resetDongle(void)
{
    return get_wandDummy() ? get_wandDummy()->resetDongle() : DE_NoPortFound;
}

ErrorCode startRequestProbeConnection(void* user)
{
    return get_wandDummy() ? get_wandDummy()->startRequestProbeConnection(user) : DE_NoPortFound;
}

ErrorCode getNodeType(uint32_t id, NodeType* type)
{
    return get_wandDummy() ? get_wandDummy()->getNodeType(id, type) : DE_NoPortFound;
}

ErrorCode readMemory(uint32_t id, uint32_t address, uint32_t size, char* buffer)
{
    return get_wandDummy() ? get_wandDummy()->readMemory(id, address, size, buffer) : DE_NoPortFound;
}

ErrorCode writeMemory(uint32_t id, uint32_t address, uint32_t size, const char* data)
{
    return get_wandDummy() ? get_wandDummy()->writeMemory(id, address, size, data) : DE_NoPortFound;
}

ErrorCode getBatteryStatus(uint32_t id, unsigned short* status)
{
    return get_wandDummy() ? get_wandDummy()->getBatteryStatus(id, status) : DE_NoPortFound;
}

ErrorCode getButtonStatus(uint32_t id, ButtonId button, ButtonStatus* status)
{
    return get_wandDummy() ? get_wandDummy()->getButtonStatus(id, button, status) : DE_NoPortFound;
}

ErrorCode getButtonsStatus(uint32_t id, ButtonsStatus* status)
{
    return get_wandDummy() ? get_wandDummy()->getButtonsStatus(id, status) : DE_NoPortFound;
}

ErrorCode getAvailableNodesColl(uint32_t* ids, unsigned int capacity, uint32_t* count)
{
    return get_wandDummy() ? get_wandDummy()->getAvailableNodesColl(ids, capacity, count) : DE_NoPortFound;
}

ErrorCode shutDown(uint32_t id)
{
    return get_wandDummy() ? get_wandDummy()->shutDown(id) : DE_NoPortFound;
}

ErrorCode buzz(uint32_t id, BuzzPrms buzz)
{
    return get_wandDummy() ? get_wandDummy()->buzz(id, buzz) : DE_NoPortFound;
}

ErrorCode buzz_(uint32_t id, BuzzSequence* sequence)
{
    return get_wandDummy() ? get_wandDummy()->buzz_(id, sequence) : DE_NoPortFound;
}

ErrorCode stopBuzz(uint32_t id)
{
    return get_wandDummy() ? get_wandDummy()->stopBuzz(id) : DE_NoPortFound;
}

ErrorCode setTimeToShutDown(uint32_t id, uint32_t value)
{
    return get_wandDummy() ? get_wandDummy()->setTimeToShutDown(id, value) : DE_NoPortFound;
}

ErrorCode getTimeToShutDown(uint32_t id, uint32_t* value)
{
    return get_wandDummy() ? get_wandDummy()->getTimeToShutDown(id, value) : DE_NoPortFound;
}

ErrorCode setTimeFromNotificationToShutDown(uint32_t id, uint32_t value)
{
    return get_wandDummy() ? get_wandDummy()->setTimeFromNotificationToShutDown(id, value) : DE_NoPortFound;
}

ErrorCode getTimeFromNotificationToShutDown(uint32_t id, uint32_t* value)
{
    return get_wandDummy() ? get_wandDummy()->getTimeFromNotificationToShutDown(id, value) : DE_NoPortFound;
}

ErrorCode setClickDelay(uint32_t id, uint32_t value)
{
    return get_wandDummy() ? get_wandDummy()->setClickDelay(id, value) : DE_NoPortFound;
}

ErrorCode getClickDelay(uint32_t id, uint32_t* value)
{
    return get_wandDummy() ? get_wandDummy()->getClickDelay(id, value) : DE_NoPortFound;
}

ErrorCode getProbeFmwVer(uint32_t id, uint32_t* version)
{
    return get_wandDummy() ? get_wandDummy()->getProbeFmwVer(id, version) : DE_NoPortFound;
}

ErrorCode getProbeHdwVer(uint32_t id, uint32_t* version)
{
    return get_wandDummy() ? get_wandDummy()->getProbeHdwVer(id, version) : DE_NoPortFound;
}

ErrorCode getDongleHdwVer(uint32_t* version)
{
    return get_wandDummy() ? get_wandDummy()->getDongleHdwVer(version) : DE_NoPortFound;
}

ErrorCode setProbeConnectionRequestTimeout(uint32_t seconds)
{
    return get_wandDummy() ? get_wandDummy()->setProbeConnectionRequestTimeout(seconds) : DE_NoPortFound;
}

ErrorCode getProbeConnectionRequestTimeout(uint32_t* seconds)
{
    return get_wandDummy() ? get_wandDummy()->getProbeConnectionRequestTimeout(seconds) : DE_NoPortFound;
}

ErrorCode listenOnly(uint32_t id)
{
    return get_wandDummy() ? get_wandDummy()->listenOnly(id) : DE_NoPortFound;
}

ErrorCode listenAll(void)
{
    return get_wandDummy() ? get_wandDummy()->listenAll() : DE_NoPortFound;
}

void setCB_onDongleConnected(OnDongleConnected cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onDongleConnected(cb);
}

void setCB_onDongleDisconnected(OnDongleDisconnected cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onDongleDisconnected(cb);
}

void setCB_onProbeConnected(OnProbeConnected cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onProbeConnected(cb);
}

void setCB_onProbeConnectionTimeOut(OnProbeConnectionTimeOut cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onProbeConnectionTimeOut(cb);
}

void setCB_onButton(OnButton cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onButton(cb);
}

void setCB_onLowBattery(OnLowBattery cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onLowBattery(cb);
}

void setCB_onProbeNotificationToShutDown(OnProbeNotificationToShutDown cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onProbeNotificationToShutDown(cb);
}

void setCB_onProbeShutDown(OnProbeShutDown cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onProbeShutDown(cb);
}

void setCB_onProbeWakeUp(OnProbeWakeUp cb)
{
    if (CFakeProbeTalvikDlg* dialog = get_wandDummy()) dialog->setCB_onProbeWakeUp(cb);
}

ErrorCode updateProbeFirmware(uint32_t id, const char* fileName)
{
    return get_wandDummy() ? get_wandDummy()->updateProbeFirmware(id, fileName) : DE_NoPortFound;
}
