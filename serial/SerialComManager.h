#pragma once

#include <bitset>
#include <cstdint>
#include <atomic>
#include <deque>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"
#include "serial/ComProtocol.h"
#include "serial/SNAPMsg.h"

class Rs232;
class SNAPProtocolServer;
class ComProtocolServer;
class Vector;

// The single owner of the serial port to the base units: writes command
// frames, awaits and repeats their acknowledgements on a window timer, decodes
// what arrives on a reception thread and posts every result to one target.
// Commands and timers run on the thread that created the manager, which must
// keep dispatching messages. getInstance is Loki's singleton holder and
// KillReceptionHandler takes Loki's class-level lock of this class.
class CSerialComManager {
public:
    enum MsgIdx {
        ReleaseButton = 0,
        FocusNext,
        FocusPrev,
        BadButton,
        ProbeShutDown,
        ProbeWakeUp,
        TransmitError,
        ReceivedData,
        GoodAck,
        BadAck,
        NoAck,
        SoftReset,
        HardReset,
        ReleaseButtonClick,
        NextButtonClick,
        PrevButtonClick,
        ReleaseButtonLong,
        NextButtonLong,
        PrevButtonLong,
        ReleaseButtonRelease,
        NextButtonRelease,
        PrevButtonRelease,
        MsgIdxCount
    };

    static CSerialComManager& getInstance();

    // Opens "COM1" with the link's settings; throws LineTalkError when the
    // window cannot be made.
    CSerialComManager();
    virtual ~CSerialComManager();
    CSerialComManager(const CSerialComManager&) = delete;
    CSerialComManager& operator=(const CSerialComManager&) = delete;

    // Port and status.
    bool OpenPort(const std::string& portName);
    bool SetPortSettings(unsigned int baudRate, unsigned char dataBits, unsigned char parity,
                         unsigned char stopBits);
    bool ClosePort();
    win::HANDLE GetSerialPortHandle() const { return _portHandle; }
    bool GetStatus(unsigned long& status);
    bool GetStatus(std::bitset<16>& status);
    bool GetSerialDevState(bool& open);
    bool GetProbeState(bool& present);
    bool SetStatus();
    bool SetStatus(int bit, bool value);
    void SetMasterBaseID(unsigned char address);
    bool SetCodeCRCVersion(unsigned long resetPacket);
    bool GetCodeCRCVersion(unsigned char& major, unsigned char& minor, unsigned short& crc);
    void SetDebugMode(bool debug);

    // Reception thread.
    void CreateReceptionHandler();
    void KillReceptionHandler();

    // Results.
    void SetMainWnd(win::HWND hwnd) { _targetWindow = hwnd; }
    void SetMainThreadID(unsigned long threadId) { _targetThread = threadId; }
    bool SetMsgIDs(unsigned int index, unsigned int number);
    bool GetMsgIDs(unsigned int index, unsigned int& number);
    bool SetReleaseButtonMsgID(unsigned int n) { return SetMsgIDs(ReleaseButton, n); }
    bool SetFocusNextMsgID(unsigned int n) { return SetMsgIDs(FocusNext, n); }
    bool SetFocusPrevMsgID(unsigned int n) { return SetMsgIDs(FocusPrev, n); }
    bool SetBadButtonMsgID(unsigned int n) { return SetMsgIDs(BadButton, n); }
    bool SetProbeShutDownMsgID(unsigned int n) { return SetMsgIDs(ProbeShutDown, n); }
    bool SetProbeWakeUpMsgID(unsigned int n) { return SetMsgIDs(ProbeWakeUp, n); }
    bool SetTransmitErrorMsgID(unsigned int n) { return SetMsgIDs(TransmitError, n); }
    bool SetReceivedDataMsgID(unsigned int n) { return SetMsgIDs(ReceivedData, n); }
    bool SetGoodAckMsgID(unsigned int n) { return SetMsgIDs(GoodAck, n); }
    bool SetBadAckMsgID(unsigned int n) { return SetMsgIDs(BadAck, n); }
    bool SetNoAckMsgID(unsigned int n) { return SetMsgIDs(NoAck, n); }
    bool SetSoftResetMsgID(unsigned int n) { return SetMsgIDs(SoftReset, n); }
    bool SetHardResetMsgID(unsigned int n) { return SetMsgIDs(HardReset, n); }
    bool SetReleaseButtonClickMsgID(unsigned int n) { return SetMsgIDs(ReleaseButtonClick, n); }
    bool SetNextButtonClickMsgID(unsigned int n) { return SetMsgIDs(NextButtonClick, n); }
    bool SetPrevButtonClickMsgID(unsigned int n) { return SetMsgIDs(PrevButtonClick, n); }
    bool SetReleaseButtonLongMsgID(unsigned int n) { return SetMsgIDs(ReleaseButtonLong, n); }
    bool SetNextButtonLongMsgID(unsigned int n) { return SetMsgIDs(NextButtonLong, n); }
    bool SetPrevButtonLongMsgID(unsigned int n) { return SetMsgIDs(PrevButtonLong, n); }
    bool SetReleaseButtonReleaseMsgID(unsigned int n) { return SetMsgIDs(ReleaseButtonRelease, n); }
    bool SetNextButtonReleaseMsgID(unsigned int n) { return SetMsgIDs(NextButtonRelease, n); }
    bool SetPrevButtonReleaseMsgID(unsigned int n) { return SetMsgIDs(PrevButtonRelease, n); }
    void SendMsgToThread(unsigned int index, unsigned int wParam, unsigned long lParam);

