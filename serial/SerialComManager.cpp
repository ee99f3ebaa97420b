#include "serial/SerialComManager.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iomanip>
#include <mutex>
#include <iostream>
#include <sstream>

#include "platform/mishap/Console.h"
#include "platform/portlib/Rs232.h"
#include "platform/win/LastError.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "serial/ComProtocolServer.h"
#include "serial/LineTalkError.h"
#include "serial/SNAPProtocolServer.h"
#include "serial/SerialComManagerLocks.h"

namespace {

const char* const kClassName = "SerialComManagerWndClass";
using serialcom::Held;
using serialcom::console;

std::string hex2(unsigned value)
{
    std::ostringstream s;
    s << std::hex << std::setw(2) << std::setfill('0') << value;
    return s.str();
}

std::string frameBytes(const SNAPMsg& msg)
{
    std::string s;
    for (unsigned char b : msg) s += hex2(b) + " ";
    return s;
}

}  // namespace

CSerialComManager::CSerialComManager()
    : _msgNumbers(new std::vector<std::uint32_t>(MsgIdxCount, 0xFFFFFFFFu)),
      _port(new Rs232),
      _snap(new SNAPProtocolServer),
      _com(new ComProtocolServer),
      _out(new std::deque<SNAPMsg>),
      _in(new std::deque<SNAPMsg>),
      _data(new std::vector<unsigned char>),
      _status(new std::bitset<16>(0xFFFF))
{
    try {
        _portHandle = _port->openPort("COM1", true);
        _port->setSetting(19200, 8, 0, 2);
    } catch (const Error&) {
        _status->reset(1);
    }
    try {
        _writerEvent = _port->createWriterEvent();
        _readerEvent = _port->createReaderEvent();
    } catch (const Error&) {
        _status->reset(1);
    }
    _stopEvent = win::CreateEvent(true, false);
    _ackEvent = win::CreateEvent(true, false);
    _msgNumberLock = win::CreateMutex(false);
    _timerLock = win::CreateMutex(false);
    _outLock = win::CreateMutex(false);
    _inLock = win::CreateMutex(false);
    _dataLock = win::CreateMutex(false);
    _statusLock = win::CreateMutex(false);
    _versionLock = win::CreateMutex(false);
    try {
        createWindow();
    } catch (...) {
        for (win::HANDLE h : {_stopEvent, _ackEvent, _msgNumberLock, _timerLock, _outLock, _inLock,
                              _dataLock, _statusLock, _versionLock})
            win::CloseHandle(h);
        throw;
    }
}

CSerialComManager::~CSerialComManager()
{
    ClosePort();
    killAllTimers();
    destroyWindow();
    KillReceptionHandler();
    for (win::HANDLE h : {_stopEvent, _ackEvent, _msgNumberLock, _timerLock, _outLock, _inLock,
                          _dataLock, _statusLock, _versionLock})
        win::CloseHandle(h);
}

void CSerialComManager::createWindow()
{
    win::WNDCLASS cls;
    if (!win::GetClassInfo(nullptr, kClassName, &cls)) {
        if (win::GetLastError() != win::ERROR_CLASS_DOES_NOT_EXIST)
            LINETALK_THROW(win::FormatMessage(win::GetLastError()));
        cls = win::WNDCLASS();
        cls.lpfnWndProc = &CSerialComManager::WindowProc;
        cls.lpszClassName = kClassName;
        if (!win::RegisterClass(&cls)) LINETALK_THROW(win::FormatMessage(win::GetLastError()));
    }
    _hwnd = win::CreateWindowEx(0, kClassName, "", 0x88000000, 0, 0, 0, 0);
    if (!_hwnd) {
        const win::DWORD error = win::GetLastError();
        win::UnregisterClass(kClassName, nullptr);
        LINETALK_THROW(win::FormatMessage(error));
    }
    win::SetLastError(0);
    if (!win::SetWindowLongPtr(_hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this)) &&
        win::GetLastError() != 0) {
        const win::DWORD error = win::GetLastError();
        win::DestroyWindow(_hwnd);
        win::UnregisterClass(kClassName, nullptr);
        LINETALK_THROW(win::FormatMessage(error));
    }
}

void CSerialComManager::destroyWindow()
{
    if (_hwnd && win::IsWindow(_hwnd)) win::DestroyWindow(_hwnd);
    _hwnd = nullptr;
    win::UnregisterClass(kClassName, nullptr);
}

