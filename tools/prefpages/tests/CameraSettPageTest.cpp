// The camera processing page: the rights of the levels, the checks of the
// mean grey level, the exposure times and the shutter time base with their
// error boxes, the clamping of the default exposure, the 16-bit fields and
// the range message of a language table of another form.
#include "tools/prefpages/CameraSettPage.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/tests/MeasuringPagesFixture.h"

using namespace prefpagestest;
using namespace prefpages;

namespace camerapagetest {

using S = CameraProcessingSettings;

// Entry i of labels and entry i of values form item i, which is bit i of the masks, so both lists
// must keep the same order and length. A check box carries its own caption and therefore stands in
// both lists.
class CameraPage : public PageFixture<CameraSettPage, S> {
protected:
    CameraPage()
    {
        // The old table is destroyed before the new one is built. A plain assignment would
        // construct the new table while the old one still exists and destroy the old one last.
        // Text 16 becomes a format for two limits; the other texts stay P followed by their id.
        texts.reset();
        texts = std::make_unique<PageTexts>(std::map<unsigned, std::string>{{16, "range %u to %u"}});
    }
    const std::vector<unsigned> labels{IDC_CAM_REVERT,         IDC_CAM_COMP_TEMP,          IDC_CAM_SLIDE_TEMP_LABEL,
                                       IDC_CAM_COMP_ECC,       IDC_CAM_COMP_RETRO,         IDC_CAM_COMP_MASK,
                                       IDC_CAM_ADAPT_SHUTTER,  IDC_CAM_MEAN_GREY_LABEL,    IDC_CAM_STB_LABEL,
                                       IDC_CAM_DELAY_LABEL,    IDC_CAM_ANALYSIS_LABEL,     IDC_CAM_WORKING_LABEL,
                                       IDC_CAM_EXPOSURE_LABEL, IDC_CAM_EXPOSURE_MAX_LABEL};
    const std::vector<unsigned> values{IDC_CAM_REVERT,     IDC_CAM_COMP_TEMP,  IDC_CAM_SLIDE_TEMP, IDC_CAM_COMP_ECC,
                                       IDC_CAM_COMP_RETRO, IDC_CAM_COMP_MASK,  IDC_CAM_ADAPT_SHUTTER,
                                       IDC_CAM_MEAN_GREY,  IDC_CAM_STB,        IDC_CAM_DELAY,      IDC_CAM_ANALYSIS,
                                       IDC_CAM_WORKING,    IDC_CAM_EXPOSURE,   IDC_CAM_EXPOSURE_MAX};
};

TEST_F(CameraPage, EachLevelSeesTheItemsOfItsMaskAndTheGroupBoxAlways)
{
    open();
    // 2 is the temperature compensation alone. 123 is binary 1111011, the first seven items
    // without the sliding temperature (bit 2). 255 adds that one and the mean grey level (bit 7),
    // and 16383 is all 14 items.
    const std::uint32_t masks[] = {0, 2, 123, 255, 16383};
    for (int level = 0; level < 5; ++level) {
        EXPECT_EQ(shownMask(level, labels, values), masks[level]) << "level " << level;
        EXPECT_TRUE(styleVisible(item(IDC_CAM_TEMP_GROUP))) << "level " << level;
    }
    EXPECT_EQ(text(IDC_CAM_TEMP_GROUP), "P20");
    EXPECT_EQ(text(IDC_CAM_REVERT), "P6");
    EXPECT_EQ(text(IDC_CAM_EXPOSURE_MAX_LABEL), "P118");
    EXPECT_STREQ(page.GetRuntimeClass()->m_lpszClassName, "CameraSettPage");
    EXPECT_TRUE(page.IsKindOf(&classCPropertyPage));
}

TEST_F(CameraPage, TypedValuesAreCheckedAsTheyLeaveTheirBoxes)
{
    open();
    // Each reader turns its field into a double, so that fields of different integer types fit
    // into one table.
    const auto grey = [](const S& s) { return double(s._nMeanGreyLevel); };
    const auto exposure = [](const S& s) { return double(s._nDefaultExposureTime); };
    const auto maximum = [](const S& s) { return double(s._nDefaultExposureMax); };
    const auto stb = [](const S& s) { return double(s._nShutterTimeBase); };
    const auto slide = [](const S& s) { return double(s._nSlidingTemperatureValue); };
    const int M = CSettPage::Modified, U = CSettPage::Unchanged;
    // A row with true leaves the box, one with false looks at it while it is still being edited.
    // So 256 as a grey level is held unchecked at first, and only leaving the box shows P15 and
    // brings back 200. The default exposure may reach the maximum but not pass it: with a maximum
    // of 250, 250 is kept and 251 refused. The 4464 left over from 70000 is above 3000 and would
    // be refused too, hence its row does not leave the box.
    runEdits({
                 {IDC_CAM_MEAN_GREY, "255", true, grey, 255, "255", M, nullptr},
                 {IDC_CAM_MEAN_GREY, "256", true, grey, 200, "200", U, "P15"},
                 {IDC_CAM_MEAN_GREY, "256", false, grey, 256, "256", M, nullptr},
                 {IDC_CAM_EXPOSURE, "0", true, exposure, 240, "240", U, "P21"},
                 {IDC_CAM_EXPOSURE, "251", true, exposure, 240, "240", U, "P21"},
                 {IDC_CAM_EXPOSURE, "250", true, exposure, 250, "250", M, nullptr},
                 {IDC_CAM_EXPOSURE_MAX, "3001", true, maximum, 250, "250", U, "P119"},
                 {IDC_CAM_EXPOSURE_MAX, "0", true, maximum, 250, "250", U, "P119"},
                 {IDC_CAM_EXPOSURE_MAX, "3000", true, maximum, 3000, "3000", M, nullptr},
                 // 16-bit fields keep the low 16 bits of what is typed.
                 {IDC_CAM_EXPOSURE_MAX, "70000", false, maximum, 4464, "4464", M, nullptr},
                 {IDC_CAM_STB, "0", true, stb, 20, "20", U, "range 1 to 10000"},
                 {IDC_CAM_STB, "10001", true, stb, 20, "20", U, "range 1 to 10000"},
                 {IDC_CAM_STB, "10000", true, stb, 10000, "10000", M, nullptr},
                 {IDC_CAM_SLIDE_TEMP, "0", true, slide, 0, "0", M, nullptr},
             },
             IDC_CAM_DELAY);
}

TEST_F(CameraPage, TheShutterTimeBaseLimitsComeFromTheReceivedSettings)
{
    S received;
    // 20 would pass under the default limits of 1 to 10000. It is refused here only because the
    // received group narrows them to 30 to 40, and the message must name these numbers as well.
    received._nSTBMin = 30;
    received._nSTBMax = 40;
    received._nShutterTimeBase = 35;
    open(4, received);
    runEdits({{IDC_CAM_STB, "20", true, [](const S& s) { return double(s._nShutterTimeBase); }, 35, "35",
               CSettPage::Unchanged, "range 30 to 40"}},
             IDC_CAM_DELAY, received);
}

TEST_F(CameraPage, LoweringTheMaximumClampsTheDefaultExposureEvenWhenTheMaximumIsRefused)
{
    open();
    // The new maximum of 200 is valid but lies below the default exposure of 240, which is pulled
    // down to 200 in the field and in its box, without a message.
    type(IDC_CAM_EXPOSURE_MAX, "200");
    leave(IDC_CAM_DELAY);
    EXPECT_EQ(user()._nDefaultExposureMax, 200);
    EXPECT_EQ(user()._nDefaultExposureTime, 200);
    EXPECT_EQ(text(IDC_CAM_EXPOSURE), "200");
    EXPECT_TRUE(boxes.shown.empty());

    // A refused maximum comes back as the applied one (250), which still
    // holds the clamped default exposure.
    type(IDC_CAM_EXPOSURE_MAX, "4000");
    leave(IDC_CAM_DELAY);
    EXPECT_EQ(user()._nDefaultExposureMax, 250);
    // Only the refused field is restored. The default exposure does not return to its applied 240,
    // because the earlier clamping was a change of its own.
    EXPECT_EQ(user()._nDefaultExposureTime, 200);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "P119");
    EXPECT_EQ(win::GetFocus(), item(IDC_CAM_EXPOSURE_MAX));
}

