/*
 * Pins down the text of the calibration status report and of the observation dump, line by line
 * and with its padding. A Bench wires a controller, a bar, camera vectors and a temperature
 * correction into one CalibStatusInputs, and addObs feeds the controller synthetic stereo
 * observations. Most of the tests run the estimation first, then capture the loggers or call
 * calibStatusLines, and compare the result with expectedHead, which is written out by hand. Values
 * that depend on the estimation are read back from the controller and formatted with fixed10 or
 * plain.
 */
#include "scalebar/CalibReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>

#include "correction/temperature/CorrectTemperatureUV.h"
#include "library/processing/math/Euler.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBar.h"
#include "scalebar/Tgt2DLocalizer.h"
#include "testing/StereoHead.h"
#include "testing/TestSupport.h"

using sbc::RodGaugeCtrl;
using sbc::ScaleBarObs;

namespace {

// INFO in log4cplus, the level at which the tests look for the report lines.
const int kInfo = 20000;

// Pads on the right and leaves a longer string whole: "TgtLocalizer aspect ratio " has 26
// characters, so l(25, ...) returns it unchanged. The sizes are compared first because the
// unsigned difference would otherwise wrap to a huge count.
std::string l(size_t width, const std::string& s)
{
    return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

// Ends in a semicolon, unlike the rigidTx rows of the report, which are therefore spelled out with
// l.
std::string row(const std::string& label, const std::string& value)
{
    return l(15, label) + ";" + l(15, value) + ";";
}

Vector calibReportTestV2(double u, double v)
{
    Vector r(2);
    r[0] = u;
    r[1] = v;
    return r;
}

// Observations of a bar of two targets; collinear puts every target of
// every pose on one 3D line, which no fundamental matrix can be fitted to.
void addObs(RodGaugeCtrl& ctrl, int poses, bool collinear)
{
    const Vector tx = stereohead::stereoTx();
    for (int p = 0; p < poses; ++p) {
        // The collinear case keeps y = 0 and z = 2000 for both targets, so a new pose just slides
        // the bar by 37 along one line. Otherwise the height cycles over 7 values, the depth grows
        // by 31 and the bar turns by 0.3 rad from pose to pose, which spreads the points in all
        // three directions.
        const double x = -400.0 + 37.0 * p;
        const Vector a = collinear ? stereohead::point(x, 0, 2000)
                                   : stereohead::point(x, -200.0 + 23.0 * (p % 7), 1800 + 31.0 * p);
        const Vector b = collinear ? stereohead::point(x + 300.0, 0, 2000)
                                   : a + stereohead::point(600.0 * std::cos(0.3 * p),
                                                           600.0 * std::sin(0.3 * p), 50.0);
        // Indices 0 and 1 are targets A and B in camera 0, 2 and 3 the same two in camera 1, which
        // is the order set2DPoints is given below.
        double u[4], v[4];
        stereohead::measure(a, u[0], v[0], u[2], v[2], tx);
        stereohead::measure(b, u[1], v[1], u[3], v[3], tx);
        auto o = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs);
        o->setScaleBarPairId(sbc::ScaleBarPairId("horiz", "A", "B"));
        o->setPoseId(std::to_string(p));
        o->set2DPoints(calibReportTestV2(u[0], v[0]), calibReportTestV2(u[1], v[1]),
                       calibReportTestV2(u[2], v[2]), calibReportTestV2(u[3], v[3]));
        // Taken from the generated points, so the length agrees with the images: 300 for a
        // collinear pose, sqrt(600^2 + 50^2) = 602.08 otherwise.
        o->setRealDist((b - a).length());
        ctrl.addScaleBarObs(o);
    }
}

// Owns what the report reads. The inputs hold raw pointers to the sibling members, so a Bench has
// to stay where it was built; a copy would still point into the first one.
struct Bench {
    RodGaugeCtrl ctrl;
    sbc::ScaleBar bar;
    std::set<const sbc::ScaleBar*> used;
    Vector cam0 = stereohead::cameraParams(0);
    Vector cam1 = stereohead::cameraParams(1);
    Vector stereo = Vector(6);
    sbc::Tgt2DLocalizer loc;
    sbc::CalibStatusInputs in;