win::LRESULT CSerialComManager::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam)
{
    auto* self = reinterpret_cast<CSerialComManager*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self && message == win::WM_TIMER) {
        LOG4CPLUS_TRACE(g_lineTalkLogger, "WM_TIMER w " << wParam << " l " << lParam);
        self->OnTimerGoOff(wParam, lParam);
    } else if (self && message >= win::WM_APP && message <= win::WM_APP + 121) {
        self->dispatchCommand(message - win::WM_APP, wParam, lParam);
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Port and status.

bool CSerialComManager::OpenPort(const std::string& portName)
{
    if (_thread) return false;
    try {
        _port->closePort();
        _portHandle = _port->openPort(portName, true);
        return SetStatus(1, true);
    } catch (const Error&) {
        SetStatus(1, false);
        return false;
    }
}

bool CSerialComManager::SetPortSettings(unsigned int baudRate, unsigned char dataBits,
                                        unsigned char parity, unsigned char stopBits)
{
    if (_thread) return false;
    try {
        _port->setSetting(baudRate, dataBits, parity, stopBits);
        return true;
    } catch (const Error& e) {
        console(e.what());
        return false;
    }
}

bool CSerialComManager::ClosePort()
{
    if (_thread) return false;
    killAllTimers();
    _port->closePort();
    return true;
}

void CSerialComManager::killAllTimers()
{
    Held lock(*this, _timerLock);
    for (win::UINT_PTR* id : {&_ackTimer, &_greenLedTimer, &_redLedTimer}) {
        if (*id && _hwnd) win::KillTimer(_hwnd, *id);
        *id = 0;
    }
    for (win::UINT_PTR& id : _buttonTimers) {
        if (id && _hwnd) win::KillTimer(_hwnd, id);
        id = 0;
    }
}

bool CSerialComManager::GetStatus(std::bitset<16>& status)
{
    Held lock(*this, _statusLock);
    if (!lock) return false;
    status = *_status;
    return true;
}

bool CSerialComManager::GetStatus(unsigned long& status)
{
    std::bitset<16> bits;
    if (!GetStatus(bits)) return false;
    status = bits.to_ulong();
    return true;
}

bool CSerialComManager::statusBit(int bit)
{
    Held lock(*this, _statusLock);
    return lock && _status->test(static_cast<std::size_t>(bit));
}

bool CSerialComManager::GetSerialDevState(bool& open)
{
    Held lock(*this, _statusLock);
    if (!lock) return false;
    open = _status->test(1);
    return true;
}

bool CSerialComManager::GetProbeState(bool& present)
{
    Held lock(*this, _statusLock);
    if (!lock) return false;
    present = _status->test(0);
    return true;
}

bool CSerialComManager::SetStatus()
{
    Held lock(*this, _statusLock);
    if (!lock) return false;
    _status->set();
    return true;
}

bool CSerialComManager::SetStatus(int bit, bool value)
{
    Held lock(*this, _statusLock);
    if (!lock) return false;
    _status->set(static_cast<std::size_t>(bit), value);  // out_of_range past bit 15
    return true;
}

void CSerialComManager::SetMasterBaseID(unsigned char address)
{
    if (address < 8) _masterBase = address;
}

bool CSerialComManager::SetCodeCRCVersion(unsigned long resetPacket)
{
    Held lock(*this, _versionLock);
    if (!lock) return false;
    _codeVersion = static_cast<unsigned char>(resetPacket & 0xFF);
    _codeCrc = static_cast<unsigned short>((resetPacket >> 16) & 0xFF);
    return true;
}

bool CSerialComManager::GetCodeCRCVersion(unsigned char& major, unsigned char& minor,
                                          unsigned short& crc)
{
    Held lock(*this, _versionLock);
    if (!lock) return false;
    major = static_cast<unsigned char>(_codeVersion >> 4);
    minor = static_cast<unsigned char>(_codeVersion & 0x0F);
    crc = _codeCrc;
    return true;
}

void CSerialComManager::SetDebugMode(bool debug)
{
    _debug = debug;
    _snap->setDebugMode(debug);
    _com->setDebugMode(debug);
}

// Reception thread.

void CSerialComManager::CreateReceptionHandler()
{
    if (_thread) return;
    _threadEnded = false;
    unsigned id = 0;
    // Priority 16 is no level of the platform: the thread runs at normal priority.
    _thread = reinterpret_cast<win::HANDLE>(
        win::_beginthreadex(nullptr, 0, &CSerialComManager::receptionLoop, this, 0, &id));
}

// Results.

bool CSerialComManager::SetMsgIDs(unsigned int index, unsigned int number)
{
    if (index >= MsgIdxCount) throw std::out_of_range("invalid vector<T> subscript");
    Held lock(*this, _msgNumberLock);
    if (!lock) return false;
    (*_msgNumbers)[index] = number;
    return true;
}

bool CSerialComManager::GetMsgIDs(unsigned int index, unsigned int& number)
{
    if (index >= MsgIdxCount) throw std::out_of_range("invalid vector<T> subscript");
    Held lock(*this, _msgNumberLock);
    if (!lock) return false;
    number = (*_msgNumbers)[index];
    return true;
}

void CSerialComManager::SendMsgToThread(unsigned int index, unsigned int wParam,
                                        unsigned long lParam)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, " SendMsgToThread " << _burstInProgress.load());
    if (_debug) console("Sending message #: " + std::to_string(index));
    unsigned int number = 0xFFFFFFFFu;
    if (!GetMsgIDs(index, number)) return;
    if (number == 0xFFFFFFFFu) return;
    if (index == GoodAck && !_goodAckPosting) return;
    const unsigned long thread = _targetThread;
    const win::HWND window = _targetWindow;
    if (thread)
        win::PostThreadMessage(thread, number, wParam, static_cast<win::LPARAM>(lParam));
    else if (window)
        win::PostMessage(window, number, wParam, static_cast<win::LPARAM>(lParam));
}

