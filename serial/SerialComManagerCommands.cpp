// The serial manager's command handlers, LED and button timers, flash writes
// and temperature bursts.
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstring>
#include <fstream>

#include "library/processing/math/Vector.h"
#include "platform/portlib/CommState.h"
#include "platform/win/CodePage.h"
#include "platform/win/Window.h"
#include "serial/ComProtocolServer.h"
#include "serial/LineTalkError.h"
#include "serial/Primitives.h"
#include "serial/SNAPProtocolServer.h"
#include "serial/SerialComManager.h"
#include "serial/SerialComManagerLocks.h"

using serialcom::console;
using serialcom::Held;

namespace {

constexpr unsigned char kEveryBase = 255;  // the address byte of every base unit
constexpr unsigned long kTemperatureSensorError = 16380;
constexpr unsigned long kNoTemperature = 65535;

template <typename T>
const T& record(win::LPARAM lParam)
{
    return *reinterpret_cast<const T*>(lParam);
}

unsigned char byteOf(win::WPARAM value)
{
    return static_cast<unsigned char>(value & 0xFF);
}

}  // namespace

unsigned int CSerialComManager::oneBaseTimeOut(unsigned char mask)
{
    return std::bitset<8>(mask).count() == 1 ? 200 : 0;
}

bool CSerialComManager::sendProbe(ComProtocol::LCDDriverOp op, unsigned char address,
                                  unsigned char b, unsigned char c, std::uint32_t d,
                                  unsigned int timeOut)
{
    _ackTimeOut = timeOut;
    std::bitset<32> packet;
    _com->makePacket(op, address, b, c, d, packet);
    return SendPacket(_snap->getValidAddress(_masterBase), ComProtocol::ProbeSystem, packet);
}

bool CSerialComManager::sendBase(ComProtocol::BaseOp op, unsigned char mask, unsigned int timeOut)
{
    _ackTimeOut = timeOut;
    std::bitset<32> packet;
    _com->makePacket(op, packet);
    return SendPacket(mask, ComProtocol::BaseSystem, packet);
}

bool CSerialComManager::dispatchCommand(unsigned n, win::WPARAM w, win::LPARAM l)
{
    switch (n) {
        case 0:
            return OnLCDClearScreen(w, l);
        case 1:
            return OnLCDFixedPointPosition(w, l);
        case 2:
            return OnIsProbeWakeUp(w, l);
        case 10:
            return OnLCDClearLineFrom(w, l);
        case 11:
            return OnLCDClearLineUpTo(w, l);
        case 12:
            return OnLCDStringDpy(w, l);
        case 13:
            return OnLCDStringIdxDpy(w, l);
        case 14:
            return OnLCDNumValDpy(w, l);
        case 15:
            return OnBatteryStatus(w, l);
        case 16:
            return OnButtonsOn(w, l);
        case 17:
            return OnButtonsOff(w, l);
        case 20:
            return OnSetLCDMsg(w, l);
        case 21:
            return OnRedLEDOn(w, l);
        case 22:
            return OnRedLEDOff(w, l);
        case 23:
            return OnGreenLEDOn(w, l);
        case 24:
            return OnGreenLEDOff(w, l);
        case 50:
            return OnProbeProg(w, l);
        case 51:
            return OnBaseProg(w, l);
        case 52:
            return OnProbeFreqInit(w, l);
        case 53:
            return OnBaseFreqInit(w, l);
        case 54:
            return OnResetProbe(w, l);
        case 55:
            return OnResetBase(w, l);
        case 56:
            return OnInitBaseFlash(w, l);
        case 57:
            return OnInitProbeFlash(w, l);
        case 100:
            return OnMeasurementState(w, l);
        case 101:
            return OnOneMultiShot(w, l);
        case 102:
            return OnSoftwareTrigger(w, l);
        case 103:
            return OnMasterBase(w, l);
        case 104:
            return OnInTState(w, l);
        case 105:
            return OnRFProcessorState(w, l);
        case 106:
            return OnCarrierTransmission(w, l);
        case 107:
            return OnModulationTransmission(w, l);
        case 108:
            return OnUpdateMemoryFlash(w, l);
        case 113:
            return OnLightingPulseWidth(w, l);
        case 114:
            return OnLightingPeriod(w, l);
        case 115:
            return OnReadTemperature(w, l);
        case 116:
            return OnCamsPowerOff(w, l);
        case 117:
            return OnCamsPowerOn(w, l);
        case 118:
            return OnVolatileLightingPulseWidth(w, l);
        case 119:
            return OnEnableRTSLine(w, l);
        case 120:
            return OnEnableDTRLine(w, l);
        case 121:
            return OnReadBurstTemperature(w, l);
        default:
            return false;
    }
}