TEST_F(CameraPage, CheckBoxesAndNumbersReachTheUserCopyUntilCancelled)
{
    open();
    // The two boxes start in opposite states, the first clear and the second checked, so the
    // clicks cover switching on as well as switching off.
    win::SendMessage(item(IDC_CAM_REVERT), win::BM_CLICK, 0, 0);
    win::SendMessage(item(IDC_CAM_COMP_TEMP), win::BM_CLICK, 0, 0);
    type(IDC_CAM_WORKING, "55");
    EXPECT_TRUE(user()._bRevertCameraY);
    EXPECT_FALSE(user()._bTemperatureUVComp);
    EXPECT_EQ(user()._nTemperatureWorkingPeriod, 55u);
    const std::vector<int> states = window.takeStates();
    // Calling back() on an empty vector is undefined, so the test has to stop here if no state was
    // reported.
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), CSettPage::Modified);

    page.CancelModified();
    EXPECT_FALSE(user()._bRevertCameraY);
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_CAM_COMP_TEMP), BST_CHECKED);
    EXPECT_EQ(text(IDC_CAM_WORKING), "40");
    // The states of the edits were taken above, so this list holds what the cancel reported: a
    // single Unchanged, not one per restored control.
    EXPECT_EQ(window.takeStates(), std::vector<int>{CSettPage::Unchanged});
}

