// DDX_Radio: the checked button's index in its group, which ends at the
// next control with WS_GROUP.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"

namespace {

class RadioDialog : public CDialog {
public:
    int kind = -1;
    void DoDataExchange(CDataExchange* dx) override { DDX_Radio(dx, 31, kind); }
};

}  // namespace

TEST(AfxDataExchange, RadioGivesTheIndexInItsGroupAndPushesOneCheck)
{
    constexpr DWORD radio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
    afx::DialogTemplate t;
    t.caption = "Radios";
    t.rect = {0, 0, 120, 100};
    t.style = WS_POPUP;
    t.items = {
        {"BUTTON", 31, {5, 5, 100, 15}, radio | WS_GROUP, "a"},
        {"BUTTON", 32, {5, 20, 100, 30}, radio, "b"},
        {"BUTTON", 33, {5, 35, 100, 45}, radio, "c"},
        {"STATIC", 34, {5, 50, 100, 60}, WS_CHILD | WS_VISIBLE | WS_GROUP, "label"},
        {"BUTTON", 35, {5, 65, 100, 75}, radio | WS_GROUP, "other group"},
    };
    afx::registerDialogTemplate(9903, t);
    RadioDialog dialog;
    ASSERT_TRUE(dialog.Create(9903, nullptr));
    const auto checked = [&](int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; };

    // None checked: -1; the other group's button does not count.
    dialog.CheckDlgButton(35, BST_CHECKED);
    dialog.kind = 7;
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.kind, -1);
    for (int id : {31, 32, 33}) {
        dialog.CheckRadioButton(31, 33, id);
        ASSERT_TRUE(dialog.UpdateData(TRUE));
        EXPECT_EQ(dialog.kind, id - 31);
    }
    // Pushed: that button alone; -1 unchecks the group and leaves the next one.
    dialog.kind = 1;
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_FALSE(checked(31));
    EXPECT_TRUE(checked(32));
    EXPECT_FALSE(checked(33));
    dialog.kind = -1;
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    for (int id : {31, 32, 33}) EXPECT_FALSE(checked(id)) << id;
    EXPECT_TRUE(checked(35));

    // A click on an automatic radio button unchecks the others of its group only.
    testsupport::InputDriver input;
    dialog.ShowWindow(SW_SHOW);
    for (int id : {33, 31, 32}) {
        input.click(dialog.GetDlgItem(id)->GetSafeHwnd(), POINT{3, 3});
        for (int other : {31, 32, 33}) EXPECT_EQ(checked(other), other == id) << id << " clicked, " << other;
        EXPECT_TRUE(checked(35)) << "the other group";
    }
    dialog.DestroyWindow();
}
