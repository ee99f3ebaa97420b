#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/win/WinTypes.h"
#include "ui/components/tools/EditLog.h"
#include "ui/components/tools/EditStreamBuf.h"

namespace afx {
class CEdit;
class CFont;
class CWnd;
}

// The console window: a top-most window whose client area is an edit
// control showing what the process writes to std::cout and std::wcout while
// logging is on. Everything but the writes runs on the creating thread.
class LogDlg {
public:
    // Throws UIToolsError when the window class cannot be queried or registered.
    LogDlg(win::HINSTANCE instance, int fontHeight);
    virtual ~LogDlg();
    LogDlg(const LogDlg&) = delete;
    LogDlg& operator=(const LogDlg&) = delete;

    void showIt(bool show);
    bool isVisible() const;
    void setTitleBarText(std::string text);
    void startLog();
    void stopLog();
    void clean();
    void viewFile(std::string path);

    win::HWND mainWindow() const { return m_hMainWnd; }
    win::HWND editWindow() const { return m_hEditWnd; }
    bool isLogging() const { return m_logging; }

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

protected:
    void addText(std::string text);
    void handleEditScrollBar();

private:
    win::HWND m_hMainWnd = nullptr;
    win::HWND m_hEditWnd = nullptr;
    CEditLog m_editLog;
    std::editstreambuf m_narrowBuf;
    std::weditstreambuf m_wideBuf;
    std::streambuf* m_savedNarrow = nullptr;
    std::wstreambuf* m_savedWide = nullptr;
    std::unique_ptr<afx::CFont> m_font;
    std::unique_ptr<afx::CEdit> m_edit;
    bool m_hBarShown = false;
    bool m_vBarShown = false;
    bool m_logging = false;
    std::unique_ptr<afx::CWnd> m_main;
    int m_textHeight = -1;
    int m_widestLine = -1;
};
