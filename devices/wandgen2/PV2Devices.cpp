#include "devices/wandgen2/PV2Devices.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <iomanip>
#include <sstream>
#include <string>

#include "devices/common/HiddenWindow.h"
#include "devices/common/ProbeTables.h"
#include "devices/dudovoz/dudovoz.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "devices/wandgen2/PDHV2.h"
#include "devices/wandgen2/PHV2.h"
#include "devices/wandgen2/WandGen2Logger.h"
#include "platform/hwgate/DeviceHandlerCB.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "settings/BuzzParam.h"
#include "settings/DirectorySettings.h"

namespace {

const char* const kWindowClass = "PV2DevicesWndClass";

// The window of the one device of the process: written by the device, read
// by the dongle callbacks on the dongle's event thread.
std::atomic<win::HWND> g_pv2Window{nullptr};

void postToDevice(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    const win::HWND hWnd = g_pv2Window.load();
    if (hWnd) win::PostMessage(hWnd, message, wParam, lParam);
}

// Button record: the three events, then the three statuses.
struct ButtonRecord {
    std::uint32_t values[6];
};

void postButtons(win::UINT message, uint32_t probeId, ButtonsEvents e, ButtonsStatus s)
{
    const win::HWND hWnd = g_pv2Window.load();
    if (!hWnd) return;
    auto* record = new ButtonRecord;
    for (int i = 0; i < 3; ++i) {
        record->values[i] = e.button[i];
        record->values[3 + i] = s.button[i];
    }
    if (!win::PostMessage(hWnd, message, probeId, reinterpret_cast<win::LPARAM>(record)))
        delete record;
}

void cbDongleConnected(uint32_t id) { postToDevice(PV2Devices::WM_DONGLE_CONNECTED, id, 0); }
void cbDongleDisconnected(uint32_t id) { postToDevice(PV2Devices::WM_DONGLE_DISCONNECTED, id, 0); }
void cbProbeConnectionTimeOut(void* request)
{
    postToDevice(PV2Devices::WM_PROBE_CONNECTION_TIMEOUT, 0,
                 reinterpret_cast<win::LPARAM>(request));
}
void cbProbeConnected(uint32_t id, void* request)
{
    postToDevice(PV2Devices::WM_PROBE_CONNECTED, id, reinterpret_cast<win::LPARAM>(request));
}
void cbButton(uint32_t id, ButtonsEvents e, ButtonsStatus s)
{
    postButtons(PV2Devices::WM_BUTTON, id, e, s);
}
void cbLowBattery(uint32_t id, unsigned char level)
{
    postToDevice(PV2Devices::WM_LOW_BATTERY, id, level);
}
void cbNotificationToShutDown(uint32_t id)
{
    postToDevice(PV2Devices::WM_NOTIFICATION_TO_SHUTDOWN, id, 0);
}
void cbShutDown(uint32_t id) { postToDevice(PV2Devices::WM_SHUTDOWN, id, 0); }
void cbWakeUp(uint32_t id, ButtonsEvents e, ButtonsStatus s)
{
    postButtons(PV2Devices::WM_WAKEUP, id, e, s);
}

void unpackButtons(win::LPARAM lParam, ButtonsEvents& e, ButtonsStatus& s)
{
    std::unique_ptr<ButtonRecord> record(reinterpret_cast<ButtonRecord*>(lParam));
    for (int i = 0; i < 3; ++i) {
        e.button[i] = record ? record->values[i] : 0;
        s.button[i] = record ? record->values[3 + i] : 0;
    }
}

std::string field(const std::string& text, int width)
{
    std::ostringstream out;
    out << std::left << std::setw(width) << text;
    return out.str();
}

std::string field(const char* text, int width)
{
    return field(std::string(text), width);
}

template <class T>
std::string field(T value, int width)
{
    return field(std::to_string(value), width);
}

}  // namespace

PV2Devices::PV2Devices()
{
    _hWnd = devcommon::createHiddenWindow(&PV2Devices::WindowProc, kWindowClass, this,
                                          g_wandGen2Logger);
    g_pv2Window.store(_hWnd);
    setCB_onDongleConnected(&cbDongleConnected);
    setCB_onDongleDisconnected(&cbDongleDisconnected);
    setCB_onProbeConnectionTimeOut(&cbProbeConnectionTimeOut);
    setCB_onProbeConnected(&cbProbeConnected);
    setCB_onButton(&cbButton);
    setCB_onLowBattery(&cbLowBattery);
    setCB_onProbeNotificationToShutDown(&cbNotificationToShutDown);
    setCB_onProbeShutDown(&cbShutDown);
    setCB_onProbeWakeUp(&cbWakeUp);
}