// Sending and acknowledgement.

bool CSerialComManager::SendPacket(unsigned char address, ComProtocol::System system,
                                   const std::bitset<32>& packet)
{
    const bool portOpen = statusBit(1);
    const bool probePresent = statusBit(0);
    if (!portOpen && !probePresent && system == ComProtocol::ProbeSystem) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, " packet not sent " << portOpen << " " << probePresent
                                                                << " " << system);
        return false;
    }
    SNAPMsg msg;
    _snap->convert(packet, address, system, msg);
    if (_ackTimeOut != 0) {
        if (!AddMsgOut(msg)) {
            if (_debug) console("Can't access attribut (lock time-out)\n");
            LOG4CPLUS_ERROR(g_lineTalkLogger, " Can't access attribut (lock time-out)");
            return false;
        }
        if (!ResetAckTimer()) {
            LOG4CPLUS_ERROR(g_lineTalkLogger, " Can't reset ack timer");
            return false;
        }
        SetReceivedAck(false);
    } else {
        SetReceivedAck(true);
    }
    OutputDebugInfo("Sending info: ", system, packet, msg);
    return SendMsg(msg);
}

bool CSerialComManager::SendMsg(const SNAPMsg& msg)
{
    std::lock_guard<win::CriticalSection> lock(_writeLock);
    try {
        bool pending = false;
        unsigned long count = _port->send(msg.begin(), SNAPMsg::kSize, pending);
        if (pending && WaitHandle(_writerEvent, 1000)) {
            if (!_port->isOverlappedWritingOpGood(count) && _debug)
                console("Overlapped writing operation failed\n");
        }
        if (count != SNAPMsg::kSize) return false;
        _port->flush();
        return true;
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, " Error while sending message " << e.what());
        return false;
    }
}

win::UINT_PTR CSerialComManager::pickTimerId()
{
    auto inUse = [this](win::UINT_PTR id) {
        if (id == _ackTimer || id == _greenLedTimer || id == _redLedTimer) return true;
        for (win::UINT_PTR b : _buttonTimers)
            if (id == b) return true;
        return false;
    };
    _lastTimerId = _lastTimerId % 35 + 1;
    for (int i = 0; i < 36 && inUse(_lastTimerId); ++i) _lastTimerId = _lastTimerId % 35 + 1;
    return _lastTimerId;
}

