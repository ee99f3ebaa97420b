// The pages of the optional functions, the image preview, the session logs
// and the targets tracking: their lists and boxes driven through the
// controls, the light-mode lock, the fields without a control, the rights
// and how they look.
#include <gtest/gtest.h>

#include <memory>

#include "settings/FonctionalitySettings.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/SurveySettings.h"
#include "settings/TargetsTrackingSettings.h"
#include "tools/prefpages/FonctionalitySettPage.h"
#include "tools/prefpages/ImagePreviewSettPage.h"
#include "tools/prefpages/LogSettPage.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/SurveySettPage.h"
#include "tools/prefpages/TargetsTrackingSettPage.h"
#include "tools/prefpages/tests/CalibPagesFixture.h"

namespace optionpagestest {

using namespace calibtest;
using namespace prefpages;

using FonctionalityBench = PageBench<FonctionalitySettPage, FonctionalitySettings>;
using PreviewBench = PageBench<ImagePreviewSettPage, ImagePreviewSettings>;
using SurveyBench = PageBench<SurveySettPage, SurveySettings>;
using TrackingBench = PageBench<TargetsTrackingSettPage, TargetsTrackingSettings>;

// The order of the rows is a rule: caption i is compared with text id i of the list that a test
// passes in. A row that is moved here needs its text id, and its place in the masks, moved as
// well.
const std::vector<Item> kFonctionalityItems = {{IDC_FONC_RBTARGETPOS_LABEL, IDC_FONC_RBTARGETPOS},
                                               {IDC_FONC_TARGETTRACKING_LABEL, IDC_FONC_TARGETTRACKING},
                                               {IDC_FONC_PARTALIGN_LABEL, IDC_FONC_PARTALIGN},
                                               {IDC_FONC_LITE_LABEL, IDC_FONC_LITE},
                                               {IDC_FONC_OMBRELCONTROL_LABEL, IDC_FONC_OMBRELCONTROL}};
const std::vector<Item> kPreviewItems = {{IDC_IP_GREYLEVELMEAN_LABEL, IDC_IP_GREYLEVELMEAN},
                                         {IDC_IP_GREYTOLERANCE_LABEL, IDC_IP_GREYTOLERANCE}};
// The diagnostic box is named twice because one control is both caption and value.
const std::vector<Item> kSurveyItems = {{IDC_SESS_MAX_LABEL, IDC_SESS_MAX},
                                        {IDC_SESS_DAYS_LABEL, IDC_SESS_DAYS},
                                        {IDC_SESS_TIME_LABEL, IDC_SESS_TIME},
                                        {IDC_SESS_DIAGMODE, IDC_SESS_DIAGMODE}};
const std::vector<Item> kTrackingItems = {{IDC_TT_TIMER_LABEL, IDC_TT_TIMER},         {IDC_TT_LOGALL_LABEL, IDC_TT_LOGALL},
                                          {IDC_TT_TRIGEXT_LABEL, IDC_TT_TRIGEXT},     {IDC_TT_RADIUS_LABEL, IDC_TT_RADIUS},
                                          {IDC_TT_PRECISION_LABEL, IDC_TT_PRECISION}, {IDC_TT_TIMERTIME_LABEL, IDC_TT_TIMERTIME}};

bool enabled(win::HWND hwnd) { return win::IsWindowEnabled(hwnd) != 0; }

// Visible items per level, and caption i showing text "P<textIds[i]>".
template <class Bench>
void expectRightsAndCaptions(Bench& b, const std::vector<Item>& items, const std::vector<std::uint32_t>& masks,
                             const std::vector<unsigned>& textIds)
{
    // The assertion leaves only this helper; the calling test goes on with its next line. The
    // masks need five entries, one for each level, and there must be a text id for each item.
    ASSERT_TRUE(b.created);
    for (int level = 0; level < 5; ++level) {
        b.page.SetRights(static_cast<OmbrelUserLevel>(level));
        EXPECT_EQ(b.visibleItems(items), masks[static_cast<std::size_t>(level)]) << "level " << level;
    }
    // The captions are read once, after the loop has left the page at level 4. A window text can
    // be read from a hidden control too, so an item outside the mask is still checked.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(b.text(items[i].label), "P" + std::to_string(textIds[i])) << "caption " << i;
}

TEST(OptionPages, EachLevelSeesTheItemsOfItsMaskUnderTheirTexts)
{
    {
        // Each bench lives in its own block, so one page is gone before the next is made.
        FonctionalityBench b;
        // 30 has four of its five bits set, so one item stays hidden even at level 4. The ids jump
        // from 41 to 44 because 42 and 43 are the yes and no entries of the lists.
        expectRightsAndCaptions(b, kFonctionalityItems, {0, 0, 0, 0, 30}, {41, 44, 45, 46, 47});
        EXPECT_EQ(b.page.GetId(), 2015u);
    }
    {
        PreviewBench b;
        expectRightsAndCaptions(b, kPreviewItems, {0, 0, 0, 0, 3}, {48, 49});
        EXPECT_EQ(b.page.GetId(), 2017u);
    }
    {
        SurveyBench b;
        // This is the one page of the four that shows anything below level 4: 15 stands for all
        // four items, from level 1 on.
        expectRightsAndCaptions(b, kSurveyItems, {0, 15, 15, 15, 15}, {88, 89, 90, 91});
        EXPECT_EQ(b.page.GetId(), 2007u);
    }
    {
        TrackingBench b;
        expectRightsAndCaptions(b, kTrackingItems, {0, 0, 0, 0, 63}, {92, 93, 94, 95, 96, 97});
        EXPECT_EQ(b.page.GetId(), 2016u);
    }
}

TEST(FonctionalityPage, EveryListShowsItsYesOrNoAndOnlyTwoListsCanBeOperated)
{
    FonctionalityBench b;
    const unsigned lists[] = {IDC_FONC_RBTARGETPOS, IDC_FONC_TARGETTRACKING, IDC_FONC_PARTALIGN, IDC_FONC_LITE,
                              IDC_FONC_OMBRELCONTROL};
    for (unsigned id : lists) {
        EXPECT_EQ(entries(b.item(id)), (std::vector<std::string>{"P42", "P43"})) << id;
        // Until a group arrives the page has no value to show, so a list without a selection is
        // right here and must not be read as "no".
        EXPECT_EQ(selected(b.item(id)), "(none)") << "nothing before the first group";
    }
    // A default group has all five switches off, and P43 is the entry for "no".
    b.receive(FonctionalitySettings());
    for (unsigned id : lists) EXPECT_EQ(selected(b.item(id)), "P43") << id;
    EXPECT_TRUE(enabled(b.item(IDC_FONC_RBTARGETPOS)));
    EXPECT_TRUE(enabled(b.item(IDC_FONC_LITE)));
    for (unsigned id : {IDC_FONC_TARGETTRACKING, IDC_FONC_PARTALIGN, IDC_FONC_OMBRELCONTROL})
        EXPECT_FALSE(enabled(b.item(id))) << id;

    FonctionalitySettings g;
    // The light mode is left off on purpose: its list must stay at P43 while the other four change
    // to P42, which shows that each list reads its own field.
    g._bTargetsPositions = g._bTargetsTracking = g._bPartAlignement = g._bOmbrelControl = true;
    b.receive(g);
    for (unsigned id : {IDC_FONC_RBTARGETPOS, IDC_FONC_TARGETTRACKING, IDC_FONC_PARTALIGN, IDC_FONC_OMBRELCONTROL})
        EXPECT_EQ(selected(b.item(id)), "P42") << id;
    EXPECT_EQ(selected(b.item(IDC_FONC_LITE)), "P43");
    choose(b.page.m_hWnd, IDC_FONC_RBTARGETPOS, "P43");
    EXPECT_FALSE(b.user()._bTargetsPositions);
    EXPECT_FALSE(enabled(b.item(IDC_FONC_TARGETTRACKING))) << "the page never enables them";
}

TEST(FonctionalityPage, TheLightModeListLocksOnceTheServerHasTheLightModeOn)
{
    FonctionalityBench b;
    b.receive(FonctionalitySettings());
    // Choosing "yes" changes only the user copy. The lock follows the disk copy, so the operator
    // can still change their mind until the server has confirmed.
    choose(b.page.m_hWnd, IDC_FONC_LITE, "P42");
    EXPECT_TRUE(b.user()._bLiteOsp);
    EXPECT_TRUE(enabled(b.item(IDC_FONC_LITE))) << "the disk copy is still false";
    EXPECT_EQ(b.window.takeStates(), (std::vector<int>{CSettPage::Modified}));
    // SetApplied(false) posts Applied and leaves the list open. SetApplied(true) posts Unchanged,
    // and with it the light mode reaches the disk copy and locks the list.
    b.page.SetApplied(false);
    EXPECT_TRUE(enabled(b.item(IDC_FONC_LITE)));
    b.page.SetApplied(true);
    EXPECT_FALSE(enabled(b.item(IDC_FONC_LITE)));
    EXPECT_EQ(b.window.takeStates(), (std::vector<int>{CSettPage::Applied, CSettPage::Unchanged}));

    // The disk copy alone decides: a user copy set back to false (by the
    // program; the operator cannot) leaves the list locked.
    choose(b.page.m_hWnd, IDC_FONC_LITE, "P43");
    EXPECT_FALSE(b.user()._bLiteOsp);
    EXPECT_FALSE(enabled(b.item(IDC_FONC_LITE)));
    // Cancelling brings the user copy back to the disk copy, where the light mode is on, so the
    // list stays locked.
    b.page.CancelModified();
    EXPECT_FALSE(enabled(b.item(IDC_FONC_LITE)));

    // Received with the light mode on, then off.
    FonctionalitySettings g;
    g._bLiteOsp = true;
    b.receive(g);
    EXPECT_FALSE(enabled(b.item(IDC_FONC_LITE)));
    EXPECT_EQ(selected(b.item(IDC_FONC_LITE)), "P42");
    // The lock is not final: a received group with the light mode off opens the list again.
    b.receive(FonctionalitySettings());
    EXPECT_TRUE(enabled(b.item(IDC_FONC_LITE)));
}

TEST(ImagePreviewPage, TypedNumbersLoseTheirLeadingZerosAndAnEmptyBoxIsZero)
{
    PreviewBench b;
    b.receive(ImagePreviewSettings());
    EXPECT_EQ(b.text(IDC_IP_GREYLEVELMEAN), "150");
    EXPECT_EQ(b.text(IDC_IP_GREYTOLERANCE), "10");
    // The box is rewritten as a number while typing goes on, so the leading zero is gone and 150
    // is left.
    b.typeInto(IDC_IP_GREYLEVELMEAN, "0150");
    EXPECT_EQ(b.user()._nGreyLevelMean, 150);
    EXPECT_EQ(b.text(IDC_IP_GREYLEVELMEAN), "150");
    // The status comes from comparing the values, not from the fact that keys were pressed.
    EXPECT_EQ(b.page.Status(), CSettPage::Unchanged) << "the received value typed again";
    b.typeInto(IDC_IP_GREYTOLERANCE, "");
    EXPECT_EQ(b.user()._nGreyLevelTolerance, 0);
    EXPECT_EQ(b.text(IDC_IP_GREYTOLERANCE), "0");
    // The "x" is dropped and the digits around it join to 25.
    b.typeInto(IDC_IP_GREYTOLERANCE, "2x5");
    EXPECT_EQ(b.text(IDC_IP_GREYTOLERANCE), "25") << "digits only";
    EXPECT_EQ(b.user()._nGreyLevelTolerance, 25);
    EXPECT_EQ(b.page.Status(), CSettPage::Modified);
}

TEST(SurveyPage, EachKeystrokeStoresTheNumberAndTheBoxShowsItAgain)
{
    SurveyBench b;
    SurveySettings g;
    // The received numbers differ from what is typed later, so the cancel at the end can be told
    // from a box that simply kept its text.
    g._maxSessionCount = 40;
    g._daysLimitToKeepSessions = 12;
    b.receive(g);
    EXPECT_EQ(b.text(IDC_SESS_MAX), "40");
    EXPECT_EQ(b.text(IDC_SESS_DAYS), "12");
    b.typeInto(IDC_SESS_MAX, "");
    EXPECT_EQ(b.user()._maxSessionCount, 0u);
    EXPECT_EQ(b.text(IDC_SESS_MAX), "0");
    // Only the last state is compared, so the number of states posted while typing does not matter
    // here.
    EXPECT_EQ(b.window.takeStates().back(), CSettPage::Modified);
    b.typeInto(IDC_SESS_DAYS, "05");
    EXPECT_EQ(b.text(IDC_SESS_DAYS), "5");
    EXPECT_EQ(b.user()._daysLimitToKeepSessions, 5u);
    // The digits arrive one at a time: "0", then "01" rewritten as "1", then "12" and "120". This
    // works only if the caret is at the end after each rewrite; at the start, the 2 would land
    // before the 1.
    b.typeInto(IDC_SESS_TIME, "0120");
    EXPECT_EQ(b.user()._minutesTimeLimitBetweenSessions, 120u);
    EXPECT_EQ(b.text(IDC_SESS_TIME), "120") << "typing goes on after a rewritten text";

    EXPECT_EQ(win::SendMessage(b.item(IDC_SESS_DIAGMODE), win::BM_GETCHECK, 0, 0), win::BST_UNCHECKED);
    // A real mouse click is used, so the box must be visible and enabled at that point for the
    // flag to change.
    b.input.click(b.item(IDC_SESS_DIAGMODE), win::POINT{4, 4});
    testsupport::settleGui();
    EXPECT_TRUE(b.user()._bDiagnosticMode);
    // One cancel takes back all the edits together, the typed numbers as well as the check box,
    // and the page is Unchanged again.
    b.page.CancelModified();
    EXPECT_EQ(b.text(IDC_SESS_MAX), "40");
    EXPECT_EQ(b.text(IDC_SESS_DAYS), "12");
    EXPECT_EQ(win::SendMessage(b.item(IDC_SESS_DIAGMODE), win::BM_GETCHECK, 0, 0), win::BST_UNCHECKED);
    EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);
}

