/*
 * Turns the outcome of serial commands, and events that no command asked for, into callbacks on
 * the commander objects of base units and probes. The command id decides the side and the
 * callback; the address, or for probes first the sender, decides the object. Getters are answered
 * from the received bytes, setters from the value stored when the command was built. Base commands
 * that end in a reset report success through onSoftReset, while their failures still come through
 * onFailure. Commanders live in two registries, which the routing asks anew for each event.
 */
#include "serial/CmdRouting.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <vector>

#include "serial/BaseCmd.h"
#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OEBaseServer.h"
#include "serial/OProbeServer.h"
#include "serial/OmbrelEyesBase.h"
#include "serial/OmbrelProbeBase.h"
#include "serial/SerialComManager.h"

namespace {

// Id that genCmdReadBoardData gives to a read from anything but a base unit.
constexpr int kReadProbeData = -16;

// Gives a reference, so callers have no missing case to test, unlike the probe lookups below,
// which may return an empty handle.
OmbrelEyesBase& routeBase(unsigned char logicalAddress)
{
    return oeBaseServer().getBase(logicalAddress);
}

// A reply of exactly two bytes, little-endian; false for any other length.
bool routeTwoBytes(unsigned int& value)
{
    std::vector<unsigned char> data;
    CSerialComManager::getInstance().GetReceivedData(data);
    // The output is left untouched when the length is wrong, so callers must look at the result
    // first.
    if (data.size() != 2) return false;
    // The first byte is the low one: bytes 0x34 and 0x12 give 52 + 256 * 18 = 4660.
    value = data[0] + 256u * data[1];
    return true;
}

// A reply of two bytes handed to `success`, as `decode` makes it; without
// one, `fail`.
template <class Target, class Arg, class Decode>
void routeReply(Target& target, void (Target::*success)(Arg), void (Target::*fail)(),
                Decode decode)
{
    // A command can succeed on the line and still bring a reply of the wrong length; that case
    // ends in the fail callback. The decoded number is cast to the parameter type of the success
    // callback.
    unsigned int reply = 0;
    if (routeTwoBytes(reply))
        (target.*success)(static_cast<Arg>(decode(reply)));
    else
        (target.*fail)();
}

// Shorter form for replies that are passed on unscaled.
template <class Target, class Arg>
void routeReply(Target& target, void (Target::*success)(Arg), void (Target::*fail)())
{
    routeReply(target, success, fail, [](unsigned int reply) { return reply; });
}

using ProbeHandle = boost::shared_ptr<OmbrelProbeBase>;

// The probe commander of an address; held by the caller for the call, as the
// registry may let it go meanwhile (a search that ends).
ProbeHandle routeProbe(unsigned char logicalAddress, bool create)
{
    // With create false an address without a commander may give an empty handle, so callers test
    // the result before using it.
    return oprobeServer().getBase(logicalAddress, create);
}

// The commander that sent the command, wherever the registry holds it now
// (its address may have moved since); else the one of its address.
ProbeHandle routeProbe(const BaseCmd& cmd, bool create)
{
    // The sender has priority because the address in the command is the one it had when the
    // command was built.
    if (ProbeHandle sender = oprobeServer().getSender(cmd.getSender())) return sender;
    return routeProbe(cmd.getLogicalAddress(), create);
}

}  // namespace

