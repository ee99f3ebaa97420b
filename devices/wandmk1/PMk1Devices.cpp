#include "devices/wandmk1/PMk1Devices.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <list>
#include <string>

#include "devices/common/HiddenWindow.h"
#include "devices/common/ProbeTables.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "devices/wandmk1/PDHMk1.h"
#include "devices/wandmk1/PHMk1.h"
#include "devices/wandmk1/WandMk1Logger.h"
#include "platform/hwgate/DeviceHandlerCB.h"
#include "platform/hwgate/ProbeHandler.h"
#include "platform/win/Window.h"
#include "serial/OEBaseServer.h"
#include "serial/OmbrelEyesBase.h"
#include "serial/OmbrelProbeBase.h"

namespace v1 {

namespace {

const char* const kWindowClass = "PMk1DevicesWndClass";

}  // namespace

PMk1Devices::PMk1Devices()
{
    _hWnd = devcommon::createHiddenWindow(&PMk1Devices::WindowProc, kWindowClass, this,
                                          g_wandMk1Logger);
}

PMk1Devices::PMk1Devices(const PMk1Devices& other) = default;
PMk1Devices& PMk1Devices::operator=(const PMk1Devices& other) = default;

PMk1Devices::~PMk1Devices()
{
    if (_pRegistryCB) _pRegistryCB->detach(this);
    if (_hWnd && devcommon::hiddenWindowOwner<PMk1Devices>(_hWnd) == this) {
        win::KillTimer(_hWnd, kFindTimer);
        win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, 0);
        devcommon::destroyHiddenWindow(_hWnd, kWindowClass);
    }
    devcommon::clearProbeTables(_pProbeHandler, _dataHandlers, _coders);
}

void PMk1Devices::findDevice()
{
    win::SetTimer(_hWnd, kFindTimer, kFindPeriodMs);
}

void PMk1Devices::doFindDevice()
{
    if (getCB()) getCB()->onDeviceFound(isDeviceAvailable());
}

void PMk1Devices::resetDevice()
{
    if (getCB()) getCB()->onDeviceReset(false);
}

void PMk1Devices::testDevice()
{
    if (getCB()) getCB()->onDeviceTested(false);
}

bool PMk1Devices::isDeviceAvailable() const
{
    std::list<unsigned char> bases;
    oeBaseServer().getListConnectedBases(bases);
    if (bases.empty()) {
        LOG4CPLUS_INFO(g_wandMk1Logger, "PMk1Devices::isDeviceAvailable : no Base connected");
        return false;
    }
    for (unsigned char address : bases) {
        try {
            if (oeBaseServer().getBase(address).isBaseMaster()) return true;
        } catch (const std::exception&) {
            LOG4CPLUS_INFO(g_wandMk1Logger, "PMk1Devices::isDeviceAvailable : isBaseMaster error");
        }
    }
    return false;
}

void PMk1Devices::createUIHandler()
{
    if (isUIHandled()) {
        if (_pRegistryCB) _pRegistryCB->detach(this);
        _pRegistryCB.reset(new MainProbeCB(*this));
        oprobeServer().setCallback(_pRegistryCB);
        _pProbeHandler.reset(new PHMk1);
    } else {
        _pProbeHandler.reset();
    }
    _bHdwCreated = true;
}

void PMk1Devices::createDataHandler(unsigned long probeId)
{
    if (!isDataHandled()) {
        LOG4CPLUS_WARN(g_wandMk1Logger, "PMk1Devices::createDataHandler Data not handled");
        return;
    }
    if (_dataHandlers.count(probeId))
        LOG4CPLUS_WARN(g_wandMk1Logger, "PMk1Devices::createDataHandler already created " << probeId);
    else
        LOG4CPLUS_ERROR(g_wandMk1Logger,
                        "PMk1Devices::createDataHandler should have been created " << probeId);
}

void PMk1Devices::clearDataHandler(unsigned long probeId)
{
    devcommon::clearProbeEntry(_dataHandlers, _coders, probeId);
}

void PMk1Devices::clearHdw()
{
    devcommon::clearProbeTables(_pProbeHandler, _dataHandlers, _coders);
}

bool PMk1Devices::isDataHandlerKnown(unsigned long probeId) const
{
    return _dataHandlers.count(probeId) != 0;
}

boost::shared_ptr<DataHandler> PMk1Devices::getDataHandler(unsigned long probeId) const
{
    if (const auto* handler = devcommon::findProbeEntry(_dataHandlers, probeId)) return *handler;
    WANDMK1_THROW("PMk1Devices::getDataHandler unknown " + std::to_string(probeId));
}