TEST(TargetsTrackingPage, TheRadiusIsTakenAtEachKeystrokeAndShownWithSixDecimals)
{
    TrackingBench b;
    b.receive(TargetsTrackingSettings());
    EXPECT_EQ(b.text(IDC_TT_RADIUS), "20.000000");
    // A single digit is typed because the box is rewritten with six decimals after each key.
    b.typeInto(IDC_TT_RADIUS, "2");
    EXPECT_EQ(b.text(IDC_TT_RADIUS), "2.000000");
    EXPECT_EQ(b.user()._dSearchRaduis, 2.0);
    // Text that is no number is stored as 0 and shown as such. Nothing is refused here and no
    // earlier value comes back, unlike in the gradient boxes of the monitor page.
    b.typeInto(IDC_TT_RADIUS, "abc");
    EXPECT_EQ(b.user()._dSearchRaduis, 0.0);
    EXPECT_EQ(b.text(IDC_TT_RADIUS), "0.000000");
    b.typeInto(IDC_TT_PRECISION, "12abc");
    EXPECT_EQ(b.user()._nPrecision, 12);
    EXPECT_EQ(b.text(IDC_TT_PRECISION), "12");
    b.typeInto(IDC_TT_TIMERTIME, "030");
    EXPECT_EQ(b.user()._nTimer, 30);
    EXPECT_EQ(b.text(IDC_TT_TIMERTIME), "30");

    // A received radius keeps all its decimals: the box is written while
    // its change handler is held.
    b.window.takeStates();
    // The fifth field is the radius, with seven decimals where the box shows six. If the change
    // handler ran while the box was written, it would read 0.123457 back into the user copy and
    // the page would count as modified.
    b.page.Update("0 0 0 1 0.1234567 3 0 0 0");
    EXPECT_EQ(b.user()._dSearchRaduis, 0.1234567);
    EXPECT_EQ(b.text(IDC_TT_RADIUS), "0.123457");
    EXPECT_EQ(b.window.takeStates(), (std::vector<int>{CSettPage::Unchanged}));
    EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);
}