void CmdRouting::onProbeSuccess(CmdSerializer& serializer, BaseCmd& cmd)
{
    const int id = cmd.getId();
    // The received bytes must be in the command before the switch below, where getData hands them
    // to the commander.
    if (id == kReadProbeData) serializer.copyReceivedData(cmd);
    // A success shows that a probe answered, so the registry is asked to create its commander if
    // there is none. The failure path passes false instead.
    const ProbeHandle probe = routeProbe(cmd, true);
    if (!probe) return;
    const std::uint32_t value = cmd.getValue();
    // The 16-bit setters stored an unsigned short, so the low word holds the whole number they
    // wrote.
    const auto word = static_cast<unsigned short>(value & 0xFFFF);
    unsigned int reply = 0;
    switch (id) {
        // Display, button and LED commands have nothing to report beyond the outcome and share one
        // callback. The battery query, -43, lies inside this range but has its own.
        case -50: case -49: case -48: case -47: case -46: case -45: case -44:
        case -42: case -41: case -40: case -39: case -38: case -37:
            probe->defaultSuccess();
            break;
        case -43: probe->onBatteryStatusSuccess(); break;
        case -34: probe->onLcdMessageStringSuccess(); break;
        // Both ids read the same memory word; comparing with -33 tells the commander whether the
        // read was part of a search.
        case -33:
        case -32:
            if (routeTwoBytes(reply))
                probe->onGetPhysicalAddressSuccess(static_cast<unsigned short>(reply), id == -33);
            else
                probe->onGetPhysicalAddressFail(id == -33);
            break;
        case -31:
            routeReply(*probe, &OmbrelProbeBase::onGetLogicalAddressSuccess,
                       &OmbrelProbeBase::onGetLogicalAddressFail);
            break;
        case -30:
            routeReply(*probe, &OmbrelProbeBase::onGetTimeToAutonomySuccess,
                       &OmbrelProbeBase::onGetTimeToAutonomyFail);
            break;
        case -29:
            routeReply(*probe, &OmbrelProbeBase::onGetLongPressSuccess,
                       &OmbrelProbeBase::onGetLongPressFail);
            break;
        case -28:
            routeReply(*probe, &OmbrelProbeBase::onGetTimeOutASuccess,
                       &OmbrelProbeBase::onGetTimeOutAFail);
            break;
        case -27:
            routeReply(*probe, &OmbrelProbeBase::onGetTimeOutBSuccess,
                       &OmbrelProbeBase::onGetTimeOutBFail);
            break;
        case -26:
            routeReply(*probe, &OmbrelProbeBase::onGetTimeOutCSuccess,
                       &OmbrelProbeBase::onGetTimeOutCFail);
            break;
        case -25:
            // The high half comes first, matching what genCmdProbeSetFrequencies writes: a reply
            // of 0x35 gives 3 and 5.
            if (routeTwoBytes(reply))
                probe->onGetFrequenciesSuccess(static_cast<unsigned char>((reply >> 4) & 0x0F),
                                               static_cast<unsigned char>(reply & 0x0F));
            else
                probe->onGetFrequenciesFail();
            break;
        // From here down to -17 the commands are writes: no reply is fetched, and the number kept
        // in the command is reported instead.
        case -24: probe->onSetPhysicalAddressSuccess(word); break;
        case -23: probe->onSetLogicalAddressSuccess(static_cast<unsigned char>(value & 0xFF)); break;
        // A successful write goes to the same callback as a read, so the commander learns its new
        // frequencies in one way. The cases down to -17 do likewise, although their failures have
        // callbacks of their own. The value 53 splits into 3 and 5.
        case -22:
            probe->onGetFrequenciesSuccess(static_cast<unsigned char>(value >> 4),
                                           static_cast<unsigned char>(value & 0x0F));
            break;
        case -21: probe->onGetTimeToAutonomySuccess(word); break;
        case -20: probe->onGetLongPressSuccess(word); break;
        case -19: probe->onGetTimeOutASuccess(word); break;
        case -18: probe->onGetTimeOutBSuccess(word); break;
        case -17: probe->onGetTimeOutCSuccess(word); break;
        case -16: {
            // getData fills both numbers; the commander gets the pointer and the size, not the
            // offset.
            unsigned int offset = 0, size = 0;
            unsigned char* data = cmd.getData(offset, size);
            probe->onReadProbeDataSuccess(data, size);
            break;
        }
        case -15: {
            unsigned int offset = 0, size = 0;
            probe->onWriteProbeDataSuccess(cmd.getData(offset, size));
            break;
        }
        case -14: probe->onProgSuccess(); break;
        case -13: probe->onResetSuccess(); break;
        default: break;  // -11 is settled by the base unit's reset
    }
}

