#pragma once

#include <string>
#include <vector>

#include "platform/widgetry/MsgWnd.h"

// The program's message windows: the information windows it shows (msgBox)
// and its current modeless message (setMsgLess), all owned by the queue
// until they are ended (endMsgLess) or the queue goes. A window deleted
// elsewhere leaves the queue at once. Made and used on the GUI thread.
class GuiMsgQueue {
public:
    // The answer function is called with the answer of each information
    // window; it hands the window back to endMsgLess (the queue does so
    // itself when the function does not, or when there is none).
    explicit GuiMsgQueue(MsgWnd::AnswerFn answer);
    virtual ~GuiMsgQueue();
    GuiMsgQueue(const GuiMsgQueue&) = delete;
    GuiMsgQueue& operator=(const GuiMsgQueue&) = delete;

    // Shows an information window (see MsgWnd for the arguments); the queue
    // owns it.
    MsgWnd* msgBox(const std::string& text, int x, int y, MsgWnd::MsgWndStyle style, const std::string& title,
                   win::HWND owner);
    // Makes a prepared window the current modeless message, owned by the
    // queue; a previous current message is deleted unanswered. Answers the
    // window.
    MsgWnd* setMsgLess(MsgWnd* window);
    bool isMsgLess(MsgWnd* window) const;
    // Ends the queue's handling of an answered window: an information window
    // or the current message is deleted; any other window is left alone.
    virtual void endMsgLess(int answer, MsgWnd* window);

private:
    friend class MsgWnd;
    // From an answered window that the queue shows.
    void answered(int answer, MsgWnd* window);
    // From the destructor of a window that the queue holds.
    void forget(MsgWnd* window);
    bool owns(MsgWnd* window) const;

    // The windows whose answer function runs, marked when they go meanwhile.
    struct Answering {
        MsgWnd* window;
        bool gone = false;
    };

    MsgWnd::AnswerFn _pfnAnswer;
    std::vector<Answering*> _vAnswering;
    std::vector<MsgWnd*> _vInfoWnds;
    MsgWnd* _pMsgLess = nullptr;
};