// Display, buttons and battery of the probe.

bool CSerialComManager::OnLCDClearScreen(win::WPARAM, win::LPARAM l)
{
    return sendProbe(ComProtocol::LCDClearScreen, byteOf(l), 0, 0, 0, 200);
}

bool CSerialComManager::OnLCDFixedPointPosition(win::WPARAM w, win::LPARAM l)
{
    return sendProbe(ComProtocol::LCDFixedPointPosition, byteOf(w), 0, 0,
                     static_cast<std::uint32_t>(l + 3), 200);
}

bool CSerialComManager::OnIsProbeWakeUp(win::WPARAM w, win::LPARAM)
{
    return sendProbe(ComProtocol::IsProbeWakeUp, byteOf(w), 0, 0, 0, 200);
}

bool CSerialComManager::OnLCDClearLineFrom(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<LCDPrimitive>(l);
    return sendProbe(ComProtocol::LCDClearLineFrom, r._nLogicalAddress, r._nLine, r._nTab, 0, 200);
}

bool CSerialComManager::OnLCDClearLineUpTo(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<LCDPrimitive>(l);
    return sendProbe(ComProtocol::LCDClearLineUpTo, r._nLogicalAddress, r._nLine, r._nTab, 0, 200);
}

bool CSerialComManager::OnLCDStringDpy(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<LCDPrimitive>(l);
    return sendProbe(ComProtocol::LCDStringDpy, r._nLogicalAddress, r._nLine, r._nTab, r._nValue,
                     200);
}

bool CSerialComManager::OnLCDStringIdxDpy(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<LCDPrimitive>(l);
    const auto index = static_cast<std::uint16_t>(r._nIndex + 172);
    return sendProbe(ComProtocol::LCDStringIdxDpy, r._nLogicalAddress, r._nLine, r._nTab, index,
                     200);
}

bool CSerialComManager::OnLCDNumValDpy(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<LCDPrimitive>(l);
    return sendProbe(ComProtocol::LCDNumValDpy, r._nLogicalAddress, r._nLine, r._nTab, r._nValue,
                     200);
}

bool CSerialComManager::OnBatteryStatus(win::WPARAM w, win::LPARAM)
{
    return sendProbe(ComProtocol::BatteryStatus, byteOf(w), 0, 0, 0, 200);
}

bool CSerialComManager::OnButtonsOn(win::WPARAM w, win::LPARAM)
{
    return sendProbe(ComProtocol::ButtonsOn, byteOf(w), 0, 0, 0, 200);
}

bool CSerialComManager::OnButtonsOff(win::WPARAM w, win::LPARAM)
{
    return sendProbe(ComProtocol::ButtonsOff, byteOf(w), 0, 0, 0, 200);
}

bool CSerialComManager::OnSetLCDMsg(win::WPARAM w, win::LPARAM l)
{
    std::ifstream file(record<std::string>(l));
    if (!file) return false;
    std::list<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1023) break;  // a longer line ends the file here
        line.resize(12, '\0');
        lines.push_back(line);
    }
    _goodAckPosting = false;
    unsigned short address = 300;
    const bool ok = InitFLASH(lines, ComProtocol::ProbeSystem, byteOf(w), address);
    std::lock_guard<win::CriticalSection> lock(_postingLock);
    _goodAckPosting = true;
    if (ok) SendMsgToThread(GoodAck, static_cast<unsigned int>((w & 0xFFFF) << 16 | 1), 0);
    return ok;
}

// LEDs: each LED-on lights the LED for its duration; another LED-on of the
// same LED starts the duration again.

bool CSerialComManager::OnRedLEDOn(win::WPARAM w, win::LPARAM l)
{
    return ledOn(true, w, l);
}

bool CSerialComManager::OnGreenLEDOn(win::WPARAM w, win::LPARAM l)
{
    return ledOn(false, w, l);
}

bool CSerialComManager::OnRedLEDOff(win::WPARAM w, win::LPARAM)
{
    return sendProbe(ComProtocol::RedLEDOff, byteOf(w), 0, 0, 0, 200);
}

