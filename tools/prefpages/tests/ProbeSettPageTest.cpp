// The probe detection page: the rights of the levels, the RMS threshold
// read as it leaves its box (0 to 1), the target mask as binary digits, the
// 16-bit angles and the laser list.
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/ProbeSettPage.h"
#include "tools/prefpages/tests/MeasuringPagesFixture.h"

using namespace prefpagestest;
using namespace prefpages;

namespace probepagetest {

using S = ProbeDetectorSettings;

class ProbePage : public PageFixture<CProbeSettPage, S> {
protected:
    // Entry i here and entry i of `values` are the caption and control of one item, and i is its
    // bit in the rights mask. Keep both lists in the same order, or the masks expected below no
    // longer fit.
    const std::vector<unsigned> labels{IDC_PRB_RMS_LABEL,          IDC_PRB_MASK_LABEL,         IDC_PRB_ONESHOT_COUNT_LABEL,
                                       IDC_PRB_RESIGN_COUNT_LABEL, IDC_PRB_TARGET_ANGLE_LABEL, IDC_PRB_VIEW_ANGLE_LABEL,
                                       IDC_PRB_LASER_ID_LABEL};
    const std::vector<unsigned> values{IDC_PRB_RMS,          IDC_PRB_MASK,       IDC_PRB_ONESHOT_COUNT,
                                       IDC_PRB_RESIGN_COUNT, IDC_PRB_TARGET_ANGLE, IDC_PRB_VIEW_ANGLE,
                                       IDC_PRB_LASER_ID};
    // Types `typed` over the characters from `from` to `to` of the mask box.
    void typeInMask(int from, int to, const char* typed)
    {
        // The keys go to whichever control has the focus, so the box needs it first. With `from`
        // equal to `to` the selection is a bare caret and the typed text is inserted; otherwise it
        // replaces the characters between them.
        win::SetFocus(item(IDC_PRB_MASK));
        win::SendMessage(item(IDC_PRB_MASK), win::EM_SETSEL, static_cast<win::WPARAM>(from), to);
        input.type(typed);
    }
};

TEST_F(ProbePage, EachLevelSeesTheItemsOfItsMask)
{
    open();
    // 63 is bits 0 to 5, every item but the laser list; 127 adds bit 6, which is that list.
    const std::uint32_t masks[] = {0, 0, 63, 63, 127};
    for (int level = 0; level < 5; ++level) EXPECT_EQ(shownMask(level, labels, values), masks[level]) << "level " << level;
    EXPECT_EQ(text(IDC_PRB_RESIGN_COUNT_LABEL), "P69");
    EXPECT_EQ(text(IDC_PRB_LASER_ID_LABEL), "P75");
}

TEST_F(ProbePage, TheRmsThresholdLiesBetweenZeroAndOne)
{
    open();
    const auto rms = [](const S& s) { return s._probeRmsThreshold; };
    const auto angle = [](const S& s) { return double(s._nTargetFixedAngle); };
    const auto count = [](const S& s) { return double(s._oneShotAcqCountToResign); };
    const int M = CSettPage::Modified, U = CSettPage::Unchanged;
    // 1 and 0 themselves are accepted, while 1.01 and -0.5 bring back 0.25 and the state
    // Unchanged. In the 0.3 row the box is not left, so the field is still 0 while the box shows
    // the typed text. 70000 does not fit 16 bits and becomes 70000 - 65536 = 4464.
    runEdits({
                 {IDC_PRB_RMS, "1", true, rms, 1.0, "1.000000", M, nullptr},
                 {IDC_PRB_RMS, "0", true, rms, 0.0, "0", M, nullptr},
                 {IDC_PRB_RMS, "1.01", true, rms, 0.25, "0.250000", U, nullptr},
                 {IDC_PRB_RMS, "-0.5", true, rms, 0.25, "0.250000", U, nullptr},
                 {IDC_PRB_RMS, "0.3", false, rms, 0.0, "0.3", M, nullptr},
                 {IDC_PRB_TARGET_ANGLE, "70000", false, angle, 4464, "4464", M, nullptr},
                 {IDC_PRB_RESIGN_COUNT, "35", true, count, 35, "35", M, nullptr},
             },
             IDC_PRB_ONESHOT_COUNT);
}

TEST_F(ProbePage, TheMaskIsEditedAsBinaryDigitsLowestBitFirst)
{
    open();
    EXPECT_EQ(text(IDC_PRB_MASK), "111111111");
    // Nine ones are 511. The first character is bit 0, so making it a 0 takes 1 away and gives
    // 510.
    typeInMask(0, 1, "0");
    EXPECT_EQ(user()._mandatoryTargetMask, 510u);
    EXPECT_EQ(text(IDC_PRB_MASK), "011111111");

    // A 0 after the highest bit, or any other digit, goes at once.
    typeInMask(9, 9, "0");
    EXPECT_EQ(text(IDC_PRB_MASK), "011111111");
    typeInMask(3, 3, "2");
    EXPECT_EQ(text(IDC_PRB_MASK), "011111111");
    EXPECT_EQ(user()._mandatoryTargetMask, 510u);

    // Positions from 32 on fold onto bit i mod 32; an empty box is 0.
    win::SetDlgItemText(page.m_hWnd, static_cast<int>(IDC_PRB_MASK), (std::string(33, '0') + "1").c_str());
    EXPECT_EQ(user()._mandatoryTargetMask, 2u);
    EXPECT_EQ(text(IDC_PRB_MASK), "01");
    type(IDC_PRB_MASK, "");
    EXPECT_EQ(user()._mandatoryTargetMask, 0u);
    EXPECT_EQ(text(IDC_PRB_MASK), "");

    // 6 is 110 in the usual notation, so it reads 011 with the lowest bit first. Bit 31 alone
    // needs 31 zeros before its 1.
    EXPECT_EQ(CProbeSettPage::maskText(6), "011");
    EXPECT_EQ(CProbeSettPage::maskText(0x80000000u), std::string(31, '0') + "1");
}

TEST_F(ProbePage, TheLaserListShowsSevenUntilTheFirstUpdateThenTheReceivedId)
{
    InitPrefPagesDLL();
    // The page is created directly rather than through open(), so the first selection is read
    // before this test sends any settings.
    ASSERT_TRUE(page.DoCreate(window.tab()));
    EXPECT_EQ(selection(IDC_PRB_LASER_ID), 7);
    EXPECT_EQ(entries(IDC_PRB_LASER_ID).size(), 8u);

    S received;
    received._nLaserLogicalId = 3;
    page.Update(received.toString());
    EXPECT_EQ(selection(IDC_PRB_LASER_ID), 3);
    // The eight entries stand for ids 0 to 7. An id of 9 has no entry, so the selection is cleared
    // instead of staying on 3.
    received._nLaserLogicalId = 9;
    page.Update(received.toString());
    EXPECT_EQ(selection(IDC_PRB_LASER_ID), -1);
    choose(IDC_PRB_LASER_ID, 5);
    EXPECT_EQ(user()._nLaserLogicalId, 5);
    EXPECT_EQ(user()._rbFileName, "None") << "carried unchanged";
}

TEST_F(ProbePage, AReceivedZeroAfterAnotherValueIsShown)
{
    open();
    S zero;
    zero._probeRmsThreshold = 0.0;
    // A zero that comes through Update is written with six decimals, unlike a typed "0", which
    // stays as typed.
    page.Update(zero.toString());
    EXPECT_EQ(text(IDC_PRB_RMS), "0.000000");
}

TEST_F(ProbePage, ScreenshotAtLevelFour)
{
    useShippedTexts();
    open();
    screenshot("CProbeSettPage");
}

}  // namespace probepagetest
