/*
 * Sends queued commands to the serial manager one step at a time and settles them from the
 * messages that reach a hidden window. addCmd() queues a command and processCmd() sends the front
 * step, after which _bReadyToSend stays false until WindowProc hands the result to a handler. The
 * handler that settles the step reports the outcome to CmdRouting, removes the step or the whole
 * command, sets the flag and calls processCmd() again. Timers share the same window, and reset()
 * stops them before it moves the queue to another port.
 */
#include "serial/CmdSerializer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <sstream>
#include <vector>

#include "platform/mishap/Console.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"
#include "serial/CmdRouting.h"
#include "serial/LineTalkError.h"
#include "serial/SerialComManager.h"

namespace {

const char* const kClassName = "CmdSerializerWndClass";
// These are compared with BaseCmd::getId(). Under the limit of isOmbrelEyesMessage(), -80 and -68
// count as base unit commands, while -16, -13 and -23 do not.
constexpr int kRebootCameras = -80;
constexpr int kReadBaseData = -68;
constexpr int kReadProbeData = -16;
constexpr int kProbeReset = -13;
constexpr int kProbeSetLogicalAddress = -23;

log4cplus::Logger queues()
{
    return log4cplus::Logger::getInstance("LineTalk.Queues");
}

std::string cmdName(int id)
{
    std::string name;
    getCmdName(id, name);
    return name;
}

void console(const std::string& text, unsigned short attribute)
{
    writeConsole(stdOutputConsole(), text.c_str(), static_cast<unsigned long>(text.size()),
                 attribute);
}

}  // namespace

CmdSerializer::CmdSerializer() : _qCmds(new std::deque<BaseCmd>)
{
    // _timers is still null while the window is created, so nothing that createWindow() triggers
    // may touch the timer set.
    createWindow();
    _timers.reset(new std::set<unsigned>);
}

CmdSerializer::~CmdSerializer()
{
    // The window goes first, while the queue and timer set still exist, because DestroyWindow
    // sends messages that WindowProc handles through this object.
    destroyWindow();
}

void CmdSerializer::createWindow()
{
    win::WNDCLASS cls;
    // The class may already be registered by an earlier instance and is then reused. Only "class
    // does not exist" leads to registration; another error is fatal.
    if (!win::GetClassInfo(nullptr, kClassName, &cls)) {
        if (win::GetLastError() != win::ERROR_CLASS_DOES_NOT_EXIST)
            throw LineTalkFatalError(__LINE__, "CmdSerializer",
                                     win::FormatMessage(win::GetLastError()), &g_lineTalkLogger,
                                     50000);
        cls = win::WNDCLASS();
        cls.lpfnWndProc = &CmdSerializer::WindowProc;
        cls.lpszClassName = kClassName;
        win::RegisterClass(&cls);
    }
    _hwnd = win::CreateWindowEx(0, kClassName, "", win::WS_POPUP | win::WS_DISABLED, 0, 0, 0, 0);
    if (!_hwnd) LINETALK_THROW(win::FormatMessage(win::GetLastError()));
    // SetWindowLongPtr returns the previous value, which is 0 for a new window even on success.
    // Clearing the last error first is what lets the test below tell that 0 from a failure.
    win::SetLastError(0);
    if (!win::SetWindowLongPtr(_hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this)) &&
        win::GetLastError() != 0) {
        // Saved before destroyWindow(), whose own calls may overwrite the last error.
        const win::DWORD error = win::GetLastError();
        destroyWindow();
        LINETALK_THROW(win::FormatMessage(error));
    }
}

void CmdSerializer::destroyWindow()
{
    if (_hwnd && win::IsWindow(_hwnd)) win::DestroyWindow(_hwnd);
    _hwnd = nullptr;
    // UnregisterClass fails while another window of the class exists. The result is ignored, so
    // the class then simply stays registered for that window.
    win::UnregisterClass(kClassName, nullptr);
}