    Bench()
    {
        bar.initScaleBar("horiz", {"A", "B"});
        bar.setTargetsSize(6.0);
        used.insert(&bar);
        // Three angles in radians, then the translation. The report shows degrees, so pi / 2 is
        // expected as 90 and 0.1 as 5.7295779513.
        const double six[6] = {M_PI / 2, 0.1, 0.0, -300.25, 0.0, 30.0};
        for (int i = 0; i < 6; ++i) stereo[i] = six[i];
        ctrl.setCamParams(cam0, cam1);
        in.ctrl = &ctrl;
        in.usedScaleBars = &used;
        in.camParams0 = &cam0;
        in.camParams1 = &cam1;
        in.stereoParams = &stereo;
        in.tgtLoc0 = &loc;
        in.subPixelMode = 1;
        auto temp = boost::shared_ptr<ttool::CorrectTemperatureUV>(new ttool::CorrectTemperatureUV);
        Vector params(10);
        // Distinct values make a swapped pair of rows show up: params[1] = 0.5 is expected as
        // TRef, params[8] = 4.0 as VTudt. The formula gives 0 for slot 0, which is then set to 25
        // for TMono.
        for (int i = 0; i < 10; ++i) params[i] = 0.5 * i;
        params[0] = 25.0;
        temp->setParams(params);
        temp->enable(true);
        // Camera 1 gets no correction, so its temperature block is expected empty and its Temp
        // Correction line False.
        in.tempCorr0 = temp;
    }
};

// The report's lines up to and with "Statistics on calibration : " for the
// set-up above, written by hand.
std::vector<std::string> expectedHead(const char* cause, const char* optical)
{
    // The failure cause and the optical centre setting vary between the tests. The rest follows
    // from Bench and the nominal cameras, so a value changed there needs its line changed here.
    std::vector<std::string> e = {
        "Scale Bar calibration results",
        "-----------------------------",
        "",
        "Scale Bar Used : ",
        "",
        l(30, "ScaleBarId") + ";" + l(15, "Nb Points") + ";" + l(15, "Targets Size"),
        l(30, "horiz") + ";" + l(15, "2") + ";" + l(15, "6") + ";",
        "",
        l(25, "Camera Parameters : "),
        "",
        l(25, "Camera 0 : "),
        row("Au", "1500.0000000000"),
        row("Av", "1500.0000000000"),
        row("Cu", "640.0000000000"),
        row("Cv", "512.0000000000"),
        row("K1", "-0.0800000000"),
        row("K2", "0.0200000000"),
        row("K3", "0.0000000000"),
        row("P1", "0.0005000000"),
        row("P2", "-0.0003000000"),
        row("Af", "0.0000000000"),
        "",
        l(25, "Camera 1 : "),
        row("Au", "1480.0000000000"),
        row("Av", "1482.0000000000"),
        row("Cu", "652.0000000000"),
        row("Cv", "505.0000000000"),
        row("K1", "-0.0700000000"),
        row("K2", "0.0150000000"),
        row("K3", "0.0000000000"),
        row("P1", "-0.0004000000"),
        row("P2", "0.0002000000"),
        row("Af", "0.0000000000"),
        "",
        l(25, "Temperature compensation : "),
        "",
        l(25, "Camera 0 : "),
        row("TMono", "25.0000000000"),
        row("TRef", "0.5000000000"),
        row("UTdt", "1.0000000000"),
        row("UTdt2", "1.5000000000"),
        row("UTudt", "2.0000000000"),
        row("UTvdt", "2.5000000000"),
        row("VTdt", "3.0000000000"),
        row("VTdt2", "3.5000000000"),
        row("VTudt", "4.0000000000"),
        l(25, "Camera 1 : "),
        "",
        "",
        "Input rigidTx ",
        "",
        l(15, "") + ";" + l(15, "Value"),
        l(15, "Chi (deg)") + ";" + l(15, "90.0000000000"),
        l(15, "Beta (deg)") + ";" + l(15, "5.7295779513"),
        l(15, "Alpha (deg)") + ";" + l(15, "0.0000000000"),
        l(15, "Tx  (mm)") + ";" + l(15, "-300.2500000000"),
        l(15, "Ty  (mm)") + ";" + l(15, "0.0000000000"),
        l(15, "Tz  (mm)") + ";" + l(15, "30.0000000000"),
        "",
        l(15, "Algorithm settings :"),
        "",
        l(25, "TgtLocalizer Min Area ") + ";" + l(15, "4"),
        l(25, "TgtLocalizer Max Area ") + ";" + l(15, "300"),
        l(25, "TgtLocalizer B&W ratio ") + ";" + l(15, "0.4"),
        l(25, "TgtLocalizer aspect ratio ") + ";" + l(15, "0.4"),
        "",
        l(25, "Estim Optical Centers ") + ";" + l(15, optical),
        l(25, "Epipolar Weight") + ";" + l(15, "0.025"),
        l(25, "Metric Weight") + ";" + l(15, "0.1"),
        l(25, "Subpixel Detector") + ";" + l(25, "Gaussian"),
        l(25, "SubPixel blurr factor ") + ";" + l(15, "3"),
        l(25, "SubPixel RMS threshold ") + ";" + l(15, "30"),
        l(25, "SubPixel Std threshold ") + ";" + l(15, "0.1"),
        "",
        l(25, "Temp Correction 0") + ";" + l(15, "True"),
        l(25, "Temp Correction 1") + ";" + l(15, "False"),
        l(25, "Residual Correction 0") + ";" + l(15, "False"),
        l(25, "Residual Correction 1") + ";" + l(15, "False"),
        "",
        "",
        "",
        std::string("Algorithm status : ;") + cause + ";",
        "",
        "Statistics on calibration : ",
        "",
    };
    return e;
}

// Compares the common length, so a caller has to check the sizes itself. EXPECT lets the loop go
// on and name every differing line by its index.
void expectLines(const std::vector<std::string>& got, const std::vector<std::string>& expected)
{
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        EXPECT_EQ(got[i], expected[i]) << "line " << i;
}

// Ten decimals, as the report prints parameters and their deviations.
std::string fixed10(double x)
{
    std::ostringstream os;
    os << std::fixed << std::setprecision(10) << x;
    return os.str();
}

// Default stream format with six significant digits, as the report prints the RMS values.
std::string plain(double x)
{
    std::ostringstream os;
    os << x;
    return os.str();
}

}  // namespace

