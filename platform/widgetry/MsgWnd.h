#pragma once

#include <functional>
#include <string>

#include "platform/mfc/WinGdi.h"
#include "platform/win/WinTypes.h"

class GuiMsgQueue;

// A modeless top-level message window: its text above one button (an
// information) or two (a question). The answer function is called once, on
// the GUI thread, when the operator answers: 1 for the first button, 2 for
// the second, 0 when the window is closed by its frame. An answered window
// hides; the object stays until deleted, and its destructor removes the
// window. A window deleted before it was answered never calls its function.
// Made and used on the GUI thread.
class MsgWnd {
public:
    // 0 informs (button "OK"); 1 asks "Yes"/"No"; 2 asks "OK"/"Cancel".
    enum MsgWndStyle { MSG_INFO = 0, MSG_QUESTION = 1, MSG_CONFIRM = 2 };
    using AnswerFn = void (*)(int answer, MsgWnd* window);

    // The window's centre stands (x, y) pixels from the centre of the work
    // area, or of the owner's window when it has one. The title is its caption
    // (none when empty). A null answer function is never called; a null
    // owner gives a window of its own.
    MsgWnd(const std::string& text, int x, int y, MsgWndStyle style, const std::string& title, AnswerFn answer,
           win::HWND owner);
    // A plain text window: the text centred in the font, its colour on the
    // background colour (colour references), no button, never answered. A
    // child of the owner at its top-left corner (a window of its own without
    // one), sized to the text; the owner places it and deletes it.
    MsgWnd(const std::string& text, const win::LOGFONT& font, win::COLORREF textColor, win::COLORREF background,
           win::HWND owner);

    // The same with three texts: the first is the caption, the two others
    // the captions of the first and second buttons (an empty one keeps the
    // style's own; an information window shows only the first).
    MsgWnd(const std::string& text, int x, int y, MsgWndStyle style, const std::string& title,
           const std::string& detail1, const std::string& detail2, AnswerFn answer, win::HWND owner);
    virtual ~MsgWnd();
    MsgWnd(const MsgWnd&) = delete;
    MsgWnd& operator=(const MsgWnd&) = delete;

    win::HWND GetSafeHwnd() const { return m_hWnd; }
    const std::string& GetText() const { return m_text; }
    MsgWndStyle GetStyle() const { return m_style; }
    // Whether the answer came (the function was called or had none to call).
    bool isAnswered() const { return m_answered; }

    // Answers as the first or second button would (through the message loop,
    // as a click does).
    void postAnswer(int answer);

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    // The ids of the buttons in the window.
    static constexpr int kFirstButton = 1;
    static constexpr int kSecondButton = 2;
    static constexpr int kTextId = 100;

private:
    friend class GuiMsgQueue;

    // An information window of a queue, which takes its answer.
    MsgWnd(const std::string& text, int x, int y, MsgWndStyle style, const std::string& title, AnswerFn answer,
           win::HWND owner, GuiMsgQueue* queue, const std::string& first = {}, const std::string& second = {});
    void build(win::HWND owner, int x, int y, const std::string& title);
    void answered(int answer);

    std::string m_text;
    MsgWndStyle m_style;
    std::string m_firstLabel, m_secondLabel;  // empty: the style's own
    AnswerFn m_pfnAnswer;
    bool m_answered = false;
    win::HWND m_hWnd = nullptr;
    // The queue that holds the window, told of its deletion; and whether
    // the queue takes its answer (an information window of the queue).
    GuiMsgQueue* m_pQueue = nullptr;
    bool m_bQueueAnswers = false;
};

namespace widgetry {

// What a message window shows, for the responder of the tests.
struct MsgWndRequest {
    MsgWnd* window = nullptr;
    std::string text;
    std::string title;
    int style = 0;
    win::HWND owner = nullptr;
};
// Leaves the window open.
constexpr int kNoAnswer = -1;
// Asked once each message window is shown (on the GUI thread, at the end of
// its constructor); an answer other than kNoAnswer reaches the window
// through the message loop as the click of that button would. Null removes
// the responder.
using MsgWndResponder = std::function<int(const MsgWndRequest&)>;
void setMsgWndResponder(MsgWndResponder responder);
// Whether a responder is set.
bool hasMsgWndResponder();

}  // namespace widgetry