bool CSerialComManager::ResetAckTimer()
{
    Held lock(*this, _timerLock);
    if (!lock) return false;
    const win::BOOL killed = _ackTimer ? win::KillTimer(_hwnd, _ackTimer) : 0;
    LOG4CPLUS_TRACE(g_lineTalkLogger, "KillTimer" << _ackTimer << " res " << killed);
    _ackTimer = 0;
    const win::UINT_PTR id = pickTimerId();
    LOG4CPLUS_TRACE(g_lineTalkLogger, "SetTimer " << id << " timeOut " << _ackTimeOut.load());
    _ackTimer = win::SetTimer(_hwnd, id, _ackTimeOut);
    if (!_ackTimer) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Can't create timer event");
        if (_debug) console("Can't create timer event\n");
        return false;
    }
    LOG4CPLUS_TRACE(g_lineTalkLogger, "Timer Set" << _ackTimer);
    return true;
}

void CSerialComManager::SetReceivedAck(bool received)
{
    _ackReceived = received;
    if (received)
        win::SetEvent(_ackEvent);
    else
        win::ResetEvent(_ackEvent);
}

void CSerialComManager::IncrementRepeatCounter()
{
    if (_repeatCounter < 3) ++_repeatCounter;
}

void CSerialComManager::SetExpectedData(unsigned int count, ComProtocol::System system)
{
    _expectedData = count;
    _expectedSystem = system;
}

void CSerialComManager::transmissionErrorDump()
{
    SNAPMsg msg;
    GetMsgOut(msg);
    std::ostringstream s;
    s << std::hex << "Error occured during message transmission: \n"
      << "\tmsg[SNAPMsg::SYNCIdx]  = " << unsigned(msg[SNAPMsg::SYNCIdx]) << "\n"
      << "\tmsg[SNAPMsg::HDB2Idx]  = " << unsigned(msg[SNAPMsg::HDB2Idx]) << "\n"
      << "\tmsg[SNAPMsg::HDB1Idx]  = " << unsigned(msg[SNAPMsg::HDB1Idx]) << "\n"
      << "\tmsg[SNAPMsg::IDIdx]    = " << unsigned(msg[SNAPMsg::IDIdx]) << "\n"
      << "\tmsg[SNAPMsg::DATA1Idx] = " << unsigned(msg[SNAPMsg::DATA1Idx]) << "\n"
      << "\tmsg[SNAPMsg::DATA2Idx] = " << unsigned(msg[SNAPMsg::DATA2Idx]) << "\n"
      << "\tmsg[SNAPMsg::DATA3Idx] = " << unsigned(msg[SNAPMsg::DATA3Idx]) << "\n"
      << "\tmsg[SNAPMsg::DATA4Idx] = " << unsigned(msg[SNAPMsg::DATA4Idx]) << "\n"
      << "\tmsg[SNAPMsg::CRCIdx]   = " << unsigned(msg[SNAPMsg::CRCIdx]) << "\n"
      << std::dec << "\tRepeat Counter = " << _repeatCounter.load() << "\n";
    console(s.str(), 12);
}

void CSerialComManager::OnTimerGoOff(win::UINT_PTR id, win::LPARAM)
{
    if (id == 0) return;
    enum { Other, GreenLed, RedLed, Ack, Button } kind = Other;
    unsigned slot = 0;
    win::UINT_PTR current = 0;
    {
        // The reception thread re-arms timers: read the ids under their lock.
        Held lock(*this, _timerLock);
        if (!lock) return;
        current = _ackTimer;
        if (id == _greenLedTimer)
            kind = GreenLed;
        else if (id == _redLedTimer)
            kind = RedLed;
        else if (id == _ackTimer)
            kind = Ack;
        else
            for (unsigned i = 0; i < 24; ++i)
                if (id == _buttonTimers[i]) {
                    kind = Button;
                    slot = i;
                    break;
                }
    }
    switch (kind) {
        case GreenLed:
        case RedLed:
            ledTimerGoOff(kind == RedLed, id);
            return;
        case Button:
            buttonTimerGoOff(slot, id);
            return;
        case Other:
            LOG4CPLUS_TRACE(g_lineTalkLogger,
                            "CSerialComManager::OnTimerGoOff(); Ignoring pending message "
                                << id << " current " << current);
            return;
        case Ack:
            break;
    }
    if (!_ackReceived) {
        LOG4CPLUS_TRACE(g_lineTalkLogger,
                        "CSerialComManager::OnTimerGoOff(); No acquitment message received...!!\n");
        SNAPMsg msg;
        if (_repeatCounter < 3 && GetMsgOut(msg)) {
            ClearReceivedData();
            SendMsg(msg);
            IncrementRepeatCounter();
            if (_debug) transmissionErrorDump();
            ResetAckTimer();
            LOG4CPLUS_TRACE(g_lineTalkLogger,
                            "CSerialComManager::OnTimerGoOff(); Try to re-send message...!!\n");
            if (_debug) console("Try to re-send message...!!\n");
            return;
        }
        if (_repeatCounter >= 3) {
            _baseResetPending = false;
            RemoveMsgOut();
            ResetRepeatCounter();
            SendMsgToThread(NoAck, 0, 0);
            LOG4CPLUS_TRACE(g_lineTalkLogger,
                            "CSerialComManager::OnTimerGoOff(); Sending noAck...!!\n");
        }
    }
    Held lock(*this, _timerLock);
    if (!lock) return;
    LOG4CPLUS_TRACE(g_lineTalkLogger, "KillTimer 2 : " << id);
    // Re-armed meanwhile by the reception thread (a burst): the new timer stays.
    if (_ackTimer != id) return;
    win::KillTimer(_hwnd, _ackTimer);
    _ackTimer = 0;
}

