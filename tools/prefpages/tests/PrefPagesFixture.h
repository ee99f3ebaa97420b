#pragma once

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/mfc/Gui.h"
#include "support/lang/TxtData.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/SettPage.h"

namespace prefpagestest {

// A language tree under a temporary root: lang/<L> for each language, the
// "PrefPages" texts "P<id>" for ids 0 to 129 and text 4 of "Widgetry" as "W4"
// (or the shipped English texts), loaded into the process's tables.
class LanguageTree {
public:
    explicit LanguageTree(const std::vector<std::string>& languages = {"FR", "EN", "DE"}, bool shipped = false)
        : _root("prefpages-texts")
    {
        namespace fs = boost::filesystem;
        for (const std::string& l : languages) fs::create_directories(_root.path / "lang" / l);
        fs::create_directories(_root.path / "lang" / "EN");
        if (shipped) {
            fs::copy_file(fs::path(PREFPAGES_LANG_DIR) / "EN" / "PrefPages_EN.txt",
                          _root.path / "lang/EN/PrefPages_EN.txt");
            fs::copy_file(fs::path(WIDGETRY_LANG_DIR) / "EN" / "Widgetry_EN.txt",
                          _root.path / "lang/EN/Widgetry_EN.txt");
        } else {
            std::ofstream texts(_root / "lang/EN/PrefPages_EN.txt");
            for (int id = 0; id < 130; ++id) texts << id << ";P" << id << "\r\n";
            std::ofstream(_root / "lang/EN/Widgetry_EN.txt") << "4;W4\r\n";
        }
        TxtData& t = TxtData::getInstance();
        t.clear();
        t.setRoot(_root.path.string());
        t.setLanguage("EN");
        t.loadDomainFromText("PrefPages");
        t.loadDomainFromText("Widgetry");
    }
    ~LanguageTree() { TxtData::getInstance().clear(); }
    LanguageTree(const LanguageTree&) = delete;
    LanguageTree& operator=(const LanguageTree&) = delete;

private:
    testsupport::TempDir _root;
};

// The settings window of the pages: a top-level window that records the
// states of every WM_CHANGE_PAGE it gets, and a child (the tab) that holds
// the page.
class SettingsWindow {
public:
    SettingsWindow(int width, int height)
        : _top(width, height,
               [this](win::HWND, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
                   if (message == win::WM_COMMAND) {
                       commands.push_back(wParam);
                       return true;
                   }
                   if (message != CSettPage::WM_CHANGE_PAGE) return false;
                   states.push_back(static_cast<int>(wParam));
                   lParams.push_back(lParam);
                   return true;
               })
    {
        win::WNDCLASSEX cls;
        cls.lpfnWndProc = &win::DefWindowProc;
        cls.hbrBackground = win::colorBrush(win::COLOR_BTNFACE);
        cls.lpszClassName = "PrefPagesTab";
        win::RegisterClassEx(&cls);
        _tab = win::CreateWindowEx(0, "PrefPagesTab", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, width, height,
                                   _top.hwnd(), nullptr, nullptr, nullptr);
        _tabWnd.Attach(_tab);
    }
    ~SettingsWindow()
    {
        _tabWnd.Detach();
        if (win::IsWindow(_tab)) win::DestroyWindow(_tab);
    }
    CWnd* tab() { return &_tabWnd; }
    win::HWND top() const { return _top.hwnd(); }
    // The states posted since the last call, once the queue was handled.
    std::vector<int> takeStates()
    {
        testsupport::settleGui();
        std::vector<int> out;
        out.swap(states);
        return out;
    }

    std::vector<int> states;
    std::vector<win::LPARAM> lParams;
    // The wParams of the WM_COMMANDs it got.
    std::vector<win::WPARAM> commands;

private:
    testsupport::HandlerWindow _top;
    win::HWND _tab = nullptr;
    CWnd _tabWnd;
};

// Message boxes answered OK and recorded.
class MessageBoxes {
public:
    MessageBoxes()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            shown.push_back(r);
            return win::IDOK;
        });
    }
    ~MessageBoxes() { mfc::setMessageBoxResponder(nullptr); }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    std::vector<mfc::MessageBoxRequest> shown;
};

inline std::string textOf(win::HWND hwnd)
{
    char buffer[256] = {};
    win::GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

inline bool styleVisible(win::HWND hwnd)
{
    return (win::GetWindowLongPtr(hwnd, win::GWL_STYLE) & win::WS_VISIBLE) != 0;
}

// Selects the whole text of an edit box that has the focus and types `text`.
inline void retype(testsupport::InputDriver& input, win::HWND edit, const QString& text)
{
    win::SetFocus(edit);
    win::SendMessage(edit, win::EM_SETSEL, 0, -1);
    input.type(text);
}

}  // namespace prefpagestest