void CmdSerializer::reset(const std::string& port)
{
    for (unsigned id : *_timers) win::KillTimer(_hwnd, id);
    _timers->clear();
    CSerialComManager& manager = CSerialComManager::getInstance();
    // Reception stops before the command in progress is dropped, and starts again only once the
    // new port is open. When OpenPort() fails, the throw comes after the timers and that command
    // are already gone.
    manager.KillReceptionHandler();
    dropCommandInProgress();
    manager.SetMainWnd(_hwnd);
    if (!manager.OpenPort(port)) LINETALK_THROW("Bad Serial Port");
    _portHandle = manager.GetSerialPortHandle();
    manager.SetPortSettings(19200, 8, 0, 2);
    manager.CreateReceptionHandler();
    manager.SetReceivedDataMsgID(ReceivedDataMsg);
    manager.SetBadAckMsgID(BadAckMsg);
    manager.SetGoodAckMsgID(GoodAckMsg);
    manager.SetNoAckMsgID(NoAckMsg);
    manager.SetSoftResetMsgID(SoftResetMsg);
    manager.SetHardResetMsgID(HardResetMsg);
    manager.SetTransmitErrorMsgID(TransmitErrorMsg);
    manager.SetFocusNextMsgID(FocusNextMsg);
    manager.SetFocusPrevMsgID(FocusPrevMsg);
    manager.SetReleaseButtonMsgID(ReleaseButtonMsg);
    manager.SetBadButtonMsgID(BadButtonMsg);
    manager.SetProbeWakeUpMsgID(ProbeWakeUpMsg);
    manager.SetProbeShutDownMsgID(ProbeShutDownMsg);
    manager.SetReleaseButtonClickMsgID(ReleaseButtonClickMsg);
    manager.SetReleaseButtonLongMsgID(ReleaseButtonLongMsg);
    manager.SetReleaseButtonReleaseMsgID(ReleaseButtonReleaseMsg);
    manager.SetNextButtonClickMsgID(NextButtonClickMsg);
    manager.SetNextButtonLongMsgID(NextButtonLongMsg);
    manager.SetNextButtonReleaseMsgID(NextButtonReleaseMsg);
    manager.SetPrevButtonClickMsgID(PrevButtonClickMsg);
    manager.SetPrevButtonLongMsgID(PrevButtonLongMsg);
    manager.SetPrevButtonReleaseMsgID(PrevButtonReleaseMsg);
    // Sending comes last, because the result of a step can be recognised only after the port, the
    // target window and the message numbers are all set.
    processCmd();
}

void CmdSerializer::dropCommandInProgress()
{
    CSerialComManager& manager = CSerialComManager::getInstance();
    // The step awaiting its acknowledgement is never repeated on the new line.
    while (manager.msgOutCount() > 0 && manager.RemoveMsgOut()) {
    }
    manager.ResetRepeatCounter();
    // A true flag means that no step awaits its result, as during the timer wait of a camera
    // reboot; the front command then stays in the queue.
    if (_bReadyToSend || _qCmds->empty()) return;
    const BaseCmd failed = _qCmds->front();
    try {
        popFrontCmd("Pop Reset CmdSerializer._qCmds ");
        CmdRouting::onFailure(*this, failed);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "CmdSerializer::reset nCmdId " << failed.getId());
    }
    // Set only after onFailure(), so commands queued from there wait until reset() has the new
    // port ready and calls processCmd().
    _bReadyToSend = true;
}

void CmdSerializer::addCmd(const BaseCmd& cmd)
{
    // A command without a step could never be settled.
    if (cmd.isEmpty()) LINETALK_THROW("no atomic command");
    _qCmds->push_back(cmd);
    LOG4CPLUS_INFO(queues(), "Push CmdSerializer._qCmds " << cmd.toString());
    LOG4CPLUS_INFO(queues(), "                 New size " << _qCmds->size() << " front "
                                                          << _qCmds->front().toString());
    displayQueueCmdsContent();
    // Sends at once only when no step is pending and this command is at the front. Otherwise the
    // command waits until those before it are settled.
    processCmd();
}

void CmdSerializer::setLongPressDelay(unsigned char logicalAddress, unsigned int delay)
{
    CSerialComManager::getInstance().setLongPressDelay(logicalAddress, delay);
}

void CmdSerializer::decodeVersionAndCRC(unsigned long value, unsigned char& version,
                                        unsigned char& crc)
{
    // For example, 0x00AB0012 gives version 0x12 and CRC 0xAB; bits 8-15 and 24-31 are ignored.
    version = static_cast<unsigned char>(value & 0xFF);
    crc = static_cast<unsigned char>((value >> 16) & 0xFF);
}

void CmdSerializer::displayQueueCmdsContent()
{
    std::string text = "queue content: ";
    for (const BaseCmd& cmd : *_qCmds) text += cmdName(cmd.getId()) + ", ";
    LOG4CPLUS_TRACE(g_lineTalkLogger, text);
}