PV2Devices::PV2Devices(const PV2Devices& other) = default;
PV2Devices& PV2Devices::operator=(const PV2Devices& other) = default;

PV2Devices::~PV2Devices()
{
    win::HWND expected = _hWnd;
    g_pv2Window.compare_exchange_strong(expected, nullptr);
    if (_hWnd) {
        win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, 0);
        devcommon::destroyHiddenWindow(_hWnd, kWindowClass);
    }
    devcommon::clearProbeTables(_pProbeHandler, _dataHandlers, _coders);
}

void PV2Devices::requireCB(const char*) const
{
    if (!getCB()) WANDGEN2_THROW("PV2Devices CB not defined");
}

void PV2Devices::findDevice()
{
    requireCB("findDevice");
    win::PostMessage(_hWnd, WM_SCAN, 0, 0);
}

void PV2Devices::resetDevice()
{
    requireCB("resetDevice");
    const ErrorCode rc = resetDongle();
    if (rc != DE_Success)
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::resetDevice resetDongle failed " << rc);
    getCB()->onDeviceReset(rc == DE_Success);
}

void PV2Devices::testDevice()
{
    requireCB("testDevice");
    uint32_t dongle = 0;
    ErrorCode rc = getDongleId(&dongle);
    if (rc != DE_Success) {
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::testDevice getDongleId failed " << rc);
        getCB()->onDeviceTested(false);
        return;
    }
    bool available = true;
    rc = isNodeAvailable(dongle, &available);
    bool result = true;
    if (rc != DE_Success)
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::testDevice isNodeAvailable failed " << rc);
    else if (!available)
        result = false;
    getCB()->onDeviceTested(result);
}

bool PV2Devices::isDeviceAvailable() const
{
    bool used = false;
    const ErrorCode rc = isPortUsed(&used);
    if (rc != DE_Success) {
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::isDeviceAvailable isPortUsed failed " << rc);
        return false;
    }
    return used;
}

void PV2Devices::createUIHandler()
{
    if (isUIHandled())
        _pProbeHandler.reset(new PHV2);
    else
        _pProbeHandler.reset();
    _bHdwCreated = true;
}

void PV2Devices::createDataHandler(unsigned long probeId)
{
    if (!isDataHandled()) {
        LOG4CPLUS_WARN(g_wandGen2Logger, "PV2Devices::createDataHandler Data not handled");
        return;
    }
    if (_dataHandlers.count(probeId)) {
        LOG4CPLUS_WARN(g_wandGen2Logger,
                       "PV2Devices::createDataHandler already created " << probeId);
        return;
    }
    boost::shared_ptr<DataHandler> handler(new PDHV2(probeId));
    boost::shared_ptr<ProbeDataV1Coder> coder(new ProbeDataV1Coder(handler));
    _dataHandlers[probeId] = handler;
    handler->setCB(coder);
    _coders[probeId] = coder;
}

void PV2Devices::clearDataHandler(unsigned long probeId)
{
    devcommon::clearProbeEntry(_dataHandlers, _coders, probeId);
}

void PV2Devices::clearHdw()
{
    {
        std::ostringstream header;
        header << field("Item ", 15) << ";" << field("Id/err", 7) << ";";
        for (const char* name : {"Rx#", "Tx#", "TxErr#", "TimeOut#", "RxBadFmt#", "RxChkErr#",
                                 "RxMisAns#", "RxUnxAns#", "RxIllMsg#", "RxUnkMsg#"})
            header << field(name, 10) << ";";
        LOG4CPLUS_INFO(g_wandGen2StatsLogger, header.str());
    }
    {
        DongleStats stats{};
        uint32_t dongle = 0;
        ErrorCode rc = getDongleStats(&stats);
        if (rc == DE_Success) rc = getDongleId(&dongle);
        std::ostringstream line;
        if (rc != DE_Success) {
            line << field("Dongle Err", 15) << ";" << field(static_cast<int>(rc), 7);
            LOG4CPLUS_ERROR(g_wandGen2StatsLogger, line.str());
        } else {
            line << field("Dongle ", 15) << ";" << field(dongle, 7) << ";"
                 << field(stats.packetsReceived, 10) << ";"
                 << field(stats.transmissionsAcknowledged, 10) << ";"
                 << field(stats.transmissionsFailed, 10) << ";" << field(stats.timeOuts, 10)
                 << ";";
            for (int i = 0; i < 6; ++i) line << field("", 10) << ";";
            LOG4CPLUS_INFO(g_wandGen2StatsLogger, line.str());
        }
    }
    for (const auto& entry : _dataHandlers) {
        ProbeStats stats{};
        const ErrorCode rc = getProbeStats(static_cast<uint32_t>(entry.first), &stats);
        std::ostringstream line;
        if (rc != DE_Success) {
            line << field("Probe Err", 15) << ";" << field(entry.first, 7)
                 << field(static_cast<int>(rc), 10);
            LOG4CPLUS_ERROR(g_wandGen2StatsLogger, line.str());
            continue;
        }
        line << field("Probe ", 15) << ";" << field(entry.first, 7) << ";"
             << field(stats.messagesReceived, 10) << ";" << field(stats.messagesSent, 10) << ";"
             << field("", 10) << ";" << field("", 10) << ";"
             << field(stats.badlyFormedMessages, 10) << ";" << field(stats.checksumErrors, 10)
             << ";" << field(stats.answerTimeOuts, 10) << ";"
             << field(stats.unexpectedAnswers, 10) << ";" << field(stats.illegalMessages, 10)
             << ";" << field(stats.unknownEvents, 10) << ";";
        LOG4CPLUS_INFO(g_wandGen2StatsLogger, line.str());
    }
    devcommon::clearProbeTables(_pProbeHandler, _dataHandlers, _coders);
}

