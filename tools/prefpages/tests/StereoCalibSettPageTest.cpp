// The stereo calibration page: the scale-bar and trajectory lists, the
// rights of level 0, the real-valued boxes, Enter as Tab, and the lists and
// the group as they come from the server.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <list>

#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "settings/StereoCalibSettings.h"
#include "testing/DoorTalkTestSupport.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/StereoCalibSettPage.h"
#include "tools/prefpages/tests/CalibPagesFixture.h"

namespace stereopagetest {

using namespace calibtest;
using namespace prefpages;

using Bench = PageBench<StereoCalibSettPage, StereoCalibSettings>;

// The position of a row is its bit in the masks below: the scale-bar list is bit 6 (0x40) and the
// trajectory list bit 11 (0x800). Check boxes are their own caption, so they name the same id
// twice.
const std::vector<Item> kItems = {
    {IDC_SC_PROCESS_OC, IDC_SC_PROCESS_OC},
    {IDC_SC_XY_ACQ_LABEL, IDC_SC_XY_ACQ},
    {IDC_SC_Z_ACQ_LABEL, IDC_SC_Z_ACQ},
    {IDC_SC_RESIGN_ACQ_LABEL, IDC_SC_RESIGN_ACQ},
    {IDC_SC_EPIPOLAR_RMS_LABEL, IDC_SC_EPIPOLAR_RMS},
    {IDC_SC_METRIC_RMS_LABEL, IDC_SC_METRIC_RMS},
    {IDC_SC_SB_LABEL, IDC_SC_SB_LIST},
    {IDC_SC_EPIPOLAR_WEIGHT_LABEL, IDC_SC_EPIPOLAR_WEIGHT},
    {IDC_SC_METRIC_WEIGHT_LABEL, IDC_SC_METRIC_WEIGHT},
    {IDC_SC_ALLOW_FREE, IDC_SC_ALLOW_FREE},
    {IDC_SC_ALLOW_CHOICE, IDC_SC_ALLOW_CHOICE},
    {IDC_SC_TJ_LABEL, IDC_SC_TJ_LIST},
};

// The fields not set here keep their defaults, which is what later tests expect back when a box
// refuses its input.
StereoCalibSettings group(const std::string& sbName, const std::string& trajectory = "trajA")
{
    StereoCalibSettings g;
    g._sbName = sbName;
    g._sTrajectoryFullPath = trajectory;
    return g;
}

TEST(StereoCalibPage, ScaleBarsAreListedByTheirNumberAndChoosingOneStoresTheWholeName)
{
    Bench b;
    ASSERT_TRUE(b.created);
    b.receive(group(""));
    // The entry is the part before the first '-', less its first 8 characters if it has that many.
    // "LongScaleBar99-a-b" gives "LongScaleBar99" and then "eBar99"; "ScaleBar-x" gives nothing;
    // "Bar12" is shorter than 8 and stays whole.
    std::vector<std::string> names = {"ScaleBar0815-horiz", "ScaleBar0420-45deg", "Bar12", "ScaleBar-x",
                                      "ScaleBar7777", "LongScaleBar99-a-b"};
    std::vector<std::string> infos = {"i0815", "i0420", "i12", "i8", "i7777", "i99"};
    b.page.setScaleBarList(names, infos);
    // Sorted by the box; a part of exactly 8 characters lists as an empty entry.
    EXPECT_EQ(entries(b.item(IDC_SC_SB_LIST)),
              (std::vector<std::string>{"", "0420", "0815", "7777", "Bar12", "eBar99"}));

    // The box sorts its entries, so an entry's position is not that of its name in `names`:
    // "ScaleBar-x" is fourth there but first in the box. A choice must still find the matching
    // full name and info text.
    choose(b.page.m_hWnd, IDC_SC_SB_LIST, "0420");
    EXPECT_EQ(b.user()._sbName, "ScaleBar0420-45deg");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "i0420");
    choose(b.page.m_hWnd, IDC_SC_SB_LIST, "");
    EXPECT_EQ(b.user()._sbName, "ScaleBar-x");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "i8");
    // One message for the received group and one for each choice. Filling the list adds none.
    EXPECT_EQ(b.window.takeStates(),
              (std::vector<int>{CSettPage::Unchanged, CSettPage::Modified, CSettPage::Modified}));

    std::vector<std::string> trajectories = {"trajB", "trajA", ""};
    // Trajectories are listed whole, and an empty one keeps its entry. The group received before
    // holds "trajA", so that entry is selected as soon as the list arrives.
    b.page.setTrajectoryList(trajectories);
    EXPECT_EQ(entries(b.item(IDC_SC_TJ_LIST)), (std::vector<std::string>{"", "trajA", "trajB"}));
    EXPECT_EQ(selected(b.item(IDC_SC_TJ_LIST)), "trajA");
    choose(b.page.m_hWnd, IDC_SC_TJ_LIST, "trajB");
    EXPECT_EQ(b.user()._sTrajectoryFullPath, "trajB");
}