TEST(CalibReport, FailedEstimationReport)
{
    Bench s;
    // Twelve observations are enough to start the robust step, so the run ends with a false return
    // and a result flag instead of an exception.
    addObs(s.ctrl, 12, true);
    ASSERT_FALSE(s.ctrl.estimRigidTx());
    ASSERT_EQ(s.ctrl.getResultFlag(), RodGaugeCtrl::RobustFMFailed);
    // Attached after the estimation, so the captures hold what the two log calls below write and
    // nothing from the run itself.
    testsupport::LogCapture status(sbc::kCalibStatusName);
    testsupport::LogCapture data(sbc::kDataLogName);
    sbc::logCalibStatus(s.in);
    sbc::logCalibData(s.ctrl);
    std::vector<std::string> expected =
        expectedHead("Fundamental matrix robust estimation failed", "No");
    // A failed run has no statistics to show; three empty lines close the report.
    expected.insert(expected.end(), 3, "");
    expectLines(status.messages(kInfo), expected);
    // expectLines stops at the shorter list, so this count is what catches a missing or extra
    // line.
    ASSERT_EQ(status.events().size(), expected.size());

    const auto lines = data.messages(kInfo);
    // One header and one line for each of the 12 observations.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], sbc::obsCollHeader());
    std::ostringstream first;
    // All observations share one pair id, so the first entry of the collection holds pose 0, the
    // first one added.
    first << *s.ctrl.getScaleBarObsColl().begin()->second[0];
    EXPECT_EQ(lines[1], first.str());
}