bool CSerialComManager::OnGreenLEDOff(win::WPARAM w, win::LPARAM)
{
    return sendProbe(ComProtocol::GreenLEDOff, byteOf(w), 0, 0, 0, 200);
}

bool CSerialComManager::ledOn(bool red, win::WPARAM w, win::LPARAM l)
{
    const char* name = red ? "Red" : "Green";
    const bool sent =
        sendProbe(red ? ComProtocol::RedLEDOn : ComProtocol::GreenLEDOn, byteOf(w), 0, 0, 0, 200);
    Held lock(*this, _timerLock);
    if (!lock) return false;
    win::UINT_PTR& timer = red ? _redLedTimer : _greenLedTimer;
    (red ? _redLedProbe : _greenLedProbe) = byteOf(w);
    if (timer) {
        const win::BOOL res = win::KillTimer(_hwnd, timer);
        LOG4CPLUS_TRACE(g_lineTalkLogger,
                        "KillTimer Led " << name << " " << timer << " res " << res);
        timer = 0;
    }
    const win::UINT_PTR id = pickTimerId();
    if (id == 0) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "No Timer available for Led " << name);
        return false;
    }
    const auto duration = static_cast<win::UINT>(l);
    timer = win::SetTimer(_hwnd, id, duration);
    if (!timer) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Can't create " << name << " timer event " << duration);
        if (_debug) console(std::string("Can't create ") + name + " timer event\n");
        return false;
    }
    return sent;
}

void CSerialComManager::ledTimerGoOff(bool red, win::UINT_PTR id)
{
    unsigned char probe = 0;
    {
        Held lock(*this, _timerLock);
        if (!lock) return;
        probe = red ? _redLedProbe : _greenLedProbe;
    }
    // The LED-off goes to the probe that lit the LED.
    if (red)
        OnRedLEDOff(probe, 0);
    else
        OnGreenLEDOff(probe, 0);
    Held lock(*this, _timerLock);
    if (!lock) return;
    LOG4CPLUS_TRACE(g_lineTalkLogger, "KillTimer Led : " << id);
    win::UINT_PTR& timer = red ? _redLedTimer : _greenLedTimer;
    win::KillTimer(_hwnd, id);
    if (timer == id) timer = 0;
}

// Buttons: a single press packet gives a click one delay after it; packets
// less than one delay apart give a long press at the second and a release one
// delay after the last.

bool CSerialComManager::SetButtonTimer(unsigned short button, ComProtocol::System system,
                                       unsigned char logicalAddress)
{
    if (button >= 3) {
        LOG4CPLUS_ERROR(g_lineTalkLogger,
                        "CSerialComManager::SetButtonTimer() Bad button Timer " << button);
        return false;
    }
    Held lock(*this, _timerLock);
    if (!lock) return false;
    const unsigned slot = button + 3u * (logicalAddress & 7u);
    win::UINT_PTR& timer = _buttonTimers[slot];
    if (timer) {
        const win::BOOL res = win::KillTimer(_hwnd, timer);
        LOG4CPLUS_TRACE(g_lineTalkLogger, "Kill Button Timer" << timer << " res " << res);
        timer = 0;
        if (!_longPress[slot]) {
            _longPress[slot] = true;
            LOG4CPLUS_TRACE(g_lineTalkLogger, "Send button Long");
            SendMsgToThread(ReleaseButtonLong + button, system, logicalAddress);
        }
    } else {
        _longPress[slot] = false;
    }
    const win::UINT_PTR id = pickTimerId();
    const std::uint32_t delay = _longPressDelays[logicalAddress & 7u];
    LOG4CPLUS_TRACE(g_lineTalkLogger, "SetRBTimer " << id << " timeOut " << delay);
    timer = win::SetTimer(_hwnd, id, delay);
    if (!timer) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Can't create Button timer event");
        if (_debug) console("Can't create Button timer event\n");
        return false;
    }
    LOG4CPLUS_TRACE(g_lineTalkLogger, "Button Timer Set" << timer);
    return true;
}