// The operator opens the scale bars' list with Alt+Down, moves in it and
// takes an entry with Return.
TEST(StereoCalibPage, TheOperatorChoosesAScaleBarWithTheKeys)
{
    Bench b;
    ASSERT_TRUE(b.created);
    b.receive(group(""));
    std::vector<std::string> names = {"ScaleBar0815-horiz", "ScaleBar0420-45deg"};
    std::vector<std::string> infos = {"i0815", "i0420"};
    b.page.setScaleBarList(names, infos);
    const win::HWND combo = b.item(IDC_SC_SB_LIST);
    win::SetFocus(combo);
    testsupport::InputDriver input;
    input.key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0), 1);
    // Home goes to the first sorted entry, "0420", whatever was selected before, so one Down
    // always lands on "0815".
    input.key(Qt::Key_Home);
    input.key(Qt::Key_Down);
    input.key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(b.user()._sbName, "ScaleBar0815-horiz");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "i0815");
}

TEST(StereoCalibPage, AReceivedGroupSelectsItsEntriesOnceTheListsHaveArrived)
{
    Bench b;
    // The group arrives before either list. Its names have to be kept in the settings, as the
    // boxes have no entry to select yet.
    b.receive(group("ScaleBar0815-horiz", "trajB"));
    EXPECT_EQ(selected(b.item(IDC_SC_SB_LIST)), "(none)") << "no list yet";
    EXPECT_EQ(selected(b.item(IDC_SC_TJ_LIST)), "(none)");

    std::vector<std::string> names = {"ScaleBar0815-horiz", "ScaleBar0420-45deg"};
    std::vector<std::string> infos = {"calibrated 2026-03-01", "never"};
    b.page.setScaleBarList(names, infos);
    std::vector<std::string> trajectories = {"trajA", "trajB"};
    b.page.setTrajectoryList(trajectories);
    EXPECT_EQ(selected(b.item(IDC_SC_SB_LIST)), "0815");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "calibrated 2026-03-01");
    EXPECT_EQ(selected(b.item(IDC_SC_TJ_LIST)), "trajB");
    // Selecting entries to match the group is not an edit, so filling the lists leaves the state
    // alone.
    EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);

    // Names that match no entry leave the selections and are kept as received.
    b.receive(group("ScaleBar9999-horiz", "trajZ"));
    EXPECT_EQ(selected(b.item(IDC_SC_SB_LIST)), "0815");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "calibrated 2026-03-01");
    EXPECT_EQ(selected(b.item(IDC_SC_TJ_LIST)), "trajB");
    EXPECT_EQ(b.user()._sbName, "ScaleBar9999-horiz");
    EXPECT_EQ(b.user()._sTrajectoryFullPath, "trajZ");
}

TEST(StereoCalibPage, ABarWithoutItsTextInTheListShowsNone)
{
    Bench b;
    std::vector<std::string> names = {"ScaleBar0001-h", "ScaleBar0002-h", "ScaleBar0003-h"};
    // There are fewer texts than names, so the second and third bars have none. The info line must
    // then be emptied; otherwise it would still show "first" for another bar.
    std::vector<std::string> infos = {"first"};
    b.page.setScaleBarList(names, infos);
    b.receive(group("ScaleBar0001-h"));
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "first");
    b.receive(group("ScaleBar0003-h"));
    EXPECT_EQ(selected(b.item(IDC_SC_SB_LIST)), "0003");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "");
    choose(b.page.m_hWnd, IDC_SC_SB_LIST, "0002");
    EXPECT_EQ(b.user()._sbName, "ScaleBar0002-h");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "");
}

