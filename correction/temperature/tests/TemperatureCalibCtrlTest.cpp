/*
 * Tests the controller that fits a temperature drift law to image positions measured at several
 * temperatures. observations generates records that obey a known law, together with the table of
 * reference positions; the controller pairs records with that table by id, estimates the
 * coefficients and writes outlier flags back into the records. The calls have an order,
 * initRefData before computeModel before the result getters, and the status tells which step was
 * reached and whether the plain or the robust estimation ran. The remaining tests cover how the
 * amount of data selects the estimation, the errors for calls out of order, and the exact layout
 * of the logs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "correction/temperature/LTemperatureCalib.h"
#include "correction/temperature/TemperatureCalibCtrl.h"
#include "correction/temperature/TemperatureData.h"
#include "correction/temperature/ThermoKitError.h"
#include "library/processing/math/LMedS.h"
#include "testing/TestSupport.h"

using testsupport::raises;
using Ctrl = ttool::TemperatureCalibCtrl;
using RefTable = std::map<std::string, std::pair<double, double>>;

namespace {

// The first four values drive u and the last four v: a constant, a factor of dT, a factor of u and
// a factor of v, the whole sum multiplied by dT.
const double kTemperatureCalibCtrlTestLaw[8] = {0.02,   0.001,  1e-5, -2e-5,
                                                -0.015, 0.0005, 3e-5, 1e-5};
const double kRefT = 20.0;

// Observations of points p<pose>_<k> in `poses` poses at the given
// temperatures, exactly following kTemperatureCalibCtrlTestLaw; ref receives their positions at
// kRefT.
std::vector<ttool::TemperatureData> observations(int poses, int points,
                                                 const std::vector<double>& temps, RefTable& ref,
                                                 double noise = 0.0)
{
    // The fixed seed gives the same noise in each run. Records come out ordered by pose, then
    // point, then temperature, which the tests rely on when they address them by index.
    std::mt19937 engine(3);
    std::normal_distribution<double> n01(0.0, 1.0);
    std::vector<ttool::TemperatureData> out;
    for (int p = 0; p < poses; ++p)
        for (int k = 0; k < points; ++k) {
            const std::string id = "p" + std::to_string(p) + "_" + std::to_string(k);
            // The modulo spreads the points over the image instead of along one line. With 20
            // points, p = 0 and k = 1 give U0 = 100 + 1080 * 7 / 20 = 478 and V0 = 80 + 860 * 5 /
            // 20 = 295.
            const double U0 = 100 + 1080.0 * ((k * 7 + p * 3) % points) / points;
            const double V0 = 80 + 860.0 * ((k * 5 + p) % points) / points;
            ref[id] = {U0, V0};
            for (double T : temps) {
                const double dT = T - kRefT;
                // u = U0 + dT (P0 + P1 dT + P2 u + P3 v), v likewise: a 2 x 2
                // linear system in (u, v).
                const double a11 = 1 - dT * kTemperatureCalibCtrlTestLaw[2],
                             a12 = -dT * kTemperatureCalibCtrlTestLaw[3];
                const double a21 = -dT * kTemperatureCalibCtrlTestLaw[6],
                             a22 = 1 - dT * kTemperatureCalibCtrlTestLaw[7];
                const double b1 = U0 + dT * (kTemperatureCalibCtrlTestLaw[0] +
                                             kTemperatureCalibCtrlTestLaw[1] * dT);
                const double b2 = V0 + dT * (kTemperatureCalibCtrlTestLaw[4] +
                                             kTemperatureCalibCtrlTestLaw[5] * dT);
                const double det = a11 * a22 - a12 * a21;
                ttool::TemperatureData d;
                d.setId("pose" + std::to_string(p), id);
                // Cramer's rule; the determinant stays close to 1 for these small coefficients, so
                // the division is harmless.
                d.setMeasuredData((b1 * a22 - a12 * b2) / det + noise * n01(engine),
                                  (a11 * b2 - a21 * b1) / det + noise * n01(engine), T);
                out.push_back(d);
            }
        }
    return out;
}

}  // namespace

TEST(TemperatureCalibCtrl, RecoversTheLawAndFlagsInjectedOutliers)
{
    // The plain run gets exact data, the robust one the same data with a few spoiled records, and
    // both must arrive at the same coefficients.
    for (bool robust : {false, true}) {
        SCOPED_TRACE(robust);
        RefTable ref;
        auto records = observations(3, 20, {12, 17, 25, 31, 38}, ref);
        // Indices into the 300 records. With five temperatures per point, record 77 is point 15 of
        // pose 0 at the third temperature, 25.
        const std::set<std::size_t> bad = {4, 33, 77, 150, 201};
        if (robust)
            for (std::size_t i : bad) {
                // setMeasuredData replaces u, v and temperature together, so the unchanged
                // temperature has to be passed again.
                const double u = records[i].getU();
                records[i].setMeasuredData(u + 2.5, records[i].getV() - 1.5,
                                           records[i].getTemperature());
            }
        Ctrl ctrl;
        ctrl.initRefData(kRefT, ref);
        ctrl.setBoolUseRobustCtrlIfPossible(robust);
        ctrl.computeModel(records);
        ASSERT_EQ(ctrl.getStatus(),
                  robust ? Ctrl::RobustEstimationDone : Ctrl::SimpleEstimationDone);
        const Vector& m = ctrl.getEstimParams();
        // The parameter vector has ten entries: TMono, which stays 0 here, the reference
        // temperature, and then the eight coefficients in the order of the law.
        EXPECT_EQ(m[0], 0.0);
        EXPECT_EQ(m[1], kRefT);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(m[2 + i], kTemperatureCalibCtrlTestLaw[i],
                        1e-9 + 1e-6 * std::abs(kTemperatureCalibCtrlTestLaw[i]))
                << i;
        EXPECT_EQ(ctrl.getNbOutliers(), robust ? bad.size() : 0u);
        for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_TRUE(records[i].isComputationResultsSet());
            EXPECT_EQ(records[i].isOutlier(), bad.count(i) == 1 && robust) << i;
        }
        // Outliers must be left out of this figure. A spoiled record is off by about 2.9 pixels,
        // so even one of them would break the bound.
        EXPECT_LT(ctrl.getInlierRms2D(), 1e-8);
        // 3 poses * 20 points * 5 temperatures = 300 pairs, or 100 per pose; the mean temperature
        // is 123 / 5 = 24.6.
        EXPECT_EQ(ctrl.getNbPairedData(), 300u);
        EXPECT_EQ(ctrl.getNbPoses(), 3u);
        EXPECT_EQ(ctrl.getNbMeanPairedPtByPoses(), 100.0);
        EXPECT_EQ(ctrl.getMinTemperature(), 12.0);
        EXPECT_EQ(ctrl.getMaxTemperature(), 38.0);
        EXPECT_NEAR(ctrl.getMeanTemperature(), 24.6, 1e-12);
    }
}

TEST(TemperatureCalibCtrl, SampleCountsChooseThePath)
{
    struct Case {
        int points;
        std::vector<double> temps;
        bool robust;
        Ctrl::Status status;
        double noise;
    };
    // The number of records is points times temperatures. Three are too few for any estimation,
    // five are enough for the plain one, and from eight on the robust one is used if asked for.
    // With a single temperature the constant and the dT term are proportional, so no number of
    // points can separate them and the estimation fails on either path.
    const std::vector<Case> cases = {
        {3, {25}, true, Ctrl::NotEnoughtData, 0.0},
        {5, {25}, true, Ctrl::SimpleEstimationFailed, 0.0},  // one dT: rank 3
        {5, {12, 31}, true, Ctrl::RobustEstimationDone, 0.01},
        {3, {12, 31}, true, Ctrl::SimpleEstimationDone, 0.0},  // 6 < 8
        {8, {30}, true, Ctrl::RobustEstimationFailed, 0.0},
        {8, {30}, false, Ctrl::SimpleEstimationFailed, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Ctrl::toString(c.status));
        RefTable ref;
        auto records = observations(1, c.points, c.temps, ref, c.noise);
        Ctrl ctrl;
        ctrl.initRefData(kRefT, ref);
        ctrl.setBoolUseRobustCtrlIfPossible(c.robust);
        const Vector before = ctrl.getEstimParams();
        ctrl.computeModel(records);
        EXPECT_EQ(ctrl.getStatus(), c.status);
        const bool done =
            c.status == Ctrl::RobustEstimationDone || c.status == Ctrl::SimpleEstimationDone;
        // Records receive results when an estimation succeeds and stay unmarked after any other
        // outcome.
        for (const auto& r : records) EXPECT_EQ(r.isComputationResultsSet(), done);
        if (!done) {
            // After a failure the reference temperature in the parameters must still be the one
            // from before the run.
            EXPECT_EQ(ctrl.getEstimParams()[1], before[1]);
        }
    }
}

TEST(TemperatureCalibCtrl, StatesAndPreconditions)
{
    Ctrl ctrl;
    EXPECT_EQ(ctrl.getStatus(), Ctrl::NotStarted);
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { ctrl.getRefTemperature(); },
                                              "Init controleur before use"));
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { ctrl.getNbRefPoints(); },
                                              "Init controleur before use"));
    std::vector<ttool::TemperatureData> none;
    // The list is empty as well, but the missing initialisation is reported first.
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { ctrl.computeModel(none); },
                                              "Init controleur before use"));
    // Choosing the estimation is allowed before initialisation and does not count as a step of it.
    ctrl.setBoolUseRobustCtrlIfPossible(false);
    EXPECT_EQ(ctrl.getStatus(), Ctrl::NotStarted);
    // The getters for results ask for computeModel even when initRefData has not been called
    // either.
    EXPECT_TRUE(
        raises<ttool::ThermoKitError>([&] { ctrl.getNbPoses(); }, "Call computeModel before use"));

    RefTable ref;
    auto records = observations(2, 10, {12, 31}, ref);
    ctrl.initRefData(kRefT, ref);
    EXPECT_EQ(ctrl.getStatus(), Ctrl::InitDone);
    EXPECT_EQ(ctrl.getNbRefPoints(), 20u);
    // Hands the controller its own table. The points must survive this, so the old table may not
    // be emptied before the new one is read.
    ctrl.initRefData(kRefT, ctrl.getRefDataColl());
    EXPECT_EQ(ctrl.getNbRefPoints(), 20u);
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { ctrl.getMeanTemperature(); },
                                              "Call computeModel before use"));
    ctrl.setBoolUseRobustCtrlIfPossible(true);
    ctrl.computeModel(records);
    EXPECT_EQ(ctrl.getStatus(), Ctrl::RobustEstimationDone);
    // Changing the choice after a finished run takes the status back to InitDone, since the
    // results no longer belong to the current setting.
    ctrl.setBoolUseRobustCtrlIfPossible(false);
    EXPECT_EQ(ctrl.getStatus(), Ctrl::InitDone);

    // A record without measured data stops the run with its own error.
    std::vector<ttool::TemperatureData> bare(1);
    bare[0].setId("pose0", "p0_0");
    // One record would also be too few, yet the call throws instead of ending in NotEnoughtData.
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { ctrl.computeModel(bare); },
                                              "Set measured data before use"));

    EXPECT_TRUE(raises<ttool::ThermoKitError>([] { Ctrl::toString(static_cast<Ctrl::Status>(7)); },
                                              "Invalid status value"));
    ttool::LTemperatureCalib est;
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { est.setDataColl({Vector(4)}); },
                                              "Invalid temperature data vector size"));
    // The estimator takes five values per datum; four data of the right size are loaded so that
    // the next two checks get past setDataColl.
    std::vector<Vector> four(4, Vector(5));
    for (int i = 0; i < 4; ++i) four[static_cast<std::size_t>(i)][1] = i;
    est.setDataColl(four);
    Vector r3(3), r4(4);
    // One argument is wrong at a time: first the residual vector, which needs one entry per datum,
    // then the parameter vector, which needs eight.
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { est.getResidualsU(Vector(8), r3); },
                                              "Invalid residuals vector size"));
    EXPECT_TRUE(raises<ttool::ThermoKitError>([&] { est.getResidualsV(Vector(7), r4); },
                                              "Invalid params vector size"));
}

TEST(TemperatureCalibCtrl, ResultsAndSummaryLogs)
{
    RefTable ref;
    auto records = observations(2, 3, {12, 31}, ref);  // 12 paired records
    ttool::TemperatureData stray;
    // This id has no entry in the reference table, so the record cannot be paired; it must appear
    // in the results log but not in the statistics.
    stray.setId("pose9", "unknown");
    stray.setMeasuredData(1, 2, 30);
    records.push_back(stray);
    Ctrl ctrl;
    ctrl.initRefData(kRefT, ref);
    ctrl.setBoolUseRobustCtrlIfPossible(false);
    // The captures have to exist before computeModel, which writes both logs while it runs.
    testsupport::LogCapture results("ThermoKit.TemperatureCalibCtrl.Results");
    testsupport::LogCapture summary("ThermoKit.TemperatureCalibCtrl.Summary");
    ctrl.computeModel(records);
    ASSERT_EQ(ctrl.getStatus(), Ctrl::SimpleEstimationDone);

    const auto lines = results.messages(log4cplus::INFO_LOG_LEVEL);
    // A header and one line per record in input order, so the unpaired record is the last line.
    ASSERT_EQ(lines.size(), records.size() + 1);
    EXPECT_EQ(lines[0].substr(0, 14), "Id Set;PoseId;");
    EXPECT_NE(lines.back().find("unknown;"), std::string::npos);
    EXPECT_NE(lines.back().find(";False;"), std::string::npos);
    EXPECT_FALSE(records.back().isRefDataSet());

    // Labels fill 40 columns and the value follows directly. A label longer than 40 characters
    // would make the unsigned subtraction wrap round.
    auto pad = [](const std::string& label) { return label + std::string(40 - label.size(), ' '); };
    const auto s = summary.messages(log4cplus::INFO_LOG_LEVEL);
    // Two opening lines, ten on the input, a heading, two on settings and status, four on quality,
    // a heading and ten parameters: 30 lines, which fixes the indices below.
    ASSERT_EQ(s.size(), 2u + 10 + 1 + 2 + 4 + 1 + 10);
    EXPECT_EQ(s[0], "Summary for TemperatureCalibCtrl\n");
    EXPECT_EQ(s[1], "Input data informations :");
    EXPECT_EQ(s[2], pad("Nb ref points") + "6");
    // The stray record's pose9 is not counted. Its 30 degrees are left out too: (12 + 31) / 2 =
    // 21.5, where including it would give about 22.15.
    EXPECT_EQ(s[3], pad("Nb poses") + "2");
    EXPECT_EQ(s[4], pad("Nb Paired Data") + "12");
    EXPECT_EQ(s[5], pad("Mean temperature") + "21.5");
    EXPECT_EQ(s[6], pad("Min temperature") + "12");
    EXPECT_EQ(s[7], pad("Max temperature") + "31");
    EXPECT_EQ(s[8], pad("Nb points by pose mean") + "6");
    EXPECT_EQ(s[9], pad("Nb points by pose min") + "6");
    EXPECT_EQ(s[10], pad("Nb points by pose max") + "6");
    EXPECT_EQ(s[11], pad("Reference temperature") + "20\n");
    EXPECT_EQ(s[12], "Estimation results :");
    EXPECT_EQ(s[13], pad("Use robust control if possible") + "0");
    EXPECT_EQ(s[14], pad("Controler status") + "SimpleEstimationDone");
    EXPECT_EQ(s[15], pad("Nb outliers") + "0");
    // The value is rounding noise on exact data, so just the label is compared.
    EXPECT_EQ(s[16].substr(0, 40), pad("Inlier RMS 2D"));
    EXPECT_EQ(s[19], "Estimated Parameters :");
    EXPECT_EQ(s[20], pad("TMono") + "0");
    EXPECT_EQ(s[21], pad("TRef") + "20");
    EXPECT_EQ(s[29].substr(0, 40), pad("D_V"));

    // Too few data: the summary ends with the status.
    testsupport::LogCapture shortSummary("ThermoKit.TemperatureCalibCtrl.Summary");
    std::vector<ttool::TemperatureData> three(records.begin(), records.begin() + 3);
    ctrl.computeModel(three);
    const auto t = shortSummary.messages(log4cplus::INFO_LOG_LEVEL);
    // The summary stops after the status line, 2 + 10 + 1 + 2 = 15, with no quality figures or
    // parameters.
    ASSERT_EQ(t.size(), 15u);
    EXPECT_EQ(t.back(), pad("Controler status") + "NotEnoughtData");
}