void CmdSerializer::processCmd()
{
    // This guard keeps a single step in flight, so callers may call processCmd() freely after any
    // event.
    if (!_bReadyToSend || _qCmds->empty()) return;
    BaseCmd& front = _qCmds->front();
    LOG4CPLUS_DEBUG(g_lineTalkLogger,
                    "CmdSerializer::processCmd; CmdId=" << cmdName(front.getId()));
    // The step is copied and stays in the queue; the handler of its result removes it, so a
    // failure or reset still finds the command it belongs to.
    const AtomicBaseCmd step = front.getFrontAtomicCmd();
    win::SendMessage(CSerialComManager::getInstance().window(), step.getMsgId(), step.getWParam(),
                     static_cast<win::LPARAM>(step.getLParam()));
    _bReadyToSend = false;
}

void CmdSerializer::logNewSize()
{
    // front() on an empty deque is undefined, so the empty case logs the size alone.
    if (_qCmds->empty())
        LOG4CPLUS_INFO(queues(), "                 New size " << _qCmds->size());
    else
        LOG4CPLUS_INFO(queues(), "                 New size " << _qCmds->size() << " front "
                                                              << _qCmds->front().toString());
}

void CmdSerializer::popFrontCmd(const char* title)
{
    // The queue must not be empty. The pop destroys the front command, so a caller that still
    // needs it takes a copy first.
    LOG4CPLUS_INFO(queues(), title << _qCmds->front().toString());
    _qCmds->pop_front();
    logNewSize();
}

void CmdSerializer::copyReceivedData(BaseCmd& cmd)
{
    std::vector<unsigned char> data;
    CSerialComManager::getInstance().GetReceivedData(data);
    // Runs after the settled step was popped, hence the extra -1. With getNbCmds() 3 and two steps
    // left, step is 0 and the offset 0; with one left, step is 1 and the offset 510.
    const long step = cmd.getNbCmds() - static_cast<long>(cmd.getAtomicCmdsLeft()) - 1;
    unsigned int offset = 0, size = 0;
    unsigned char* buffer = cmd.getData(offset, size);
    const std::size_t at = static_cast<std::size_t>(std::max(step, 0L)) * kReadChunk;
    if (!buffer || at >= size) return;
    // Never past the buffer's end, whatever the reply's length.
    const std::size_t count = std::min<std::size_t>(data.size(), size - at);
    std::memcpy(buffer + at, data.data(), count);
}

void CmdSerializer::onTransmitCmdSuccess(unsigned int wParam, long lParam)
{
    // A result that arrives with nothing to settle is only logged, and the ready flag keeps its
    // value.
    if (_qCmds->empty() || _qCmds->front().isEmpty()) {
        LOG4CPLUS_TRACE(g_lineTalkLogger, "onTransmitCmdSuccess; no corresponding cmd !!!");
        return;
    }
    const int id = _qCmds->front().getId();
    bool removed = false;
    try {
        BaseCmd& front = _qCmds->front();
        LOG4CPLUS_INFO(queues(), "Pop Font Cmd on Success ");
        LOG4CPLUS_INFO(queues(), "                 remove size " << _qCmds->size() << " front "
                                                                 << front.toString());
        front.popFrontAtomicCmd();
        LOG4CPLUS_TRACE(g_lineTalkLogger, "onTransmitCmdSuccess; cmd = " << cmdName(id));
        if (!front.isEmpty()) {
            CmdRouting::onIntermediateSuccess(front);
            if (isOmbrelEyesMessage(id) && id == kRebootCameras) {
                // The next reboot step is not sent here. The flag is set so that the processCmd()
                // call in the timer's branch of WindowProc can send it after 2000 ms.
                win::SetTimer(_hwnd, kRebootTimer, 2000);
                registerTimer(kRebootTimer);
                _bReadyToSend = true;
                return;
            }
            if (id == kReadBaseData || id == kReadProbeData) copyReceivedData(front);
            _bReadyToSend = true;
            processCmd();
            return;
        }
        // The command is still queued here and passed by reference. A handler may add commands,
        // since push_back on a deque keeps references to elements valid, and they wait because the
        // flag is still false; it must not pop the front.
        CmdRouting::onFinalSuccess(*this, front, wParam, lParam);
        LOG4CPLUS_INFO(queues(), "Pop Success CmdSerializer._qCmds " << front.toString());
        _qCmds->pop_front();
        removed = true;
        logNewSize();
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_lineTalkLogger,
                        "CmdSerializer::onTransmitCmdSuccess " << wParam << " nCmdId " << id);
        // The link goes on without the command that could not be settled.
        if (!removed && !_qCmds->empty()) {
            LOG4CPLUS_ERROR(g_lineTalkLogger, "dropped " << _qCmds->front().toString());
            _qCmds->pop_front();
        }
    }
    _bReadyToSend = true;
    processCmd();
}