TEST(StereoCalibPage, LevelZeroSeesTheTrajectoryOnlyOnceTheChoiceIsAppliedAndTheRightsAreSetAgain)
{
    Bench b;
    b.receive(group(""));
    // 0x40 is the scale-bar list alone. 0xE40 adds bits 9 to 11: the two permission boxes and the
    // trajectories. 0xE7F adds bits 0 to 5 and lacks bits 7 and 8, the two weights, which 0xFFF
    // includes.
    const std::uint32_t masks[] = {0x40, 0xE40, 0xE7F, 0xE7F, 0xFFF};
    for (int level = 0; level < 5; ++level) {
        b.page.SetRights(static_cast<OmbrelUserLevel>(level));
        EXPECT_EQ(b.visibleItems(kItems), masks[level]) << "level " << level;
        // The info line is not in kItems because no mask bit governs it: it stays visible at every
        // level.
        EXPECT_TRUE(styleVisible(b.item(IDC_SC_SB_INFO_LABEL)) && styleVisible(b.item(IDC_SC_SB_INFO)));
    }

    // The check box is hidden at level 0, so the click is made at level 4. Level 0 goes by the
    // applied copy, and it is looked at when SetRights runs, so both steps have to come first.
    b.page.SetRights(USER_LEVEL_4);
    win::SendMessage(b.item(IDC_SC_ALLOW_CHOICE), win::BM_CLICK, 0, 0);
    EXPECT_TRUE(b.user()._bAllowTrajectoryChoice);
    b.page.SetRights(USER_LEVEL_0);
    EXPECT_EQ(b.visibleItems(kItems), 0x40u) << "checked, not applied";
    b.page.SetApplied(false);
    EXPECT_EQ(b.visibleItems(kItems), 0x40u) << "applied, rights not set again";
    b.page.SetRights(USER_LEVEL_0);
    EXPECT_EQ(b.visibleItems(kItems), 0x800u | 0x40u);

    StereoCalibSettings allowed = group("");
    // A received group fills the applied copy too, so SetApplied is not needed here. SetRights
    // still is.
    allowed._bAllowTrajectoryChoice = true;
    b.receive(allowed);
    b.page.SetRights(USER_LEVEL_0);
    EXPECT_EQ(b.visibleItems(kItems), 0x840u) << "received with the choice";
    b.receive(group(""));
    b.page.SetRights(USER_LEVEL_0);
    EXPECT_EQ(b.visibleItems(kItems), 0x40u);
}

TEST(StereoCalibPage, RealBoxesHoldZeroWhileTypedAndTakeTheirValueWhenLeftWithinZeroToOne)
{
    Bench b;
    StereoCalibSettings g = group("");
    g._epipolarRmsThreshold = 0.04;
    b.receive(g);
    ASSERT_EQ(b.text(IDC_SC_EPIPOLAR_RMS), "0.040000");
    // Each row gives the typed text, whether it is accepted, and the value and text once the box
    // is left. Both limits are allowed. The whole text must be a number with a decimal point, so a
    // comma or a trailing blank is refused, and so is an empty box. Refused input brings back the
    // applied 0.04.
    expectRealBox(b, IDC_SC_EPIPOLAR_RMS, IDC_SC_XY_ACQ, &StereoCalibSettings::_epipolarRmsThreshold,
                  {{"0.5", true, 0.5, "0.500000"},
                   {"1", true, 1.0, "1.000000"},
                   {"0", true, 0.0, "0"},
                   {"1.5", false, 0.04, "0.040000"},
                   {"-0.1", false, 0.04, "0.040000"},
                   {"abc", false, 0.04, "0.040000"},
                   {"0,5", false, 0.04, "0.040000"},
                   {"0.5 ", false, 0.04, "0.040000"},
                   {"", false, 0.04, "0.040000"}});
    // While the text is being typed the field is 0, which differs from the applied 0.04, so the
    // state is already Modified before the value is taken.
    b.typeInto(IDC_SC_EPIPOLAR_RMS, "0.5");
    EXPECT_EQ(b.page.Status(), CSettPage::Modified) << "held at 0";
    b.leaveTo(IDC_SC_XY_ACQ);
    // 0.5 was taken on leaving but not applied. Refusing 7 therefore goes back to 0.04.
    b.typeInto(IDC_SC_EPIPOLAR_RMS, "7");
    b.leaveTo(IDC_SC_XY_ACQ);
    EXPECT_EQ(b.user()._epipolarRmsThreshold, 0.04) << "the applied value, not the last one left";
    // The other real boxes check the same limits into their own fields.
    b.typeInto(IDC_SC_METRIC_WEIGHT, "0.75");
    b.leaveTo(IDC_SC_XY_ACQ);
    EXPECT_EQ(b.user()._metricWeight, 0.75);
    b.typeInto(IDC_SC_METRIC_RMS, "2");
    b.leaveTo(IDC_SC_XY_ACQ);
    // The received group left this field at its default, so the default is also the applied value
    // that comes back.
    EXPECT_EQ(b.user()._metricRmsThreshold, StereoCalibSettings()._metricRmsThreshold);
    EXPECT_TRUE(b.focused(IDC_SC_METRIC_RMS));
}

