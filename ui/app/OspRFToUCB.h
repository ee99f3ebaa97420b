#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/RFDetectorToUCB.h"
#include "comm/doortalk/RFExtendToUCB.h"
#include "platform/widgetry/MsgWnd.h"

class ProgressWnd;

// What a reference-frame step shows: its progress window and the question
// put to the operator, each at most one. The question is the controller's
// current modeless message; its answer function hands the answer over and
// the window is forgotten then, so it is never ended twice.
class RFStepWindows {
public:
    RFStepWindows() = default;
    ~RFStepWindows();
    RFStepWindows(const RFStepWindows&) = delete;
    RFStepWindows& operator=(const RFStepWindows&) = delete;

    void endQuestion();
    void showQuestion(unsigned text, MsgWnd::MsgWndStyle style, MsgWnd::AnswerFn answer);
    // From an answer function: the window is the queue's to end now.
    void forget(MsgWnd* window);
    // A negative percent shows 0 and keeps the question; the window is made
    // with the text when there is none.
    void progress(int percent, unsigned text);
    void closeProgress() { _pProgress.reset(); }

    MsgWnd* question() const { return _pQuestion; }
    const boost::shared_ptr<ProgressWnd>& progressWnd() const { return _pProgress; }

private:
    MsgWnd* _pQuestion = nullptr;
    boost::shared_ptr<ProgressWnd> _pProgress;
};

// The receiver of the reference-frame detection's events (action 4).
class OspRFDetectToUCB : public oisa::RFDetectorToUCB {
public:
    ~OspRFDetectToUCB() override;
    void onProgress(int percent, bool flag) override;
    void onDone() override;
    void onFailed() override;
    void onCancelled() override;

    RFStepWindows& windows() { return _windows; }

private:
    static void onAnswer(int answer, MsgWnd* window);
    RFStepWindows _windows;
};

// The receiver of the reference-frame extension's events (action 5).
class OspRFExtendToUCB : public oisa::RFExtendToUCB {
public:
    ~OspRFExtendToUCB() override;
    void onProgress(bool step, int percent, bool flag) override;
    void onMovePlease() override;
    void onDone() override;
    void onFailed() override;
    void onCancelled() override;

    RFStepWindows& windows() { return _windows; }

private:
    static void onAnswer(int answer, MsgWnd* window);
    static void onMoveAnswer(int answer, MsgWnd* window);
    RFStepWindows _windows;
};
