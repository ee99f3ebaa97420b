#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "platform/win/WinTypes.h"
#include "serial/BaseCmd.h"
#include "serial/ComProtocol.h"

// The single queue through which the commands of every unit reach the serial
// manager, one atomic step at a time: the front command's next step is sent
// when the previous one was settled by what the manager posts to this
// serializer's hidden window. Also builds every command (the genCmd family).
// Everything runs on the thread that owns the window; nothing is locked.
class CmdSerializer {
public:
    // Results the serial manager posts to the window.
    enum MsgNumber : unsigned {
        ReceivedDataMsg = 33168,
        GoodAckMsg = 33169,
        BadAckMsg = 33170,
        NoAckMsg = 33171,
        ReleaseButtonMsg = 33172,
        FocusPrevMsg = 33173,
        FocusNextMsg = 33174,
        BadButtonMsg = 33175,
        ProbeWakeUpMsg = 33176,
        ProbeShutDownMsg = 33177,
        ReleaseButtonClickMsg = 33178,
        ReleaseButtonLongMsg = 33179,
        ReleaseButtonReleaseMsg = 33180,
        NextButtonClickMsg = 33181,
        NextButtonLongMsg = 33182,
        NextButtonReleaseMsg = 33183,
        PrevButtonClickMsg = 33184,
        PrevButtonLongMsg = 33185,
        PrevButtonReleaseMsg = 33186,
        SoftResetMsg = 33187,
        TransmitErrorMsg = 33188,
        HardResetMsg = 33189,
    };
    // The timer of a camera reboot's wait.
    static constexpr unsigned kRebootTimer = 1;
    // Bytes of one read step: 255 words.
    static constexpr unsigned kReadChunk = 510;

    static CmdSerializer& getInstance();

    CmdSerializer();
    virtual ~CmdSerializer();
    CmdSerializer(const CmdSerializer&) = delete;
    CmdSerializer& operator=(const CmdSerializer&) = delete;

    // Kills the registered timers, restarts the serial manager's reception on
    // `port` with this window as its target; "Bad Serial Port" when the port
    // cannot be opened. The command in progress fails (its step is not
    // repeated on the new line); the commands behind it are kept and go on.
    void reset(const std::string& port);
    // Queues a copy and sends when the link is ready; a command without a
    // step is refused ("no atomic command").
    void addCmd(const BaseCmd& cmd);
    win::HWND getHwnd() const { return _hwnd; }
    win::HANDLE getSerialPortHandle() const { return _portHandle; }
    void setLongPressDelay(unsigned char logicalAddress, unsigned int delay);
    // Camera base unit commands have identifiers below -50.
    static bool isOmbrelEyesMessage(int id) { return id < -50; }
    // Version in bits 0-7, CRC in bits 16-23.
    static void decodeVersionAndCRC(unsigned long value, unsigned char& version,
                                    unsigned char& crc);

    // Timers running on the window: the reboot wait (1) and the base unit
    // commanders' own (kind * 8 + logical address).
    void registerTimer(unsigned id) { _timers->insert(id); }
    void unregisterTimer(unsigned id) { _timers->erase(id); }
    bool isTimerRegistered(unsigned id) const { return _timers->count(id) != 0; }

    // The queue and the ready flag, for the commanders and their tests.
    std::size_t queueSize() const { return _qCmds->size(); }
    bool isReadyToSend() const { return _bReadyToSend; }
    int getProbeWakeUpCounter() const { return _nProbeWakeUp; }
    void setProbeWakeUpCounter(int count) { _nProbeWakeUp = count; }

