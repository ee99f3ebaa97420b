// The tip calibration, rigid-body edition and reference-frame detection
// pages: their rights, captions, real-valued boxes and counts, and how they
// look.
#include <gtest/gtest.h>

#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/TipCalibSettings.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/RBEditSettPage.h"
#include "tools/prefpages/PageControls.h"
#include "tools/prefpages/RfDetectSettPage.h"
#include "tools/prefpages/StereoCalibSettPage.h"
#include "tools/prefpages/TipCalibSettPage.h"
#include "tools/prefpages/tests/CalibPagesFixture.h"

namespace calibpagestest {

using namespace calibtest;
using namespace prefpages;

using TipBench = PageBench<TipCalibSettPage, TipCalibSettings>;
using RbBench = PageBench<RBEditSettPage, RBEditSettings>;
using RfBench = PageBench<CRfDetectSettPage, RFDetectorSettings>;

// The place of an item in this list is its bit in the masks below and its place in the list of
// text ids, so reordering or inserting an item means changing both. With five items, 31 (binary
// 11111) means that all are visible.
const std::vector<Item> kTipItems = {{IDC_TC_POS_ACQ_LABEL, IDC_TC_POS_ACQ},
                                     {IDC_TC_DIR_ACQ_LABEL, IDC_TC_DIR_ACQ},
                                     {IDC_TC_RESIGN_LABEL, IDC_TC_RESIGN},
                                     {IDC_TC_RMS_LABEL, IDC_TC_RMS},
                                     {IDC_TC_STDEV_LABEL, IDC_TC_STDEV}};
// Bit 0 is the distance and bit 1 the threshold for confused targets, so a mask of 1 shows the
// distance alone.
const std::vector<Item> kRbItems = {{IDC_RBEDIT_DIST_LABEL, IDC_RBEDIT_DIST},
                                    {IDC_RBEDIT_CONFUSED_LABEL, IDC_RBEDIT_CONFUSED}};
const std::vector<Item> kRfItems = {
    {IDC_RF_ACQ_LABEL, IDC_RF_ACQ}, {IDC_RF_RESIGN_LABEL, IDC_RF_RESIGN}, {IDC_RF_RMS_LABEL, IDC_RF_RMS}};

// Visible items per level, and caption i showing text "P<textIds[i]>".
template <class Bench>
void expectRightsAndCaptions(Bench& b, const std::vector<Item>& items, const std::vector<std::uint32_t>& masks,
                             const std::vector<unsigned>& textIds)
{
    // The bench only records the result of DoCreate, so it is checked here before a control is
    // asked for. A failed ASSERT leaves this helper only; the calling test goes on with its next
    // block.
    ASSERT_TRUE(b.created);
    // Both lists are indexed without a bounds check: masks needs five entries, one per level from
    // 0 to 4, and textIds one entry per item.
    for (int level = 0; level < 5; ++level) {
        b.page.SetRights(static_cast<OmbrelUserLevel>(level));
        EXPECT_EQ(b.visibleItems(items), masks[static_cast<std::size_t>(level)]) << "level " << level;
    }
    // The loop above ends at level 4, where each mask passed in by these tests shows all items, so
    // the captions are read while they are visible.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(b.text(items[i].label), "P" + std::to_string(textIds[i])) << "caption " << i;
}

TEST(CalibPages, EachLevelSeesTheItemsOfItsMaskUnderTheirTexts)
{
    {
        TipBench b;
        // Levels 0 and 1 see nothing, and from level 2 on all five items appear together.
        expectRightsAndCaptions(b, kTipItems, {0, 0, 31, 31, 31}, {98, 99, 69, 100, 101});
    }
    {
        RbBench b;
        // The mask grows from 1 to 3 only at level 4: levels 2 and 3 see the distance, and the
        // threshold for confused targets is added for the highest level.
        expectRightsAndCaptions(b, kRbItems, {0, 0, 1, 1, 3}, {76, 77});
    }
    {
        RfBench b;
        // 7 is binary 111, all three items. Text 69 is also the caption of the matching item on
        // the tip and stereo pages.
        expectRightsAndCaptions(b, kRfItems, {0, 0, 7, 7, 7}, {79, 69, 78});
    }
    {
        // The stereo page has no item list here; a few captions and its id are read directly, at
        // the level 4 set by the bench.
        PageBench<StereoCalibSettPage, StereoCalibSettings> b;
        EXPECT_EQ(b.text(IDC_SC_PROCESS_OC), "P80");
        EXPECT_EQ(b.text(IDC_SC_RESIGN_ACQ_LABEL), "P69");
        EXPECT_EQ(b.text(IDC_SC_METRIC_WEIGHT_LABEL), "P87");
        EXPECT_EQ(b.text(IDC_SC_TJ_LABEL), "P122");
        EXPECT_EQ(b.text(IDC_SC_SB_INFO_LABEL), "P123");
        EXPECT_EQ(b.page.GetId(), 2004u);
    }
}

TEST(CalibPages, TemplatesAndClassesAreThePagesOwn)
{
    TipBench tip;
    RbBench rb;
    RfBench rf;
    EXPECT_EQ(tip.page.GetId(), 2005u);
    EXPECT_EQ(rb.page.GetId(), 2009u);
    EXPECT_EQ(rf.page.GetId(), 2006u);
    EXPECT_STREQ(tip.page.GetRuntimeClass()->m_lpszClassName, "TipCalibSettPage");
    EXPECT_STREQ(rb.page.GetRuntimeClass()->m_lpszClassName, "RBEditSettPage");
    EXPECT_STREQ(rf.page.GetRuntimeClass()->m_lpszClassName, "CRfDetectSettPage");
    // IsKindOf follows the chain of base classes, so this holds only while the page's runtime
    // class is linked to that of the property page.
    EXPECT_TRUE(rf.page.IsKindOf(&classCPropertyPage));
    // The threshold of the rigid-body edition takes digits only.
    rb.typeInto(IDC_RBEDIT_CONFUSED, "2.5");
    EXPECT_EQ(rb.text(IDC_RBEDIT_CONFUSED), "25");
}

TEST(CalibPages, ThresholdsAreKeptWithinTheirLimitsAndOtherwiseRestoredWithTheFocusInTheirBox)
{
    {
        TipBench b;
        // The received group is what refused input falls back to: 0.5 for the RMS box and 0.1 for
        // the deviation box. Each case is cancelled afterwards, so the next one starts from these
        // values again.
        b.receive(TipCalibSettings());
        // 10 is the highest value kept: 10.5 and the unreadable x both give back 0.5 and the
        // focus. 1e1 is read as 10 and rewritten with six decimals. A typed 0 is kept too, but its
        // text stays as typed, because the field was already held at 0 during typing.
        expectRealBox(b, IDC_TC_RMS, IDC_TC_POS_ACQ, &TipCalibSettings::_posRmsThreshold,
                      {{"10", true, 10.0, "10.000000"},
                       {"10.5", false, 0.5, "0.500000"},
                       {"0", true, 0.0, "0"},
                       {"1e1", true, 10.0, "10.000000"},
                       {"x", false, 0.5, "0.500000"}});
        expectRealBox(b, IDC_TC_STDEV, IDC_TC_POS_ACQ, &TipCalibSettings::_posStDevThreshold,
                      {{"7.25", true, 7.25, "7.250000"}, {"-1", false, 0.1, "0.100000"}});
    }
    {
        RbBench b;
        b.receive(RBEditSettings());
        // This box takes digits only, so the cases contain neither a sign nor a decimal point. An
        // emptied box is no number and brings back the received 2.0, whereas a typed 0 is a value
        // and is kept.
        expectRealBox(b, IDC_RBEDIT_CONFUSED, IDC_RBEDIT_DIST, &RBEditSettings::_dConfusedTargetsThreshold,
                      {{"25", true, 25.0, "25.000000"},
                       {"100000", true, 100000.0, "100000.000000"},
                       {"", false, 2.0, "2.000000"},
                       {"0", true, 0.0, "0"}});
    }
    {
        RfBench b;
        b.receive(RFDetectorSettings());
        // The limit is 1 here: 1 is kept and 2 falls back to 0.25. The text inf is refused as
        // well, since a threshold has to be finite.
        expectRealBox(b, IDC_RF_RMS, IDC_RF_ACQ, &RFDetectorSettings::_csRmsThreshold,
                      {{"1", true, 1.0, "1.000000"},
                       {"2", false, 0.25, "0.250000"},
                       {"0.5", true, 0.5, "0.500000"},
                       {"inf", false, 0.25, "0.250000"}});
    }
}

TEST(CalibPages, CountsTakeWhatIsTyped)
{
    TipBench tip;
    // The count keeps the low 16 bits: 70000 - 65536 = 4464. The box is rewritten at once, without
    // being left, so that it shows the number really held.
    tip.typeInto(IDC_TC_POS_ACQ, "70000");
    EXPECT_EQ(tip.user()._posDetectionCount, 4464);
    EXPECT_EQ(tip.text(IDC_TC_POS_ACQ), "4464");
    tip.typeInto(IDC_TC_DIR_ACQ, "12");
    // An emptied count box means 0, unlike an emptied real box, which brings back its old value
    // when it is left.
    tip.typeInto(IDC_TC_RESIGN, "");
    EXPECT_EQ(tip.user()._dirDetectionCount, 12);
    EXPECT_EQ(tip.user()._maxTryCount, 0);
    // Every edit may report a state to the settings window, so only the last one is compared.
    EXPECT_EQ(tip.window.takeStates().back(), CSettPage::Modified);

    RbBench rb;
    rb.typeInto(IDC_RBEDIT_DIST, "120");
    EXPECT_EQ(rb.user()._probeDetectRadius, 120u);
    RfBench rf;
    rf.typeInto(IDC_RF_ACQ, "60");
    rf.typeInto(IDC_RF_RESIGN, "90");
    EXPECT_EQ(rf.user()._acqCount, 60u);
    EXPECT_EQ(rf.user()._acqCountToResign, 90u);
    rf.page.SetApplied(false);
    EXPECT_EQ(rf.window.takeStates().back(), CSettPage::Applied);
}

// After the copies are replaced (a group received, the edits cancelled) a
// real box shows its value even when it is 0; while typed, a 0 leaves it.
TEST(CalibPages, AReceivedOrRestoredZeroIsShownInItsBox)
{
    {
        TipBench b;
        TipCalibSettings g;
        // 0.75 differs from the default 0.5, so the first check shows that the box follows the
        // received group, and the second that a later 0 replaces a text already there.
        g._posRmsThreshold = 0.75;
        b.receive(g);
        EXPECT_EQ(b.text(IDC_TC_RMS), "0.750000");
        g._posRmsThreshold = 0.0;
        b.receive(g);
        EXPECT_EQ(b.text(IDC_TC_RMS), "0.000000");
        // Typed, not yet left: the field is held at 0 and the box keeps "3";
        // cancelled, the box shows the 0 again, so that leaving it cannot
        // store the stale text.
        b.typeInto(IDC_TC_RMS, "3");
        EXPECT_EQ(b.text(IDC_TC_RMS), "3");
        b.page.CancelModified();
        EXPECT_EQ(b.text(IDC_TC_RMS), "0.000000");
        EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);
    }
    {
        RbBench b;
        RBEditSettings g;
        b.receive(g);
        // The box was filled from the default group first; only the second group can have put the
        // zero there.
        g._dConfusedTargetsThreshold = 0.0;
        b.receive(g);
        EXPECT_EQ(b.text(IDC_RBEDIT_CONFUSED), "0.000000");
    }
    {
        RfBench b;
        RFDetectorSettings g;
        b.receive(g);
        EXPECT_EQ(b.text(IDC_RF_RMS), "0.250000");
        // Applied 0, then edited and cancelled: the box shows the applied 0.
        g._csRmsThreshold = 0.0;
        // Receiving the group makes 0 the applied value, and that is what the cancel below must
        // return to, not the 0.25 received before.
        b.receive(g);
        b.typeInto(IDC_RF_RMS, "0.5");
        b.leaveTo(IDC_RF_ACQ);
        // Without this step a box that never took the edit would pass the checks after the cancel.
        ASSERT_EQ(b.text(IDC_RF_RMS), "0.500000");
        b.page.CancelModified();
        EXPECT_EQ(b.text(IDC_RF_RMS), "0.000000");
        EXPECT_EQ(b.user()._csRmsThreshold, 0.0);
    }
}