// Queues and received data.

bool CSerialComManager::AddMsgOut(const SNAPMsg& msg)
{
    Held lock(*this, _outLock);
    if (!lock) return false;
    _out->push_back(msg);
    return true;
}

bool CSerialComManager::GetMsgOut(SNAPMsg& msg)
{
    Held lock(*this, _outLock);
    if (!lock || _out->empty()) return false;
    msg = _out->front();
    return true;
}

bool CSerialComManager::RemoveMsgOut()
{
    Held lock(*this, _outLock);
    if (!lock) return false;
    if (!_out->empty()) _out->pop_front();
    return true;
}

std::size_t CSerialComManager::msgOutCount()
{
    Held lock(*this, _outLock);
    return lock ? _out->size() : 0;
}

std::size_t CSerialComManager::msgInCount()
{
    Held lock(*this, _inLock);
    return lock ? _in->size() : 0;
}

bool CSerialComManager::AddMsgIn(const SNAPMsg& msg)
{
    Held lock(*this, _inLock);
    if (!lock) return false;
    if (_in->size() >= 10) _in->pop_back();
    _in->push_front(msg);
    return true;
}

bool CSerialComManager::DisplayMsgIn(std::ostream& out)
{
    Held lock(*this, _inLock);
    if (!lock) return false;
    out << std::setfill('0') << "Received Messages #: " << _in->size() << std::endl;
    for (const SNAPMsg& msg : *_in) out << "\tSNAPMsg: " << frameBytes(msg) << std::endl;
    return true;
}

bool CSerialComManager::DisplayMsgIn()
{
    std::ostringstream s;
    if (!DisplayMsgIn(s)) return false;
    console(s.str());
    return true;
}

bool CSerialComManager::AddReceivedData(unsigned char byte)
{
    Held lock(*this, _dataLock);
    if (!lock) return false;
    _data->push_back(byte);
    return true;
}

bool CSerialComManager::GetReceivedData(std::vector<unsigned char>& data)
{
    Held lock(*this, _dataLock);
    if (!lock) return false;
    data = *_data;
    return true;
}

bool CSerialComManager::ClearReceivedData()
{
    Held lock(*this, _dataLock);
    if (!lock) return false;
    _data->clear();
    return true;
}

// Waiting and diagnostics.

bool CSerialComManager::WaitHandle(win::HANDLE handle, win::DWORD ms)
{
    const win::DWORD result = win::WaitForSingleObject(handle, ms);
    if (result == win::WAIT_OBJECT_0) return true;
    if (result == win::WAIT_TIMEOUT) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Time-Out during waiting for Handle");
        if (_debug) console("Time-Out during waiting for Handle\n");
    } else {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Can't wait for Handle");
        if (_debug) console("Can't wait for Handle\n");
    }
    return false;
}

void CSerialComManager::OutputDebugInfo(const std::string& text, unsigned short attribute)
{
    if (_debug) console(text, attribute);
}