void CmdSerializer::onTransmitCmdFail()
{
    if (_qCmds->empty() || _qCmds->front().isEmpty()) {
        LOG4CPLUS_TRACE(g_lineTalkLogger, "onTransmitCmdFail; no corresponding cmd !!!");
        return;
    }
    // Copied because the command leaves the queue before its failure is routed. Its remaining
    // steps go with it: one failed step fails the whole command.
    const BaseCmd failed = _qCmds->front();
    const int id = failed.getId();
    try {
        LOG4CPLUS_TRACE(g_lineTalkLogger, "onTransmitCmdFail; cmd = " << cmdName(id));
        popFrontCmd(isOmbrelEyesMessage(id) ? "Pop Failure CmdSerializer._qCmds "
                                            : "Pop Failure Probe CmdSerializer._qCmds ");
        CmdRouting::onFailure(*this, failed);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "CmdSerializer::onTransmitCmdFail nCmdId " << id);
    }
    // Reached after an exception too, so a handler that throws does not stall the queue.
    _bReadyToSend = true;
    processCmd();
}

void CmdSerializer::onSoftReset(unsigned char logicalAddress, unsigned long value)
{
    if (_qCmds->empty() || _qCmds->front().isEmpty()) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "onSoftReset; no corresponding cmd !!!");
        return;
    }
    BaseCmd& front = _qCmds->front();
    const int id = front.getId();
    LOG4CPLUS_INFO(queues(), "Pop Front Cmd on onSoftReset ");
    LOG4CPLUS_INFO(queues(), "                 remove size " << _qCmds->size() << " front "
                                                             << front.toString());
    // The reset stands in for the acknowledgement of the pending step, so that step is removed
    // before the command is routed.
    front.popFrontAtomicCmd();
    LOG4CPLUS_TRACE(g_lineTalkLogger, "onSoftwareReset; cmd = " << cmdName(id));
    try {
        CmdRouting::onSoftReset(*this, front, logicalAddress, value);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "CmdSerializer::onSoftReset nLogAd "
                                              << unsigned(logicalAddress) << " nCmdId " << id);
    }
    // Outside the try block, so the command leaves the queue whether or not the routing threw. Any
    // steps it still had are dropped with it.
    popFrontCmd("Pop Soft Reset CmdSerializer._qCmds ");
    _bReadyToSend = true;
    processCmd();
}

// Touches neither the queue nor the ready flag: a hard reset is reported for its base and settles
// no command.
void CmdSerializer::onHardReset(unsigned char logicalAddress, unsigned long value)
{
    unsigned char version = 0, crc = 0;
    decodeVersionAndCRC(value, version, crc);
    try {
        CmdRouting::onHardReset(logicalAddress, version, crc);
    } catch (const Error&) {
        LOG4CPLUS_ERROR(g_lineTalkLogger,
                        "CmdSerializer::onHardReset nLogAd " << unsigned(logicalAddress));
    }
}

