#pragma once

// What the tests of the camera, detector, monitor and probe pages share: a
// language tree with a text for every id, a page opened in the settings
// window, and a table of edits typed into its boxes.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/prefpages/tests/PrefPagesFixture.h"

namespace prefpagestest {

// The "PrefPages" texts "P<id>" for the ids 0 to 199, some replaced, and
// text 4 of "Widgetry" as "W4", loaded into the process's tables.
class PageTexts {
public:
    explicit PageTexts(const std::map<unsigned, std::string>& replaced = {}) : _root("prefpages-page-texts")
    {
        boost::filesystem::create_directories(_root.path / "lang" / "EN");
        {
            std::ofstream texts(_root / "lang/EN/PrefPages_EN.txt");
            for (unsigned id = 0; id < 200; ++id) {
                const auto r = replaced.find(id);
                texts << id << ";" << (r == replaced.end() ? "P" + std::to_string(id) : r->second) << "\r\n";
            }
            std::ofstream(_root / "lang/EN/Widgetry_EN.txt") << "4;W4\r\n";
        }
        TxtData& t = TxtData::getInstance();
        t.clear();
        t.setRoot(_root.path.string());
        t.setLanguage("EN");
        t.loadDomainFromText("PrefPages");
        t.loadDomainFromText("Widgetry");
    }
    ~PageTexts() { TxtData::getInstance().clear(); }
    PageTexts(const PageTexts&) = delete;
    PageTexts& operator=(const PageTexts&) = delete;

private:
    testsupport::TempDir _root;
};

// One edit of a table: the text typed into a box (after selecting all of
// it; "" clears it), whether the focus then leaves the box, and what follows.
template <class S>
struct Edit {
    unsigned box;
    const char* typed;
    bool leave;
    std::function<double(const S&)> field;  // the user copy's field that the edit sets
    double value;                            // its value afterwards
    const char* shown;                       // the box's text afterwards
    int state;                               // the page's Status afterwards
    const char* errorBox;                    // the error box's text, or null for none
};

// A page of settings class S, created in the settings window, at a level,
// showing `received` (the defaults unless given).
template <class Page, class S>
class PageFixture : public ::testing::Test {
protected:
    void open(int level = 4, const S& received = S())
    {
        InitPrefPagesDLL();
        ASSERT_TRUE(page.DoCreate(window.tab()));
        page.ShowWindow(SW_SHOW);
        page.SetRights(static_cast<OmbrelUserLevel>(level));
        page.Update(received.toString());
        window.takeStates();
    }
    win::HWND item(unsigned id) const { return win::GetDlgItem(page.m_hWnd, static_cast<int>(id)); }
    std::string text(unsigned id) const { return textOf(item(id)); }
    const S& user() const { return dynamic_cast<const S&>(*page.Data()); }
    // Selects the whole text of the box and types `typed` ("" clears it).
    void type(unsigned box, const char* typed)
    {
        win::SetFocus(item(box));
        win::SendMessage(item(box), win::EM_SETSEL, 0, -1);
        if (*typed) input.type(QString::fromLatin1(typed));
        else input.key(Qt::Key_Backspace, Qt::NoModifier, QString(QChar('\b')));
    }
    // Moves the focus out of the box, to the page's `elsewhere` control.
    void leave(unsigned elsewhere)
    {
        win::SetFocus(item(elsewhere));
        testsupport::settleGui();
    }
    // Each edit starts from `received` as the applied and stored values.
    void runEdits(const std::vector<Edit<S>>& edits, unsigned elsewhere, const S& received = S())
    {
        for (const Edit<S>& e : edits) {
            SCOPED_TRACE(std::string("box ") + std::to_string(e.box) + " typed \"" + e.typed + "\"");
            page.Update(received.toString());
            boxes.shown.clear();
            type(e.box, e.typed);
            if (e.leave) leave(elsewhere == e.box ? elsewhere + 1 : elsewhere);
            EXPECT_DOUBLE_EQ(e.field(user()), e.value);
            EXPECT_EQ(text(e.box), e.shown);
            EXPECT_EQ(page.Status(), e.state);
            if (e.errorBox) {
                ASSERT_EQ(boxes.shown.size(), 1u);
                EXPECT_EQ(boxes.shown[0].text, e.errorBox);
                EXPECT_EQ(boxes.shown[0].caption, "W4");
                EXPECT_EQ(boxes.shown[0].type, static_cast<win::UINT>(MB_ICONERROR));
            } else {
                EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
            }
            // A refused value keeps the focus in its box.
            const bool refused = e.leave && e.state == CSettPage::Unchanged;
            if (e.leave) {
                EXPECT_EQ(win::GetFocus() == item(e.box), refused);
            }
        }
    }
    // The items shown at a level, as a mask (caption and value control
    // shown or hidden together).
    std::uint32_t shownMask(int level, const std::vector<unsigned>& labels, const std::vector<unsigned>& values)
    {
        page.SetRights(static_cast<OmbrelUserLevel>(level));
        std::uint32_t mask = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const bool label = styleVisible(item(labels[i])), value = styleVisible(item(values[i]));
            EXPECT_EQ(label, value) << "item " << i << " at level " << level;
            if (label && value) mask |= std::uint32_t(1) << i;
        }
        return mask;
    }
    // The entries of a list with their item data, in list order.
    std::vector<std::pair<std::string, win::LPARAM>> entries(unsigned list) const
    {
        std::vector<std::pair<std::string, win::LPARAM>> out;
        const int n = static_cast<int>(win::SendMessage(item(list), win::CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char t[64] = {};
            win::SendMessage(item(list), win::CB_GETLBTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(t));
            out.emplace_back(t, win::SendMessage(item(list), win::CB_GETITEMDATA, static_cast<win::WPARAM>(i), 0));
        }
        return out;
    }
    int selection(unsigned list) const { return static_cast<int>(win::SendMessage(item(list), win::CB_GETCURSEL, 0, 0)); }
    // Chooses entry `index` of a list as the operator does.
    void choose(unsigned list, int index)
    {
        win::SendMessage(item(list), win::CB_SETCURSEL, static_cast<win::WPARAM>(index), 0);
        win::SendMessage(page.m_hWnd, win::WM_COMMAND, win::MAKEWPARAM(list, win::CBN_SELCHANGE),
                         reinterpret_cast<win::LPARAM>(item(list)));
    }
    // The shipped English texts in place of the "P<id>" ones (before open).
    void useShippedTexts()
    {
        texts.reset();
        shipped = std::make_unique<LanguageTree>(std::vector<std::string>{"EN"}, true);
    }
    // The page at level 4, written under the build folder tagged with the
    // page's class name and compared with its reference.
    void screenshot(const char* className)
    {
        page.SetRights(static_cast<OmbrelUserLevel>(4));
        testsupport::expectMatchesReference(testsupport::grabWindow(page.m_hWnd), className, {0, 8});
    }

    std::unique_ptr<PageTexts> texts = std::make_unique<PageTexts>();
    std::unique_ptr<LanguageTree> shipped;
    SettingsWindow window{480, 380};
    MessageBoxes boxes;
    Page page;
    testsupport::InputDriver input;
};

}  // namespace prefpagestest