TEST(StereoCalibPage, CountsKeepTheirLowSixteenBitsChecksTheirStateAndReceivedZerosAreShown)
{
    Bench b;
    // The field keeps 16 bits: 70000 - 65536 = 4464, and the box is rewritten to show it. In the
    // same way 65536 below becomes 0, with no error box.
    b.typeInto(IDC_SC_Z_ACQ, "70000");
    EXPECT_EQ(b.user()._zSbDetectionCount, 4464);
    EXPECT_EQ(b.text(IDC_SC_Z_ACQ), "4464");
    b.typeInto(IDC_SC_XY_ACQ, "12");
    b.typeInto(IDC_SC_RESIGN_ACQ, "65536");
    EXPECT_EQ(b.user()._xySbDetectionCount, 12);
    EXPECT_EQ(b.user()._maxTryCount, 0);
    // The check boxes store their state.
    win::SendMessage(b.item(IDC_SC_PROCESS_OC), win::BM_CLICK, 0, 0);
    win::SendMessage(b.item(IDC_SC_ALLOW_FREE), win::BM_CLICK, 0, 0);
    EXPECT_FALSE(b.user()._estimateOpticalCenters);
    EXPECT_TRUE(b.user()._bAllowFreeCalib);

    StereoCalibSettings g = group("");
    // A value other than 0 comes first, so that the 0 is a real change the box has to show. It
    // appears with six decimals, while a typed "0" is left as it is.
    g._metricWeight = 0.3;
    b.receive(g);
    EXPECT_EQ(b.text(IDC_SC_METRIC_WEIGHT), "0.300000");
    g._metricWeight = 0.0;
    b.receive(g);
    EXPECT_EQ(b.text(IDC_SC_METRIC_WEIGHT), "0.000000") << "a received 0 is shown";
}

TEST(StereoCalibPage, EnterInARealBoxMovesTheFocusToTheNextControlAndTakesTheValue)
{
    Bench b;
    b.receive(group(""));
    b.typeInto(IDC_SC_EPIPOLAR_WEIGHT, "0.25");
    ASSERT_TRUE(b.focused(IDC_SC_EPIPOLAR_WEIGHT));
    // Enter acts by moving the focus, and losing the focus is what takes the value. Both therefore
    // share the check made when a box is left in any other way.
    pressEnter();
    EXPECT_TRUE(b.focused(IDC_SC_METRIC_WEIGHT));
    EXPECT_EQ(b.user()._epipolarWeight, 0.25);
    EXPECT_EQ(b.text(IDC_SC_EPIPOLAR_WEIGHT), "0.250000");
    EXPECT_TRUE(win::IsWindow(b.page.m_hWnd)) << "Enter does not end the page";

    // A refused value keeps the focus in its box.
    b.typeInto(IDC_SC_METRIC_WEIGHT, "3");
    // 3 is above the limit of 1, so the focus does not move on and the field goes back to its
    // applied value, here the default.
    pressEnter();
    EXPECT_TRUE(b.focused(IDC_SC_METRIC_WEIGHT));
    EXPECT_EQ(b.user()._metricWeight, StereoCalibSettings()._metricWeight);
}

