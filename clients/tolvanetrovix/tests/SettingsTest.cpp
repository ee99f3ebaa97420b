// The plug-in's settings through the fake store on a host thread, called
// from a worker thread of its own apartment, with the recording driver.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "testing/ComTestSupport.h"

using testsupport::StaThread;
using tvptest::CallLog;

namespace {

const std::string kSection = "TolvaneTrovix Plugin";

// The log is declared before the store and the driver, which refer to it, and the threads after
// all three. Destruction runs backwards, so the threads go first and the log last.
struct PluginSettings : ::testing::Test {
    CallLog log;
    tvptest::FakeSettingsStore store{log};
    tvptest::RecordingDriver driver{log};
    StaThread host, worker;
    CTolvaneTrovixSettings& settings = CTolvaneTrovixSettings::instance();

    void SetUp() override
    {
        // Registering on the host thread ties the store to that apartment. The settings find the
        // store through the cookie of the installed driver.
        driver.cookie = host.run([this] {
            DWORD cookie = 0;
            testsupport::globalTable()->RegisterInterfaceInGlobal(&store, IID_HostSettingsStore, &cookie);
            return cookie;
        });
        ASSERT_NE(driver.cookie, 0u);
        tvp::installDriverLink(&driver);
    }
    void TearDown() override
    {
        // The link goes first, so the settings have no way to the store while its entry is
        // revoked. This also runs when the ASSERT in SetUp failed, with cookie 0.
        tvp::installDriverLink(nullptr);
        const DWORD cookie = driver.cookie;
        host.run([cookie] { testsupport::globalTable()->RevokeInterfaceFromGlobal(cookie); });
        // The settings object outlives the fixture, so the factor must not carry over into the
        // next test.
        settings.HostUnitsScalingFactorSet(1.0);
    }
    template <class F>
    auto onWorker(F f)
    {
        return worker.run(f);
    }
};

}  // namespace

