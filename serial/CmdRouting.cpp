#include "serial/CmdRouting.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <vector>

#include "serial/BaseCmd.h"
#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OEBaseServer.h"
#include "serial/OmbrelEyesBase.h"
#include "serial/SerialComManager.h"

namespace {

constexpr int kReadProbeData = -16;

OmbrelEyesBase& routeBase(unsigned char logicalAddress)
{
    return oeBaseServer().getBase(logicalAddress);
}

// A reply of exactly two bytes, little-endian; false for any other length.
bool routeTwoBytes(unsigned int& value)
{
    std::vector<unsigned char> data;
    CSerialComManager::getInstance().GetReceivedData(data);
    if (data.size() != 2) return false;
    value = data[0] + 256u * data[1];
    return true;
}

}  // namespace

void CmdRouting::onIntermediateSuccess(const BaseCmd& cmd)
{
    if (CmdSerializer::isOmbrelEyesMessage(cmd.getId())) routeBase(cmd.getLogicalAddress());
}

void CmdRouting::onFinalSuccess(CmdSerializer& serializer, BaseCmd& cmd, unsigned int,
                                long lParam)
{
    const int id = cmd.getId();
    if (id == kReadProbeData) {
        serializer.copyReceivedData(cmd);
        return;
    }
    if (!CmdSerializer::isOmbrelEyesMessage(id)) return;
    if (id == -68) serializer.copyReceivedData(cmd);
    OmbrelEyesBase& base = routeBase(cmd.getLogicalAddress());
    const std::uint32_t value = cmd.getValue();
    const auto second = static_cast<unsigned long>(lParam);
    unsigned int reply = 0;
    switch (id) {
        case -91: base.onReadCam0TemperatureSuccess(static_cast<int>(second & 0xFFFF)); break;
        case -90: base.onReadCam1TemperatureSuccess(static_cast<int>(second & 0xFFFF)); break;
        case -83: base.onCmdSoftwareTriggerSuccess(); break;
        case -82: base.onCmdSwitchOffCamerasSuccess(); break;
        case -81: base.onCmdSwitchOnCamerasSuccess(); break;
        case -80: base.onCmdRebootCamerasSuccess(); break;
        case -78: base.onCmdSetShotModeSuccess(value != 0); break;
        case -77: base.onCmdSetMeasureModeSuccess(value != 0); break;
        case -76: base.onCmdSetFlashPulseWidthSuccess(value); break;
        case -73: base.onCmdSetBaseMasterSuccess(); break;
        case -68: {
            unsigned int offset = 0, size = 0;
            unsigned char* data = cmd.getData(offset, size);
            base.onReadBaseDataSuccess(data, size);
            break;
        }
        case -67: {
            unsigned int offset = 0, size = 0;
            base.onWriteBaseDataSuccess(cmd.getData(offset, size));
            break;
        }
        case -66: base.onEnableDTRLineSuccess(); break;
        case -65: base.onEnableRTSLineSuccess(); break;
        case -62:
            LOG4CPLUS_TRACE(g_lineTalkLogger, "ReadCam0BurstTemperature " << lParam);
            base.onReadCam0BurstTemperatureSuccess(static_cast<int>(lParam));
            break;
        case -61:
            LOG4CPLUS_TRACE(g_lineTalkLogger, "ReadCam1BurstTemperature " << lParam);
            base.onReadCam1BurstTemperatureSuccess(static_cast<int>(lParam));
            break;
        case -59:
            if (routeTwoBytes(reply))
                base.onGetRadioFrequenciesSuccess((reply >> 4) & 0x0F, reply & 0x0F);
            else
                base.onGetRadioFrequenciesFail();
            break;
        case -58: base.onSetPhysicalAddressSuccess(static_cast<std::uint16_t>(value)); break;
        case -57:
            if (routeTwoBytes(reply))
                base.onGetPhysicalAddressSuccess(reply);
            else
                base.onGetPhysicalAddressFail();
            break;
        case -55:
            if (routeTwoBytes(reply))
                base.onGetStatusRegSuccess(reply);
            else
                base.onGetStatusRegFail();
            break;
        case -54:
            if (routeTwoBytes(reply))
                base.onGetCountryCodeSuccess(reply);
            else
                base.onGetCountryCodeFail();
            break;
        case -53:
            if (routeTwoBytes(reply))
                base.onGetDefaultFlashPulseWidthSuccess(reply / 4);
            else
                base.onGetDefaultFlashPulseWidthFail();
            break;
        case -52:
            if (routeTwoBytes(reply))
                base.onGetDefaultFlashPeriodSuccess(reply * 4);
            else
                base.onGetDefaultFlashPeriodFail();
            break;
        default: break;  // settled by the unit's soft reset, or nothing to tell
    }
}

