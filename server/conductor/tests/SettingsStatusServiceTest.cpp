// The server sides of the settings and status services, over loopback
// clients.

#include "server/conductor/OAUtoSettingsCB.h"
#include "server/conductor/OAUtoStatusCB.h"

#include <gtest/gtest.h>

#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "server/conductor/tests/DataServicesFixture.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Settings.h"
#include "settings/SurveySettings.h"

namespace settingsstatusservicetest {

using dataservices::Calls;
using dataservices::Client;
using dataservices::Server;
using testsupport::joinTexts;

// The onSettings events of every group of the store but `skip`, as sent.
Calls groups(const AppSettings& store, int skip = -1)
{
    Calls calls;
    for (int t = 0; t < OAData::SETTINGS_COUNT; ++t) {
        if (t == skip) continue;
        const auto type = static_cast<OAData::SettingTypes>(t);
        calls.push_back("onSettings " + std::to_string(t) + " [" +
                        store.getSettings(type)->toString() + "]");
    }
    return calls;
}

struct SettingsService {
    SettingsService()
    {
        for (const char* leaf : {"bar1-horiz.sb", "bar1-45deg.sb", "bar2-horiz.sb"})
            testsupport::writeFile((s.tree.data() / "calibration sticks" / leaf).string(), "sb");
        // bar2 is incomplete: no 45-degree file.
        testsupport::writeFile((s.tree.data() / "trajectories" / "t1.sbtj").string(), "tj");
        c.join(s);
    }
    // The lists as the store gives them.
    Calls lists() const
    {
        std::vector<std::string> second;
        const std::vector<std::string> first = s.settings->getScaleBarList(second);
        const std::vector<std::string> trajectories = s.settings->getTrajectoryList();
        return {"onScaleBarList [" + joinTexts({first.begin(), first.end()}) + "] [" +
                    joinTexts({second.begin(), second.end()}) + "]",
                "onTrajectoryList [" + joinTexts({trajectories.begin(), trajectories.end()}) + "]"};
    }
    Calls ask(std::size_t n) { return Client::take(*c.settingsEvents, n); }

    Server s;
    Client c;
};

Calls concat(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SettingsService, GetAllSendsEveryGroupTheListsAndWhetherTheStoreIsSaved)
{
    SettingsService t;
    t.c.settings->onGetAll(false);
    EXPECT_EQ(t.ask(20), concat(concat(groups(*t.s.settings), t.lists()), {"onModified true"}));

    SurveySettings survey;
    t.s.settings->getSettings(OAData::SETTINGS_SURVEY, &survey);
    survey._maxSessionCount += 1;
    t.s.settings->setSettings(OAData::SETTINGS_SURVEY, &survey);
    t.c.settings->onGetAll(false);
    EXPECT_EQ(t.ask(20).back(), "onModified false");
    // Reloading drops the change.
    t.c.settings->onGetAll(true);
    EXPECT_EQ(t.ask(20).back(), "onModified true");
}

TEST(SettingsService, ModifyingTheCompensationSwitchSendsTheOtherGroups)
{
    SettingsService t;
    CameraProcessingSettings camera;
    t.s.settings->getSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    camera._bTemperatureUVComp = !camera._bTemperatureUVComp;
    t.c.settings->onModify(OAData::SETTINGS_CAMERA_PROCESSING, camera.toString());
    const Calls got = t.ask(17);
    EXPECT_EQ(got, concat(groups(*t.s.settings, 0), {"onModified 0 true"}));
    CameraProcessingSettings now;
    t.s.settings->getSettings(OAData::SETTINGS_CAMERA_PROCESSING, &now);
    EXPECT_EQ(now._bTemperatureUVComp, camera._bTemperatureUVComp);

    SurveySettings survey;
    t.s.settings->getSettings(OAData::SETTINGS_SURVEY, &survey);
    survey._maxSessionCount += 3;
    t.c.settings->onModify(OAData::SETTINGS_SURVEY, survey.toString());
    EXPECT_EQ(t.ask(1), Calls{"onModified 11 true"});
    t.c.settings->onSave();
    EXPECT_EQ(t.ask(1), Calls{"onSaved true"});
}

// A type outside the store or a text the group refuses: no reply (the save
// answers first), the store unchanged.
TEST(SettingsService, BadTypeOrTextChangesNothingAndIsNotAnswered)
{
    SettingsService t;
    testsupport::LogCapture log("Conductor");
    t.c.settings->onModify(static_cast<OAData::SettingTypes>(17), "anything");
    t.c.settings->onModify(OAData::SETTINGS_SURVEY, "not a survey group");
    t.c.settings->onSave();
    EXPECT_EQ(t.ask(1), Calls{"onSaved true"});
    EXPECT_TRUE(log.contains("Bad settings Id : 17"));
    EXPECT_FALSE(t.s.settings->areSettingsModified());
}

// The four statuses reach the requester alone; mode, action and reference
// frame reach every client.
TEST(StatusService, GetStatusAnswersTheRequesterThenEveryClient)
{
    Server s;
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    monitor.setProbeStatus(static_cast<StatusData::ProbeStatus>(13));
    monitor.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(4));
    monitor.setCSStatus(static_cast<StatusData::CSStatus>(1));
    monitor.setCSNbIdent(5);
    Rb::Stiffset ref("ref");
    for (int i = 0; i < 3; ++i) ref.insertTarget(i, i, 2.0 * i, 1.0);
    s.ctrl->getRefFrame()->setStiffset(ref);
    s.ctrl->getRefFrame()->detectIt(true);
    Client a, b;
    a.join(s);
    b.join(s);

    a.status->onGetStatus();
    const Calls broadcast{"onModeSet 0", "onInfoAction 0 -1", "onReferenceFrame [ref] true"};
    EXPECT_EQ(Client::take(*a.oaEvents, 3), broadcast);
    EXPECT_EQ(Client::take(*b.oaEvents, 3), broadcast);
    EXPECT_EQ(a.statusEvents->calls, (Calls{"onSensorStatus 1", "onProbeStatus 13",
                                            "onProbeDetectStatus 4", "onCSStatus 1 5"}));
    EXPECT_EQ(b.statusEvents->calls, Calls{});
    EXPECT_FALSE(monitor.hasProbeDetectionChanged());
    EXPECT_FALSE(monitor.hasCsStatusChanged());
}

}  // namespace settingsstatusservicetest
