// The driver's two dialogs, answered from inside their modal loops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/scriptbridge/DriverDialogs.h"
#include "platform/cmmdriver/testing/FakeHost.h"
#include "platform/mfc/CommCtrl.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/ModalAnswers.h"
#include "testing/RegistryTestSupport.h"

using scriptbridge::CProbeSelectionDialog;
using scriptbridge::CScriptInfoDialog;

namespace {

// Clicks the middle of the button: client coordinates start at 0,0, so one of 80 by 24 is hit at
// 40,12. The control must exist in the dialog.
void clickButton(testsupport::InputDriver& input, win::HWND dialog, int id)
{
    const win::HWND button = win::GetDlgItem(dialog, id);
    win::RECT r;
    win::GetClientRect(button, &r);
    input.click(button, win::POINT{r.right / 2, r.bottom / 2});
}

std::string textOf(win::HWND dialog, int id)
{
    // Zero-filled, so a control without text reads as empty; the buffer cuts a text after 511
    // characters.
    char text[512] = {};
    win::GetWindowText(win::GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

bool readOnly(win::HWND dialog, int id)
{
    const win::HWND edit = win::GetDlgItem(dialog, id);
    return (win::GetWindowLong(edit, win::GWL_STYLE) & win::ES_READONLY) &&
           (win::GetWindowLong(edit, win::GWL_EXSTYLE) & win::WS_EX_STATICEDGE);
}

}  // namespace

// DoModal blocks until the dialog closes, so the test works in two steps: the answer, registered
// beforehand, collects texts and styles from inside the modal loop, and the comparisons follow
// after it returns.
TEST(DriverDialogs, ScriptInformationShowsTheStatePathAndVersionReadOnly)
{
    testsupport::InputDriver input;
    testsupport::ModalAnswers answers;
    struct Case {
        int running;
        UINT version;
        const char* shown;
    };
    // Two states with different versions, so that neither text can be a constant of the dialog.
    for (const Case& c : {Case{1, 3, "Yes"}, Case{0, 2, "No"}}) {
        std::vector<std::string> seen;
        // Starts false, so a handler that never ran fails the test.
        bool allReadOnly = false;
        answers.add("Script Information", [&](win::HWND dialog) {
            seen = {textOf(dialog, CScriptInfoDialog::IDC_RUNNING), textOf(dialog, CScriptInfoDialog::IDC_SCRIPT_PATH),
                    textOf(dialog, CScriptInfoDialog::IDC_ENGINE_VERSION),
                    textOf(dialog, CScriptInfoDialog::IDC_EDIT_SCRIPT), textOf(dialog, win::IDOK)};
            allReadOnly = readOnly(dialog, CScriptInfoDialog::IDC_RUNNING) &&
                          readOnly(dialog, CScriptInfoDialog::IDC_SCRIPT_PATH) &&
                          readOnly(dialog, CScriptInfoDialog::IDC_ENGINE_VERSION);
            if (c.running) testsupport::saveScreenshot(testsupport::grabWindow(dialog), "CScriptInfoDialog");
            // The button labelled Close has the id IDOK, hence the result expected from DoModal.
            clickButton(input, dialog, win::IDOK);
        });
        CScriptInfoDialog dialog;
        dialog.m_running = c.running;
        dialog.m_scriptPath = "/opt/scripts/probe v3.js";
        dialog.m_engineVersion = c.version;
        EXPECT_EQ(win::IDOK, dialog.DoModal());
        // The ampersand is part of the window text; only the drawing turns it into an underline.
        EXPECT_EQ((std::vector<std::string>{c.shown, "/opt/scripts/probe v3.js", std::to_string(c.version),
                                            "&Edit...", "Close"}),
                  seen);
        EXPECT_TRUE(allReadOnly);
    }
}

// Follows one dialog object through a refused entry, an accepted one and a cancelled second run,
// with the count of disabled modeless windows read along the way.
TEST(DriverDialogs, ProbeSelectionTakesTheTypedNumberAndKeepsTheHostsWindowsDisabled)
{
    testsupport::InputDriver input;
    testsupport::ModalAnswers answers;
    std::vector<std::string> boxes;
    // Answers message boxes at once, as a real one would block the test, and keeps their texts for
    // counting. It refers to a local, so it is removed at the end.
    mfc::setMessageBoxResponder([&](const mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return win::IDOK;
    });
    // The status of a protocol that the fake host made.
    testsupport::TempRegistryStore store;
    cmmhost::BareProtocolClass bare;
    cmmhost::FakeHost host;
    ASSERT_EQ(S_OK, bare.result());
    ASSERT_EQ(S_OK, host.create(cmmhost::BareProtocolClass::kProgId));
    CMMDriverLib::CThreadSafeCMMProtocolStatus& status = *host.status();
    {
        CProbeSelectionDialog dialog(status);
        EXPECT_EQ(1, status.DisabledModelessCount());  // from construction
        dialog.m_probeNumber = 7;
        std::string shown;
        // Zeros differ from the expected 1 and 32767, so an unanswered range request shows.
        int lower = 0, upper = 0, disabledDuring = 0;
        answers.add("Probe Selection", [&](win::HWND d) {
            shown = textOf(d, CProbeSelectionDialog::IDC_PROBE_NUMBER);
            win::SendMessage(win::GetDlgItem(d, CProbeSelectionDialog::IDC_PROBE_SPIN), UDM_GETRANGE32,
                             reinterpret_cast<win::WPARAM>(&lower), reinterpret_cast<win::LPARAM>(&upper));
            // Still 1 inside the modal loop: running the dialog adds no second disabling to the
            // constructor's.
            disabledDuring = status.DisabledModelessCount();
            testsupport::saveScreenshot(testsupport::grabWindow(d), "CProbeSelectionDialog");
            // Not a number: refused, the dialog stays open.
            win::SetWindowText(win::GetDlgItem(d, CProbeSelectionDialog::IDC_PROBE_NUMBER), "twelve");
            clickButton(input, d, win::IDOK);
            EXPECT_TRUE(win::IsWindow(d));
            // Outside the spin's range: taken as typed.
            win::SetWindowText(win::GetDlgItem(d, CProbeSelectionDialog::IDC_PROBE_NUMBER), "40000");
            clickButton(input, d, win::IDOK);
        });
        EXPECT_EQ(win::IDOK, dialog.DoModal());
        EXPECT_EQ("7", shown);
        EXPECT_EQ(1, lower);
        EXPECT_EQ(32767, upper);
        EXPECT_EQ(1, disabledDuring);
        EXPECT_EQ(40000, dialog.m_probeNumber);
        // The one box is for "twelve"; 40000 raised none.
        EXPECT_EQ(1u, boxes.size());

        answers.add("Probe Selection", [&](win::HWND d) { clickButton(input, d, win::IDCANCEL); });
        EXPECT_EQ(win::IDCANCEL, dialog.DoModal());
        // Cancelling leaves the count alone: the windows stay disabled as long as the object
        // lives, not just while it is shown.
        EXPECT_EQ(1, status.DisabledModelessCount());
    }
    EXPECT_EQ(0, status.DisabledModelessCount());  // to destruction
    const std::vector<std::string> calls = status.calls();
    // Stops the test before an index could run past the end; what lies between the first two calls
    // and the last is left open.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ("GetParentWnd", calls[0]);
    EXPECT_EQ("EnableModeless 0", calls[1]);
    EXPECT_EQ("EnableModeless 1", calls.back());
    mfc::setMessageBoxResponder(nullptr);
}
