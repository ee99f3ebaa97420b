/*
 * Checks the edit box and list box controls on real child windows of a small test parent. The
 * Boxes fixture lays three edit boxes in a row, and its tests set text or focus and read the
 * result back through the boxes or plain window messages. The list box test has its own parent and
 * follows one list through inserts, selection, deletion and a font change, so its later
 * expectations depend on the earlier steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "ui/components/bodyforge/BodyForgeError.h"
#include "ui/components/bodyforge/CustomEditBox.h"
#include "ui/components/bodyforge/CustomListBox.h"

namespace {

struct Boxes : ::testing::Test {
    Boxes() : parent(600, 200)
    {
        // The boxes start at x = 10, 190 and 370, which leaves 10 pixels between them, and take
        // the ids 1 to 3.
        for (int k = 0; k < 3; ++k) box[k] = std::make_unique<CustomEditBox>(parent.hwnd(), 10 + 180 * k, 10, 170, 30, k + 1);
        testsupport::settleGui();
    }
    testsupport::HandlerWindow parent;
    std::unique_ptr<CustomEditBox> box[3];
};

TEST_F(Boxes, ReadNumbersByTheBoxRules)
{
    // Reading stops at a second point, so 1.2.3 gives 1.2, but a sign after the start, an
    // exponent, a comma or a space refuses the whole text, as does text without a digit.
    const struct {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {"-0.5", true, -0.5}, {"10", true, 10},    {".5", true, 0.5},   {"1.2.3", true, 1.2}, {"", false, 0},
        {"-", false, 0},       {".", false, 0},    {"-.", false, 0},
        {"-12.5", true, -12.5}, {"1e5", false, 0}, {"5-", false, 0},    {"--5", false, 0},   {"1,5", false, 0},
        {" 5", false, 0},      {"5 ", false, 0},   {"12-5", false, 0},  {"abc", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        box[0]->setText(c.text);
        if (c.accepted) {
            EXPECT_EQ(box[0]->getValue(), c.value);
        } else {
            try {
                box[0]->getValue();
                ADD_FAILURE() << "accepted";
            } catch (const BodyForgeError& e) {
                EXPECT_EQ(testsupport::messageOf(e), "invalid numeric value");
                EXPECT_NE(std::string(e.what()).find("customeditbox(66)"), std::string::npos);
            }
        }
    }
    std::string text;
    box[1]->setValue(0.0, 3);
    box[1]->getText(text);
    EXPECT_EQ(text, "0.000");
    box[1]->setValue(1500, 1);
    box[1]->getText(text);
    EXPECT_EQ(text, "1500.0");
}

TEST_F(Boxes, TabMovesTheFocusAroundTheThreeBoxes)
{
    testsupport::InputDriver input;
    const struct {
        int from, to;
    } cases[] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& c : cases) {
        box[c.from]->setText("12.5");
        box[c.from]->setFocus();
        testsupport::settleGui();
        input.key(Qt::Key_Tab);
        EXPECT_EQ(win::GetFocus(), box[c.to]->getHandle()) << c.from;
        // EM_GETSEL packs the end of the selection into the high word; 12.5 has 4 characters.
        const win::LRESULT sel = win::SendMessage(box[c.from]->getHandle(), win::EM_GETSEL, 0, 0);
        EXPECT_EQ(win::HIWORD(static_cast<win::DWORD>(sel)), 4) << c.from;  // all selected
    }
}

TEST(CustomListBoxTest, EntriesKeepTheirInsertionPlaceAndReadWhole)
{
    testsupport::HandlerWindow parent(300, 300);
    CustomListBox list(parent.hwnd(), 10, 10, 200, 200, 1);
    for (const char* t : {"C9", "C10", "C2"}) list.insertString(list.getCount(), t);
    const std::string longText(300, 'x');
    // The list now holds C9, the long text, C10, C2. A sorting list would have put C10 first.
    list.insertString(1, longText);
    std::string text;
    list.getText(0, text);
    EXPECT_EQ(text, "C9");
    list.getText(1, text);
    EXPECT_EQ(text, longText);
    list.getText(3, text);
    EXPECT_EQ(text, "C2");
    list.setCurSel(2);
    EXPECT_EQ(list.getCurSel(), 2);
    list.setCurSel(-1);
    EXPECT_EQ(list.getCurSel(), -1);
    list.deleteString(0);
    EXPECT_EQ(list.getCount(), 3);
    list.setFontSize(16.0);
    EXPECT_EQ(list.getFontSize(), 16.0);
}

}  // namespace
