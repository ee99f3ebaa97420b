/*
 * Prepares what the dialog needs and lets a test act on it as a user would. SetUp creates the
 * registry key, the settings, the English texts and the dialog template. The test then calls
 * open(), acts through click() or the input driver, and reads the outcome from the widgets or,
 * with stored(), from the settings. TearDown closes the window while the settings still exist,
 * because the dialog keeps a plain pointer to them.
 */
#pragma once

// The stylus program's dialog on a temporary registry store and data tree,
// driven through its widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Afx.h"
#include "settings/BuzzParam.h"
#include "settings/DirectorySettings.h"
#include "support/lang/TxtData.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/RegistryTestSupport.h"
#include "tools/stylusprefs/WandGen2UserConfigDlg.h"

// Stands outside stylustest so that comparing whole vectors of buzzes can find it as well.
inline bool operator==(const BuzzPrms& a, const BuzzPrms& b)
{
    return a.frequency == b.frequency && a.intensity == b.intensity && a.duration == b.duration;
}

namespace stylustest {

using Dlg = CWandGen2UserConfigDlg;

inline std::string texts(unsigned id)
{
    return TxtData::getInstance().gettext(id);
}

struct StylusDialogTest : ::testing::Test {
    // Members are destroyed in reverse order, so the store and the data directory outlast the
    // settings, and the settings outlast the dialog.
    testsupport::TempRegistryStore store;
    testsupport::TempDir data{"stylus-data"};
    std::unique_ptr<DirectorySettings> settings;
    std::unique_ptr<Dlg> dlg;
    testsupport::InputDriver input;

    void SetUp() override
    {
        // The same variable is parent and result, so each pass goes one level deeper and `key`
        // ends at CONFIG, where the two values are written.
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        for (const char* level : {"SOFTWARE", "Tolvane 3D", "Korvo", "3.1", "CONFIG"})
            ASSERT_EQ(win::regCreateKey(key, level, win::RegAccess::ReadWrite, key),
                      win::RegStatus::Ok);
        win::regSetString(key, "ServerAppPath", "/opt/tracker/server");
        win::regSetString(key, "Data path", data.path.string());
        settings = std::make_unique<DirectorySettings>("Korvo", "3.1", "");
        TxtData& t = TxtData::getInstance();
        // The texts are a singleton shared by all tests of the process, so leftovers are dropped
        // before loading.
        t.clear();
        t.setRoot(STYLUSPREFS_SOURCE_DIR);
        t.setLanguage("EN");
        t.setDomain("WandGen2");
        t.loadDomainFromText("WandGen2");
        afx::registerDialogTemplate(Dlg::IDD, wandGen2UserConfigTemplate());
    }
    void TearDown() override
    {
        // A test may never have opened the dialog or may have destroyed its window already; both
        // cases are skipped.
        if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
        dlg.reset();
        TxtData::getInstance().clear();
    }
    void open()
    {
        // May be called again within a test once the earlier window is destroyed; the old dialog
        // object is replaced.
        dlg = std::make_unique<Dlg>(settings.get(), "EN");
        ASSERT_TRUE(dlg->Create(Dlg::IDD));
        dlg->ShowWindow(SW_SHOW);
        testsupport::settleGui();
    }
    HWND item(int id) const { return ::win::GetDlgItem(dlg->GetSafeHwnd(), id); }
    std::string textOf(int id) const
    {
        // Longer texts are cut to 255 characters.
        char buffer[256] = {};
        ::win::GetWindowText(item(id), buffer, sizeof buffer);
        return buffer;
    }
    bool visible(int id) const { return ::win::IsWindowVisible(item(id)) != FALSE; }
    void click(int id)
    {
        RECT r;
        ::win::GetClientRect(item(id), &r);
        // Client coordinates start at 0, so half of right and bottom is the middle of the widget.
        input.click(item(id), POINT{r.right / 2, r.bottom / 2});
    }
    std::vector<BuzzPrms> stored(BuzzParamTypes kind)
    {
        std::vector<BuzzPrms> s;
        // Reads through the settings and not the dialog's own sequences, so it shows what was
        // really saved.
        readBuzzParam(*settings, kind, s);
        return s;
    }
};

}  // namespace stylustest