TEST(CameraRangeMessage, TheTextIsAFormatOnlyWithExactlyTwoUnsignedConversions)
{
    // The text comes from a language table and is used as a format with two unsigned numbers, so
    // it has to ask for exactly these. A third %u would read an argument that was never passed, %s
    // would take a number for a pointer and %n would write through one. Widths, flags and %% are
    // allowed: %5u pads 1 to five places, while 10000 is already longer than the three places of
    // %-3u.
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {
        {"between %u and %u", "between 1 and 10000"},
        {"%5u..%-3u%%", "    1..10000%"},
        {"%s %s", "%s %s"},
        {"only %u", "only %u"},
        {"%u %u %u", "%u %u %u"},
        {"%u and %n", "%u and %n"},
        {"%u %d", "%u %d"},
        {"trailing %u %u %", "trailing %u %u %"},
        {"no conversion", "no conversion"},
    };
    // A text that does not qualify comes back character for character, its percent signs included.
    for (const auto& c : cases) EXPECT_EQ(CameraSettPage::rangeMessage(c.format, 1, 10000), c.shown) << c.format;
}

TEST_F(CameraPage, ALanguageTableWithAnotherFormatShowsItsTextAsItIs)
{
    // The fixture has already installed a table with a usable format; it is replaced before the
    // page is opened.
    texts.reset();
    texts = std::make_unique<PageTexts>(std::map<unsigned, std::string>{{16, "%s %s"}});
    open();
    type(IDC_CAM_STB, "0");
    leave(IDC_CAM_DELAY);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "%s %s");
    // The message has lost its numbers, but the check itself does not depend on the text: 0 is
    // still refused and the applied 20 comes back.
    EXPECT_EQ(user()._nShutterTimeBase, 20u);
    EXPECT_TRUE(win::IsWindow(page.m_hWnd));
}

TEST_F(CameraPage, ScreenshotAtLevelFour)
{
    // The texts are switched before the page is opened, so that it is created with the shipped
    // captions.
    useShippedTexts();
    open();
    screenshot("CameraSettPage");
}

}  // namespace camerapagetest