void CSerialComManager::buttonTimerGoOff(unsigned slot, win::UINT_PTR id)
{
    const unsigned address = slot / 3;
    const unsigned button = slot % 3;
    LOG4CPLUS_TRACE(g_lineTalkLogger,
                    "CSerialComManager::OnTimerGoOff(); Button  " << button << " timer " << id);
    Held lock(*this, _timerLock);
    if (!lock) return;
    if (_buttonTimers[slot] != id) return;  // re-armed by a press meanwhile
    const unsigned result = (_longPress[slot] ? ReleaseButtonRelease : ReleaseButtonClick) + button;
    LOG4CPLUS_TRACE(g_lineTalkLogger, "Send release or click Button  " << button);
    LOG4CPLUS_TRACE(g_lineTalkLogger, "KillTimer Button : " << id);
    win::KillTimer(_hwnd, id);
    _buttonTimers[slot] = 0;
    _longPress[slot] = false;
    SendMsgToThread(result, 0, address);
}

void CSerialComManager::setLongPressDelay(unsigned char logicalAddress, unsigned int value)
{
    Held lock(*this, _timerLock);
    if (!lock) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "CSerialComManager::setLongPressDelay could not wait");
        return;
    }
    _longPressDelays[logicalAddress & 7u] = 50 * value + 50;
}

// Memory access.

bool CSerialComManager::OnProbeProg(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<PROGPrimitive>(l);
    unsigned int timeOut = 200;
    if (r._bRead) {
        SetExpectedData(2 * r._nValue, ComProtocol::ProbeSystem);
        ClearReceivedData();
        timeOut = (2 * r._nValue + 6) * 50;
    }
    _ackTimeOut = timeOut;
    std::bitset<32> packet;
    _com->makePacket(r._nLogicalAddress, r._nMemAddress, ComProtocol::DataMemory, r._bRead,
                     static_cast<unsigned short>(r._nValue & 0xFFFF), packet);
    return SendPacket(_snap->getValidAddress(_masterBase), ComProtocol::ProbeSystem, packet);
}

bool CSerialComManager::OnBaseProg(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<PROGPrimitive>(l);
    unsigned int timeOut = 200;
    if (r._bRead) {
        SetExpectedData(2 * r._nValue, ComProtocol::BaseSystem);
        ClearReceivedData();
        timeOut = (2 * r._nValue + 30) * 10;
    }
    _ackTimeOut = timeOut;
    std::bitset<32> packet;
    _com->makePacket(0, r._nMemAddress, ComProtocol::DataMemory, r._bRead,
                     static_cast<unsigned short>(r._nValue & 0xFFFF), packet);
    return SendPacket(_snap->getValidAddress(r._nLogicalAddress), ComProtocol::BaseSystem, packet);
}

bool CSerialComManager::OnProbeFreqInit(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<FREQInit>(l);
    _ackTimeOut = 200;
    std::bitset<32> packet;
    _com->makePacket(r._nLogicalAddress, r._nPhysicalAddress, r._nFreq1, r._nFreq2, packet);
    return SendPacket(_snap->getValidAddress(_masterBase), ComProtocol::ProbeSystem, packet);
}

bool CSerialComManager::OnBaseFreqInit(win::WPARAM, win::LPARAM l)
{
    const auto& r = record<FREQInit>(l);
    // Its reset packet answers it; a lost one times out as any other reply.
    _ackTimeOut = 200;
    std::bitset<32> packet;
    _com->makePacket(r._nLogicalAddress, r._nPhysicalAddress, r._nFreq1, r._nFreq2, packet);
    _baseResetPending = true;
    return SendPacket(kEveryBase, ComProtocol::BaseSystem, packet);
}

bool CSerialComManager::OnResetProbe(win::WPARAM w, win::LPARAM)
{
    _probeResetsPending = 1;
    return sendProbe(ComProtocol::ResetProbe, byteOf(w), 0, 0, 0, 200);
}

bool CSerialComManager::OnResetBase(win::WPARAM w, win::LPARAM)
{
    const unsigned char mask = byteOf(w);
    _ackTimeOut = oneBaseTimeOut(mask);
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OnResetBase  m_ackTimeOut" << _ackTimeOut.load());
    _baseResetPending = true;
    return sendBase(ComProtocol::ResetBase, mask, _ackTimeOut);
}

// Flash writes.