TEST_F(PluginSettings, EveryKeyReadsAndWritesWithItsTypeAndTheSectionCallFollowsEachWrite)
{
    struct Case {
        const char* key;
        bool isDouble;
        // The cases call through the public setters and getters. isDouble only selects which store
        // call the log must show.
        std::function<void(CTolvaneTrovixSettings&)> write;
        std::string written;  // the value as the store logs it
        // Returns double for all types, so that one comparison serves them all: true becomes 1.0
        // and matches the written text "1".
        std::function<double(CTolvaneTrovixSettings&)> read;
    };
    using S = CTolvaneTrovixSettings;
    // The fractions 2.5, 0.75 and 0.125 are exact in binary, so they can be compared with == and
    // are logged without rounding digits.
    const Case cases[] = {
        {"AUTOMATIC_TRIGGER_DISTANCE_MM", true, [](S& s) { s.SetAutomaticTriggerDistanceMm(2.5); }, "2.5",
         [](S& s) { return s.GetAutomaticTriggerDistanceMm(); }},
        {"CONTINUOUS_DISTANCE_DIST_MM", true, [](S& s) { s.SetContinuousDistanceDistMm(0.75); }, "0.75",
         [](S& s) { return s.GetContinuousDistanceDistMm(); }},
        {"MEAS_AUTO_TRIGGER_TOLERANCE_MM", true, [](S& s) { s.SetMeasAutoTriggerToleranceMm(0.125); },
         "0.125", [](S& s) { return s.GetMeasAutoTriggerToleranceMm(); }},
        {"COMPENSATION_METHOD", false, [](S& s) { s.SetCompensationMethod(1); }, "1",
         [](S& s) { return s.GetCompensationMethod(); }},
        {"CONTINUOUS_TIME_DELAY_MS", false, [](S& s) { s.SetContinuousTimeDelayMs(250); }, "250",
         [](S& s) { return s.GetContinuousTimeDelayMs(); }},
        {"MEAS_AUTO_TRIGGER_DELAY_MS", false, [](S& s) { s.SetMeasAutoTriggerDelayMs(1500); }, "1500",
         [](S& s) { return s.GetMeasAutoTriggerDelayMs(); }},
        {"USE_AUTOMATIC_TRIGGER", false, [](S& s) { s.SetUseAutomaticTrigger(true); }, "1",
         [](S& s) { return s.GetUseAutomaticTrigger(); }},
        {"USE_MEAS_AUTO_TRIGGER", false, [](S& s) { s.SetUseMeasAutoTrigger(true); }, "1",
         [](S& s) { return s.GetUseMeasAutoTrigger(); }},
        {"USE_PROBE_AS_MOUSE", false, [](S& s) { s.SetUseProbeAsMouse(true); }, "1",
         [](S& s) { return s.GetUseProbeAsMouse(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        log.clear();
        const std::string path = kSection + "/" + c.key;
        onWorker([&] { c.write(settings); });
        // Comparing the whole log fixes the number and order of the calls: one typed write, then
        // the section call, and nothing else.
        EXPECT_EQ(log.all(), (std::vector<std::string>{
                                 std::string(c.isDouble ? "SetDouble " : "SetInt ") + path + "=" + c.written,
                                 "SectionWritten " + kSection}));
        // The call came from the worker but ran on the host's thread, as an object of that
        // apartment requires.
        EXPECT_EQ(store.lastThread, host.id());
        log.clear();
        EXPECT_EQ(onWorker([&] { return c.read(settings); }), std::stod(c.written));
        // The read shows up as one call to the store, so the value was fetched there and not taken
        // from a copy in the settings.
        EXPECT_EQ(log.all(), (std::vector<std::string>{(c.isDouble ? "GetDouble " : "GetInt ") + path}));
    }
    // A boolean written false is 0; one stored as 2 reads false.
    onWorker([&] { settings.SetUseProbeAsMouse(false); });
    EXPECT_EQ((store.ints[{kSection, "USE_PROBE_AS_MOUSE"}]), 0);
    store.ints[{kSection, "USE_PROBE_AS_MOUSE"}] = 2;
    EXPECT_FALSE(onWorker([&] { return settings.GetUseProbeAsMouse(); }));
    // From the host's own thread the store is called directly.
    EXPECT_EQ(host.run([&] { return settings.GetContinuousTimeDelayMs(); }), 250);
}

TEST_F(PluginSettings, ProbingModeTellsTheDriverBeforeTheSectionCall)
{
    onWorker([&] { settings.SetProbingMode(2); });
    // The value is stored before ModeSet, so a driver that reads the mode back on that call
    // already finds 2.
    EXPECT_EQ(log.all(), (std::vector<std::string>{"SetInt " + kSection + "/PROBING_MODE=2", "ModeSet 2",
                                                   "SectionWritten " + kSection}));
    EXPECT_EQ(onWorker([&] { return settings.GetProbingMode(); }), 2);
}

TEST_F(PluginSettings, WithoutAStoreReadsGiveZeroAndWritesAreLost)
{
    store.doubles[{kSection, "CONTINUOUS_DISTANCE_DIST_MM"}] = 4.0;
    store.ints[{kSection, "PROBING_MODE"}] = 1;
    store.ints[{kSection, "USE_PROBE_AS_MOUSE"}] = 1;
    auto readAll = [&] {
        return onWorker([&] {
            return settings.GetContinuousDistanceDistMm() + settings.GetProbingMode() +
                   (settings.GetUseProbeAsMouse() ? 1 : 0);
        });
    };
    // 4.0 + 1 + 1 = 6.0. This proves that the store is reachable before the cases cut it off, so a
    // later 0.0 comes from the case.
    ASSERT_EQ(readAll(), 6.0);
    const std::uint32_t cookie = driver.cookie;
    struct Case {
        const char* what;
        std::function<void()> arrange, restore;
    };
    // Each case breaks a different link on the way from the settings through the driver and its
    // cookie to the store, and puts it back afterwards.
    const Case cases[] = {
        {"no site cookie", [&] { driver.cookie = 0; }, [&] { driver.cookie = cookie; }},
        {"no driver", [&] { tvp::installDriverLink(nullptr); }, [&] { tvp::installDriverLink(&driver); }},
        {"a cookie the table does not know", [&] { driver.cookie = cookie + 1000; },
         [&] { driver.cookie = cookie; }},
        {"a failing store", [&] { store.failWith = E_FAIL; }, [&] { store.failWith = S_OK; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(readAll(), 0.0);
        // Both values differ from the stored ones, so a write that got through would change the
        // sum after the restore: 9 + 1 + 1 = 11 for the distance alone, 4 + 1 + 0 = 5 for the
        // boolean alone.
        onWorker([&] {
            settings.SetContinuousDistanceDistMm(9.0);
            settings.SetUseProbeAsMouse(false);
        });
        c.restore();
        EXPECT_EQ(readAll(), 6.0);
    }
    // Outside any apartment the table cannot be reached either.
    double outside = -1;
    // A plain std::thread has not initialised COM. The join comes before the result is read, and
    // the starting value -1 tells a returned 0 from no result.
    std::thread([&] { outside = settings.GetContinuousDistanceDistMm(); }).join();
    EXPECT_EQ(outside, 0.0);
}

TEST_F(PluginSettings, PluginDescribesItsSettingsToTheHost)
{
    using M = tvp::PluginSettingsMembers;
    ULONG n = 99;
    EXPECT_EQ(M::GetDoubleSettingCount(&n), S_OK);
    // The counts match the keys tested above: three doubles, and six integers plus PROBING_MODE.
    // Valid indices are therefore 0 to 2 and 0 to 6.
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(M::GetIntSettingCount(&n), S_OK);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(M::GetStringSettingCount(&n), S_OK);
    EXPECT_EQ(n, 0u);
    // 1 is S_FALSE, which FAILED() does not treat as an error, so a caller has to compare with
    // S_OK.
    for (auto count : {&M::GetDoubleSettingCount, &M::GetIntSettingCount, &M::GetStringSettingCount})
        EXPECT_EQ(count(nullptr), 1);

    BSTR key = com::toBstr("replaced");  // freed by the call
    ULONG value = 99;
    // Each flag starts at the opposite of what is expected, so a flag the call did not write would
    // be noticed.
    VARIANT_BOOL f1 = 0, f2 = 1, f3 = 1;
    ASSERT_EQ(M::GetIntSetting(3, &key, &value, &f1, &f2, &f3), S_OK);
    EXPECT_EQ(com::fromBstr(key), "PROBING_MODE");
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(f1, VARIANT_TRUE);
    EXPECT_EQ(f2, VARIANT_FALSE);
    EXPECT_EQ(f3, VARIANT_FALSE);
    ASSERT_EQ(M::GetIntSetting(1, &key, &value, &f1, &f2, &f3), S_OK);
    EXPECT_EQ(com::fromBstr(key), "CONTINUOUS_TIME_DELAY_MS");
    EXPECT_EQ(value, 100u);
    double d = 0;
    ASSERT_EQ(M::GetDoubleSetting(2, &key, &d, &f1, &f2, &f3), S_OK);
    EXPECT_EQ(com::fromBstr(key), "MEAS_AUTO_TRIGGER_TOLERANCE_MM");
    EXPECT_EQ(d, 0.2);

    // Outside the table, or with an out argument missing: 1, nothing written.
    BSTR before = key;
    value = 77;
    // 7 and, for the doubles, 3 are the first indices past the end; -1 covers the other side.
    EXPECT_EQ(M::GetIntSetting(7, &key, &value, &f1, &f2, &f3), 1);
    EXPECT_EQ(M::GetIntSetting(-1, &key, &value, &f1, &f2, &f3), 1);
    EXPECT_EQ(M::GetDoubleSetting(3, &key, &d, &f1, &f2, &f3), 1);
    EXPECT_EQ(M::GetIntSetting(0, &key, &value, &f1, nullptr, &f3), 1);
    EXPECT_EQ(M::GetDoubleSetting(0, nullptr, &d, &f1, &f2, &f3), 1);
    // This compares the pointers, not the text: a refused call must neither free nor replace the
    // caller's string.
    EXPECT_EQ(key, before);
    EXPECT_EQ(value, 77u);
    BSTR text = nullptr;
    // Although the string count is 0, index 0 gives S_OK and leaves text null. Only the missing
    // argument gives 1.
    EXPECT_EQ(M::GetStringSetting(0, &key, &text, &f1, &f2, &f3), S_OK);
    EXPECT_EQ(M::GetStringSetting(0, &key, nullptr, &f1, &f2, &f3), 1);
    EXPECT_EQ(text, nullptr);
    // The caller owns the string that the last successful call left in key.
    SysFreeString(key);
}

TEST_F(PluginSettings, HostUnitsFactorRefusesWhatIsNotAFiniteNumberAboveZero)
{
    using M = tvp::PluginSettingsMembers;
    ASSERT_EQ(M::UnitsScalingFactorSet(2.0), S_OK);
    // Drops the entry for the valid 2.0, so that the empty log below speaks only for the refused
    // values.
    log.clear();
    // NaN and infinity need their own check: NaN <= 0 is false, and infinity is above zero.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(M::UnitsScalingFactorSet(bad), 1);
        EXPECT_EQ(settings.HostUnitsScalingFactorGet(), 2.0);
    }
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(M::UnitsScalingFactorSet(25.4), S_OK);
    EXPECT_EQ(settings.HostUnitsScalingFactorGet(), 25.4);
    // 25.4 has no exact double; written with 17 significant digits it reads 25.399999999999999.
    EXPECT_EQ(log.all(), std::vector<std::string>{"UnitsSet 25.399999999999999"});
}