void CSerialComManager::OutputDebugInfo(const std::string& title, ComProtocol::System system,
                                        const std::bitset<32>& packet, const SNAPMsg& msg)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "OutputDebugInfo : " << title);
    if (!_debug) return;
    std::ostringstream s;
    s << title << "\n"
      << "\tSystem         : " << system << "\n"
      << "\tPacket         : " << packet.to_string() << "\n"
      << "\tSNAPMsg        : " << frameBytes(msg) << "\n";
    console(s.str());
}

// Reception.

int CSerialComManager::readByte()
{
    try {
        bool pending = false;
        unsigned long count = _port->receive(&_readByte, 1, pending);
        if (!pending) return count == 1 ? 1 : 0;
        const win::HANDLE handles[2] = {_readerEvent, _stopEvent};
        const win::DWORD result = win::WaitForMultipleObjects(2, handles, 0, win::INFINITE);
        if (result == win::WAIT_OBJECT_0 + 1) return -1;
        if (result != win::WAIT_OBJECT_0) {
            if (_debug) console("Can't wait for OVERLAPPED structure\n");
            _readFailed = true;
            return -1;
        }
        if (!_port->isOverlappedReadingOpGood(count)) {
            // A line that hung up stays readable: the caller must not read on at once.
            if (_debug) console("Overlapped reading operation failed\n");
            _readFailed = true;
            return -1;
        }
        return count == 1 ? 1 : 0;
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, " Error while receiving " << e.what());
        _readFailed = true;
        return -1;
    }
}

bool CSerialComManager::GetPacket(unsigned char& address, ComProtocol::System& system,
                                  std::bitset<32>& packet)
{
    if (!statusBit(1)) {
        _readFailed = true;
        return false;
    }
    std::vector<unsigned char> frame;
    frame.reserve(SNAPMsg::kSize);
    for (;;) {
        unsigned char byte = 0;
        if (!_carry.empty()) {
            byte = _carry.front();
            _carry.pop_front();
        } else {
            const int got = readByte();
            if (got < 0) {
                _carry.insert(_carry.begin(), frame.begin(), frame.end());
                return false;
            }
            if (got == 0) continue;
            byte = _readByte;
        }
        if (frame.empty() && byte != SNAPProtocolServer::getSynchroByte()) {
            if (_debug) console("Bad synchro byte: " + hex2(byte) + "\n");
            continue;
        }
        frame.push_back(byte);
        if (frame.size() < SNAPMsg::kSize) continue;

        SNAPMsg msg;
        std::copy(frame.begin(), frame.end(), msg.begin());
        std::bitset<32> bits;
        unsigned char frameAddress = 0;
        ComProtocol::System frameSystem = ComProtocol::BaseSystem;
        if (!_snap->convert(msg, bits, frameAddress, frameSystem)) {
            OutputDebugInfo("Receiving bad msg:", frameSystem, bits, msg);
            // Only the first byte is dropped: a frame may start inside the other nine.
            _carry.insert(_carry.begin(), frame.begin() + 1, frame.end());
            return false;
        }
        AddMsgIn(msg);
        OutputDebugInfo("Receiving good msg: ", frameSystem, bits, msg);
        address = frameAddress;
        system = frameSystem;
        packet = bits;
        return true;
    }
}

unsigned CSerialComManager::receptionLoop(void* manager)
{
    auto& self = *static_cast<CSerialComManager*>(manager);
    while (!self._stop) {
        unsigned char address = 0;
        ComProtocol::System system = ComProtocol::BaseSystem;
        std::bitset<32> packet;
        self._readFailed = false;
        if (!self.GetPacket(address, system, packet)) {
            // A closed or hung-up port gives nothing: wait for the stop a while
            // instead of spinning.
            if (self._readFailed) win::WaitForSingleObject(self._stopEvent, 100);
            continue;
        }
        self.handlePacket(address, system, packet);
    }
    self._threadEnded = true;
    return 0;
}

