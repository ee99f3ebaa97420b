#pragma once

// A calibration page on the settings window of the tests, driven through its
// controls.

#include <QApplication>
#include <QKeyEvent>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/detail/MfcQt.h"
#include "tools/prefpages/tests/PrefPagesFixture.h"

namespace calibtest {

using namespace prefpagestest;

// One item of a page: its caption control and its value control.
struct Item {
    unsigned label;
    unsigned data;
};

// Runs the queued messages as the program's message loop does: each is first
// offered to the PreTranslateMessage of its window and of its ancestors.
inline void pumpThroughPreTranslate()
{
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
    }
    testsupport::settleGui();
}

// Enter typed in the focused window, its messages run by the program's loop.
inline void pressEnter()
{
    QWidget* target = mfc::detail::widgetOf(win::GetFocus());
    ASSERT_NE(target, nullptr);
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &e);
        pumpThroughPreTranslate();
    }
}

// The entries of a combo box.
inline std::vector<std::string> entries(win::HWND combo)
{
    std::vector<std::string> out;
    const int n = static_cast<int>(win::SendMessage(combo, win::CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[128] = {};
        win::SendMessage(combo, win::CB_GETLBTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// The text of the selected entry; "(none)" without a selection.
inline std::string selected(win::HWND combo)
{
    const int i = static_cast<int>(win::SendMessage(combo, win::CB_GETCURSEL, 0, 0));
    if (i < 0) return "(none)";
    char text[128] = {};
    win::SendMessage(combo, win::CB_GETLBTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(text));
    return text;
}

// The operator picks the entry of this text, as a click in the list does.
inline void choose(win::HWND page, unsigned id, const std::string& entry)
{
    const win::HWND combo = win::GetDlgItem(page, static_cast<int>(id));
    const auto index = win::SendMessage(combo, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                        reinterpret_cast<win::LPARAM>(entry.c_str()));
    ASSERT_GE(index, 0) << entry;
    win::SendMessage(combo, win::CB_SETCURSEL, static_cast<win::WPARAM>(index), 0);
    win::SendMessage(page, win::WM_COMMAND, win::MAKEWPARAM(id, win::CBN_SELCHANGE),
                     reinterpret_cast<win::LPARAM>(combo));
}

template <class Page, class Group>
class PageBench {
public:
    // Test texts "P<id>", or the shipped English texts.
    explicit PageBench(bool shippedTexts = false)
        : texts(std::make_unique<LanguageTree>(std::vector<std::string>{"EN"}, shippedTexts))
    {
        InitPrefPagesDLL();
        created = page.DoCreate(window.tab());
        page.ShowWindow(SW_SHOW);
        page.SetRights(USER_LEVEL_4);
    }

    // The group arrives from the server.
    void receive(const Group& group)
    {
        page.Update(group.toString());
        window.takeStates();
    }
    const Group& user() const { return dynamic_cast<const Group&>(*page.Data()); }
    win::HWND item(unsigned id) const { return win::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }
    std::string text(unsigned id) const { return textOf(item(id)); }
    bool focused(unsigned id) const { return win::GetFocus() == item(id); }

    // Types over the whole text of an edit box; an empty text empties it.
    void typeInto(unsigned id, const std::string& typed)
    {
        retype(input, item(id), QString::fromStdString(typed));
        if (typed.empty()) input.key(Qt::Key_Backspace, Qt::NoModifier, QString(QChar('\b')));
    }
    void leaveTo(unsigned id)
    {
        win::SetFocus(item(id));
        testsupport::settleGui();
    }

    // Bit i set when caption and value control of item i are both visible;
    // an item shown by halves fails the test.
    std::uint32_t visibleItems(const std::vector<Item>& items) const
    {
        std::uint32_t mask = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool label = styleVisible(item(items[i].label));
            const bool data = styleVisible(item(items[i].data));
            EXPECT_EQ(label, data) << "item " << i;
            if (label && data) mask |= 1u << i;
        }
        return mask;
    }

    std::unique_ptr<LanguageTree> texts;
    SettingsWindow window{600, 420};
    Page page;
    testsupport::InputDriver input;
    bool created = false;
};

// A real-valued box of a page: typed text, whether it is kept, the value
// stored once the box is left (for `other`), and the box's text then; the
// edits are cancelled after each case.
struct RealCase {
    const char* typed;
    bool kept;
    double stored;
    const char* shown;
};

template <class Bench, class Group>
void expectRealBox(Bench& b, unsigned box, unsigned other, double Group::*field, const std::vector<RealCase>& cases)
{
    for (const RealCase& c : cases) {
        b.typeInto(box, c.typed);
        EXPECT_EQ(b.user().*field, 0.0) << c.typed << ": held at 0 while typed";
        EXPECT_EQ(b.text(box), c.typed) << "what is typed stays";
        b.leaveTo(other);
        EXPECT_EQ(b.user().*field, c.stored) << c.typed;
        EXPECT_EQ(b.text(box), c.shown) << c.typed;
        EXPECT_TRUE(b.focused(c.kept ? other : box)) << c.typed;
        b.page.CancelModified();
    }
}

}  // namespace calibtest