void CmdRouting::onProbeFailure(CmdSerializer& serializer, const BaseCmd& cmd)
{
    const int id = cmd.getId();
    // A failure is no sign of a probe being there, so no commander is created just to be told
    // about it.
    const ProbeHandle probe = routeProbe(cmd, false);
    if (!probe) {
        // The wake-up count is cleared even with nobody to tell. Left standing, it would make a
        // later failed reset look like a success.
        if (id == -13) serializer.setProbeWakeUpCounter(0);
        return;
    }
    switch (id) {
        case -50: case -49: case -48: case -47: case -46: case -45: case -44:
        case -42: case -41: case -40: case -39: case -38: case -37:
            probe->defaultFail();
            break;
        case -43: probe->onBatteryStatusFail(); break;
        case -34: probe->onLcdMessageStringFail(); break;
        case -33: probe->onGetPhysicalAddressFail(true); break;
        case -32: probe->onGetPhysicalAddressFail(false); break;
        case -31: probe->onGetLogicalAddressFail(); break;
        case -30: probe->onGetTimeToAutonomyFail(); break;
        case -29: probe->onGetLongPressFail(); break;
        case -28: probe->onGetTimeOutAFail(); break;
        case -27: probe->onGetTimeOutBFail(); break;
        case -26: probe->onGetTimeOutCFail(); break;
        case -25: probe->onGetFrequenciesFail(); break;
        case -24: probe->onSetPhysicalAddressFail(); break;
        case -23: probe->onSetLogicalAddressFail(); break;
        case -22: probe->onSetFrequenciesFail(); break;
        case -21: probe->onSetTimeToAutonomyFail(); break;
        case -20: probe->onSetLongPressFail(); break;
        case -19: probe->onSetTimeOutAFail(); break;
        case -18: probe->onSetTimeOutBFail(); break;
        case -17: probe->onSetTimeOutCFail(); break;
        case -16: probe->onReadProbeDataFail(); break;
        case -15: probe->onWriteProbeDataFail(); break;
        case -14: probe->onProgFail(); break;
        case -13: {
            // The probe may have woken up without its acknowledgement.
            const bool wokeUp = serializer.getProbeWakeUpCounter() >= 1;
            // The counter is read before it is cleared, and cleared whichever way the case ends,
            // so one wake-up can settle one reset at most.
            serializer.setProbeWakeUpCounter(0);
            if (wokeUp)
                probe->onResetSuccess();
            else
                probe->onResetFail();
            break;
        }
        // The failure comes here by the id's side, while the matching success is reported from
        // onSoftReset.
        case -11: probe->onSetReceiverFrequenciesFail(); break;
        default: break;
    }
}

// No callback is made and the result of the lookup is dropped. The call matters for its effect on
// the registry: a probe that has completed a first step gets its commander without waiting for the
// last one.
void CmdRouting::onIntermediateSuccess(const BaseCmd& cmd)
{
    if (CmdSerializer::isOmbrelEyesMessage(cmd.getId()))
        routeBase(cmd.getLogicalAddress());
    else
        routeProbe(cmd, true);
}