TEST(CalibPages, TheStrictParseWantsOneFiniteNumberWithinTheLimits)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The whole text has to be the number: a space on either side, a decimal comma or a trailing
    // letter is refused. -0 passes because it equals the lower limit 0, and 1.01 fails just above
    // the upper limit 1.
    const Case cases[] = {{"0.5", true}, {".5", true},  {"5e-1", true}, {"+0.5", true},  {"1", true},
                          {"0", true},   {"", false},   {" 0.5", false}, {"0.5 ", false}, {"0,5", false},
                          {"1.01", false}, {"-0", true}, {"nan", false}, {"inf", false}, {"0.5x", false}};
    for (const Case& c : cases) {
        // -7 lies outside the limits and so cannot come from an accepted text. It shows that a
        // refused text leaves the caller's variable untouched, which lets a caller keep its old
        // value there.
        double value = -7.0;
        EXPECT_EQ(parseRealStrictly(c.text, RealLimits{0.0, 1.0}, value), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_EQ(value, -7.0) << c.text;
        }
    }
    // With only the lower limit given, even 1e300 is accepted.
    double value = 0.0;
    EXPECT_TRUE(parseRealStrictly("1e300", RealLimits{0.0}, value));
    // Zero is written with all six decimals, which is why a restored 0 reads 0.000000 and a typed
    // one just 0.
    EXPECT_EQ(realText(0.0), "0.000000");
    EXPECT_EQ(realText(1.0 / 3.0), "0.333333");
}

