// The password dialog answered from inside its modal loop, and the name check.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/mfc/Windows.h"
#include "platform/widgetry/DlgSupportPswd.h"
#include "platform/widgetry/ValidName.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/ModalAnswers.h"

namespace {

// Clicks the middle of a dialog's button. A client rectangle starts at (0, 0), so half its right
// and bottom edges is the centre, in the button's own coordinates.
void clickButton(testsupport::InputDriver& input, win::HWND dialog, int id)
{
    const win::HWND button = win::GetDlgItem(dialog, id);
    win::RECT r;
    win::GetClientRect(button, &r);
    input.click(button, win::POINT{r.right / 2, r.bottom / 2});
}

TEST(PasswordDialog, OkGivesTheTypedTextAndCancelNothing)
{
    testsupport::InputDriver input;
    testsupport::ModalAnswers answers;
    std::string shown;
    bool focused = false;
    win::RECT placed{}, work{};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    // Registered before DoModal, which returns only when the dialog ends; the function has to run
    // from inside that loop.
    answers.add("Your password", [&](win::HWND dialog) {
        const win::HWND box = win::GetDlgItem(dialog, CDlgSupportPswd::IDC_PSWD);
        // Read before typing, because type() names no window and the text has to reach the box by
        // its focus.
        focused = win::GetFocus() == box;
        win::GetWindowRect(dialog, &placed);
        input.type("Secret9");
        char text[64] = {};
        win::GetWindowText(box, text, sizeof text);
        shown = text;
        clickButton(input, dialog, win::IDOK);
    });
    CDlgSupportPswd dialog("Your password", nullptr);
    EXPECT_EQ(dialog.DoModal(), win::IDOK);
    EXPECT_EQ(dialog.GetPswd(), "Secret9");
    EXPECT_TRUE(focused) << "the box has the focus when the dialog opens";
    EXPECT_EQ(shown, "Secret9") << "the box holds the text (it draws stars)";
    // In the middle of the work area, not in its corner under other windows.
    EXPECT_LE(std::abs((placed.left + placed.right) - (work.left + work.right)), 1);
    // Each sum is twice a centre, so 1 allows for the half pixel lost in rounding: a height of 201
    // in 0 to 1080 gives 439 + 640 = 1079 against 1080.
    EXPECT_LE(std::abs((placed.top + placed.bottom) - (work.top + work.bottom)), 1);

    // The same dialog object runs again, so the empty result below also shows that "Secret9" does
    // not survive a cancel.
    answers.add("Your password", [&](win::HWND dlg) {
        input.type("other1");
        clickButton(input, dlg, win::IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
    EXPECT_EQ(dialog.GetPswd(), "");

    EXPECT_EQ(answers.pending(), 0u);
}

TEST(ValidName, PlainFileNamesOfOneTo255BytesWithoutControlBytes)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // The explicit length 5 keeps the zero byte inside "nul\0x"; built from the literal alone, the
    // string would end at "nul" and be a valid name.
    const Case cases[] = {
        {"Tip_3mm", true},         {"rigid body 2", true},        {"a", true},
        {std::string(255, 'x'), true}, {"caf\xE9", true},          {"v1.2", true},
        {"", false},               {std::string(256, 'x'), false}, {".", false},
        {"..", false},             {"a/b", false},                {"a\\b", false},
        {"a\tb", false},           {"line\n", false},             {"del\x7F", false},
        {std::string("nul\0x", 5), false}, {"what?", false},       {"star*", false},
        {"<tag>", false},          {"pipe|", false},              {"\"quoted\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(validName(c.name), c.valid) << "\"" << c.name << "\"";
}

}  // namespace