void CmdRouting::onFailure(CmdSerializer&, const BaseCmd& cmd)
{
    const int id = cmd.getId();
    if (!CmdSerializer::isOmbrelEyesMessage(id)) return;
    OmbrelEyesBase& base = routeBase(cmd.getLogicalAddress());
    switch (id) {
        case -91: base.onReadCam0TemperatureFail(); break;
        case -90: base.onReadCam1TemperatureFail(); break;
        case -62:
            LOG4CPLUS_TRACE(g_lineTalkLogger, "ReadCam0BurstTemperature failed");
            base.onReadCam0BurstTemperatureFail();
            break;
        case -61:
            LOG4CPLUS_TRACE(g_lineTalkLogger, "ReadCam1BurstTemperature failed");
            base.onReadCam1BurstTemperatureFail();
            break;
        case -87: base.onSetCountryCodeFail(); break;
        case -86: base.onSetDefaultFlashPulseWidthFail(); break;
        case -85: base.onSetDefaultFlashPeriodFail(); break;
        case -84: base.onSetRadioFrequenciesFail(); break;
        case -83: base.onCmdSoftwareTriggerFail(); break;
        case -82: base.onCmdSwitchOffCamerasFail(); break;
        case -81: base.onCmdSwitchOnCamerasFail(); break;
        case -80: base.onCmdRebootCamerasFail(); break;
        case -79: base.onCmdSoftwareResetFail(); break;
        case -78: base.onCmdSetShotModeFail(); break;
        case -77: base.onCmdSetMeasureModeFail(); break;
        case -76: base.onCmdSetFlashPulseWidthFail(); break;
        case -73: base.onCmdSetBaseMasterFail(); break;
        case -68: base.onReadBaseDataFail(); break;
        case -67: base.onWriteBaseDataFail(); break;
        case -66: base.onEnableDTRLineFail(); break;
        case -65: base.onEnableRTSLineFail(); break;
        case -59: base.onGetRadioFrequenciesFail(); break;
        case -58: base.onSetPhysicalAddressFail(); break;
        case -57: base.onGetPhysicalAddressFail(); break;
        case -56: base.onSetStatusRegFail(); break;
        case -55: base.onGetStatusRegFail(); break;
        case -54: base.onGetCountryCodeFail(); break;
        case -53: base.onGetDefaultFlashPulseWidthFail(); break;
        case -52: base.onGetDefaultFlashPeriodFail(); break;
        case -51: base.onSetLogicalAddressFail(); break;
        default: break;
    }
}

void CmdRouting::onSoftReset(CmdSerializer&, const BaseCmd& cmd, unsigned char logicalAddress,
                             unsigned long message)
{
    const std::uint32_t value = cmd.getValue();
    switch (cmd.getId()) {
        case -87: routeBase(logicalAddress).onSetCountryCodeSuccess(value); break;
        case -86: routeBase(logicalAddress).onSetDefaultFlashPulseWidthSuccess(value); break;
        case -85: routeBase(logicalAddress).onSetDefaultFlashPeriodSuccess(value); break;
        case -84:
            routeBase(logicalAddress).onSetRadioFrequenciesSuccess(value & 0x0F, (value >> 4) & 0x0F);
            break;
        case -79:
            try {
                unsigned char version = 0, crc = 0;
                CmdSerializer::decodeVersionAndCRC(message, version, crc);
                routeBase(logicalAddress).onCmdSoftwareResetSuccess(version, crc);
            } catch (const std::exception&) {
                LOG4CPLUS_ERROR(g_lineTalkLogger, "CmdSerializer::onSoftReset");
            }
            break;
        case -56: routeBase(logicalAddress).onSetStatusRegSuccess(value); break;
        case -51:
            routeBase(cmd.getLogicalAddress()).onSetLogicalAddressSuccess(logicalAddress);
            break;
        case -11:
            routeBase(logicalAddress)
                .onSetRadioFrequenciesHandleSuccess(value & 0x0F, (value >> 4) & 0x0F);
            break;
        default: break;
    }
}

void CmdRouting::onHardReset(unsigned char logicalAddress, unsigned char version, unsigned char crc)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "onHardwareReset");
    routeBase(logicalAddress).onHardwareReset(version, crc);
}

void CmdRouting::onTimer(unsigned int timer)
{
    routeBase(static_cast<unsigned char>(timer & 7)).onTimer(static_cast<int>(timer >> 3));
}

void CmdRouting::onProbeInput(unsigned int, unsigned char) {}

void CmdRouting::onProbeWakeUp(unsigned char) {}