boost::shared_ptr<ProbeDataCoder> PMk1Devices::getDataCoder(unsigned long probeId) const
{
    if (const auto* coder = devcommon::findProbeEntry(_coders, probeId)) return *coder;
    WANDMK1_THROW("PMk1Devices::getDataCoder unknown " + std::to_string(probeId));
}

boost::shared_ptr<ProbeHandler> PMk1Devices::getProbeHandler() const
{
    if (!_bHdwCreated)
        WANDMK1_THROW("PMk1Devices::getProbeHandler probe handler not created");
    return _pProbeHandler;
}

OPServerCB* PMk1Devices::handlerEvents() const
{
    if (!isUIHandled() || !isInitialized()) return nullptr;
    return dynamic_cast<OPServerCB*>(_pProbeHandler.get());
}

template <class Call>
void PMk1Devices::forward(const char* name, Call call)
{
    OPServerCB* handler = handlerEvents();
    if (!handler) return;
    try {
        call(*handler);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_wandMk1Logger, "PMk1Devices::" << name << " " << e.what());
    }
}

bool PMk1Devices::isValid(unsigned char id)
{
    if (!_bHdwCreated) return false;
    if (isUIHandled()) {
        OPServerCB* handler = handlerEvents();
        bool valid = false;
        try {
            valid = handler && handler->isValid(id);
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_wandMk1Logger, "PMk1Devices::isValid " << e.what());
        }
        if (!valid) return false;
    }
    return !isDataHandled() || _dataHandlers.count(id) != 0;
}

void PMk1Devices::onDefineInitSequence(unsigned char id)
{
    const boost::shared_ptr<OmbrelProbeBase> base = oprobeServer().getBase(id, false);
    if (base) base->requestLongPress();
    forward("onDefineInitSequence", [id](OPServerCB& h) { h.onDefineInitSequence(id); });
}

void PMk1Devices::onInitialize(unsigned char id)
{
    if (isDataHandled() && !_dataHandlers.count(id)) {
        boost::shared_ptr<PDHMk1> handler(new PDHMk1(id));
        const boost::shared_ptr<OmbrelProbeBase> base = oprobeServer().getBase(id, false);
        if (base) base->setUserCB(handler);
        _dataHandlers[id] = handler;
        boost::shared_ptr<ProbeDataCoder> coder(new ProbeDataV1Coder(handler));
        handler->setCB(coder);
        _coders[id] = coder;
    }
    forward("onInitialize", [id](OPServerCB& h) { h.onInitialize(id); });
}

void PMk1Devices::onReleaseButton(unsigned char id)
{
    forward("onReleaseButton", [id](OPServerCB& h) { h.onReleaseButton(id); });
}

void PMk1Devices::onPrevButton(unsigned char id)
{
    forward("onPrevButton", [id](OPServerCB& h) { h.onPrevButton(id); });
}

void PMk1Devices::onNextButton(unsigned char id)
{
    forward("onNextButton", [id](OPServerCB& h) { h.onNextButton(id); });
}

void PMk1Devices::onUnknownButton(unsigned char id)
{
    forward("onUnknownButton", [id](OPServerCB& h) { h.onUnknownButton(id); });
}

void PMk1Devices::onButtonEventClick(unsigned char id, unsigned short button)
{
    forward("onButtonEventClick", [=](OPServerCB& h) { h.onButtonEventClick(id, button); });
}

void PMk1Devices::onButtonEventLongPress(unsigned char id, unsigned short button)
{
    forward("onButtonEventLongPress", [=](OPServerCB& h) { h.onButtonEventLongPress(id, button); });
}

void PMk1Devices::onButtonEventReleasePress(unsigned char id, unsigned short button)
{
    forward("onButtonEventReleasePress",
            [=](OPServerCB& h) { h.onButtonEventReleasePress(id, button); });
}

void PMk1Devices::onWakeUp(unsigned char id, bool connected)
{
    forward("onWakeUp", [=](OPServerCB& h) { h.onWakeUp(id, connected); });
}

void PMk1Devices::onShutdown(unsigned char id)
{
    forward("onShutdown", [id](OPServerCB& h) { h.onShutdown(id); });
}

void PMk1Devices::onNoProbeFound()
{
    forward("onNoProbeFound", [](OPServerCB& h) { h.onNoProbeFound(); });
}

win::LRESULT PMk1Devices::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                     win::LPARAM lParam)
{
    PMk1Devices* device = devcommon::hiddenWindowOwner<PMk1Devices>(hWnd);
    if (device && message == win::WM_TIMER && wParam == kFindTimer) device->doFindDevice();
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}

}  // namespace v1
