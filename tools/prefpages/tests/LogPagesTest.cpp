// The log level and work-log pages: the level lists, the loggers of the
// program that shows the log page, groups of other sizes, Enter as Tab and
// the rights.
#include <gtest/gtest.h>

#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <utility>

#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "tools/prefpages/LogSettPage.h"
#include "tools/prefpages/LogWorkSettPage.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/tests/CalibPagesFixture.h"

namespace logpagestest {

using namespace calibtest;
using namespace prefpages;
using log4cplus::Logger;

using LogBench = PageBench<LogSettPage, LogSettings>;
using WorkBench = PageBench<LogWorkSettPage, LogWorkSettings>;

// The level lists in module order.
const unsigned kLevelLists[12] = {IDC_LOGL_CTRL,  IDC_LOGL_VISTLS, IDC_LOGL_RBLOC,    IDC_LOGL_OISCOMM,
                                  IDC_LOGL_OISPRSSCG, IDC_LOGL_RB, IDC_LOGL_RBSENS, IDC_LOGL_SBCAL,
                                  IDC_LOGL_STEREO, IDC_LOGL_TCIPCOMM, IDC_LOGL_TRGTLS, IDC_LOGL_VIDEO};

using testsupport::SavedHierarchy;

class LogPage : public ::testing::Test {
protected:
    // The console appender of the operator's program.
    log4cplus::SharedAppenderPtr attachConsole()
    {
        log4cplus::SharedAppenderPtr console(new log4cplus::NullAppender);
        console->setName("OmbrelViewerConsoleAppender");
        console->setThreshold(log4cplus::ALL_LOG_LEVEL);
        Logger::getRoot().addAppender(console);
        return console;
    }
    static bool exists(const std::string& name) { return Logger::getRoot().getHierarchy().exists(name); }
    // The text form of a group of these modules and levels.
    static std::string groupText(const std::vector<std::pair<std::string, unsigned>>& modules)
    {
        std::string text;
        for (const auto& m : modules) text += m.first + ";" + std::to_string(m.second) + ";";
        return text;
    }