void CSerialComManager::handlePacket(unsigned char, ComProtocol::System system,
                                     const std::bitset<32>& packet)
{
    unsigned char sender = 0;
    ComProtocol::ReceivedPacket type = ComProtocol::ButtonPress;
    std::uint32_t value = 0;
    if (!_com->decodePacket(packet, system, sender, type, value)) {
        if (_debug) console("Bad received packet\n");
        return;
    }
    LOG4CPLUS_DEBUG(g_lineTalkLogger, "Reception of transmitter = " << system << " type = " << type
                                          << " id = " << unsigned(sender) << "value = " << value);
    if (system == ComProtocol::ProbeSystem) SetStatus(0, true);
    const unsigned int senderWord = (static_cast<unsigned int>(sender) << 16) | (system & 0xFFFF);
    switch (type) {
        case ComProtocol::ButtonPress: {
            const unsigned code = value & 0xFF;
            if (code == 0x40)
                SendMsgToThread(ReleaseButton, system, sender);
            else if (code == 0x80)
                SendMsgToThread(FocusNext, system, sender);
            else if (code == 0x10)
                SendMsgToThread(FocusPrev, system, sender);
            else
                SendMsgToThread(BadButton, system, sender);
            if (code == 0x40 || code == 0x80 || code == 0x10)
                SetButtonTimer(code == 0x40 ? 0 : code == 0x80 ? 1 : 2, system, sender);
            if (_debug) console("ButtonPressPacket Received\n");
            break;
        }
        case ComProtocol::DataByte:
        case ComProtocol::DataByte2: {
            std::vector<unsigned char> data;
            GetReceivedData(data);
            if (static_cast<int>(system) != _expectedSystem) {
                SendMsgToThread(TransmitError, system, sender);
            }
            if (data.size() >= _expectedData) {
                // Bytes beyond the read's length are not kept.
                SendMsgToThread(TransmitError, system, sender);
                break;
            }
            AddReceivedData(static_cast<unsigned char>(value & 0xFF));
            const std::size_t count = data.size() + 1;
            if (_debug)
                console("Data received [#" + std::to_string(count) + "]: " + hex2(value & 0xFF) +
                        "\n");
            if (count == _expectedData) {
                RemoveMsgOut();
                ResetRepeatCounter();
                SetReceivedAck(true);
                SendMsgToThread(ReceivedData, system, sender);
                if (_debug) console("All DataPackets Received\n");
            } else if (_debug) {
                console("DataPacket Received\n");
            }
            break;
        }
        case ComProtocol::ResetPacket:
            SetCodeCRCVersion(value);
            if (_baseResetPending) {
                SetReceivedAck(true);
                _baseResetPending = false;
                RemoveMsgOut();
                LOG4CPLUS_TRACE(g_lineTalkLogger,
                                "SerialComManager; receptionHandler; software reset packet received");
                SendMsgToThread(SoftReset, senderWord, value);
            } else {
                LOG4CPLUS_TRACE(g_lineTalkLogger,
                                "SerialComManager; receptionHandler; hardware reset packet received");
                SendMsgToThread(HardReset, senderWord, value);
            }
            if (_debug) console("ResetPacket Received\n");
            break;
        case ComProtocol::BadAcknowledge: {
            std::lock_guard<win::CriticalSection> lock(_postingLock);
            _burstInProgress = false;
            if (_debug) console("BadAcknowledgePacket Received\n");
            break;
        }
        case ComProtocol::ProbeWakeUp:
            LOG4CPLUS_TRACE(g_lineTalkLogger, "CSerialComManager ProbeWakeUpPacket received ");
            if (_probeResetsPending == 1) {
                RemoveMsgOut();
                ResetRepeatCounter();
                SetReceivedAck(true);
            }
            if (_probeResetsPending > 0) --_probeResetsPending;
            SendMsgToThread(ProbeWakeUp, system, sender);
            if (_debug) console("ProbeWakeUpPacket Received\n");
            break;
        case ComProtocol::GoodAcknowledge: {
            unsigned long answer = (value >> 16) & 0xFFFF;
            RemoveMsgOut();
            ResetRepeatCounter();
            std::lock_guard<win::CriticalSection> lock(_postingLock);
            SetReceivedAck(true);
            if (_burstInProgress) HandleBurstTemp(answer);
            if (!_burstInProgress) SendMsgToThread(GoodAck, senderWord, answer);
            if (_debug) console("GoodAcknowledgePacket Received\n");
            break;
        }
        case ComProtocol::ProbeShutDown:
            SetStatus(0, false);
            SendMsgToThread(ProbeShutDown, system, sender);
            if (_debug) console("ProbeShutDownPacket Received\n");
            break;
        default:
            if (_debug) console("UnknownPacket Received\n");
            break;
    }
}