    // Sending and acknowledgement.
    bool SendPacket(unsigned char address, ComProtocol::System system,
                    const std::bitset<32>& packet);
    bool SendMsg(const SNAPMsg& msg);
    bool ResetAckTimer();
    void SetReceivedAck(bool received);
    bool IsAckReceived() const { return _ackReceived; }
    void IncrementRepeatCounter();
    void ResetRepeatCounter() { _repeatCounter = 0; }
    bool IsRepeatCounterMax() const { return _repeatCounter >= 3; }
    void SetAckTimeOut(unsigned int ms) { _ackTimeOut = ms; }
    unsigned int GetAckTimeOut() const { return _ackTimeOut; }
    // The length and side of the memory read in progress.
    void SetExpectedData(unsigned int count, ComProtocol::System system);

    // Queues and received data.
    bool AddMsgOut(const SNAPMsg& msg);
    bool GetMsgOut(SNAPMsg& msg);
    bool RemoveMsgOut();
    bool AddMsgIn(const SNAPMsg& msg);
    bool DisplayMsgIn(std::ostream& out);
    bool DisplayMsgIn();
    bool AddReceivedData(unsigned char byte);
    bool GetReceivedData(std::vector<unsigned char>& data);
    bool ClearReceivedData();
    std::size_t msgOutCount();
    std::size_t msgInCount();

    // Reception.
    bool GetPacket(unsigned char& address, ComProtocol::System& system, std::bitset<32>& packet);
    // Turns repeated press packets of a probe button (0 release, 1 next, 2
    // previous) into click, long-press and release results; reception thread.
    bool SetButtonTimer(unsigned short button, ComProtocol::System system,
                        unsigned char logicalAddress);
    // One burst reading; the answer becomes the burst's mean when it ends.
    // Reception thread, under the posting lock.
    void HandleBurstTemp(unsigned long& answer);
    // The long-press delay of a logical address: 50 * value + 50 ms.
    void setLongPressDelay(unsigned char logicalAddress, unsigned int value);

    // Writes to a unit's flash from `memAddress` (advanced by 2 per word),
    // waiting up to 200 ms for each word's acknowledgement; addresses below 128
    // are refused. The block forms stop at the first failure.
    bool InitFLASH(unsigned short word, ComProtocol::System system, unsigned char logicalAddress,
                   unsigned short& memAddress);
    // Each element's 64-bit pattern as four words, least significant first.
    bool InitFLASH(const Vector& values, ComProtocol::System system,
                   unsigned char logicalAddress, unsigned short& memAddress);
    // Low word first.
    bool InitFLASH(unsigned long value, ComProtocol::System system, unsigned char logicalAddress,
                   unsigned short& memAddress);
    // Each string in the OEM character set, two characters a word, the first in
    // the low byte; a string of odd length fails.
    bool InitFLASH(const std::list<std::string>& texts, ComProtocol::System system,
                   unsigned char logicalAddress, unsigned short& memAddress);