    SavedHierarchy saved;
};

TEST_F(LogPage, AReceivedGroupSetsTheConsoleAndTheOperatorsLoggersNotTheServersNames)
{
    log4cplus::SharedAppenderPtr console = attachConsole();
    Logger program = Logger::getInstance("OmbrelSP");
    Logger conductor = Logger::getInstance("Conductor");
    conductor.setLogLevel(log4cplus::ERROR_LOG_LEVEL);
    Logger sightKit = Logger::getInstance("SightKit");

    LogBench b;
    ASSERT_TRUE(b.created);
    LogSettings g;
    g.setLevel(OAData::MOD_CONDUCTOR, OAData::LOG_DEBUG);
    g.setLevel(OAData::MOD_SIGHTKIT, OAData::LOG_ERROR);
    b.receive(g);
    EXPECT_EQ(console->getThreshold(), log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_EQ(program.getLogLevel(), log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_EQ(conductor.getLogLevel(), log4cplus::ERROR_LOG_LEVEL) << "module 0 is the operator's program";
    EXPECT_EQ(sightKit.getLogLevel(), log4cplus::ERROR_LOG_LEVEL);
    EXPECT_EQ(selected(b.item(IDC_LOGL_CTRL)), "P55");
    EXPECT_EQ(selected(b.item(IDC_LOGL_VISTLS)), "P52");
    EXPECT_EQ(selected(b.item(IDC_LOGL_VIDEO)), "P53");
    EXPECT_EQ(entries(b.item(IDC_LOGL_RB)), (std::vector<std::string>{"P50", "P51", "P52", "P53", "P54", "P55", "P56"}));
    // The captions stay those of the template.
    EXPECT_EQ(b.text(IDC_LOGL_CTRL_LABEL), "Console");
    EXPECT_EQ(b.text(IDC_LOGL_TCIPCOMM_LABEL), "TCP/IP Communication");

    // Each level, as received for module 0, and what the list shows.
    struct Case {
        unsigned level;
        log4cplus::LogLevel logger;
        const char* entry;
    };
    const Case cases[] = {{0, log4cplus::OFF_LOG_LEVEL, "P50"},   {1, log4cplus::OFF_LOG_LEVEL, "P51"},
                          {2, log4cplus::ERROR_LOG_LEVEL, "P52"}, {3, log4cplus::WARN_LOG_LEVEL, "P53"},
                          {4, log4cplus::INFO_LOG_LEVEL, "P54"},  {5, log4cplus::DEBUG_LOG_LEVEL, "P55"},
                          {6, log4cplus::TRACE_LOG_LEVEL, "P56"}, {9, log4cplus::OFF_LOG_LEVEL, "(none)"},
                          {7, log4cplus::OFF_LOG_LEVEL, "(none)"}};
    for (const Case& c : cases) {
        b.page.Update(groupText({{"Conductor", c.level}, {"SightKit", c.level}}));
        EXPECT_EQ(console->getThreshold(), c.logger) << c.level;
        EXPECT_EQ(program.getLogLevel(), c.logger) << c.level;
        EXPECT_EQ(sightKit.getLogLevel(), c.logger) << c.level;
        EXPECT_EQ(selected(b.item(IDC_LOGL_CTRL)), c.entry) << c.level;
        EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);
    }
    EXPECT_EQ(conductor.getLogLevel(), log4cplus::ERROR_LOG_LEVEL);
}

TEST_F(LogPage, AnEditReachesTheLoggersOnlyOnceApplied)
{
    log4cplus::SharedAppenderPtr console = attachConsole();
    Logger program = Logger::getInstance("OmbrelSP");
    Logger rodGauge = Logger::getInstance("RodGauge");
    LogBench b;
    b.receive(LogSettings());
    ASSERT_EQ(program.getLogLevel(), log4cplus::INFO_LOG_LEVEL);

    choose(b.page.m_hWnd, IDC_LOGL_CTRL, "P56");
    choose(b.page.m_hWnd, IDC_LOGL_SBCAL, "P52");
    EXPECT_EQ(b.user().level(OAData::MOD_CONDUCTOR), OAData::LOG_TRACE);
    EXPECT_EQ(b.user().level(OAData::MOD_RODGAUGE), OAData::LOG_ERROR);
    EXPECT_EQ(b.window.takeStates(), (std::vector<int>{CSettPage::Modified, CSettPage::Modified}));
    EXPECT_EQ(program.getLogLevel(), log4cplus::INFO_LOG_LEVEL);
    EXPECT_EQ(console->getThreshold(), log4cplus::INFO_LOG_LEVEL);
    EXPECT_EQ(rodGauge.getLogLevel(), log4cplus::WARN_LOG_LEVEL);

    b.page.SetApplied(false);
    EXPECT_EQ(program.getLogLevel(), log4cplus::TRACE_LOG_LEVEL);
    EXPECT_EQ(console->getThreshold(), log4cplus::TRACE_LOG_LEVEL);
    EXPECT_EQ(rodGauge.getLogLevel(), log4cplus::ERROR_LOG_LEVEL);
    EXPECT_EQ(b.window.takeStates(), (std::vector<int>{CSettPage::Applied}));

    // Edited again and cancelled: the list and the loggers keep the applied level.
    choose(b.page.m_hWnd, IDC_LOGL_CTRL, "P51");
    b.page.CancelModified();
    EXPECT_EQ(selected(b.item(IDC_LOGL_CTRL)), "P56");
    EXPECT_EQ(program.getLogLevel(), log4cplus::TRACE_LOG_LEVEL);
    b.page.SetApplied(true);
    EXPECT_EQ(b.window.takeStates().back(), CSettPage::Unchanged);
}

TEST_F(LogPage, LoggersThatDoNotExistAreNotMadeAndNoConsoleIsNeeded)
{
    // No console appender in this case.
    Logger present = Logger::getInstance("PrefPagesTestPresent");
    LogBench b;
    b.page.Update(groupText({{"Conductor", 2}, {"PrefPagesTestAbsent", 6}, {"PrefPagesTestPresent", 5}}));
    EXPECT_FALSE(exists("PrefPagesTestAbsent"));
    EXPECT_EQ(present.getLogLevel(), log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_EQ(selected(b.item(IDC_LOGL_RBLOC)), "P55");

    // A page whose window does not exist yet sets them as well.
    LogSettPage windowless;
    windowless.Update(groupText({{"Conductor", 2}, {"PrefPagesTestPresent", 6}}));
    EXPECT_EQ(present.getLogLevel(), log4cplus::TRACE_LOG_LEVEL);
    EXPECT_FALSE(exists("PrefPagesTestAbsent"));
}

TEST_F(LogPage, GroupsOfOtherSizesShowTheirFirstTwelveModulesAndSetEveryLogger)
{
    LogBench b;
    b.receive(LogSettings());
    // Eight modules: the last four lists lose their selections.
    std::vector<std::pair<std::string, unsigned>> eight;
    for (unsigned k = 0; k < 8; ++k) eight.emplace_back("PrefPagesTestModule" + std::to_string(k), k % 7);
    b.page.Update(groupText(eight));
    for (unsigned k = 0; k < 12; ++k)
        EXPECT_EQ(selected(b.item(kLevelLists[k])), k < 8 ? "P5" + std::to_string(k % 7) : "(none)") << k;
    // Choosing a level for a module the group does not hold stores nothing.
    choose(b.page.m_hWnd, IDC_LOGL_TRGTLS, "P54");
    EXPECT_EQ(b.user().moduleCount(), 8u);
    EXPECT_EQ(selected(b.item(IDC_LOGL_TRGTLS)), "(none)");
    EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);
    choose(b.page.m_hWnd, IDC_LOGL_SBCAL, "P54");
    EXPECT_EQ(b.user().level(OAData::MOD_RODGAUGE), OAData::LOG_INFO);

    // Fourteen modules: twelve shown, the thirteenth and fourteenth loggers set.
    Logger thirteenth = Logger::getInstance("PrefPagesTestThirteenth");
    Logger fourteenth = Logger::getInstance("PrefPagesTestFourteenth");
    std::vector<std::pair<std::string, unsigned>> fourteen;
    for (unsigned k = 0; k < 12; ++k) fourteen.emplace_back("PrefPagesTestModule" + std::to_string(k), 4);
    fourteen.emplace_back("PrefPagesTestThirteenth", 2);
    fourteen.emplace_back("PrefPagesTestFourteenth", 6);
    b.page.Update(groupText(fourteen));
    for (unsigned k = 0; k < 12; ++k) EXPECT_EQ(selected(b.item(kLevelLists[k])), "P54") << k;
    EXPECT_EQ(thirteenth.getLogLevel(), log4cplus::ERROR_LOG_LEVEL);
    EXPECT_EQ(fourteenth.getLogLevel(), log4cplus::TRACE_LOG_LEVEL);

    // No module at all.
    b.page.Update(std::string());
    EXPECT_EQ(b.user().moduleCount(), 14u) << "a text that does not parse leaves the group";
}

TEST_F(LogPage, EnterInAListMovesTheFocusToTheNextList)
{
    {
        LogBench b;
        b.receive(LogSettings());
        // Rows 1 to 2, and 6 to 7.
        const std::pair<unsigned, unsigned> steps[] = {{IDC_LOGL_OISCOMM, IDC_LOGL_OISPRSSCG},
                                                       {IDC_LOGL_CTRL, IDC_LOGL_VIDEO}};
        for (const auto& step : steps) {
            b.leaveTo(step.first);
            pressEnter();
            EXPECT_TRUE(b.focused(step.second)) << step.first;
            EXPECT_TRUE(win::IsWindow(b.page.m_hWnd));
        }
        EXPECT_EQ(b.page.Status(), CSettPage::Unchanged);
    }
    {
        WorkBench b;
        b.leaveTo(IDC_LW_SBC_DATA);
        pressEnter();
        EXPECT_TRUE(b.focused(IDC_LW_TIPC_DATA));
        b.leaveTo(IDC_LW_3D_STAT);
        pressEnter();
        EXPECT_TRUE(b.focused(IDC_LW_3D_STAT_LEVEL));
    }
}

TEST(LogWorkPage, ListsSelectByItemDataAndStoreTheChosenEntrysData)
{
    WorkBench b;
    ASSERT_TRUE(b.created);
    const std::vector<std::string> outputs = {"P50", "P109", "P110", "P111"};
    for (unsigned id : {IDC_LW_SBC_DATA, IDC_LW_TIPC_DATA, IDC_LW_3D_DATA, IDC_LW_SBC_STAT, IDC_LW_TIPC_STAT,
                        IDC_LW_3D_STAT})
        EXPECT_EQ(entries(b.item(id)), outputs) << id;
    EXPECT_EQ(entries(b.item(IDC_LW_3D_STAT_LEVEL)),
              (std::vector<std::string>{"P50", "P51", "P52", "P53", "P54", "P55", "P56"}));
    EXPECT_EQ(b.text(IDC_LW_SBC_DATA_LABEL), "P112");
    EXPECT_EQ(b.text(IDC_LW_3D_STAT_LABEL), "P117");

    LogWorkSettings g;
    g._tipCalibData = LogWorkSettings::OUT_CONSOLE;
    g._detectStatusLevel = 6;
    b.receive(g);
    EXPECT_EQ(selected(b.item(IDC_LW_SBC_DATA)), "P50");
    EXPECT_EQ(selected(b.item(IDC_LW_TIPC_DATA)), "P110");
    EXPECT_EQ(selected(b.item(IDC_LW_3D_STAT)), "P111");
    EXPECT_EQ(selected(b.item(IDC_LW_3D_STAT_LEVEL)), "P56");

    choose(b.page.m_hWnd, IDC_LW_3D_DATA, "P110");
    EXPECT_EQ(b.user()._detectionData, 2);
    choose(b.page.m_hWnd, IDC_LW_SBC_STAT, "P109");
    EXPECT_EQ(b.user()._sbcCalibStatus, 1);
    choose(b.page.m_hWnd, IDC_LW_3D_STAT_LEVEL, "P52");
    EXPECT_EQ(b.user()._detectStatusLevel, 2u);
    EXPECT_EQ(b.window.takeStates().back(), CSettPage::Modified);
    EXPECT_EQ(b.user()._tipCalibData, 2) << "the other fields keep theirs";

    // Values that match no entry leave their lists without a selection.
    b.page.Update("0 7 0 3 3 3 9");
    EXPECT_EQ(selected(b.item(IDC_LW_TIPC_DATA)), "(none)");
    EXPECT_EQ(selected(b.item(IDC_LW_3D_STAT_LEVEL)), "(none)");
    EXPECT_EQ(selected(b.item(IDC_LW_SBC_DATA)), "P50");
}

// Visible items per level.
template <class Bench>
void expectRights(Bench& b, const std::vector<Item>& items, const std::vector<std::uint32_t>& masks)
{
    ASSERT_TRUE(b.created);
    for (int level = 0; level < 5; ++level) {
        b.page.SetRights(static_cast<OmbrelUserLevel>(level));
        EXPECT_EQ(b.visibleItems(items), masks[static_cast<std::size_t>(level)]) << "level " << level;
    }
}

TEST_F(LogPage, LevelsTwoAndThreeSeeTheConsoleRowAndTheStatusRowsOnly)
{
    {
        LogBench b;
        expectRights(b,
                     {{IDC_LOGL_CTRL_LABEL, IDC_LOGL_CTRL},
                      {IDC_LOGL_VISTLS_LABEL, IDC_LOGL_VISTLS},
                      {IDC_LOGL_RBLOC_LABEL, IDC_LOGL_RBLOC},
                      {IDC_LOGL_OISCOMM_LABEL, IDC_LOGL_OISCOMM},
                      {IDC_LOGL_OISPRSSCG_LABEL, IDC_LOGL_OISPRSSCG},
                      {IDC_LOGL_SBCAL_LABEL, IDC_LOGL_SBCAL},
                      {IDC_LOGL_TRGTLS_LABEL, IDC_LOGL_TRGTLS},
                      {IDC_LOGL_VIDEO_LABEL, IDC_LOGL_VIDEO},
                      {IDC_LOGL_RBSENS_LABEL, IDC_LOGL_RBSENS},
                      {IDC_LOGL_RB_LABEL, IDC_LOGL_RB},
                      {IDC_LOGL_STEREO_LABEL, IDC_LOGL_STEREO},
                      {IDC_LOGL_TCIPCOMM_LABEL, IDC_LOGL_TCIPCOMM}},
                     {0, 0, 1, 1, 4095});
        EXPECT_EQ(b.page.GetId(), 2001u);
    }
    {
        WorkBench b;
        expectRights(b,
                     {{IDC_LW_SBC_DATA_LABEL, IDC_LW_SBC_DATA},
                      {IDC_LW_TIPC_DATA_LABEL, IDC_LW_TIPC_DATA},
                      {IDC_LW_3D_DATA_LABEL, IDC_LW_3D_DATA},
                      {IDC_LW_SBC_STAT_LABEL, IDC_LW_SBC_STAT},
                      {IDC_LW_TIPC_STAT_LABEL, IDC_LW_TIPC_STAT},
                      {IDC_LW_3D_STAT_LABEL, IDC_LW_3D_STAT},
                      {IDC_LW_3D_STAT_LEVEL, IDC_LW_3D_STAT_LEVEL}},
                     {0, 0, 120, 120, 127});
        EXPECT_EQ(b.page.GetId(), 2013u);
    }
}

TEST_F(LogPage, Screenshots)
{
    {
        LogBench b(true);
        b.receive(LogSettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "LogSettPage");
    }
    {
        WorkBench b(true);
        b.receive(LogWorkSettings());
        testsupport::saveScreenshot(testsupport::grabWindow(b.page.m_hWnd), "LogWorkSettPage");
    }
}

}  // namespace logpagestest
