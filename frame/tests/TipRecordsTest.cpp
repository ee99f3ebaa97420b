/*
 * Checks tips and their calibrations on their own, without a database: the values they hold, the
 * edits that drop calibrations, the independence of copies and the round trip through archives.
 * Most calibrations come from calibAt, so the x read by calibX tells which one a tip holds. The
 * archive test compares whole tips with expectSameTip.
 */
#include "frame/TipDB.h"
#include "frame/TipDBArchive.h"
#include "frame/tests/TipTestSupport.h"
#include "testing/ArchiveTestSupport.h"

using testsupport::raises;
using tiptest::calibAt;
using tiptest::calibX;
using tiptest::expectSameTip;
using tiptest::localSecond;

namespace {

TEST(ProbeTipCalib, HoldsPositionThenDirectionAndTheLocalSecondOfItsMaking)
{
    // All six numbers differ, so a swapped pair or a mix of position and direction would show.
    const double coord[3] = {1.5, -2.25, 100.0};
    const double dir[3] = {0.0, -1.0, 0.5};
    // The clock may pass to a new second during construction, so the date is held between two
    // readings and not compared with one.
    const std::time_t before = std::time(nullptr);
    const ProbeTipCalib calib(coord, dir);
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ((std::vector<double>{1.5, -2.25, 100.0, 0.0, -1.0, 0.5}),
              tiptest::calibValues(calib));
    EXPECT_GE(calib.calibDate(), localSecond(before));
    EXPECT_LE(calib.calibDate(), localSecond(after));
    EXPECT_EQ(0, calib.calibDate().time_of_day().fractional_seconds());
    // A calibration made without values has no date, rather than the current time.
    EXPECT_TRUE(ProbeTipCalib().calibDate().is_not_a_date_time());

    const ProbeTipCalib copy = calib;
    EXPECT_EQ(calib.calibDate(), copy.calibDate());
    EXPECT_EQ(1.5, calibX(copy));
}

TEST(ProbeTip, CalibrationsPerFrontage)
{
    // Each step acts on the tip of the previous one; the frontages calibrated
    // afterwards are listed.
    struct Case {
        const char* step;
        std::function<void(ProbeTip&)> act;
        std::vector<std::string> calibrated;
    };
    // The expected lists below must keep this order, since the vectors are compared element by
    // element.
    const std::vector<std::string> fronts = {"A", "a", "B"};
    const Case cases[] = {
        {"new tip", [](ProbeTip&) {}, {}},
        {"calibrate A", [](ProbeTip& t) { t.setCalib("A", calibAt(1.0)); }, {"A"}},
        {"calibrate B", [](ProbeTip& t) { t.setCalib("B", calibAt(2.0)); }, {"A", "B"}},
        {"lower-case a is another frontage",
         [](ProbeTip& t) { t.setCalib("a", calibAt(3.0)); },
         {"A", "a", "B"}},
        {"uncalibrate a", [](ProbeTip& t) { t.setNotCalib("a"); }, {"A", "B"}},
        {"uncalibrate a again", [](ProbeTip& t) { t.setNotCalib("a"); }, {"A", "B"}},
        {"rename", [](ProbeTip& t) { t.changeName("Ruby 3"); }, {"A", "B"}},
        {"same diameter", [](ProbeTip& t) { t.changeDiameter(t.getDiameter()); }, {}},
        {"calibrate A again", [](ProbeTip& t) { t.setCalib("A", calibAt(4.0)); }, {"A"}},
        {"same bent flag", [](ProbeTip& t) { t.changeBended(t.getBended()); }, {}},
        {"calibrate B again", [](ProbeTip& t) { t.setCalib("B", calibAt(5.0)); }, {"B"}},
        {"other diameter", [](ProbeTip& t) { t.changeDiameter(6.0); }, {}},
        {"calibrate a", [](ProbeTip& t) { t.setCalib("a", calibAt(7.0)); }, {"a"}},
        {"bent", [](ProbeTip& t) { t.changeBended(true); }, {}},
    };
    // One tip lives through the whole table, so moving or removing a row changes what the later
    // rows start from. Calibrating A again, for example, gives the "same bent flag" row something
    // to drop.
    ProbeTip tip("Ruby 2", 2.0, false);
    for (const Case& c : cases) {
        c.act(tip);
        std::vector<std::string> calibrated;
        for (const auto& front : fronts)
            if (tip.isCalibrated(front)) calibrated.push_back(front);
        EXPECT_EQ(c.calibrated, calibrated) << c.step;
        // A frontage without a calibration must raise when read, not return a default one.
        for (const auto& front : fronts) {
            if (tip.isCalibrated(front)) continue;
            EXPECT_TRUE(raises([&] { tip.getCalib(front); }, "Probe not calibrated"))
                << c.step << " " << front;
        }
    }
    EXPECT_EQ("Ruby 3", tip.getName());
    EXPECT_EQ(6.0, tip.getDiameter());
    EXPECT_TRUE(tip.getBended());
}

TEST(ProbeTip, ReplacingACalibrationAndCopying)
{
    ProbeTip tip("Steel", 1.0, true);
    tip.setCalib("A", calibAt(1.0));
    tip.setCalib("B", calibAt(2.0));
    // A second calibration for the same frontage replaces the first and leaves B alone.
    tip.setCalib("A", calibAt(10.0));
    EXPECT_EQ(10.0, calibX(tip.getCalib("A")));
    EXPECT_EQ(2.0, calibX(tip.getCalib("B")));

    // A copied tip has calibrations of its own, whereas copies of a TipDB share their tips.
    ProbeTip copy(tip);
    copy.setNotCalib("A");
    copy.setCalib("B", calibAt(20.0));
    EXPECT_TRUE(tip.isCalibrated("A"));
    EXPECT_EQ(2.0, calibX(tip.getCalib("B")));

    ProbeTip assigned;
    assigned = tip;
    // This drops the calibrations of the source only; the assigned tip keeps them, along with
    // diameter 1.0.
    tip.changeDiameter(3.0);
    EXPECT_TRUE(assigned.isCalibrated("A"));
    EXPECT_EQ(1.0, assigned.getDiameter());
}

TEST(ProbeTip, XmlAndBinaryArchivesRoundTrip)
{
    // The angle brackets must be escaped in XML, and 2/3 has no finite decimal form, so the exact
    // comparison after loading fails if too few digits are written.
    ProbeTip tip("Ruby <2>", 2.0 / 3.0, true);
    tip.setCalib("B", calibAt(0.1));
    tip.setCalib("A", ProbeTipCalib());  // a date not set travels too

    const std::string xml = testsupport::toXml(tip, "tip");
    const auto node = testsupport::parseXml(xml).get_child("boost_serialization.tip");
    // Fixes the names and order of the elements in the file. The pair sFrontId and ptc comes once
    // per calibration, here twice.
    EXPECT_EQ((std::vector<std::string>{"_sName", "_fDiameter", "_bBended", "ns", "sFrontId", "ptc",
                                        "sFrontId", "ptc"}),
              testsupport::childNames(node));
    EXPECT_EQ("2", node.get<std::string>("<xmlattr>.version"));
    // get_child returns the first of the two ptc elements.
    EXPECT_EQ((std::vector<std::string>{"_coord", "_direction", "sDate"}),
              testsupport::childNames(node.get_child("ptc")));

    ProbeTip fromXml;
    testsupport::fromXml(xml, fromXml, "tip");
    expectSameTip(tip, fromXml, {"A", "B"});

    // The same tip must also survive the binary form, calibration without a date included.
    ProbeTip fromBinary;
    testsupport::fromBinary(testsupport::toBinary(tip), fromBinary);
    expectSameTip(tip, fromBinary, {"A", "B"});
}

}  // namespace