TEST(CalibReport, SuccessfulEstimationReport)
{
    Bench s;
    addObs(s.ctrl, 20, false);
    // Has to be set before the run. It makes the head read Yes and raises the estimated parameters
    // from six to ten.
    s.ctrl.setBoolEstimOpticalCenters(true);
    ASSERT_TRUE(s.ctrl.estimRigidTx());
    testsupport::LogCapture status(sbc::kCalibStatusName);
    sbc::logCalibStatus(s.in);
    const auto lines = status.messages(kInfo);
    std::vector<std::string> expected = expectedHead("Estimation successful", "Yes");
    // Fatal, because the code below indexes lines past the head.
    ASSERT_GT(lines.size(), expected.size());
    expectLines(lines, expected);

    const RodGaugeCtrl& c = s.ctrl;
    // How many observations survive depends on the robust steps, so the count is read back and not
    // written as 20.
    const unsigned int inliers = sbc::countNbObsByStatus(c.getScaleBarObsColl(), ScaleBarObs::Inlier);
    const std::vector<std::string> stats = {
        l(40, "Nb tot data : ;") + "20;",
        l(40, "Nb Usable data on final : ;") + std::to_string(inliers) + ";",
        l(40, "Epipolar RMS Before : ;") + plain(c.getEpipolarRMSBefore()) + ";",
        l(40, "Epipolar RMS After : ;") + plain(c.getEpipolarRMSAfter()) + ";",
        l(40, "Metric RMS Before : ;") + plain(c.getMetricRMSBefore()) + ";",
        l(40, "Metric RMS After : ;") + plain(c.getMetricRMSAfter()) + ";",
        l(40, "Standard error of unit weight : ;") + plain(c.getGlobalNonLinearSeuw()) + ";",
        "",
        "Detailed Statistics",
        "",
    };
    size_t i = expected.size();
    for (const auto& line : stats) EXPECT_EQ(lines[i++], line);
    i++;  // header of the detailed statistics
    const std::string detail = lines[i++];
    // The statistics vary with the run, so the check covers the first 30 + 1 + 10 + 1 + 10 + 1 =
    // 53 characters: the bar id and both target names with their separators.
    EXPECT_EQ(detail.substr(0, 30 + 1 + 10 + 1 + 10 + 1), l(30, "horiz") + ";" + l(10, "A") + ";" +
                                                               l(10, "B") + ";");
    EXPECT_EQ(lines[i++], "");
    EXPECT_EQ(lines[i++], "Estimated rigidTx ");
    EXPECT_EQ(lines[i++], "");
    EXPECT_EQ(lines[i++], l(15, "") + ";" + l(15, "Value") + ";" + l(15, "StdDev"));
    const Matrix& cov = c.getCovMatrix();
    // 57.29577951308232 is 180 / pi. The root of the variance is taken first and then scaled to
    // degrees; scaling the variance itself would need the factor squared.
    EXPECT_EQ(lines[i++], l(15, "Chi (deg)") + ";" +
                              l(15, fixed10(c.getEstimRigidTx().getEuler().getRoulis() *
                                            57.29577951308232)) +
                              ";" + l(15, fixed10(std::sqrt(cov[0][0]) * 57.29577951308232)));
    // Passes over the other two angles and the three translations. With Chi, Cu Cam0 and the three
    // rows skipped below that makes ten rows, one per row of the covariance, which is why Cu Cam0
    // reads cov[6][6].
    i += 5;
    EXPECT_EQ(lines[i++], l(15, "Cu Cam0") + ";" + l(15, fixed10(c.getEstimCamParams0()[2])) +
                              ";" + l(15, fixed10(std::sqrt(cov[6][6]))));
    i += 3;
    EXPECT_EQ(lines[i++], "Estimated Covariance Matrix ");
    EXPECT_EQ(lines[i++], "");
    // The matrix is one message with line breaks inside. Its first line takes 17 characters plus
    // the break, and 4 more come from the first coefficient, 22 in all.
    EXPECT_EQ(lines[i].substr(0, 22), "Row(10) x Col(10)\n" + fixed10(cov[0][0]).substr(0, 4));
    ++i;
    EXPECT_EQ(lines[i++], "");
    // Nothing may follow the lines walked through above.
    EXPECT_EQ(i, lines.size());
}