TEST(TargetsTrackingPage, SwitchesAreYesNoListsAndTheFieldsWithoutAControlTravelUnchanged)
{
    TrackingBench b;
    // The life time and the fixed file have no control on this page. They get recognisable values
    // so that a group rebuilt from the controls alone would be noticed.
    TargetsTrackingSettings g;
    g._bTimer = true;
    g._bHasLifeTime = false;
    g._nLifeTime = 77;
    g._bFixedFile = true;
    b.receive(g);
    EXPECT_EQ(selected(b.item(IDC_TT_TIMER)), "P42");
    EXPECT_EQ(selected(b.item(IDC_TT_LOGALL)), "P43");
    EXPECT_EQ(entries(b.item(IDC_TT_TRIGEXT)), (std::vector<std::string>{"P42", "P43"}));

    choose(b.page.m_hWnd, IDC_TT_TIMER, "P43");
    choose(b.page.m_hWnd, IDC_TT_TRIGEXT, "P42");
    b.typeInto(IDC_TT_PRECISION, "4");
    EXPECT_FALSE(b.user()._bTimer);
    EXPECT_TRUE(b.user()._bTrigExt);
    // The lambda reads the user copy again at each call, so the same check serves after the edits,
    // after the apply and after the cancel.
    const auto keptTheirs = [&] {
        return !b.user()._bHasLifeTime && b.user()._nLifeTime == 77 && b.user()._bFixedFile;
    };
    EXPECT_TRUE(keptTheirs());
    // Both steps of an apply are run, because the fields without a control have to survive the
    // copying in each of them.
    b.page.SetApplied(false);
    b.page.SetApplied(true);
    EXPECT_TRUE(keptTheirs());
    EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);
    b.typeInto(IDC_TT_TIMERTIME, "30");
    b.page.CancelModified();
    EXPECT_TRUE(keptTheirs());
    // The timer value was typed after the apply and goes back to 0. The precision of 4 was applied
    // before it and is now what a cancel returns to.
    EXPECT_EQ(b.user()._nTimer, 0);
    EXPECT_EQ(b.user()._nPrecision, 4);
}