    // Generators: each validates its arguments, then empties `cmd` and fills
    // it; LineTalkError with `cmd` unchanged on bad arguments.
    // Camera base unit commands.
    void genCmdSwitchOffCameras(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSwitchOnCameras(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdRebootCameras(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSoftwareTrigger(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSetMeasureMode(unsigned char logicalAddress, bool on, BaseCmd& cmd);
    void genCmdSetShotMode(unsigned char logicalAddress, bool oneShot, BaseCmd& cmd);
    void genCmdSetFlashPulseWidth(unsigned char logicalAddress, unsigned int width, BaseCmd& cmd);
    void genCmdSetBaseMaster(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSoftwareResetBase(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdReadCam0Temperature(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdReadCam1Temperature(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdEnableDTRLine(unsigned char logicalAddress, bool on, BaseCmd& cmd);
    void genCmdEnableRTSLine(unsigned char logicalAddress, bool on, BaseCmd& cmd);
    void genCmdGetPhysicalAddress(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdGetRadioFrequencies(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSetRadioFrequencies(unsigned char logicalAddress, unsigned short physicalAddress,
                                   unsigned char freq1, unsigned char freq2, BaseCmd& cmd);
    void genCmdGetStatusRegContent(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSetStatusRegContent(unsigned char logicalAddress, std::uint32_t content,
                                   BaseCmd& cmd);
    void genCmdGetCountryCode(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSetCountryCode(unsigned char logicalAddress, unsigned int code, BaseCmd& cmd);
    void genCmdGetDefaultFlashPulseWidth(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSetDefaultFlashPulseWidth(unsigned char logicalAddress, unsigned int width,
                                         BaseCmd& cmd);
    void genCmdGetDefaultFlashPeriod(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSetDefaultFlashPeriod(unsigned char logicalAddress, unsigned int period,
                                     BaseCmd& cmd);
    void genCmdSetLogicalAddress(unsigned char logicalAddress, unsigned char newAddress,
                                 BaseCmd& cmd);
    void genCmdSetPhysicalAddress(unsigned char logicalAddress, unsigned short address,
                                  BaseCmd& cmd);
    void genCmdReadCam0BurstTemperature(unsigned char logicalAddress, unsigned short readings,
                                        unsigned short param2, BaseCmd& cmd);
    void genCmdReadCam1BurstTemperature(unsigned char logicalAddress, unsigned short readings,
                                        unsigned short param2, BaseCmd& cmd);
    // Reads in steps of at most 255 words; the buffer holds `byteCount` bytes.
    void genCmdReadBoardData(ComProtocol::System system, unsigned char logicalAddress,
                             unsigned short address, unsigned int byteCount, BaseCmd& cmd);
    void genCmdWriteBoardData(ComProtocol::System system, unsigned char logicalAddress,
                              unsigned short address, unsigned int byteCount,
                              const unsigned char* bytes, BaseCmd& cmd);

    // Probe commands.
    void genCmdProbeClearScreen(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeClearLineFrom(unsigned char logicalAddress, unsigned char line,
                                  unsigned char tab, BaseCmd& cmd);
    void genCmdProbeClearLineUpTo(unsigned char logicalAddress, unsigned char line,
                                  unsigned char tab, BaseCmd& cmd);
    // One step per group of three characters, from `tab` to the end of the line.
    void genCmdProbeDisplayString(unsigned char logicalAddress, unsigned char line,
                                  unsigned char tab, const std::string& text, BaseCmd& cmd);
    void genCmdProbeDisplayStringIdx(unsigned char logicalAddress, unsigned char line,
                                     unsigned char tab, int index, unsigned short companion,
                                     BaseCmd& cmd);
    void genCmdProbeDisplayNumVal(unsigned char logicalAddress, unsigned char line,
                                  unsigned char tab, int number, bool fixedPoint,
                                  unsigned char pointPosition, BaseCmd& cmd);
    void genCmdProbeFixedPointPos(unsigned char logicalAddress, unsigned char pointPosition,
                                  BaseCmd& cmd);
    void genCmdProbeBatteryStatus(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeButtonsOn(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeButtonsOff(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeRedLEDOn(unsigned char logicalAddress, unsigned int duration, BaseCmd& cmd);
    void genCmdProbeRedLEDOff(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeGreenLEDOn(unsigned char logicalAddress, unsigned int duration, BaseCmd& cmd);
    void genCmdProbeGreenLEDOff(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeLCDMsgStoring(unsigned char logicalAddress, const std::string& fileName,
                                  BaseCmd& cmd);
    void genCmdProbeGetPhysicalAddress(unsigned char logicalAddress, bool search, BaseCmd& cmd);
    void genCmdProbeGetLogicalAddress(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeGetTimeToAutonomy(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeGetLongPress(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeGetTimeOutA(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeGetTimeOutB(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeGetTimeOutC(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeGetFrequencies(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdProbeSetPhysicalAddress(unsigned char logicalAddress, unsigned short address,
                                       BaseCmd& cmd);
    void genCmdProbeSetLogicalAddress(unsigned char logicalAddress, unsigned char newAddress,
                                      BaseCmd& cmd);
    void genCmdProbeSetFrequencies(unsigned char logicalAddress, unsigned char freq1,
                                   unsigned char freq2, BaseCmd& cmd);
    void genCmdProbeSetTimeToAutonomy(unsigned char logicalAddress, unsigned short value,
                                      BaseCmd& cmd);
    void genCmdProbeSetLongPress(unsigned char logicalAddress, unsigned short value, BaseCmd& cmd);
    void genCmdProbeSetTimeOutA(unsigned char logicalAddress, unsigned short value, BaseCmd& cmd);
    void genCmdProbeSetTimeOutB(unsigned char logicalAddress, unsigned short value, BaseCmd& cmd);
    void genCmdProbeSetTimeOutC(unsigned char logicalAddress, unsigned short value, BaseCmd& cmd);
    void genCmdProbeProg(unsigned char logicalAddress, unsigned short address, bool read,
                         std::uint32_t value, BaseCmd& cmd);
    void genCmdProbeReset(unsigned char logicalAddress, BaseCmd& cmd);
    void genCmdSetProbeReceiverFrequencies(unsigned char logicalAddress,
                                           unsigned short physicalAddress, unsigned char freq1,
                                           unsigned char freq2, BaseCmd& cmd);

private:
    friend struct CmdRouting;

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    void createWindow();
    void destroyWindow();
    void processCmd();
    void displayQueueCmdsContent();
    void onTransmitCmdSuccess(unsigned int wParam, long lParam);
    void onTransmitCmdFail();
    void onTransmitProbeWakeUp(unsigned int wParam, long lParam);
    void onTransmitProbeInput(unsigned int message, long lParam);
    void onSoftReset(unsigned char logicalAddress, unsigned long value);
    void onHardReset(unsigned char logicalAddress, unsigned long value);
    // The memory message of a unit: access (true) or flash write (false).
    unsigned int systemMessId(ComProtocol::System system, bool access) const;

    // Copies the reply of the step just settled into the front command's buffer.
    void copyReceivedData(BaseCmd& cmd);
    // Removes the front command with its queue log lines.
    // At a reset: the step awaiting its acknowledgement is forgotten and the
    // command in progress leaves the queue with its failure.
    void dropCommandInProgress();
    void popFrontCmd(const char* title);
    void logNewSize();

    std::unique_ptr<std::deque<BaseCmd>> _qCmds;
    bool _bReadyToSend = true;
    win::HWND _hwnd = nullptr;
    win::HANDLE _portHandle = nullptr;
    int _nProbeWakeUp = 0;
    std::unique_ptr<std::set<unsigned>> _timers;
};
