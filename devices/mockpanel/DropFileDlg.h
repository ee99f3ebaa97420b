#pragma once

#include <memory>
#include <string>

#include "platform/win/WinTypes.h"

namespace win {
struct HDROP__;
}

class CustomButton;

// Receiver of a DropFileDlg: a single existing file dropped, or a refused
// drop. Both do nothing by default.
class DropFileDlgCB {
public:
    virtual void onDropped(std::string /*path*/) {}
    virtual void onBadDrop() {}
};

// An always-on-top window without close box onto which the operator drops
// a probe data simulation file. Copies share the window and the receiver;
// the last copy destroys the window.
class DropFileDlg {
public:
    DropFileDlg();
    DropFileDlg(const DropFileDlg& other);
    DropFileDlg& operator=(const DropFileDlg& other);
    ~DropFileDlg();

    void setCB(std::shared_ptr<DropFileDlgCB> cb) { m_cb = std::move(cb); }
    void show(bool show);
    // Reads and frees the drop; the receiver may discard the window in its
    // onDropped.
    void OnDropFiles(win::HDROP__* drop);

    win::HWND GetHandle() const;
    const std::string& lastDroppedPath() const { return m_lastPath; }

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

private:
    struct Window;
    static void BuidClass(const char* className);

    std::shared_ptr<Window> m_window;
    std::shared_ptr<DropFileDlgCB> m_cb;
    std::string m_lastPath;
};

// A window with a message and a go button, reporting a dropped file and the
// button's click to plain functions. Copies share the window and the
// button; the last copy destroys them.
class DropAndGoDlg {
public:
    using FileDroppedFn = void (*)(std::string path);
    using GoFn = void (*)();

    DropAndGoDlg();
    DropAndGoDlg(const DropAndGoDlg& other);
    DropAndGoDlg& operator=(const DropAndGoDlg& other);
    ~DropAndGoDlg();

    // Empty texts keep the stored ones; the window is laid out again.
    void setMsgs(std::string message, std::string buttonText);
    void setCB_onFileDropped(FileDroppedFn fn) { m_onFileDropped = fn; }
    void setCB_onGo(GoFn fn) { m_onGo = fn; }
    void show(bool show);
    void OnDropFiles(win::HDROP__* drop);

    win::HWND GetHandle() const;
    win::HWND GetButtonHandle() const;
    const std::string& message() const { return m_message; }
    const std::string& lastDroppedPath() const { return m_lastPath; }

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

private:
    struct Window;
    static void BuidClass(const char* className);
    void paint();

    std::shared_ptr<Window> m_window;
    std::string m_message = "Rien";
    std::string m_buttonText = "Pas cliquer";
    FileDroppedFn m_onFileDropped = nullptr;
    GoFn m_onGo = nullptr;
    std::string m_lastPath;
};
