#include "devices/eyemk1/TrigCmdMk1.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "devices/eyemk1/EyeMk1Logger.h"
#include "serial/OEBaseServer.h"

namespace v1 {

TrigCmdMk1::TrigCmdMk1(unsigned char logicalAddress) : _nLogicalAddress(logicalAddress)
{
    if (logicalAddress > 7)
        EYEMK1_THROW(
            withAddress("TrigCmdMk1::TrigCmdMk1() incorrect logical adress ", logicalAddress));
}

OmbrelEyesBase& TrigCmdMk1::base() const
{
    return oeBaseServer().getBase(_nLogicalAddress);
}

void TrigCmdMk1::refreshWidth()
{
    const OmbrelEyesBase& unit = base();
    _nPulseWidth = unit.isFlashPulseWidthKnown() ? unit.getFlashPulseWidth() : 0xFFFFFFFFu;
}

void TrigCmdMk1::init()
{
    refreshWidth();
    _bMultishot = false;
}

void TrigCmdMk1::send(Sequence id, unsigned long pulseWidth, const char* unknownWidth)
{
    const bool newWidth = pulseWidth != kCurrentPulseWidth;
    if (!newWidth && _nPulseWidth == 0xFFFFFFFFu) EYEMK1_THROW(unknownWidth);
    OmbrelEyesBase& unit = base();
    if (unit.isListCmdsValid(id)) unit.deleteListCmds(id);
    unit.beginListCmds(id);
    if (newWidth) unit.setDefaultFlashPulseWidth(static_cast<std::uint32_t>(pulseWidth));
    if (id == kOneshot) unit.setShotMode(true);
    if (id == kStartMulti) unit.setShotMode(false);
    if (id != kWidth) unit.softwareTrigger();
    unit.endListCmds();
    unit.sendListCmds(id);
}

void TrigCmdMk1::oneshot(unsigned long pulseWidth)
{
    send(kOneshot, pulseWidth, "TrigCmdMk1::oneshot() valeur de nPulseWidth inconnue");
}

void TrigCmdMk1::startMultishot(unsigned long pulseWidth)
{
    send(kStartMulti, pulseWidth, "TrigCmdMk1::startMultishot() valeur de nPulseWidth inconnue");
}

void TrigCmdMk1::stopMultishot(unsigned long pulseWidth)
{
    send(kStopMulti, pulseWidth, "TrigCmdMk1::stopMultishot() valeur de nPulseWidth inconnue");
}

void TrigCmdMk1::setSigPulseWidth(unsigned long pulseWidth)
{
    if (pulseWidth == kCurrentPulseWidth)
        EYEMK1_THROW("TrigCmdMk1::setSigPulseWidth() incorrect nPulseWidth " +
                     std::to_string(pulseWidth));
    send(kWidth, pulseWidth, "");
}

void TrigCmdMk1::onCmdSuccessful(int id, osc::BaseDataType)
{
    LOG4CPLUS_DEBUG(g_eyeMk1Logger, "TrigCmdMk1 receive onCmdSuccessful " << id);
    if (id < kOneshot || id > kWidth) {
        LOG4CPLUS_ERROR(g_eyeMk1Logger, "TrigCmdMk1::onCmdSuccessful : message not handled" << id);
        return;
    }
    refreshWidth();
    if (id == kOneshot || id == kStopMulti) _bMultishot = false;
    if (id == kStartMulti) _bMultishot = true;
    if (!_pCB) return;
    switch (id) {
        case kOneshot:
            _pCB->onOneshot(_nPulseWidth, true);
            break;
        case kStartMulti:
            _pCB->onStartMultishot(_nPulseWidth, true);
            break;
        case kStopMulti:
            _pCB->onStopMultishot(_nPulseWidth, true);
            break;
        default:
            _pCB->onSetSigPulseWidth(_nPulseWidth, true);
            break;
    }
}

void TrigCmdMk1::onConnectionError(int id, osc::BaseDataType)
{
    LOG4CPLUS_INFO(g_eyeMk1Logger, "TrigCmdMk1 receive onConnectionError " << id);
    if (id < kOneshot || id > kWidth) {
        LOG4CPLUS_ERROR(g_eyeMk1Logger,
                        "TrigCmdMk1::onConnectionError : message not handled" << id);
        return;
    }
    refreshWidth();
    if (id == kStartMulti) _bMultishot = false;
    if (!_pCB) return;
    switch (id) {
        case kOneshot:
            _pCB->onOneshot(_nPulseWidth, false);
            break;
        case kStartMulti:
            _pCB->onStartMultishot(_nPulseWidth, false);
            break;
        case kStopMulti:
            _pCB->onStopMultishot(_nPulseWidth, false);
            break;
        default:
            _pCB->onSetSigPulseWidth(_nPulseWidth, false);
            break;
    }
}

}  // namespace v1
