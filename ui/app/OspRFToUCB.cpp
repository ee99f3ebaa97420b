/*
 * Turns the events of two reference-frame actions, detection and extension, into a progress window
 * and modeless questions. Both receivers hold an RFStepWindows, which keeps at most one window of
 * each kind. An answer comes back through a static function that has no receiver at hand, so
 * handAnswer finds the coder and its receiver again through the controller, makes the receiver
 * drop its pointer, sends the request and only then has the controller end the window.
 */
#include "ui/app/OspRFToUCB.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>

#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "support/lang/TxtData.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/ProgressWnd.h"

namespace {

enum Texts : unsigned {
    kRetryQuestion = 8,
    kDetecting = 62,
    kFirstPosition = 80,
    kSecondPosition = 81,
    kMovePlease = 82,
};

// The receiver of the controller's current action's coder, when it is `R`.
template <class R, class CoderPtr>
R* receiverOf(const CoderPtr& coder)
{
    // Gives null for a missing coder and for a callback of another class, so the caller then has
    // no windows to update.
    return coder ? dynamic_cast<R*>(coder->getCB().get()) : nullptr;
}

// An answered question: its receiver (the current action's) forgets it,
// the request goes on the action's coder, then the queue ends the window.
template <class R, class CoderPtr, class Send>
void handAnswer(CoderPtr (OSPCtrl::*coderOf)() const, int answer, MsgWnd* window, Send send)
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    const CoderPtr coder = (ctrl.get()->*coderOf)();
    // Must come before the send and the end: as long as the receiver still points at this window,
    // a new question or its destructor would end it a second time.
    if (R* self = receiverOf<R>(coder)) self->windows().forget(window);
    // With no coder there is nothing to send to, but the window is still ended below.
    if (coder) send(*coder);
    ctrl->endMsgLess(answer, window);
}

// Retry for answer 1, any other answer aborts.
template <class Coder>
void retryOrAbort(Coder& coder, int answer)
{
    if (answer == 1)
        coder.onRetry();
    else
        coder.onAbort();
}

}  // namespace

// ---- RFStepWindows ----

RFStepWindows::~RFStepWindows()
{
    // The question was handed to the controller and has to be ended through it, while the progress
    // window is held here and is simply released.
    endQuestion();
    _pProgress.reset();
}

void RFStepWindows::endQuestion()
{
    // The pointer is cleared before endMsgLess runs, so a call that comes back here meanwhile
    // finds nothing left to end.
    MsgWnd* window = _pQuestion;
    _pQuestion = nullptr;
    if (!window) return;
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef()) ctrl->endMsgLess(0, window);
}

void RFStepWindows::showQuestion(unsigned text, MsgWnd::MsgWndStyle style, MsgWnd::AnswerFn answer)
{
    endQuestion();
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    // The controller gets the window. The pointer kept here only serves to recognise it or to have
    // it ended, and is not deleted by this class.
    _pQuestion = new MsgWnd(TxtData::getInstance().gettext(text), 0, 200, style, "", answer, nullptr);
    ctrl->setMsgLess(_pQuestion);
}

void RFStepWindows::forget(MsgWnd* window)
{
    // A window that a newer question has already replaced does not match, so the current question
    // stays.
    if (window == _pQuestion) _pQuestion = nullptr;
}

void RFStepWindows::progress(int percent, unsigned text)
{
    // Zero counts as real progress: -1 keeps the question and shows 0, 0 ends the question and
    // shows 0, 40 ends it and shows 40.
    if (percent >= 0) endQuestion();
    // The text is used only when the window is made. A later call with another text moves the bar
    // under the old text until closeProgress() runs.
    if (!_pProgress) _pProgress.reset(new ProgressWnd(TxtData::getInstance().gettext(text), 0, 0, 0, 100));
    _pProgress->setPos(std::max(percent, 0));
}

// ---- detection ----

OspRFDetectToUCB::~OspRFDetectToUCB() = default;

void OspRFDetectToUCB::onProgress(int percent, bool flag)
{
    // Traced only while there is no window yet, because progress() makes one and would otherwise
    // leave a trace line per event.
    if (!_windows.progressWnd())
        LOG4CPLUS_TRACE(g_logger, "RFDetect " << percent << "% with " << (flag ? 1 : 0));
    _windows.progress(percent, kDetecting);
}

void OspRFDetectToUCB::onDone()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (ctrl) ctrl->setReferenceFrame(ctrl->referenceFrame(), false);
}

void OspRFDetectToUCB::onFailed() { _windows.showQuestion(kRetryQuestion, MsgWnd::MSG_CONFIRM, &onAnswer); }

// A cancelled step asks the same retry question as a failed one.
void OspRFDetectToUCB::onCancelled() { onFailed(); }

void OspRFDetectToUCB::onAnswer(int answer, MsgWnd* window)
{
    handAnswer<OspRFDetectToUCB>(&OSPCtrl::rfDetectorCoder, answer, window,
                                 [answer](oisa::UforRFDetectorDoorCoder& c) { retryOrAbort(c, answer); });
}

// ---- extension ----

OspRFExtendToUCB::~OspRFExtendToUCB() = default;

void OspRFExtendToUCB::onProgress(bool step, int percent, bool flag)
{
    (void)flag;
    const unsigned text = step ? kFirstPosition : kSecondPosition;
    if (!_windows.progressWnd()) LOG4CPLUS_TRACE(g_logger, " Progress Step Message" << text);
    _windows.progress(percent, text);
    // The pointer is set here in any case, as progress() has just made the window if there was
    // none.
    win::ShowWindow(_windows.progressWnd()->hwnd(), win::SW_SHOW);
}

void OspRFExtendToUCB::onMovePlease()
{
    // Closing the window lets the next progress event make a new one, which then takes the text of
    // the position it reports.
    _windows.closeProgress();
    _windows.showQuestion(kMovePlease, MsgWnd::MSG_INFO, &onMoveAnswer);
}

void OspRFExtendToUCB::onDone()
{
    _windows.endQuestion();
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (!ctrl) return;
    // Set before the dialog is refreshed, so that the refresh already runs with the extended
    // state.
    ctrl->setReferenceFrameExtended(true);
    const boost::shared_ptr<DlgRBDBEdit> window = ctrl->stiffsetDBWindow();
    if (window && window->GetSafeHwnd()) window->refresh();
}

void OspRFExtendToUCB::onFailed() { _windows.showQuestion(kRetryQuestion, MsgWnd::MSG_CONFIRM, &onAnswer); }

void OspRFExtendToUCB::onCancelled() { onFailed(); }

void OspRFExtendToUCB::onAnswer(int answer, MsgWnd* window)
{
    handAnswer<OspRFExtendToUCB>(&OSPCtrl::rfExtendCoder, answer, window,
                                 [answer](oisa::UforRFExtendDoorCoder& c) { retryOrAbort(c, answer); });
}

void OspRFExtendToUCB::onMoveAnswer(int answer, MsgWnd* window)
{
    // Whatever the answer, the move is done.
    handAnswer<OspRFExtendToUCB>(&OSPCtrl::rfExtendCoder, answer, window,
                                 [](oisa::UforRFExtendDoorCoder& c) { c.onMoved(); });
}
