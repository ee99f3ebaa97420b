/*
 * Runs the program's actions: startAction() builds the coder and receiver of an action and hooks
 * them to the door, endAction() undoes this, and switchAction() does both in turn. Objects that
 * may still be on the call stack are parked by releaseLater() until the outermost event ends. A
 * calibration whose pacer is busy outlives its action and goes later through a timer. The timer
 * callbacks are static and find the controller through getInstanceRef(), which may be null. The
 * rest places windows and deals with a lost server.
 */
#include "ui/app/OSPCtrl.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>

#include "comm/doortalk/DetectorToUCB.h"
#include "comm/doortalk/ImagePreviewToUCB.h"
#include "comm/doortalk/RBEditToUCB.h"
#include "comm/doortalk/ReflectorToUCB.h"
#include "comm/doortalk/StereoCalibToUCB.h"
#include "comm/doortalk/TipDirCalibToUCB.h"
#include "comm/doortalk/TipPosCalibToUCB.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "comm/oadi/CommDoor.h"
#include "comm/netlink/OwadClient.h"
#include "settings/RBEditSettings.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/OspDetectToUCB.h"
#include "ui/app/OspGui/CWndProbeDetection.h"
#include "ui/app/OspGui/OspImagePreviewToUCB.h"
#include "ui/app/OspGui/CalibTipAxisWnd.h"
#include "ui/app/OspGui/CalibTipWnd.h"
#include "ui/app/OspGui/CalibTxWnd.h"
#include "ui/app/OspGui/FirstCalibTxWnd.h"
#include "ui/app/OspGui/ResultPacer.h"
#include "ui/app/OspRBEditToUCB.h"
#include "ui/app/OspRFToUCB.h"
#include "ui/app/OspReflectorToUCB.h"
#include "ui/app/OspStereoCalibToUCB.h"
#include "ui/app/OspTipDirCalibToUCB.h"
#include "ui/app/OspTipPosCalibToUCB.h"
#include "ui/app/ServerLoss.h"
#include "support/lang/TxtData.h"
#include "platform/win/Window.h"
#include "ui/app/TrovixApp.h"

// How many service events are being handled inside one another. Above zero a coder or its receiver
// may be on the call stack, so releaseLater() only queues.
int OSPCtrl::s_nDispatchDepth = 0;

// Counts one service event being handled; the last one to end lets the
// closed services go.
class DispatchCount {
public:
    DispatchCount() { ++OSPCtrl::s_nDispatchDepth; }
    ~DispatchCount()
    {
        // An inner event only lowers the count, from 2 to 1 for example; the step from 1 to 0
        // empties the queue. The controller may be gone by then, hence the test.
        if (--OSPCtrl::s_nDispatchDepth == 0)
            if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef()) ctrl->dropReleased();
    }
    DispatchCount(const DispatchCount&) = delete;
    DispatchCount& operator=(const DispatchCount&) = delete;
};

namespace {

// A service coder whose every dispatch is counted.
template <class CoderT>
class CountedCoder : public CoderT {
public:
    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override
    {
        // Declared before the call, so it is destroyed after the coder has returned, also when the
        // coder throws.
        DispatchCount count;
        CoderT::receivePacket(packet, sockId);
    }
};

// Makes the service's coder into `member` with the receiver `ReceiverT`.
template <class CoderT, class ReceiverT, class MemberT>
boost::shared_ptr<oadi::Coder> makeService(MemberT& member)
{
    // The coder is stored before the receiver is built. If the receiver's constructor throws, the
    // member holds a coder without a callback, which openWithWindow() resets.
    member.reset(new CountedCoder<CoderT>());
    member->setCallback(boost::shared_ptr<ReceiverT>(new ReceiverT()));
    return member;
}

}  // namespace

// For services whose receiver creates a window. The coder reaches the door only after both objects
// exist, so a failure leaves nothing attached. On false, startAction() returns before it records
// the action. Exceptions other than Error pass through.
template <class CoderT, class ReceiverT, class MemberT>
bool OSPCtrl::openWithWindow(MemberT& member, OAData::Actions action)
{
    try {
        makeService<CoderT, ReceiverT>(member);
    } catch (const Error& e) {
        // No window: the action is not followed; the state stays.
        LOG4CPLUS_ERROR(g_logger, "action " << action << ": its window cannot be created: " << e.what());
        member.reset();
        return false;
    }
    openOnDoor(member);
    return true;
}