TEST(CalibPages, Screenshots)
{
    {
        // The argument true selects the shipped texts, so the picture shows real captions. The
        // level is the 4 set by the bench, at which all items are visible. Nothing is compared;
        // the test only saves the pictures.
        TipBench b(true);
        b.receive(TipCalibSettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "TipCalibSettPage");
    }
    {
        RbBench b(true);
        b.receive(RBEditSettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "RBEditSettPage");
    }
    {
        RfBench b(true);
        b.receive(RFDetectorSettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "CRfDetectSettPage");
    }
}

// The operator's program may hand a page its group and lists before the
// page's window exists.
TEST(CalibPages, APageWithoutItsWindowTakesItsGroupAndListsSafely)
{
    // Declared before the pages, the texts are destroyed after them.
    LanguageTree texts;
    StereoCalibSettPage page;
    StereoCalibSettings g;
    g._sbName = "ScaleBar0815-horiz";
    g._metricWeight = 0.0;
    page.Update(g.toString());
    std::vector<std::string> names = {"ScaleBar0815-horiz"};
    // The list of infos stays empty while there is one name, so the page also has to cope with
    // fewer infos than names.
    std::vector<std::string> infos;
    page.setScaleBarList(names, infos);
    std::vector<std::string> trajectories = {"trajK7"};
    page.setTrajectoryList(trajectories);
    page.SetApplied(false);
    page.CancelModified();
    // The group must come through unchanged, including its weight of 0.0: with no controls there
    // is nothing to read back, and neither the applying nor the cancelling may alter a field.
    EXPECT_FALSE(*page.Data() != g);
    EXPECT_EQ(page.Status(), CSettPage::Unchanged);

    TipCalibSettPage tip;
    tip.Update(TipCalibSettings().toString());
    // Rights normally show or hide controls; here there are none yet, and the call must still
    // leave the page unmodified.
    tip.SetRights(USER_LEVEL_2);
    EXPECT_EQ(tip.Status(), CSettPage::Unchanged);
}

}  // namespace calibpagestest
