// The monitor page: the rights of the levels, the gradients held at 0.0
// while typed and read as they lose the focus (0 refused), the compression
// list chosen by item data, and two refused boxes that cannot pass the
// focus back and forth.
#include "tools/prefpages/MonitorSettPage.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/tests/MeasuringPagesFixture.h"

using namespace prefpagestest;
using namespace prefpages;

namespace monitorpagetest {

using S = OmbrelMonitorSettings;

// The fixture runs the monitor page with two texts of its own, so that the sorted order of the
// compression list is known. The tests open the page, then either type, choose and click as an
// operator would or hand it a new group through Update(). They compare three things: what the
// controls show, what the user copy holds and what Status() answers.
class MonitorPage : public PageFixture<MonitorSettPage, S> {
protected:
    // "Zip" sorts after "None": the entry of text 63 is the second one.
    MonitorPage()
    {
        // The old texts go before the new ones are built. With a plain assignment the new object
        // would be built first and the old one destroyed after it, so two sets would exist for a
        // moment.
        texts.reset();
        texts = std::make_unique<PageTexts>(std::map<unsigned, std::string>{{63, "Zip"}, {64, "None"}});
    }
    // Entry i here and entry i of the values belong to the same item. The warm-measure box stands
    // in both lists because it is one control that carries its own caption.
    const std::vector<unsigned> labels{IDC_MON_SC_MAX_LIFE_LABEL,   IDC_MON_ANALYSIS_LABEL,      IDC_MON_TEMP_MIN_LABEL,
                                       IDC_MON_TEMP_MAX_LABEL,      IDC_MON_TEMP_REF_DIFF_LABEL, IDC_MON_COMP_MODE_LABEL,
                                       IDC_MON_WARM_MEASURE,        IDC_MON_HIGH_GRADIENT_LABEL,
                                       IDC_MON_LOW_GRADIENT_LABEL};
    const std::vector<unsigned> values{IDC_MON_SC_MAX_LIFE,  IDC_MON_ANALYSIS,     IDC_MON_TEMP_MIN,
                                       IDC_MON_TEMP_MAX,     IDC_MON_TEMP_REF_DIFF, IDC_MON_COMP_MODE,
                                       IDC_MON_WARM_MEASURE, IDC_MON_HIGH_GRADIENT, IDC_MON_LOW_GRADIENT};
};

TEST_F(MonitorPage, EachLevelSeesTheItemsOfItsMask)
{
    open();
    // One mask for each level from 0 to 4, with a bit for each of the nine items: 65 has two bits
    // set, 243 has six, and 511 (2^9 - 1) has all nine.
    const std::uint32_t masks[] = {0, 65, 243, 243, 511};
    for (int level = 0; level < 5; ++level) EXPECT_EQ(shownMask(level, labels, values), masks[level]) << "level " << level;
    EXPECT_EQ(text(IDC_MON_WARM_MEASURE), "P66");
    EXPECT_EQ(text(IDC_MON_HIGH_GRADIENT_LABEL), "P65");
    EXPECT_EQ(text(IDC_MON_HIGH_GRADIENT), "22.000000");
}

TEST_F(MonitorPage, GradientsMustBeAboveZeroAndNumbersAreTakenAsTyped)
{
    open();
    // The readers pick the field that a row checks. The life time and the temperature are
    // converted to double so that they fit the same column as the gradients.
    const auto high = [](const S& s) { return s._fTemperatureHighGradientThreshold; };
    const auto low = [](const S& s) { return s._fTemperatureLowGradientThreshold; };
    const auto life = [](const S& s) { return double(s._maxStereoCalibLife); };
    const auto tmax = [](const S& s) { return double(s._maxTemperature); };
    const int M = CSettPage::Modified, U = CSettPage::Unchanged;
    // The first two rows differ only in the flag that makes the box lose the focus. While "0" is
    // still being typed, the copy holds 0.0 and the page is Modified; once the box is left, the 0
    // is refused and the received 22 comes back. "0.5 " is refused for its trailing blank, and
    // "-5" in a whole-number box loses its sign at once.
    runEdits({
                 {IDC_MON_HIGH_GRADIENT, "0", true, high, 22.0, "22.000000", U, nullptr},
                 {IDC_MON_HIGH_GRADIENT, "0", false, high, 0.0, "0", M, nullptr},
                 {IDC_MON_HIGH_GRADIENT, "-3", true, high, 22.0, "22.000000", U, nullptr},
                 {IDC_MON_HIGH_GRADIENT, "abc", true, high, 22.0, "22.000000", U, nullptr},
                 {IDC_MON_LOW_GRADIENT, "0.5", true, low, 0.5, "0.500000", M, nullptr},
                 {IDC_MON_LOW_GRADIENT, "0.5 ", true, low, 17.0, "17.000000", U, nullptr},
                 {IDC_MON_SC_MAX_LIFE, "9", true, life, 9, "9", M, nullptr},
                 {IDC_MON_TEMP_MAX, "-5", false, tmax, 5, "5", M, nullptr},
             },
             IDC_MON_ANALYSIS);
}

TEST_F(MonitorPage, TheCompressionListIsChosenByItemDataWhereverSortingPutIt)
{
    open();
    // The second member of each pair is the mode stored with the entry. Mode 3 sits at index 1, so
    // a page that took the index for the mode would fail here.
    EXPECT_EQ(entries(IDC_MON_COMP_MODE), (std::vector<std::pair<std::string, win::LPARAM>>{{"None", 0}, {"Zip", 3}}));
    EXPECT_EQ(selection(IDC_MON_COMP_MODE), 1) << "mode 3 received";
    choose(IDC_MON_COMP_MODE, 0);
    EXPECT_EQ(user()._imageCompressionMode, 0);
    EXPECT_EQ(page.Status(), CSettPage::Modified);

    S lzw;
    // No entry carries mode 1, so the list must show no selection (-1) instead of keeping the
    // previous one. The update to mode 3 then shows that the list recovers.
    lzw._imageCompressionMode = 1;
    page.Update(lzw.toString());
    EXPECT_EQ(selection(IDC_MON_COMP_MODE), -1);
    lzw._imageCompressionMode = 3;
    page.Update(lzw.toString());
    EXPECT_EQ(selection(IDC_MON_COMP_MODE), 1);

    win::SendMessage(item(IDC_MON_WARM_MEASURE), win::BM_CLICK, 0, 0);
    EXPECT_TRUE(user()._bAllowWarmingMeasure);
}

TEST_F(MonitorPage, AReceivedZeroIsShownAndTwoRefusedBoxesDoNotPassTheFocusForEver)
{
    open();
    S zero;
    zero._fTemperatureHighGradientThreshold = 0.0;
    zero._fTemperatureLowGradientThreshold = 0.0;
    // A received 0 is not checked the way a typed one is. It becomes the value that a refused text
    // goes back to, so leaving either box finds a 0 again.
    page.Update(zero.toString());
    EXPECT_EQ(text(IDC_MON_HIGH_GRADIENT), "0.000000");
    EXPECT_EQ(text(IDC_MON_LOW_GRADIENT), "0.000000");

    // Both hold a refused 0: leaving one for the other brings the focus
    // back to the first, once.
    win::SetFocus(item(IDC_MON_HIGH_GRADIENT));
    leave(IDC_MON_LOW_GRADIENT);
    // The high box refuses its 0 and takes the focus back, which makes the low box lose the focus
    // with a 0 of its own. If that loss were answered in the same way, the two boxes would call
    // each other without end.
    EXPECT_EQ(win::GetFocus(), item(IDC_MON_HIGH_GRADIENT));
    EXPECT_EQ(user()._fTemperatureLowGradientThreshold, 0.0);
    // Putting back the received 0.0 changes nothing, so the refusal alone does not mark the page
    // as Modified.
    EXPECT_EQ(page.Status(), CSettPage::Unchanged);
}

TEST_F(MonitorPage, ScreenshotAtLevelFour)
{
    useShippedTexts();
    open();
    screenshot("MonitorSettPage");
}

}  // namespace monitorpagetest