    // Command handlers, reached as WM_APP + n on the manager's window; the
    // records lParam points to are those of Primitives.h.
    bool OnLCDClearScreen(win::WPARAM wParam, win::LPARAM lParam);
    bool OnLCDFixedPointPosition(win::WPARAM wParam, win::LPARAM lParam);
    bool OnIsProbeWakeUp(win::WPARAM wParam, win::LPARAM lParam);
    bool OnLCDClearLineFrom(win::WPARAM wParam, win::LPARAM lParam);
    bool OnLCDClearLineUpTo(win::WPARAM wParam, win::LPARAM lParam);
    bool OnLCDStringDpy(win::WPARAM wParam, win::LPARAM lParam);
    bool OnLCDStringIdxDpy(win::WPARAM wParam, win::LPARAM lParam);
    bool OnLCDNumValDpy(win::WPARAM wParam, win::LPARAM lParam);
    bool OnBatteryStatus(win::WPARAM wParam, win::LPARAM lParam);
    bool OnButtonsOn(win::WPARAM wParam, win::LPARAM lParam);
    bool OnButtonsOff(win::WPARAM wParam, win::LPARAM lParam);
    bool OnSetLCDMsg(win::WPARAM wParam, win::LPARAM lParam);
    bool OnRedLEDOn(win::WPARAM wParam, win::LPARAM lParam);
    bool OnRedLEDOff(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGreenLEDOn(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGreenLEDOff(win::WPARAM wParam, win::LPARAM lParam);
    bool OnProbeProg(win::WPARAM wParam, win::LPARAM lParam);
    bool OnBaseProg(win::WPARAM wParam, win::LPARAM lParam);
    bool OnProbeFreqInit(win::WPARAM wParam, win::LPARAM lParam);
    bool OnBaseFreqInit(win::WPARAM wParam, win::LPARAM lParam);
    bool OnResetProbe(win::WPARAM wParam, win::LPARAM lParam);
    bool OnResetBase(win::WPARAM wParam, win::LPARAM lParam);
    bool OnInitBaseFlash(win::WPARAM wParam, win::LPARAM lParam);
    bool OnInitProbeFlash(win::WPARAM wParam, win::LPARAM lParam);
    bool OnMeasurementState(win::WPARAM wParam, win::LPARAM lParam);
    bool OnOneMultiShot(win::WPARAM wParam, win::LPARAM lParam);
    bool OnSoftwareTrigger(win::WPARAM wParam, win::LPARAM lParam);
    bool OnMasterBase(win::WPARAM wParam, win::LPARAM lParam);
    bool OnInTState(win::WPARAM wParam, win::LPARAM lParam);
    bool OnRFProcessorState(win::WPARAM wParam, win::LPARAM lParam);
    bool OnCarrierTransmission(win::WPARAM wParam, win::LPARAM lParam);
    bool OnModulationTransmission(win::WPARAM wParam, win::LPARAM lParam);
    bool OnUpdateMemoryFlash(win::WPARAM wParam, win::LPARAM lParam);  // always throws
    bool OnLightingPulseWidth(win::WPARAM wParam, win::LPARAM lParam);
    bool OnLightingPeriod(win::WPARAM wParam, win::LPARAM lParam);
    bool OnReadTemperature(win::WPARAM wParam, win::LPARAM lParam);
    bool OnCamsPowerOff(win::WPARAM wParam, win::LPARAM lParam);
    bool OnCamsPowerOn(win::WPARAM wParam, win::LPARAM lParam);
    bool OnVolatileLightingPulseWidth(win::WPARAM wParam, win::LPARAM lParam);
    bool OnEnableRTSLine(win::WPARAM wParam, win::LPARAM lParam);
    bool OnEnableDTRLine(win::WPARAM wParam, win::LPARAM lParam);
    bool OnReadBurstTemperature(win::WPARAM wParam, win::LPARAM lParam);

    // State the commands leave.
    unsigned char GetMasterBaseID() const { return _masterBase; }
    bool IsBaseResetPending() const { return _baseResetPending; }
    unsigned short GetProbeResetsPending() const { return _probeResetsPending; }
    bool IsBurstInProgress() const { return _burstInProgress; }

    // Window.
    win::HWND window() const { return _hwnd; }
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    // Waiting and diagnostics.
    bool WaitHandle(win::HANDLE handle, win::DWORD ms);
    void OutputDebugInfo(const std::string& text, unsigned short attribute = 7);
    void OutputDebugInfo(const std::string& title, ComProtocol::System system,
                         const std::bitset<32>& packet, const SNAPMsg& msg);

private:
    static unsigned receptionLoop(void* manager);
    void handlePacket(unsigned char address, ComProtocol::System system,
                      const std::bitset<32>& packet);
    void OnTimerGoOff(win::UINT_PTR id, win::LPARAM lParam);
    // Runs the handler of WM_APP + n; false when n names none.
    bool dispatchCommand(unsigned n, win::WPARAM wParam, win::LPARAM lParam);
    bool sendProbe(ComProtocol::LCDDriverOp op, unsigned char address, unsigned char b,
                   unsigned char c, std::uint32_t d, unsigned int timeOut);
    bool sendBase(ComProtocol::BaseOp op, unsigned char mask, unsigned int timeOut);
    // The one-base rule: 200 ms for a mask of exactly one base, else 0.
    static unsigned int oneBaseTimeOut(unsigned char mask);
    bool ledOn(bool red, win::WPARAM wParam, win::LPARAM lParam);
    void ledTimerGoOff(bool red, win::UINT_PTR id);
    void buttonTimerGoOff(unsigned slot, win::UINT_PTR id);
    bool initFlashBlock(ComProtocol::System system, win::WPARAM wParam, win::LPARAM lParam);
    std::bitset<32> temperaturePacket(unsigned camera) const;
    bool lineCommand(bool rts, win::WPARAM flag);
    win::UINT_PTR pickTimerId();
    void killAllTimers();
    void createWindow();
    void destroyWindow();
    bool statusBit(int bit);
    // One byte from the port into _readByte: 1 read, 0 nothing yet, -1 stopped
    // or failed.
    int readByte();
    void transmissionErrorDump();

    win::HWND _hwnd = nullptr;
    win::CriticalSection _postingLock;
    // One frame written at a time: the reception thread writes too (bursts).
    win::CriticalSection _writeLock;
    win::HANDLE _msgNumberLock = nullptr;
    std::unique_ptr<std::vector<std::uint32_t>> _msgNumbers;
    std::atomic<unsigned long> _targetThread{0};
    std::atomic<win::HWND> _targetWindow{nullptr};
    std::unique_ptr<Rs232> _port;
    win::HANDLE _writerEvent = nullptr;
    win::HANDLE _readerEvent = nullptr;
    win::HANDLE _stopEvent = nullptr;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _threadEnded{false};
    win::HANDLE _thread = nullptr;
    std::unique_ptr<SNAPProtocolServer> _snap;
    std::unique_ptr<ComProtocolServer> _com;
    win::UINT_PTR _ackTimer = 0;
    win::UINT_PTR _buttonTimers[24] = {};
    win::UINT_PTR _greenLedTimer = 0;
    win::UINT_PTR _redLedTimer = 0;
    // The probe whose LED each timer turns off.
    unsigned char _greenLedProbe = 0, _redLedProbe = 0;
    bool _longPress[24] = {};
    std::uint32_t _lastTimerId = 1;
    win::HANDLE _timerLock = nullptr;
    std::atomic<bool> _ackReceived{false};
    std::atomic<unsigned int> _ackTimeOut{200};
    std::uint32_t _longPressDelays[8] = {333, 333, 333, 333, 333, 333, 333, 333};
    win::HANDLE _ackEvent = nullptr;
    std::atomic<bool> _goodAckPosting{true};
    win::HANDLE _outLock = nullptr;
    std::unique_ptr<std::deque<SNAPMsg>> _out;
    std::atomic<unsigned int> _repeatCounter{0};
    win::HANDLE _inLock = nullptr;
    std::unique_ptr<std::deque<SNAPMsg>> _in;
    std::atomic<unsigned int> _expectedData{0};
    std::atomic<int> _expectedSystem{ComProtocol::BaseSystem};
    win::HANDLE _dataLock = nullptr;
    std::unique_ptr<std::vector<unsigned char>> _data;
    std::atomic<bool> _debug{false};
    win::HANDLE _statusLock = nullptr;
    std::unique_ptr<std::bitset<16>> _status;
    std::atomic<unsigned char> _masterBase{0xFF};
    std::atomic<bool> _baseResetPending{false};
    std::atomic<unsigned short> _probeResetsPending{0};
    win::HANDLE _portHandle = nullptr;
    std::atomic<bool> _burstInProgress{false};
    // Burst state beside the flag; under the posting lock.
    unsigned char _burstBase = 0;
    unsigned short _burstWanted = 0;
    unsigned short _burstReceived = 0;
    unsigned short _burstValid = 0;
    std::uint32_t _burstSum = 0;
    std::uint32_t _burstStart = 0;
    unsigned char _burstCamera = 0;
    unsigned char _codeVersion = 0;
    unsigned short _codeCrc = 0;
    win::HANDLE _versionLock = nullptr;
    // Reception thread only: bytes read and not yet part of a frame, and the
    // buffer of the pending read.
    std::deque<unsigned char> _carry;
    unsigned char _readByte = 0;
    bool _readFailed = false;
};