bool PV2Devices::isDataHandlerKnown(unsigned long probeId) const
{
    return _dataHandlers.count(probeId) != 0;
}

boost::shared_ptr<DataHandler> PV2Devices::getDataHandler(unsigned long probeId) const
{
    if (const auto* handler = devcommon::findProbeEntry(_dataHandlers, probeId)) return *handler;
    WANDGEN2_THROW("PV2Devices::getDataHandler unknown " + std::to_string(probeId));
}

boost::shared_ptr<ProbeDataCoder> PV2Devices::getDataCoder(unsigned long probeId) const
{
    if (const auto* coder = devcommon::findProbeEntry(_coders, probeId)) return *coder;
    WANDGEN2_THROW("PV2Devices::getDataCoder unknown " + std::to_string(probeId));
}

boost::shared_ptr<ProbeHandler> PV2Devices::getProbeHandler() const
{
    if (!_bHdwCreated) WANDGEN2_THROW("Cannot getProbeHandler as hdw created");
    return _pProbeHandler;
}

void PV2Devices::handleParameters(DirectorySettings& settings)
{
    if (!_bHdwCreated) WANDGEN2_THROW("PV2Devices::handleParameters() hdw must be created first");
    if (!isUIHandled()) return;
    const auto range = settings.getRange();
    const auto domain = settings.getDomain();
    const auto nature = settings.getNature();
    settings.setRange(static_cast<admin::WendrixProductReg::Range>(1));
    settings.setNature(static_cast<admin::WendrixProductReg::Nature>(0));
    settings.setDomain(static_cast<admin::WendrixProductReg::DataDomain>(0));
    try {
        auto* handler = dynamic_cast<PHV2*>(_pProbeHandler.get());
        for (int kind = BuzzSuccess; kind <= BuzzNotVisible; ++kind) {
            std::vector<BuzzPrms> buzzes;
            readBuzzParam(settings, static_cast<BuzzParamTypes>(kind), buzzes);
            if (handler) handler->setBuzz(static_cast<BuzzParamTypes>(kind), buzzes);
        }
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::handleParameters() Probe UI");
    }
    if (settings.getOpenKey()) settings.close();
    settings.setRange(range);
    settings.setDomain(domain);
    settings.setNature(nature);
}

void PV2Devices::notifyFoundDevice()
{
    setError(0);
    bool wireless = false;
    if (isConnectionWireless(&wireless) != DE_Success) {
        setError(DS_Error);
        if (getCB()) getCB()->onDeviceFound(false);
        return;
    }
    if (wireless) {
        if (getCB()) getCB()->onDeviceFound(true);
        return;
    }
    uint32_t id = 0;
    uint32_t count = 0;
    ButtonsStatus status{};
    if (getAvailableNodesColl(&id, 1, &count) != DE_Success ||
        getButtonsStatus(id, &status) != DE_Success) {
        if (getCB()) getCB()->onDeviceFound(false);
        return;
    }
    if (getCB()) getCB()->onDeviceFound(true);
    _onProbeWakeUp(id, ButtonsEvents{}, status);
}

void PV2Devices::notifyNotFoundDevice()
{
    if (getCB()) getCB()->onDeviceFound(false);
}

void PV2Devices::launchScan()
{
    LOG4CPLUS_INFO(g_wandGen2Logger, "PV2Devices:: launch thread ");
    const win::HWND hWnd = _hWnd;
    win::HANDLE thread = win::CreateThread([hWnd]() -> win::DWORD {
        const ErrorCode rc = scanPorts();
        win::PostMessage(hWnd, WM_SCAN_RESULT, static_cast<win::WPARAM>(rc), 0);
        return 0;
    });
    if (thread)
        win::CloseHandle(thread);
    else
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::findDevice could not launch thread ");
    win::SetTimer(_hWnd, kScanWatchdogTimer, kScanWatchdogMs);
}