TEST(TargetsTrackingPage, ItsRunTimeClassMakesThePageTheOthersMakeNone)
{
    LanguageTree texts;
    // The pointer owns the page that the run-time class makes. It is declared after the texts, so
    // the page is destroyed while they still exist.
    std::unique_ptr<CWnd> made(classTargetsTrackingSettPage.CreateObject());
    auto* page = dynamic_cast<CSettPage*>(made.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetId(), 2016u);
    EXPECT_TRUE(page->IsKindOf(&classCPropertyPage));
    EXPECT_STREQ(page->GetRuntimeClass()->m_lpszClassName, "TargetsTrackingSettPage");
    // These classes can be asked for their name and base but not for a new object, so a caller has
    // to be ready for a null pointer.
    EXPECT_EQ(classFonctionalitySettPage.CreateObject(), nullptr);
    EXPECT_EQ(classLogSettPage.CreateObject(), nullptr);
    // The page works without its window as well.
    page->Update(TargetsTrackingSettings().toString());
    EXPECT_EQ(page->Status(), CSettPage::Unchanged);
}

TEST(OptionPages, Screenshots)
{
    {
        FonctionalityBench b(true);
        // A default group is received before the picture is taken; without one the lists would
        // have no selection.
        b.receive(FonctionalitySettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "FonctionalitySettPage");
    }
    {
        PreviewBench b(true);
        b.receive(ImagePreviewSettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "ImagePreviewSettPage");
    }
    {
        SurveyBench b(true);
        b.receive(SurveySettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "SurveySettPage");
    }
    {
        TrackingBench b(true);
        b.receive(TargetsTrackingSettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "TargetsTrackingSettPage");
    }
}

}  // namespace optionpagestest