TEST(CalibReport, EmptyStatisticsAndSilentLogger)
{
    // An entry without a valid residual writes nan, never -nan.
    Bench s;
    addObs(s.ctrl, 20, false);
    ASSERT_TRUE(s.ctrl.estimRigidTx());
    auto lone = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs);
    lone->setScaleBarPairId(sbc::ScaleBarPairId("zz", "A", "B"));
    lone->setRealDist(10.0);
    lone->setObsStatus(ScaleBarObs::FMOutlier);
    // Pushed straight into the collection, because addScaleBarObs would withdraw the estimation
    // result.
    s.ctrl.getScaleBarObsColl()[lone->getScaleBarPairId()].push_back(lone);
    const auto lines = sbc::calibStatusLines(s.in);
    bool found = false;
    // rfind with position 0 is a prefix test.
    for (const auto& line : lines)
        if (line.rfind(l(30, "zz") + ";", 0) == 0) {
            found = true;
            EXPECT_EQ(line, l(30, "zz") + ";" + l(10, "A") + ";" + l(10, "B") + ";" + l(15, "10") +
                                ";" + l(15, "nan") + ";" + l(15, "nan") + ";" + l(15, "nan") + ";" +
                                l(15, "nan") + ";" + l(15, "nan") + ";" + l(15, "nan") + ";" +
                                l(10, "1") + ";" + l(10, "0") + ";");
        }
    EXPECT_TRUE(found);
    // Six rows without the optical centres.
    int rows = 0;
    // The camera parameter rows begin with Cu too, but padding follows it there, so this prefix
    // picks out the estimated centres alone.
    for (const auto& line : lines) rows += line.rfind("Cu Cam", 0) == 0;
    EXPECT_EQ(rows, 0);

    // Logger off: nothing written, but a getter's refusal still passes out.
    log4cplus::Logger logger = log4cplus::Logger::getInstance(sbc::kCalibStatusName);
    testsupport::LogCapture status(sbc::kCalibStatusName);
    // Set after the capture is attached, so WARN is the threshold in force and the INFO lines fall
    // below it.
    logger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    sbc::logCalibStatus(s.in);
    EXPECT_TRUE(status.events().empty());
    sbc::ScaleBar noSize;
    noSize.initScaleBar("nosize", {"A"});
    s.used.insert(&noSize);
    // No target size was set on this bar, and the refusal has to come out although the logger is
    // off. An early return on the log level would break this.
    EXPECT_THROW(sbc::logCalibStatus(s.in), Error);
}

TEST(CalibReport, BeforeInitWritesEmptyValues)
{
    RodGaugeCtrl ctrl;
    // Empty vectors play the part of parameters that were not set; the used bars and the localizer
    // keep their defaults.
    Vector none;
    sbc::CalibStatusInputs in;
    in.ctrl = &ctrl;
    in.camParams0 = &none;
    in.camParams1 = &none;
    in.stereoParams = &none;
    const auto lines = sbc::calibStatusLines(in);
    // Without used bars the bar row is missing, so Au moves up from index 11 in expectedHead to
    // index 10.
    EXPECT_EQ(lines[10], row("Au", ""));
    bool chi = false;
    for (const auto& line : lines) chi = chi || line == l(15, "Chi (deg)") + ";" + l(15, "");
    EXPECT_TRUE(chi);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Algorithm status : ;Unknown end cause;"),
              lines.end());
}