bool CSerialComManager::InitFLASH(unsigned short word, ComProtocol::System system,
                                  unsigned char logicalAddress, unsigned short& memAddress)
{
    if (memAddress < 128) return false;
    const bool probe = system == ComProtocol::ProbeSystem;
    std::bitset<32> packet;
    _com->makePacket(probe ? logicalAddress : 0, memAddress, ComProtocol::DataMemory, false, word,
                     packet);
    const unsigned char mask = _snap->getValidAddress(probe ? _masterBase.load() : logicalAddress);
    SendPacket(mask, system, packet);
    const bool acked = WaitHandle(_ackEvent, 200);
    if (acked) {
        if (!probe && _debug) console("InitFLASH succeeded\n");
    } else {
        if (_debug) console("InitFLASH failed\n", 14);
        LOG4CPLUS_TRACE(g_lineTalkLogger, "InitFLASH failed");
    }
    memAddress = static_cast<unsigned short>(memAddress + 2);
    return acked;
}

bool CSerialComManager::InitFLASH(const Vector& values, ComProtocol::System system,
                                  unsigned char logicalAddress, unsigned short& memAddress)
{
    const double* data = values.data();
    for (unsigned int i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &data[i], sizeof bits);
        for (int w = 0; w < 4; ++w)
            if (!InitFLASH(static_cast<unsigned short>(bits >> (16 * w)), system, logicalAddress,
                           memAddress))
                return false;
    }
    return true;
}

bool CSerialComManager::InitFLASH(unsigned long value, ComProtocol::System system,
                                  unsigned char logicalAddress, unsigned short& memAddress)
{
    return InitFLASH(static_cast<unsigned short>(value & 0xFFFF), system, logicalAddress,
                     memAddress) &&
           InitFLASH(static_cast<unsigned short>((value >> 16) & 0xFFFF), system, logicalAddress,
                     memAddress);
}

bool CSerialComManager::InitFLASH(const std::list<std::string>& texts, ComProtocol::System system,
                                  unsigned char logicalAddress, unsigned short& memAddress)
{
    for (const std::string& text : texts) {
        if (text.size() % 2 != 0) return false;
        const std::string oem = win::ansiToOem(text);
        for (std::size_t i = 0; i < oem.size(); i += 2) {
            const auto low = static_cast<unsigned char>(oem[i]);
            const auto high = static_cast<unsigned char>(oem[i + 1]);
            if (!InitFLASH(static_cast<unsigned short>(high << 8 | low), system, logicalAddress,
                           memAddress))
                return false;
        }
    }
    return true;
}

bool CSerialComManager::initFlashBlock(ComProtocol::System system, win::WPARAM w, win::LPARAM l)
{
    const auto& r = record<INITFLASHPrimitive>(l);
    _goodAckPosting = false;
    unsigned short address = r._nStartAddress;
    // A record whose bytes were taken over has a count but no bytes: a failure,
    // not an empty success.
    bool ok = r._nByteCount <= 0 || r._pData != nullptr;
    for (int i = 0; ok && i < r._nByteCount; i += 2) {
        // An odd count ends with a zero high byte; nothing past the array is read.
        const unsigned char high = i + 1 < r._nByteCount ? r._pData[i + 1] : 0;
        ok = InitFLASH(static_cast<unsigned short>(high << 8 | r._pData[i]), system, byteOf(w),
                       address);
    }
    std::lock_guard<win::CriticalSection> lock(_postingLock);
    _goodAckPosting = true;
    const unsigned int unit = static_cast<unsigned int>(w & 0xFF) << 16;
    if (system == ComProtocol::BaseSystem)
        SendMsgToThread(ok ? GoodAck : BadAck, unit | 1u, 0);
    else if (ok)
        SendMsgToThread(GoodAck, unit, 0);
    else
        SendMsgToThread(NoAck, 0, 0);
    return ok;
}

bool CSerialComManager::OnInitBaseFlash(win::WPARAM w, win::LPARAM l)
{
    return initFlashBlock(ComProtocol::BaseSystem, w, l);
}

bool CSerialComManager::OnInitProbeFlash(win::WPARAM w, win::LPARAM l)
{
    return initFlashBlock(ComProtocol::ProbeSystem, w, l);
}

// Base-side operations.

bool CSerialComManager::OnMeasurementState(win::WPARAM w, win::LPARAM l)
{
    return sendBase(l ? ComProtocol::MeasurementStateOn : ComProtocol::MeasurementStateOff,
                    byteOf(w), oneBaseTimeOut(byteOf(w)));
}

bool CSerialComManager::OnOneMultiShot(win::WPARAM w, win::LPARAM l)
{
    return sendBase(l ? ComProtocol::OneMultiShotOn : ComProtocol::OneMultiShotOff, byteOf(w),
                    oneBaseTimeOut(byteOf(w)));
}