void CmdSerializer::onTransmitProbeWakeUp(unsigned int wParam, long lParam)
{
    const auto probe = static_cast<unsigned char>(lParam & 0xFF);
    try {
        // Without a connected base the wake-up is ignored, and a probe command waiting for it
        // stays at the front.
        if (!CmdRouting::anyBaseConnected()) return;
        const int id = _qCmds->empty() ? BaseCmd::NoBaseCmd : _qCmds->front().getId();
        if (id == kProbeReset) {
            LOG4CPLUS_TRACE(g_lineTalkLogger, "receive probe wakeup");
            ++_nProbeWakeUp;
            std::ostringstream text;
            text << _nProbeWakeUp << "wakeUp received\n";
            console(text.str(), 7);
            // From a counter of 0 the first wake-up settles the reset and the counter returns to
            // 0. A counter set to -1 beforehand would take two.
            if (_nProbeWakeUp == 1) {
                LOG4CPLUS_TRACE(g_lineTalkLogger, "receive probe wakeup 1st : notify");
                _nProbeWakeUp = 0;
                const BaseCmd reset = _qCmds->front();
                CmdRouting::onProbeResetWakeUp(reset);
                popFrontCmd("Pop Probe Reset CmdSerializer._qCmds ");
                _bReadyToSend = true;
                processCmd();
            }
            return;
        }
        if (id == kProbeSetLogicalAddress) {
            // The copy stays valid for the routing call whatever that call does to the queue. The
            // address passed along is the one the probe reported, from the low byte of lParam.
            const BaseCmd change = _qCmds->front();
            CmdRouting::onProbeLogicalAddressWakeUp(change, probe);
            popFrontCmd("Pop Probe LogicalAddress CmdSerializer._qCmds ");
            _bReadyToSend = true;
            processCmd();
            return;
        }
        CmdRouting::onProbeWakeUp(probe);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "CmdSerializer::onTransmitProbeWakeUp " << wParam);
        // As after a failed success: the command in progress is dropped.
        if (!_qCmds->empty() && !_bReadyToSend) {
            LOG4CPLUS_ERROR(g_lineTalkLogger, "dropped " << _qCmds->front().toString());
            _qCmds->pop_front();
            _bReadyToSend = true;
            processCmd();
        }
    }
}

void CmdSerializer::onTransmitProbeInput(unsigned int message, long lParam)
{
    try {
        CmdRouting::onProbeInput(message, static_cast<unsigned char>(lParam & 0xFF));
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "CmdSerializer::onTransmitProbeInput " << message);
    }
    processCmd();
}

win::LRESULT CmdSerializer::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM lParam)
{
    auto* self = reinterpret_cast<CmdSerializer*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    // Messages sent during CreateWindowEx arrive before the object pointer is stored, so they get
    // the default handling.
    if (!self) return win::DefWindowProc(hwnd, message, wParam, lParam);
    const auto w = static_cast<unsigned int>(wParam);
    const auto l = static_cast<long>(lParam);
    switch (message) {
        case win::WM_TIMER:
            if (wParam == kRebootTimer) {
                if (win::IsWindow(hwnd)) {
                    self->processCmd();
                    // A window timer repeats until it is killed; this makes the reboot wait fire
                    // once.
                    win::KillTimer(hwnd, kRebootTimer);
                    self->unregisterTimer(kRebootTimer);
                }
            } else {
                try {
                    // Other ids carry kind * 8 + base, so 25 is kind 3 of base 1. Id 1 never gets
                    // here, which rules out kind 0 of base 1 for a commander.
                    CmdRouting::onTimer(w);
                } catch (const std::exception&) {
                    LOG4CPLUS_ERROR(g_lineTalkLogger, "CmdSerializer::WindowProc WM_TIMER " << w);
                }
            }
            break;
        case ReceivedDataMsg:
        case GoodAckMsg:
            self->onTransmitCmdSuccess(w, l);
            break;
        case BadAckMsg:  // only a failed base flash write: settles it as a failure
        case NoAckMsg:
        case TransmitErrorMsg:
            self->onTransmitCmdFail();
            break;
        case ProbeWakeUpMsg:
            self->onTransmitProbeWakeUp(w, l);
            break;
        case SoftResetMsg:
            // The address is the low byte of the upper word: a wParam of 0x00030000 means base 3.
            self->onSoftReset(static_cast<unsigned char>(w >> 16), static_cast<unsigned long>(l));
            break;
        case HardResetMsg:
            self->onHardReset(static_cast<unsigned char>(w >> 16), static_cast<unsigned long>(l));
            break;
        default:
            // The two ranges are 33172-33175 and 33177-33186. They leave out 33176, the wake-up,
            // which has its own case above; a new input number must fall inside one of them to be
            // routed.
            if ((message >= ReleaseButtonMsg && message <= BadButtonMsg) ||
                (message >= ProbeShutDownMsg && message <= PrevButtonReleaseMsg))
                self->onTransmitProbeInput(message, l);
            break;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

unsigned int CmdSerializer::systemMessId(ComProtocol::System system, bool access) const
{
    if (system == ComProtocol::BaseSystem) return access ? 32819 : 32824;
    if (system == ComProtocol::ProbeSystem) return access ? 32818 : 32825;
    // Any other system throws, so no message number is made up for it.
    LINETALK_THROW("invalid system");
}