void CmdRouting::onFinalSuccess(CmdSerializer& serializer, BaseCmd& cmd, unsigned int,
                                long lParam)
{
    const int id = cmd.getId();
    // The id alone separates the two sides; probe commands leave here and do not reach the base
    // unit lookup below.
    if (!CmdSerializer::isOmbrelEyesMessage(id)) {
        onProbeSuccess(serializer, cmd);
        return;
    }
    // As for the probe read, the copy has to come before getData in the switch.
    if (id == -68) serializer.copyReceivedData(cmd);
    OmbrelEyesBase& base = routeBase(cmd.getLogicalAddress());
    const std::uint32_t value = cmd.getValue();
    // For some commands the second message parameter is itself the answer, so no received bytes
    // are fetched for them.
    const auto second = static_cast<unsigned long>(lParam);
    unsigned int reply = 0;
    switch (id) {
        // A single temperature sits in the low 16 bits and anything above is dropped: 0x0001012C
        // gives 0x012C, that is 300.
        case -91: base.onReadCam0TemperatureSuccess(static_cast<int>(second & 0xFFFF)); break;
        case -90: base.onReadCam1TemperatureSuccess(static_cast<int>(second & 0xFFFF)); break;
        case -83: base.onCmdSoftwareTriggerSuccess(); break;
        case -82: base.onCmdSwitchOffCamerasSuccess(); break;
        case -81: base.onCmdSwitchOnCamerasSuccess(); break;
        case -80: base.onCmdRebootCamerasSuccess(); break;
        // The stored value is the flag as the caller gave it, not the inverted one sent in the
        // message, so nonzero means one shot.
        case -78: base.onCmdSetShotModeSuccess(value != 0); break;
        case -77: base.onCmdSetMeasureModeSuccess(value != 0); break;
        case -76: base.onCmdSetFlashPulseWidthSuccess(value); break;
        case -73: base.onCmdSetBaseMasterSuccess(); break;
        case -68: {
            // Both are output arguments of getData; the offset is needed for the call but not
            // passed on.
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
        // The burst result is passed on whole, where the single reading above keeps 16 bits.
        case -62:
            LOG4CPLUS_TRACE(g_lineTalkLogger, "ReadCam0BurstTemperature " << lParam);
            base.onReadCam0BurstTemperatureSuccess(static_cast<int>(lParam));
            break;
        case -61:
            LOG4CPLUS_TRACE(g_lineTalkLogger, "ReadCam1BurstTemperature " << lParam);
            base.onReadCam1BurstTemperatureSuccess(static_cast<int>(lParam));
            break;
        case -59:
            // One word holds both frequencies, the high half being handed over first: 0x35 gives 3
            // and 5. A reply of another length counts as a failure.
            if (routeTwoBytes(reply))
                base.onGetRadioFrequenciesSuccess((reply >> 4) & 0x0F, reply & 0x0F);
            else
                base.onGetRadioFrequenciesFail();
            break;
        // This write has no reset after it, so it is settled here with the address kept in the
        // command.
        case -58: base.onSetPhysicalAddressSuccess(static_cast<std::uint16_t>(value)); break;
        case -57:
            routeReply(base, &OmbrelEyesBase::onGetPhysicalAddressSuccess,
                       &OmbrelEyesBase::onGetPhysicalAddressFail);
            break;
        case -55:
            routeReply(base, &OmbrelEyesBase::onGetStatusRegSuccess,
                       &OmbrelEyesBase::onGetStatusRegFail);
            break;
        case -54:
            routeReply(base, &OmbrelEyesBase::onGetCountryCodeSuccess,
                       &OmbrelEyesBase::onGetCountryCodeFail);
            break;
        // Undoes the factor used when the default width is written: a stored 400 is reported as
        // 100. The division drops any remainder.
        case -53:
            routeReply(base, &OmbrelEyesBase::onGetDefaultFlashPulseWidthSuccess,
                       &OmbrelEyesBase::onGetDefaultFlashPulseWidthFail,
                       [](unsigned int r) { return r / 4; });
            break;
        // The period is stored in quarters, so 250 in memory is reported as 1000, the number
        // genCmdSetDefaultFlashPeriod was given.
        case -52:
            routeReply(base, &OmbrelEyesBase::onGetDefaultFlashPeriodSuccess,
                       &OmbrelEyesBase::onGetDefaultFlashPeriodFail,
                       [](unsigned int r) { return r * 4; });
            break;
        default: break;  // settled by the unit's soft reset, or nothing to tell
    }
}

// Base commands whose success waits for a reset, such as -87 or -51, are handled here too, because
// a failed command may never get as far as that reset.
void CmdRouting::onFailure(CmdSerializer& serializer, const BaseCmd& cmd)
{
    const int id = cmd.getId();
    if (!CmdSerializer::isOmbrelEyesMessage(id)) {
        onProbeFailure(serializer, cmd);
        return;
    }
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

// Reports the commands that end with a reset of the base unit. The command says what was asked
// for, the address parameter which unit reported the reset, and the message is used for the
// version and CRC alone. Other ids are ignored.
void CmdRouting::onSoftReset(CmdSerializer&, const BaseCmd& cmd, unsigned char logicalAddress,
                             unsigned long message)
{
    const std::uint32_t value = cmd.getValue();
    switch (cmd.getId()) {
        // The value is in the caller's units, not in those written to memory, so these three cases
        // need no conversion.
        case -87: routeBase(logicalAddress).onSetCountryCodeSuccess(value); break;
        case -86: routeBase(logicalAddress).onSetDefaultFlashPulseWidthSuccess(value); break;
        case -85: routeBase(logicalAddress).onSetDefaultFlashPeriodSuccess(value); break;
        case -84:
            // The low half is the first frequency: 83 gives 3 and 5, as genCmdSetRadioFrequencies
            // packed them.
            routeBase(logicalAddress).onSetRadioFrequenciesSuccess(value & 0x0F, (value >> 4) & 0x0F);
            break;
        case -79:
            // Decoding can throw. The exception is logged and stops here, and in that case the
            // commander gets no success callback. The block also covers exceptions thrown by the
            // callback itself.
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
            // After the reset the unit reports under its new address, while its commander is still
            // found under the old one, kept in the command. The lookup therefore uses the
            // command's address and the callback receives the new one.
            routeBase(cmd.getLogicalAddress()).onSetLogicalAddressSuccess(logicalAddress);
            break;
        // One reset settles two parties. The base unit's commander takes the frequencies, through
        // a callback other than that of -84, and the probe commander at address 0 is told if there
        // is one, whatever the address of the base unit.
        case -11: {
            routeBase(logicalAddress)
                .onSetRadioFrequenciesHandleSuccess(value & 0x0F, (value >> 4) & 0x0F);
            const ProbeHandle probe = routeProbe(0, false);
            if (probe) probe->onSetReceiverFrequenciesSuccess();
            break;
        }
        default: break;
    }
}

// Takes no command, because a hardware reset is reported by the unit on its own, with version and
// CRC already decoded.
void CmdRouting::onHardReset(unsigned char logicalAddress, unsigned char version, unsigned char crc)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "onHardwareReset");
    routeBase(logicalAddress).onHardwareReset(version, crc);
}

