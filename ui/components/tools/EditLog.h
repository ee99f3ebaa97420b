#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "ui/components/tools/SubclassWnd.h"

// Appends text from any thread to an edit control, on the control's thread,
// without moving the view or the selection of a user reading older text.
class CEditLog : public CSubclassWnd {
public:
    static constexpr win::UINT WM_ADDTEXT = 0x0400 + 500;
    static constexpr win::UINT_PTR RETRY_TIMER = 4711;
    // One append takes at most this many characters (ending after a line
    // where it can); the rest follows with a request of its own, so that a
    // flood of text never holds the window's thread long.
    static constexpr std::size_t MAX_APPEND = 128 * 1024;

    explicit CEditLog(win::HWND edit = nullptr, win::UINT periodMs = 500);
    ~CEditLog() override;

    // Any thread. With convert, each line feed becomes CR LF. Null is ignored.
    virtual void AddText(const wchar_t* text, bool convert);
    // The narrow text is the ANSI code page; it is also kept for GetAddedText.
    void AddText(const char* text, bool convert);
    // The narrow text given since the last call (any thread).
    std::string GetAddedText();

    virtual void SetEditCtrl(win::HWND edit);
    win::HWND GetEditCtrl() const { return GetHandle(); }

    bool ProcessWindowMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                              win::LRESULT& result) override;

protected:
    bool OnAddText(bool force);
    void OnTimer(win::UINT_PTR id);
    void OnDestroy();

private:
    void attach(win::HWND edit);

    win::UINT_PTR m_timer = 0;
    win::UINT m_period;
    std::mutex m_lock;
    bool m_posted = false;
    std::wstring m_pending;
    std::string m_added;
};