OSPCtrl::OSPCtrl() : GuiMsgQueue(&OSPCtrl::onMsgAnswer), _dConfusedTargetsThreshold(RBEditSettings()._dConfusedTargetsThreshold)
{
}

OSPCtrl::~OSPCtrl()
{
    // These timers belong to no window and would keep firing after the controller is gone.
    if (_leaveTimer) win::KillTimer(nullptr, _leaveTimer);
    if (_keptTimer) win::KillTimer(nullptr, _keptTimer);
    if (_raiseTimer) win::KillTimer(nullptr, _raiseTimer);
    delete _pAdviceWnd;
    delete _pSendFileWnd;
}

boost::shared_ptr<OSPCtrl> OSPCtrl::getInstance() { return theApp.controller(); }

// Refers to the application's own pointer and adds no ownership. A caller whose call may end the
// controller should hold the copy from getInstance() instead.
const boost::shared_ptr<OSPCtrl>& OSPCtrl::getInstanceRef() { return theApp.controller(); }

void OSPCtrl::showDetectionWindow(bool show, afx::CWnd* parent)
{
    // The window is created at the first call, even one that asks to hide it, and parent counts
    // only then. It starts hidden in the upper right corner: 400 wide on a 1920 screen puts its
    // left edge at 1520.
    if (!_pDetectionWnd) {
        // By default a child of the main window's tray notification window.
        if (!parent && _pMainWindow) parent = _pMainWindow->getTrayReceiver();
        _pDetectionWnd.reset(new CWndProbeDetection(parent));
        afx::CRect r;
        _pDetectionWnd->GetWindowRect(&r);
        ::win::SetWindowPos(_pDetectionWnd->m_hWnd, win::HWND_TOPMOST,
                            win::GetSystemMetrics(win::SM_CXSCREEN) - r.Width(), 0, 0, 0,
                            win::SWP_NOSIZE | win::SWP_NOACTIVATE | win::SWP_HIDEWINDOW);
    }
    if (static_cast<bool>(_pDetectionWnd->IsWindowVisible()) != show)
        _pDetectionWnd->ShowWindow(show ? win::SW_SHOW : win::SW_HIDE);
}

void OSPCtrl::showMainWindow(bool show)
{
    if (_pMainWindow && _pMainWindow->m_hWnd) _pMainWindow->ShowWindow(show ? win::SW_SHOW : win::SW_HIDE);
}

win::HWND OSPCtrl::mainWindowHandle() const { return _pMainWindow ? _pMainWindow->m_hWnd : nullptr; }

win::HWND OSPCtrl::trayWindowHandle() const
{
    afx::CWnd* tray = _pMainWindow ? _pMainWindow->getTrayReceiver() : nullptr;
    return tray ? tray->m_hWnd : nullptr;
}