void CmdRouting::onTimer(unsigned int timer)
{
    // The timer number packs two things: the low three bits are the unit's address, the rest its
    // own timer. Timer 29 goes to address 29 & 7 = 5 as timer 29 >> 3 = 3. Whoever starts a timer
    // must number it this way.
    routeBase(static_cast<unsigned char>(timer & 7)).onTimer(static_cast<int>(timer >> 3));
}

bool CmdRouting::anyBaseConnected()
{
    return oeBaseServer().anyBaseConnected();
}

void CmdRouting::onProbeInput(unsigned int message, unsigned char logicalAddress)
{
    // Probe events are dropped while no base unit is connected, before the lookup below could
    // create a commander for them.
    if (!anyBaseConnected()) return;
    // An event from a probe not met before asks the registry for a new commander, so its first
    // button press is not lost.
    const ProbeHandle probe = routeProbe(logicalAddress, true);
    if (!probe) return;
    switch (message) {
        case CmdSerializer::ReleaseButtonMsg: probe->onReleaseButton(); break;
        case CmdSerializer::FocusPrevMsg: probe->onPrevButton(); break;
        case CmdSerializer::FocusNextMsg: probe->onNextButton(); break;
        case CmdSerializer::BadButtonMsg: probe->onUnknownButton(); break;
        case CmdSerializer::ProbeWakeUpMsg: probe->onWakeUp(); break;
        case CmdSerializer::ProbeShutDownMsg: probe->onShutdown(); break;
        // The click, long press and release events name the button by number: 0 for release, 1 for
        // next and 2 for previous. The five messages for plain buttons and power above have a
        // callback each.
        case CmdSerializer::ReleaseButtonClickMsg: probe->onButtonEventClick(0); break;
        case CmdSerializer::ReleaseButtonLongMsg: probe->onButtonEventLongPress(0); break;
        case CmdSerializer::ReleaseButtonReleaseMsg: probe->onButtonEventReleasePress(0); break;
        case CmdSerializer::NextButtonClickMsg: probe->onButtonEventClick(1); break;
        case CmdSerializer::NextButtonLongMsg: probe->onButtonEventLongPress(1); break;
        case CmdSerializer::NextButtonReleaseMsg: probe->onButtonEventReleasePress(1); break;
        case CmdSerializer::PrevButtonClickMsg: probe->onButtonEventClick(2); break;
        case CmdSerializer::PrevButtonLongMsg: probe->onButtonEventLongPress(2); break;
        case CmdSerializer::PrevButtonReleaseMsg: probe->onButtonEventReleasePress(2); break;
        default: break;
    }
}

// Makes the same callback as the wake-up message in onProbeInput, but without asking whether a
// base unit is connected.
void CmdRouting::onProbeWakeUp(unsigned char logicalAddress)
{
    const ProbeHandle probe = routeProbe(logicalAddress, true);
    if (probe) probe->onWakeUp();
}

// The wake-up of a probe stands for the acknowledgement of its reset command. The lookup goes by
// the command, so the commander that asked for the reset is told even if it has moved since.
void CmdRouting::onProbeResetWakeUp(const BaseCmd& cmd)
{
    const ProbeHandle probe = routeProbe(cmd, true);
    if (probe) probe->onResetSuccess();
}

// Settles a change of a probe's logical address when the probe wakes up at the new one: finds the
// commander and the slot it holds now, tells it the new address, then moves the slot in the
// registry.
void CmdRouting::onProbeLogicalAddressWakeUp(const BaseCmd& cmd, unsigned char logicalAddress)
{
    // The sender, wherever the registry holds it now (it may have moved since
    // it sent the command), else the commander of the command's address.
    unsigned char from = cmd.getLogicalAddress();
    ProbeHandle probe = oprobeServer().getSender(cmd.getSender());
    if (probe) {
        // Searches the slots for the one that holds the sender. Only known addresses are fetched,
        // and the search stops at the first match. If none matches, the address from the command
        // stands.
        for (unsigned char a = 0; a < OProbeServer::getLogicalProbeCount(); ++a)
            if (oprobeServer().isProbeKnown(a) && oprobeServer().getBase(a, false) == probe) {
                from = a;
                break;
            }
    } else {
        // Without a sender the command's own address is tried, but no commander is created for an
        // address the probe is just leaving.
        probe = routeProbe(from, false);
    }
    // The commander takes its new address first, so that its initialisation
    // at the new slot asks there.
    if (probe) probe->onSetLogicalAddressSuccess(logicalAddress);
    // The registry is changed even if no commander was found. The local handle keeps a found
    // commander alive through the move, whatever the registry does with its slots.
    oprobeServer().changeLogicalProbe(from, logicalAddress);
}