bool CSerialComManager::OnSoftwareTrigger(win::WPARAM w, win::LPARAM)
{
    _ackTimeOut = oneBaseTimeOut(byteOf(w));
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OnSoftwareTrigger  m_ackTimeOut" << _ackTimeOut.load());
    return sendBase(ComProtocol::SoftwareTrigger, byteOf(w), _ackTimeOut);
}

bool CSerialComManager::OnMasterBase(win::WPARAM w, win::LPARAM)
{
    sendBase(ComProtocol::NoMasterBase, kEveryBase, 0);
    const bool sent = sendBase(ComProtocol::MasterBase, _snap->getValidAddress(byteOf(w)), 200);
    if (w < 8) _masterBase = byteOf(w);
    return sent;
}

bool CSerialComManager::OnInTState(win::WPARAM w, win::LPARAM l)
{
    return sendBase(l ? ComProtocol::InTStateOn : ComProtocol::InTStateOff, byteOf(w),
                    oneBaseTimeOut(byteOf(w)));
}

bool CSerialComManager::OnRFProcessorState(win::WPARAM w, win::LPARAM l)
{
    return sendBase(l ? ComProtocol::RFProcessorOn : ComProtocol::RFProcessorOff, byteOf(w),
                    oneBaseTimeOut(byteOf(w)));
}

bool CSerialComManager::OnCarrierTransmission(win::WPARAM w, win::LPARAM l)
{
    return sendBase(l ? ComProtocol::CarrierTransmissionOn : ComProtocol::CarrierTransmissionOff,
                    byteOf(w), 0);
}

bool CSerialComManager::OnModulationTransmission(win::WPARAM w, win::LPARAM)
{
    return sendBase(ComProtocol::ModulationTransmission, byteOf(w), 0);
}

bool CSerialComManager::OnUpdateMemoryFlash(win::WPARAM, win::LPARAM)
{
    throw LineTalkError(__LINE__, "SerialComManager", "OnUpdateMemoryFlash called",
                        &g_lineTalkLogger, 40000);
}

bool CSerialComManager::OnLightingPulseWidth(win::WPARAM w, win::LPARAM l)
{
    if (l < 2 || l > 300) return false;
    _ackTimeOut = oneBaseTimeOut(byteOf(w));
    std::bitset<32> packet;
    _com->makePacket(0, 48, ComProtocol::DataMemory, false, static_cast<unsigned short>(l * 4),
                     packet);
    return SendPacket(byteOf(w), ComProtocol::BaseSystem, packet);
}

bool CSerialComManager::OnLightingPeriod(win::WPARAM w, win::LPARAM l)
{
    _ackTimeOut = oneBaseTimeOut(byteOf(w));
    std::bitset<32> packet;
    _com->makePacket(0, 50, ComProtocol::DataMemory, false,
                     static_cast<unsigned short>(static_cast<unsigned long>(l) / 4), packet);
    return SendPacket(byteOf(w), ComProtocol::BaseSystem, packet);
}

bool CSerialComManager::OnCamsPowerOff(win::WPARAM w, win::LPARAM)
{
    return sendBase(ComProtocol::CamsPowerOff, byteOf(w), oneBaseTimeOut(byteOf(w)));
}

bool CSerialComManager::OnCamsPowerOn(win::WPARAM w, win::LPARAM)
{
    return sendBase(ComProtocol::CamsPowerOn, byteOf(w), oneBaseTimeOut(byteOf(w)));
}

bool CSerialComManager::OnVolatileLightingPulseWidth(win::WPARAM w, win::LPARAM l)
{
    _ackTimeOut = oneBaseTimeOut(byteOf(w));
    std::bitset<32> packet;
    _com->makePacket(ComProtocol::VolatileLightingPulseWidth, static_cast<unsigned char>(l & 0xFF),
                     packet);
    return SendPacket(byteOf(w), ComProtocol::BaseSystem, packet);
}

// Temperatures.

std::bitset<32> CSerialComManager::temperaturePacket(unsigned camera) const
{
    std::bitset<32> packet;  // a camera other than 0 or 1 sends the packet 0
    if (camera == 0) _com->makePacket(ComProtocol::ReadTemperatureCam0, packet);
    if (camera == 1) _com->makePacket(ComProtocol::ReadTemperatureCam1, packet);
    return packet;
}