void PV2Devices::onMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    ButtonsEvents events{};
    ButtonsStatus status{};
    switch (message) {
    case WM_SCAN:
        launchScan();
        break;
    case WM_SCAN_RESULT: {
        win::KillTimer(_hWnd, kScanWatchdogTimer);
        win::Sleep(10);
        const auto rc = static_cast<int>(static_cast<std::intptr_t>(wParam));
        if (rc == 0) {
            notifyFoundDevice();
            break;
        }
        if (rc == -1)
            LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::findDevice scanPorts exception " << -1);
        else
            LOG4CPLUS_ERROR(g_wandGen2Logger, "PV2Devices::findDevice scanPorts failed " << rc);
        win::SetTimer(_hWnd, kNotFoundTimer, kNotFoundDelayMs);
        break;
    }
    case win::WM_TIMER:
        if (wParam == kNotFoundTimer) {
            win::KillTimer(_hWnd, kNotFoundTimer);
            notifyNotFoundDevice();
        } else if (wParam == kScanWatchdogTimer) {
            win::KillTimer(_hWnd, kScanWatchdogTimer);
            LOG4CPLUS_ERROR(g_wandGen2Logger, "Thread for scanPorts failed ");
            win::Sleep(10);
            win::PostMessage(_hWnd, WM_SCAN, 0, 0);
        }
        break;
    case WM_DONGLE_CONNECTED:
        _onDongleConnected(wParam);
        break;
    case WM_DONGLE_DISCONNECTED:
        _onDongleDisconnected(wParam);
        break;
    case WM_PROBE_CONNECTION_TIMEOUT:
        _onProbeConnectionTimeOut(reinterpret_cast<void*>(lParam));
        break;
    case WM_PROBE_CONNECTED:
        _onProbeConnected(wParam, reinterpret_cast<void*>(lParam));
        break;
    case WM_BUTTON:
        unpackButtons(lParam, events, status);
        _onButton(wParam, events, status);
        break;
    case WM_LOW_BATTERY:
        _onLowBattery(wParam, static_cast<unsigned char>(lParam & 0xFF));
        break;
    case WM_NOTIFICATION_TO_SHUTDOWN:
        _onProbeNotificationToShutDown(wParam);
        break;
    case WM_SHUTDOWN:
        _onProbeShutDown(wParam);
        break;
    case WM_WAKEUP:
        unpackButtons(lParam, events, status);
        _onProbeWakeUp(wParam, events, status);
        break;
    default:
        break;
    }
}

win::LRESULT PV2Devices::WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                    win::LPARAM lParam)
{
    auto* device = reinterpret_cast<PV2Devices*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
    if (device) device->onMessage(message, wParam, lParam);
    return win::DefWindowProc(hWnd, message, wParam, lParam);
}

void PV2Devices::_onDongleConnected(unsigned long) {}

void PV2Devices::_onDongleDisconnected(unsigned long)
{
    setError(DS_Error);
    if (getCB()) getCB()->onDeviceError();
}

namespace {
WandGen2CB* handlerEvents(const boost::shared_ptr<ProbeHandler>& handler)
{
    return dynamic_cast<WandGen2CB*>(handler.get());
}
}  // namespace

void PV2Devices::_onProbeConnectionTimeOut(void* request)
{
    if (auto* h = handlerEvents(_pProbeHandler)) h->_onProbeConnectionTimeOut(request);
}

void PV2Devices::_onProbeConnected(unsigned long probeId, void* request)
{
    if (auto* h = handlerEvents(_pProbeHandler)) h->_onProbeConnected(probeId, request);
}

void PV2Devices::_onButton(unsigned long probeId, ButtonsEvents events, ButtonsStatus status)
{
    if (auto* h = handlerEvents(_pProbeHandler)) h->_onButton(probeId, events, status);
}

void PV2Devices::_onLowBattery(unsigned long probeId, unsigned char level)
{
    if (auto* h = handlerEvents(_pProbeHandler)) h->_onLowBattery(probeId, level);
}

void PV2Devices::_onProbeNotificationToShutDown(unsigned long probeId)
{
    if (auto* h = handlerEvents(_pProbeHandler)) h->_onProbeNotificationToShutDown(probeId);
}

void PV2Devices::_onProbeShutDown(unsigned long probeId)
{
    if (auto* h = handlerEvents(_pProbeHandler)) h->_onProbeShutDown(probeId);
}

void PV2Devices::_onProbeWakeUp(unsigned long probeId, ButtonsEvents events, ButtonsStatus status)
{
    if (auto* h = handlerEvents(_pProbeHandler)) h->_onProbeWakeUp(probeId, events, status);
}