// What the operator's program does with the settings service's events.
class PageFeed : public oisa::SettingsToUCB {
public:
    // Keeps a reference, so the page must outlive this object.
    explicit PageFeed(StereoCalibSettPage& page) : _page(page) {}
    void onScaleBarList(std::list<std::string>& names, std::list<std::string>& infos) override
    {
        // The service delivers std::list while the page is given vectors, so both lists are copied
        // in order. That keeps each info text at the index of its bar.
        std::vector<std::string> n(names.begin(), names.end()), i(infos.begin(), infos.end());
        _page.setScaleBarList(n, i);
    }
    void onTrajectoryList(std::list<std::string>& trajectories) override
    {
        std::vector<std::string> t(trajectories.begin(), trajectories.end());
        _page.setTrajectoryList(t);
    }
    void onSettings(OAData::SettingTypes group, std::string text) override
    {
        // Settings of every type come through this one callback. Texts of other groups must not
        // reach the page, which could not parse them as its own class.
        if (group == OAData::SETTINGS_STEREO_CALIB) _page.Update(text);
    }

private:
    StereoCalibSettPage& _page;
};

TEST(StereoCalibPage, TheListsAndTheGroupComeFromTheServer)
{
    // Declared before the doors and coders, so it is destroyed after them and the feed's reference
    // stays valid while they exist.
    Bench b;
    testsupport::LoopbackDoors doors;
    auto server = boost::make_shared<oisa::SettingsForUDoorCoder>();
    auto user = boost::make_shared<oisa::UforSettingsDoorCoder>();
    // The path is server coder, loopback doors, user coder, PageFeed, page. The calls on `server`
    // below thus go through the coding at both ends before the page sees them.
    user->setCallback(boost::make_shared<PageFeed>(b.page));
    doors.server->addCoder(server, doors.server, -1);
    doors.user->addCoder(user, doors.user, -1);

    StereoCalibSettings g = group("ScaleBar0420-45deg", "trajK7");
    g._epipolarWeight = 0.5;
    // The group is sent ahead of the lists, so the selections checked below can be made only when
    // the lists arrive.
    server->onSettings(OAData::SETTINGS_STEREO_CALIB, g.toString());
    std::list<std::string> names = {"ScaleBar0815-horiz", "ScaleBar0420-45deg"};
    std::list<std::string> infos = {"text 0815", "text 0420"};
    server->onScaleBarList(names, infos);
    std::list<std::string> trajectories = {"trajK7", "trajK8", ""};
    server->onTrajectoryList(trajectories);

    EXPECT_EQ(entries(b.item(IDC_SC_SB_LIST)), (std::vector<std::string>{"0420", "0815"}));
    EXPECT_EQ(selected(b.item(IDC_SC_SB_LIST)), "0420");
    EXPECT_EQ(b.text(IDC_SC_SB_INFO), "text 0420");
    EXPECT_EQ(selected(b.item(IDC_SC_TJ_LIST)), "trajK7");
    EXPECT_EQ(b.text(IDC_SC_EPIPOLAR_WEIGHT), "0.500000");
    // Looks at the last message alone: however many arrived on the way, the page must end with
    // nothing to apply or store.
    EXPECT_EQ(b.window.takeStates().back(), CSettPage::Unchanged);
    EXPECT_FALSE(*b.page.Data() != g) << "what the page holds is the group sent";
}

TEST(StereoCalibPage, Screenshot)
{
    Bench b(true);
    std::vector<std::string> names = {"ScaleBar0815-horiz", "ScaleBar0420-45deg"};
    std::vector<std::string> infos = {"2026-03-01", "2025-11-20"};
    b.page.setScaleBarList(names, infos);
    std::vector<std::string> trajectories = {"trajectoryK7", "trajectoryK8"};
    b.page.setTrajectoryList(trajectories);
    // Sent after both lists, so the picture shows a selected scale bar with its info text and a
    // selected trajectory.
    b.receive(group("ScaleBar0815-horiz", "trajectoryK7"));
    const QImage shot = testsupport::grabWindow(b.page.m_hWnd);
    ASSERT_FALSE(shot.isNull());
    testsupport::saveScreenshot(shot, "StereoCalibSettPage");
}

}  // namespace stereopagetest