bool CSerialComManager::OnReadTemperature(win::WPARAM w, win::LPARAM l)
{
    {
        std::lock_guard<win::CriticalSection> lock(_postingLock);
        _burstInProgress = false;
    }
    const std::bitset<32> packet = temperaturePacket(static_cast<unsigned>(l));
    LOG4CPLUS_TRACE(g_lineTalkLogger, "Send Simple Temp " << l);
    _ackTimeOut = 200;
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OnReadTemperature  m_ackTimeOut" << _ackTimeOut.load());
    return SendPacket(_snap->getValidAddress(byteOf(w)), ComProtocol::BaseSystem, packet);
}

bool CSerialComManager::OnReadBurstTemperature(win::WPARAM w, win::LPARAM l)
{
    const auto& r = record<BurstData>(l);
    const std::bitset<32> packet = temperaturePacket(r._nCam);
    {
        std::lock_guard<win::CriticalSection> lock(_postingLock);
        _burstCamera = r._nCam;
        _burstWanted = r._nReadings;
        _burstReceived = 0;
        _burstValid = 0;
        _burstSum = 0;
        _burstBase = byteOf(w);
        // A burst of no reading still ends with its first answer.
        _burstInProgress = true;
        _ackTimeOut = 200;
        LOG4CPLUS_TRACE(g_lineTalkLogger,
                        "Start Burst Temp " << unsigned(r._nCam) << " on " << unsigned(_burstBase));
        _burstStart = win::GetTickCount();
        LOG4CPLUS_TRACE(g_lineTalkLogger,
                        "OnReadBurstTemperature  m_ackTimeOut" << _ackTimeOut.load());
    }
    return SendPacket(_snap->getValidAddress(byteOf(w)), ComProtocol::BaseSystem, packet);
}

void CSerialComManager::HandleBurstTemp(unsigned long& answer)
{
    std::lock_guard<win::CriticalSection> lock(_postingLock);
    LOG4CPLUS_TRACE(g_lineTalkLogger, " receive burst temp " << answer << " nbTot "
                                                             << _burstReceived << " / "
                                                             << _burstWanted);
    // Every reading counts toward the number wanted; a sensor error is left
    // out of the sum.
    ++_burstReceived;
    const unsigned long reading = answer & 0xFFFF;
    if (reading == kTemperatureSensorError) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Temperature sensor error on camera "
                                              << unsigned(_burstCamera) << " : " << reading);
    } else {
        _burstSum += static_cast<std::uint32_t>(reading);
        ++_burstValid;
    }
    const std::uint32_t elapsed = win::GetTickCount() - _burstStart;
    if (_burstReceived < _burstWanted) {
        _ackTimeOut = 200;
        LOG4CPLUS_TRACE(g_lineTalkLogger, "Send Burst Temp " << _burstReceived << " Next "
                                                             << elapsed << " on "
                                                             << unsigned(_burstBase));
        SendPacket(_snap->getValidAddress(_burstBase), ComProtocol::BaseSystem,
                   temperaturePacket(_burstCamera));
        return;
    }
    answer = _burstValid ? _burstSum / _burstValid : kNoTemperature;
    _burstInProgress = false;
    _burstReceived = 0;
    LOG4CPLUS_TRACE(g_lineTalkLogger, "Send Burst Temp Result " << _burstReceived << "(" << elapsed
                                                                << ")" << answer << " ul "
                                                                << answer);
}

// RTS and DTR.

bool CSerialComManager::lineCommand(bool rts, win::WPARAM flag)
{
    win::DCB dcb;
    bool ok = win::GetCommState(_portHandle, &dcb) != 0;
    if (ok) {
        if (rts)
            dcb.fRtsControl = flag ? win::RTS_CONTROL_ENABLE : win::RTS_CONTROL_DISABLE;
        else
            dcb.fDtrControl = flag ? win::DTR_CONTROL_ENABLE : win::DTR_CONTROL_DISABLE;
        ok = win::SetCommState(_portHandle, &dcb) != 0;
    }
    SendMsgToThread(GoodAck, 0, 0);
    return ok;
}

bool CSerialComManager::OnEnableRTSLine(win::WPARAM w, win::LPARAM)
{
    return lineCommand(true, w);
}

bool CSerialComManager::OnEnableDTRLine(win::WPARAM w, win::LPARAM)
{
    return lineCommand(false, w);
}