void OSPCtrl::openReferenceSelection(afx::CWnd* parent)
{
    // The old dialog goes first, so there is at most one. The member is set only after Create()
    // succeeded and stays null on failure.
    _pSelectRefDlg.reset();
    boost::shared_ptr<CDlgSelectRef> dialog(new CDlgSelectRef(parent));
    if (!dialog->Create(CDlgSelectRef::IDD, parent)) {
        LOG4CPLUS_ERROR(g_logger, "the reference selection dialog cannot be created");
        return;
    }
    _pSelectRefDlg = dialog;
    std::vector<std::string> names;
    for (const auto& body : _stiffsetTargets) names.push_back(body.first);
    dialog->fillBodies(names);
    // Top-most, in the middle of the work area.
    placeInFreeWorkArea(dialog->m_hWnd);
    ::win::SetWindowPos(dialog->m_hWnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    dialog->ShowWindow(win::SW_SHOW);
    if (_pStiffsetDBCoder) _pStiffsetDBCoder->onListRigidBodies();
}

void OSPCtrl::placeInFreeWorkArea(win::HWND hwnd) const
{
    win::RECT r;
    if (!win::GetWindowRect(hwnd, &r)) return;
    win::RECT work{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    // work already holds the whole screen, which serves as the area if this call fails.
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    const int width = r.right - r.left, height = r.bottom - r.top;
    int x = work.left + (work.right - work.left - width) / 2, y = work.top + (work.bottom - work.top - height) / 2;
    win::RECT status;
    const win::HWND main = mainWindowHandle();
    if (main && main != hwnd && win::IsWindowVisible(main) && win::GetWindowRect(main, &status)) {
        // The comparisons are strict, so windows that only touch do not overlap.
        const auto overlaps = [&] {
            return x < status.right && status.left < x + width && y < status.bottom && status.top < y + height;
        };
        // First try to the left of the status window. With a work area of 1920 x 1040 and the
        // status window at (1420, 710), a 1200 x 800 window starts at (360, 120), overlaps, and
        // moves to x = 1420 - 1200 = 220.
        if (overlaps()) x = std::max<int>(work.left, status.left - width);
        // If the left side is too narrow, x returns to the middle and the window goes above. At
        // 1600 x 600 the left try is clamped to 0 and still overlaps, so the result is x = 160, y
        // = 710 - 600 = 110.
        if (overlaps()) {
            x = work.left + (work.right - work.left - width) / 2;
            y = std::max<int>(work.top, status.top - height);
        }
    }
    win::SetWindowPos(hwnd, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

bool OSPCtrl::isDetectionWindowVisible() const { return _pDetectionWnd && _pDetectionWnd->IsWindowVisible(); }

void OSPCtrl::tellDetectionWindowCanMeasure()
{
    if (_pDetectionWnd) _pDetectionWnd->SetMeasureEnabled(canMeasure());
}

void OSPCtrl::shutdownServer()
{
    _bShuttingDown = true;
    onShutdownServer();
}

namespace {

template <class CoderPtr>
ServerLossListener* listenerOf(const CoderPtr& coder)
{
    // Null for a service that is not open and for a receiver that does not implement the
    // interface; the caller then falls back to the message.
    return coder ? dynamic_cast<ServerLossListener*>(coder->getCB().get()) : nullptr;
}

}  // namespace

bool OSPCtrl::workflowOpen() const
{
    // Measuring does not count as a workflow, so losing the server during it brings up no message
    // and leaves the action as it is.
    return _currentAction != OAData::NoAction && _currentAction != OAData::Measure && _pCoderDoor;
}

ServerLossListener* OSPCtrl::lossListener() const
{
    switch (_currentAction) {
    case OAData::StereoCalib: return listenerOf(_pStereoCalibCoder);
    case OAData::TipPosCalib: return listenerOf(_pTipPosCalibCoder);
    case OAData::TipDirCalib: return listenerOf(_pTipDirCalibCoder);
    default: return nullptr;
    }
}

void OSPCtrl::setServerConnected(bool connected)
{
    // Only the change from connected to lost counts; a repeated report of no connection ends at
    // the return below.
    const bool lost = _bServerConnected && !connected;
    _bServerConnected = connected;
    if (connected && _pLostWnd) {
        MsgWnd* window = _pLostWnd;
        // Cleared before the window is ended, so that nothing called from endMsgLess() still takes
        // it for the pending message.
        _pLostWnd = nullptr;
        endMsgLess(0, window);
    }
    if (!lost) return;
    LOG4CPLUS_WARN(g_logger, "the server is lost during action " << _currentAction);
    if (_pDetectionWnd) _pDetectionWnd->SetMeasureEnabled(false);
    if (!workflowOpen()) return;
    if (ServerLossListener* listener = lossListener()) {
        listener->onServerLost();
        return;
    }
    // A workflow whose windows have no place for it: a message, whose OK
    // is a way out beside the window's own.
    showServerLostMessage();
}

void OSPCtrl::showServerLostMessage()
{
    // At most one such message is open. The pointer is kept so that onMsgAnswer() can tell its
    // answer from that of other messages.
    if (!_pLostWnd) _pLostWnd = msgBox(TxtData::getInstance().gettext(32), 0, 200, MsgWnd::MSG_INFO, "", nullptr);
}

void OSPCtrl::leaveActionWithoutServer()
{
    // Does nothing while the server is connected or no workflow is open; the last test keeps a
    // second request from starting another timer.
    if (_bServerConnected || !workflowOpen() || _leaveTimer) return;
    // The window that asked is in its own handler: the service (and the
    // window with it) goes from the message loop.
    _leaveTimer = win::SetTimer(nullptr, 0, 0, &OSPCtrl::onLeaveTimer);
    if (!_leaveTimer) LOG4CPLUS_ERROR(g_logger, "no timer to leave action " << _currentAction);
}

void OSPCtrl::onLeaveTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    win::KillTimer(nullptr, id);
    const boost::shared_ptr<OSPCtrl>& self = getInstanceRef();
    if (!self || self->_leaveTimer != id) return;
    self->_leaveTimer = 0;
    // The state is checked again because the server may have come back, or the action ended,
    // between the request and this callback.
    if (self->_bServerConnected || !self->workflowOpen()) return;
    LOG4CPLUS_INFO(g_logger, "action " << self->_currentAction << " left without the server");
    DispatchCount count;  // the service's objects go once this returns
    self->endAction(self->_currentAction);
}

void OSPCtrl::showMessage(const std::string& text) { msgBox(text, 0, 200, MsgWnd::MSG_INFO, "", nullptr); }

void OSPCtrl::onMsgAnswer(int answer, MsgWnd* window)
{
    const boost::shared_ptr<OSPCtrl>& self = getInstanceRef();
    if (!self) return;
    // The message is recognised and forgotten before endMsgLess() ends its window; the action is
    // left only after that.
    const bool lost = window && window == self->_pLostWnd;
    if (lost) self->_pLostWnd = nullptr;
    self->endMsgLess(answer, window);
    if (lost) self->leaveActionWithoutServer();
}

boost::shared_ptr<oadi::CommDoor> OSPCtrl::door() const
{
    // A door set on the controller takes precedence over the application's client. The result may
    // be null, which the callers check.
    if (_pDoor) return _pDoor;
    return theApp.client();
}

int OSPCtrl::dispatchDepth() { return s_nDispatchDepth; }

void OSPCtrl::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    // The controller's own events count too: an action ended from inside one keeps its objects
    // until the event has been handled.
    DispatchCount count;
    oisa::UforOADoorCoder::receivePacket(packet, sockId);
}

void OSPCtrl::openOnDoor(const boost::shared_ptr<oadi::Coder>& coder)
{
    // Remembered even when there is no door at the moment, because endAction() needs it to close
    // the service.
    _pCoderDoor = coder;
    if (const boost::shared_ptr<oadi::CommDoor> d = door()) d->addCoder(_pCoderDoor, d, -1);
}

void OSPCtrl::releaseLater(boost::shared_ptr<void> object)
{
    if (!object) return;
    // Outside an event the object is let go at once; at depth 1 or more it waits for the outermost
    // DispatchCount.
    _vReleased.push_back(std::move(object));
    if (s_nDispatchDepth == 0) dropReleased();
}

void OSPCtrl::dropReleased()
{
    // A destructor may handle events of its own; take the list first.
    std::vector<boost::shared_ptr<void>> released;
    released.swap(_vReleased);
}

namespace {

// The window that shows an action's results and its pacer, or nulls.
struct ResultWindow {
    ResultPacer* pacer = nullptr;
    win::HWND hwnd = nullptr;
};

// The static casts rely on the caller: service has to be non-null and the coder that belongs to
// action, since a void pointer carries no type to check. Actions other than the three calibrations
// give nulls.
ResultWindow resultWindowOf(OAData::Actions action, const boost::shared_ptr<void>& service)
{
    switch (action) {
    case OAData::TipPosCalib: {
        const auto coder = boost::static_pointer_cast<oisa::UforTipPosCalibDoorCoder>(service);
        const auto receiver = boost::dynamic_pointer_cast<OspTipPosCalibToUCB>(coder->getCB());
        if (!receiver || !receiver->window()) return {};
        return {&receiver->window()->pacer(), receiver->window()->hwnd()};
    }
    case OAData::TipDirCalib: {
        const auto coder = boost::static_pointer_cast<oisa::UforTipDirCalibDoorCoder>(service);
        const auto receiver = boost::dynamic_pointer_cast<OspTipDirCalibToUCB>(coder->getCB());
        if (!receiver || !receiver->window()) return {};
        return {&receiver->window()->pacer(), receiver->window()->hwnd()};
    }
    case OAData::StereoCalib: {
        const auto coder = boost::static_pointer_cast<oisa::UforStereoCalibDoorCoder>(service);
        const auto receiver = boost::dynamic_pointer_cast<OspStereoCalibToUCB>(coder->getCB());
        if (!receiver) return {};
        // The guided window comes before the free volume one. The pacer is returned even if
        // neither exists, so the handle has to be tested separately.
        const win::HWND hwnd = receiver->guidedWindow()     ? receiver->guidedWindow()->hwnd()
                               : receiver->freeVolumeWindow() ? receiver->freeVolumeWindow()->hwnd()
                                                              : nullptr;
        return {receiver->pacer(), hwnd};
    }
    default: return {};
    }
}

// Above the windows of the action that follows (they come top-most).
void raiseAbove(win::HWND hwnd)
{
    if (hwnd && win::IsWindow(hwnd))
        win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

}  // namespace

bool OSPCtrl::keepWhileResultShown(OAData::Actions action, const boost::shared_ptr<void>& service)
{
    const ResultWindow shown = service ? resultWindowOf(action, service) : ResultWindow{};
    ResultPacer* pacer = shown.pacer;
    // False leaves the release to the caller. On true, _vKept shares ownership of the service, so
    // the caller can reset its own member.
    if (!pacer || !pacer->busy()) return false;
    raiseAbove(shown.hwnd);
    _vKept.emplace_back(action, service);
    // Only an address to compare with. A shared pointer in the callback would let the service keep
    // itself alive through its own pacer.
    void* const key = service.get();
    pacer->whenIdle([key] {
        const boost::shared_ptr<OSPCtrl>& self = getInstanceRef();
        if (!self) return;
        for (auto it = self->_vKept.begin(); it != self->_vKept.end(); ++it) {
            if (it->second.get() != key) continue;
            // The pacer is still running this callback, so its service is not let go here but
            // moved to a second list, which the timer empties 10 ms later. The one timer serves
            // all entries collected until then.
            self->_vKeptEnded.push_back(it->second);
            self->_vKept.erase(it);
            if (!self->_keptTimer) self->_keptTimer = win::SetTimer(nullptr, 0, 10, &OSPCtrl::onKeptTimer);
            return;
        }
    });
    return true;
}

void OSPCtrl::onKeptTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    win::KillTimer(nullptr, id);
    const boost::shared_ptr<OSPCtrl>& self = getInstanceRef();
    if (!self) return;
    self->_keptTimer = 0;
    for (boost::shared_ptr<void>& ended : self->_vKeptEnded) self->releaseLater(std::move(ended));
    self->_vKeptEnded.clear();
    // The window held back comes up again only when no older result is left on screen.
    if (self->_vKept.empty()) self->releaseWaiting();
}

boost::shared_ptr<void> OSPCtrl::serviceOf(OAData::Actions action) const
{
    switch (action) {
    case OAData::StereoCalib: return _pStereoCalibCoder;
    case OAData::TipPosCalib: return _pTipPosCalibCoder;
    case OAData::TipDirCalib: return _pTipDirCalibCoder;
    default: return nullptr;
    }
}

// Has the signature of a timer callback and ignores its arguments, so startAction() can also call
// it directly with zeros.
void OSPCtrl::raiseKept(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    const boost::shared_ptr<OSPCtrl>& self = getInstanceRef();
    if (!self) return;
    for (const auto& kept : self->_vKept) raiseAbove(resultWindowOf(kept.first, kept.second).hwnd);
}

void OSPCtrl::releaseWaiting()
{
    if (_raiseTimer) win::KillTimer(nullptr, _raiseTimer);
    _raiseTimer = 0;
    // Taken out of the member first, so a second call finds nothing to do; the local keeps the
    // service alive until its window has been raised.
    const boost::shared_ptr<void> service = std::move(_pWaitingService);
    _pWaitingService.reset();
    if (!service) return;
    const ResultWindow next = resultWindowOf(_waitingAction, service);
    // Only a window that was top-most before it was held back becomes so again.
    if (_bWaitingTopMost) raiseAbove(next.hwnd);
}

void OSPCtrl::releaseKept(OAData::Actions action)
{
    for (auto it = _vKept.begin(); it != _vKept.end();) {
        // NoAction lets go of all kept services, another value only of those of its own kind.
        if (action != OAData::NoAction && it->first != action) {
            ++it;
            continue;
        }
        releaseLater(it->second);
        it = _vKept.erase(it);
    }
    if (_vKept.empty()) releaseWaiting();
}

void OSPCtrl::startAction(OAData::Actions action, int step)
{
    // A new calibration of the same kind replaces the window of the last.
    releaseKept(action);
    // The range test depends on the order of the values in OAData::Actions: a new one placed
    // between StereoCalib and RBEdit becomes exclusive too. An exclusive action throws unless the
    // previous one has ended.
    const bool exclusive = (action >= OAData::StereoCalib && action <= OAData::RBEdit) ||
                           action == OAData::ImagePreview;
    if (exclusive && _currentAction != OAData::NoAction)
        throw KorvoError(__LINE__, "OSPCtrl", "_currentAction == OAData::NoAction");
    if (action == OAData::Measure && _pCoderDoor) {
        // A service left open by another action (the program reconnected
        // during it) would keep receiving its events: close it first.
        LOG4CPLUS_INFO(g_logger, "measuring closes the open service of action " << _currentAction);
        endAction(_currentAction);
    }
    switch (action) {
    case OAData::StereoCalib:
        openOnDoor(makeService<oisa::UforStereoCalibDoorCoder, OspStereoCalibToUCB>(_pStereoCalibCoder));
        _currentAction = action;  // the replay asks for the coder
        replayStereoCalibState(*_pStereoCalibCoder->getCB(), step);
        break;
    case OAData::TipPosCalib:
        // If the window cannot be created, this returns before _currentAction is set, so no action
        // is recorded for a service that is not open.
        if (!openWithWindow<oisa::UforTipPosCalibDoorCoder, OspTipPosCalibToUCB>(_pTipPosCalibCoder, action)) return;
        break;
    case OAData::TipDirCalib:
        if (!openWithWindow<oisa::UforTipDirCalibDoorCoder, OspTipDirCalibToUCB>(_pTipDirCalibCoder, action)) return;
        break;
    case OAData::RFDetector:
        openOnDoor(makeService<oisa::UforRFDetectorDoorCoder, OspRFDetectToUCB>(_pRFDetectorCoder));
        break;
    case OAData::RFExtend:
        openOnDoor(makeService<oisa::UforRFExtendDoorCoder, OspRFExtendToUCB>(_pRFExtendCoder));
        break;
    case OAData::RBEdit:
        if (_pStiffsetDBWnd) _pStiffsetDBWnd->wakeUp();
        openOnDoor(makeService<oisa::UforRBEditDoorCoder, OspRBEditToUCB>(_pRBEditCoder));
        // Follows openOnDoor(), so the coder is already attached when it gets the body to edit.
        _pRBEditCoder->onRBId(_sStiffsetToEdit);
        break;
    case OAData::Measure:
        // The mode chooses the service: ReflectorMeasure has its own with a window, the other
        // modes from 0 to 6 share the detector's.
        if (_mode == OAData::ReflectorMeasure) {
            if (!openWithWindow<oisa::UforReflectorDoorCoder, OspReflectorToUCB>(_pReflectorCoder, action)) return;
        } else if (_mode >= 0 && _mode <= 6)
            openOnDoor(makeService<oisa::UforDetectorDoorCoder, OspDetectToUCB>(_pDetectorCoder));
        break;
    case OAData::ImagePreview:
        if (!openWithWindow<oisa::UforImagePreviewDoorCoder, OspImagePreviewToUCB>(_pImagePreviewCoder, action))
            return;
        break;
    default:
        break;
    }
    _currentAction = action;
    // The window of a calibration that follows one whose window still shows
    // its result stays below that one until it goes (its events go on).
    if (!_vKept.empty()) {
        // Ends an earlier wait before a new one is recorded, because there is room for just one
        // waiting service.
        releaseWaiting();
        const boost::shared_ptr<void> service = serviceOf(action);
        const ResultWindow next = service ? resultWindowOf(action, service) : ResultWindow{};
        if (next.hwnd && win::IsWindow(next.hwnd)) {
            // Read before the next call removes the top-most style, so that releaseWaiting() can
            // put the window back as it was.
            _bWaitingTopMost = (win::GetWindowLongPtr(next.hwnd, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST) != 0;
            win::SetWindowPos(next.hwnd, win::HWND_NOTOPMOST, 0, 0, 0, 0,
                              win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
            _pWaitingService = service;
            _waitingAction = action;
        }
        raiseKept(nullptr, 0, 0, 0);
        // The new window shows itself with its first events: the kept ones
        // are raised again while they stay.
        if (!_raiseTimer) _raiseTimer = win::SetTimer(nullptr, 0, kRaiseMs, &OSPCtrl::raiseKept);
    }
    LOG4CPLUS_DEBUG(g_logger, "startAction " << action << " step " << step);
    refreshWindows(action);
}

void OSPCtrl::onStereoCalibSaved()
{
    clearAdvice();
    refreshWindows(_currentAction);
}

void OSPCtrl::refreshWindows(OAData::Actions action)
{
    if (_pTipDBWnd && _pTipDBWnd->IsWindow()) {
        _pTipDBWnd->refreshState();
        _pTipDBWnd->EnableWindow(action != OAData::TipPosCalib && action != OAData::TipDirCalib);
    }
    refreshStiffsetDBWindow();
}

void OSPCtrl::bringTipDBToFront()
{
    if (!_pTipDBWnd || !_pTipDBWnd->IsWindow()) return;
    const win::HWND foreground = win::GetForegroundWindow();
    const win::DWORD thread = foreground ? win::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const win::DWORD gui = win::GetCurrentThreadId();
    // Windows restricts which thread may bring a window to the front, so this one joins the input
    // of the foreground window's thread for a moment. Without a foreground window, or if it is on
    // this thread, there is nothing to join, and the detach below follows the same flag.
    const bool attach = thread != 0 && thread != gui;
    if (attach) win::AttachThreadInput(thread, gui, TRUE);
    win::BringWindowToTop(_pTipDBWnd->GetSafeHwnd());
    _pTipDBWnd->ShowWindow(SW_SHOWNORMAL);
    if (attach) win::AttachThreadInput(thread, gui, FALSE);
}

void OSPCtrl::endAction(OAData::Actions action)
{
    // If the ending action's window is the one held back, the wait ends first; otherwise
    // _pWaitingService would keep its service alive.
    if (_pWaitingService && _waitingAction == action) releaseWaiting();
    // Ending with no open service is an error, so a caller has to know that one is open, as
    // switchAction() checks through _currentAction.
    if (!_pCoderDoor) throw KorvoError(__LINE__, "OSPCtrl", "_pCoderDoor.get() != NULL");
    // Detached first, so that no further packets reach the coder. It is then only queued, since
    // this call may come from one of its own events.
    if (const boost::shared_ptr<oadi::CommDoor> d = door()) d->removeCoder(_pCoderDoor, -1);
    releaseLater(_pCoderDoor);
    _pCoderDoor.reset();
    switch (action) {
    // A calibration's window that still holds its result stays for it.
    case OAData::StereoCalib:
        // Either _vKept or the release queue takes over the service. The member is reset in both
        // cases, which leaves it free for the next calibration.
        if (!keepWhileResultShown(action, _pStereoCalibCoder)) releaseLater(_pStereoCalibCoder);
        _pStereoCalibCoder.reset();
        break;
    case OAData::TipPosCalib:
        if (!keepWhileResultShown(action, _pTipPosCalibCoder)) releaseLater(_pTipPosCalibCoder);
        _pTipPosCalibCoder.reset();
        break;
    case OAData::TipDirCalib:
        if (!keepWhileResultShown(action, _pTipDirCalibCoder)) releaseLater(_pTipDirCalibCoder);
        _pTipDirCalibCoder.reset();
        break;
    case OAData::RFDetector: releaseLater(_pRFDetectorCoder); _pRFDetectorCoder.reset(); break;
    case OAData::RFExtend: releaseLater(_pRFExtendCoder); _pRFExtendCoder.reset(); break;
    case OAData::RBEdit:
        releaseLater(_pRBEditCoder);
        _pRBEditCoder.reset();
        if (_pStiffsetDBWnd && _pStiffsetDBWnd->GetSafeHwnd()) _pStiffsetDBWnd->ShowWindow(SW_SHOW);
        break;
    case OAData::Measure:
        // Picks the coder by the current mode, so _mode has to be the same as when measuring was
        // started.
        if (_mode == OAData::ReflectorMeasure) {
            releaseLater(_pReflectorCoder);
            _pReflectorCoder.reset();
        } else {
            releaseLater(_pDetectorCoder);
            _pDetectorCoder.reset();
        }
        break;
    case OAData::ImagePreview: releaseLater(_pImagePreviewCoder); _pImagePreviewCoder.reset(); break;
    default: break;
    }
    // Set before refreshWindows(), because refreshStiffsetDBWindow() reads _currentAction and not
    // the argument.
    _currentAction = OAData::NoAction;
    LOG4CPLUS_DEBUG(g_logger, "endAction " << action);
    refreshWindows(OAData::NoAction);
}

void OSPCtrl::refreshStiffsetDBWindow()
{
    if (!_pStiffsetDBWnd || !_pStiffsetDBWnd->GetSafeHwnd()) return;
    _pStiffsetDBWnd->refresh();
    // The list can be used when idle, while measuring and during the image preview; other actions
    // lock it until endAction() refreshes it.
    _pStiffsetDBWnd->EnableWindow(_currentAction == OAData::NoAction || _currentAction == OAData::Measure ||
                                  _currentAction == OAData::ImagePreview);
}

void OSPCtrl::switchAction(OAData::Actions action, int step)
{
    // Asking for the running action does not restart it, and step is then ignored.
    if (action == _currentAction) return;
    if (_currentAction != OAData::NoAction) endAction(_currentAction);
    startAction(action, step);
}

namespace {
template <class T>
const T& checkedCoder(const T& coder, OAData::Actions current, OAData::Actions wanted, const char* text)
{
    // A coder is handed out only during its own action. __LINE__ is that of this helper for all
    // callers, so the text is what tells them apart.
    if (current != wanted) throw KorvoError(__LINE__, "OSPCtrl", text);
    return coder;
}
}  // namespace

boost::shared_ptr<oisa::UforStereoCalibDoorCoder> OSPCtrl::stereoCalibCoder() const
{
    return checkedCoder(_pStereoCalibCoder, _currentAction, OAData::StereoCalib, "_currentAction == OAData::StereoCalib");
}

boost::shared_ptr<oisa::UforTipPosCalibDoorCoder> OSPCtrl::tipPosCalibCoder() const
{
    return checkedCoder(_pTipPosCalibCoder, _currentAction, OAData::TipPosCalib, "_currentAction == OAData::TipPosCalib");
}

boost::shared_ptr<oisa::UforTipDirCalibDoorCoder> OSPCtrl::tipDirCalibCoder() const
{
    return checkedCoder(_pTipDirCalibCoder, _currentAction, OAData::TipDirCalib, "_currentAction == OAData::TipDirCalib");
}

void OSPCtrl::checkInterfaceEnd(int what)
{
    // Only zero is rejected, by throwing into the window's message handler; other values have no
    // effect here.
    if (what == 0) throw KorvoError(__LINE__, "OSPCtrl", "what != None");
}

// Passes on the opposite of the last known state; the flag itself is not changed here.
void OSPCtrl::toggleConsole() { onViewConsole(!_bConsoleShown); }

void OSPCtrl::toggleImageLogging() { onLogImages(!_bImagesLogged); }
