/*
 * Turns the outcome of a calibration into text lines, mostly separated by semicolons, and sends
 * them to named loggers. The text is built first, as vectors of strings, and logged afterwards, so
 * the lines can be had without logging. The status report gathers the results at the top, then
 * writes its sections in a fixed order: inputs and settings in every case, but statistics, pose
 * and covariance only after a successful estimation. Missing optional inputs leave blank fields or
 * skipped rows instead of stopping the report.
 */
#include "scalebar/CalibReport.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "library/processing/math/Euler.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBar.h"
#include "scalebar/Tgt2DLocalizer.h"

namespace sbc {

namespace {

// Degrees per radian, 180 / pi. Angles stay in radians in the data and are converted only when
// written.
const double kDeg = 57.29577951308232;

// One line, built in a fresh stream.
class Line {
public:
    // Fixed notation and precision stay set on the stream, so one call covers the rest of the
    // line. Without it doubles get the default six significant digits: 0.0123456789 is written
    // 0.0123457.
    Line& fixed10()
    {
        _os << std::fixed << std::setprecision(10);
        return *this;
    }
    // The stream drops the width after one insertion, so it is set again for each field. It is a
    // minimum: longer text is not cut and pushes the following columns to the right, so fields are
    // told apart by ';' and not by position.
    template <class T>
    Line& l(int width, const T& value)
    {
        _os << std::left << std::setw(width) << value;
        return *this;
    }
    template <class T>
    Line& operator<<(const T& value)
    {
        _os << value;
        return *this;
    }
    std::string str() const { return _os.str(); }

private:
    std::ostringstream _os;
};

// Statistics over a set, NaN (positive, so written "nan") when empty.
struct Stats {
    double rms, mean, stdDev;
    // Takes two passes because the deviation needs the mean. It divides by n, not n - 1, so a
    // single value gives 0. For 1 and 3: rms = sqrt(10 / 2) = 2.236, mean = 2, stdDev = sqrt(2 /
    // 2) = 1.
    explicit Stats(const Vector& x)
    {
        const unsigned int n = x.size();
        if (n == 0) {
            rms = mean = stdDev = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        double sum = 0.0, sum2 = 0.0;
        for (unsigned int i = 0; i < n; ++i) {
            sum += x[i];
            sum2 += x[i] * x[i];
        }
        rms = std::sqrt(sum2 / n);
        mean = sum / n;
        double var = 0.0;
        for (unsigned int i = 0; i < n; ++i) var += (x[i] - mean) * (x[i] - mean);
        stdDev = std::sqrt(var / n);
    }
};

// The default covers flags without a case, so the status line has a text whatever the flag.
const char* endCause(int flag)
{
    switch (flag) {
    case RodGaugeCtrl::RobustFMFailed: return "Fundamental matrix robust estimation failed";
    case RodGaugeCtrl::NonLinearFMFailed: return "Fundamental matrix non linear estimation failed";
    case RodGaugeCtrl::TxNormFailed: return "Tx norm robust estimation failed";
    case RodGaugeCtrl::NonLinearTxFailed: return "Non linear global estimation failed";
    case RodGaugeCtrl::EstimSucceeded: return "Estimation successful";
    default: return "Unknown end cause";
    }
}

// Labelled values, fixed 10; a missing value leaves its field empty.
void valueLines(std::vector<std::string>& out, const std::vector<const char*>& labels,
                const std::vector<int>& positions, const Vector* values, bool trailingSep)
{
    // positions[i] is the index in values that belongs to labels[i], so positions needs at least
    // as many entries as labels. A null or too short vector still gives one line per label, which
    // keeps the layout of the report constant.
    for (size_t i = 0; i < labels.size(); ++i) {
        Line line;
        line.fixed10().l(15, labels[i]) << ";";
        const unsigned int pos = static_cast<unsigned int>(positions[i]);
        if (values && pos < values->size())
            line.l(15, (*values)[pos]);
        else
            line.l(15, "");
        if (trailingSep) line << ";";
        out.push_back(line.str());
    }
}

// The arguments are evaluated before the call, so testing set here cannot protect a null pointer.
// Callers must repeat the null check inside the other two arguments.
bool correctionOn(bool set, bool enabled, bool defined)
{
    return set && enabled && defined;
}

void emit(const char* loggerName, const std::vector<std::string>& lines)
{
    log4cplus::Logger logger = log4cplus::Logger::getInstance(loggerName);
    // The level is tested once for the whole batch. Each string then becomes one log event,
    // including the empty ones that space out the report.
    if (!logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    for (const std::string& line : lines) LOG4CPLUS_INFO(logger, line);
}

}  // namespace

std::string subPixelModeName(int mode)
{
    switch (mode) {
    case 0: return "None";
    case 1: return "Gaussian";
    case 2: return "Adaptative Correlation";
    case 3: return "Gauss-Canny";
    case 4: return "TanH";
    default: return "Unknown Type";
    }
}

std::vector<std::string> calibDataLines(const RodGaugeCtrl& ctrl)
{
    // The header comes first, then one line per observation in collection order, whatever its
    // status. The format is that of the observation's own stream operator, and a new stream each
    // time keeps format flags from carrying over to the next line.
    std::vector<std::string> out{obsCollHeader()};
    for (const auto& entry : ctrl.getScaleBarObsColl())
        for (const auto& obs : entry.second) {
            std::ostringstream os;
            os << *obs;
            out.push_back(os.str());
        }
    return out;
}

// in.ctrl is dereferenced without a test and must not be null. The other pointers are tested
// before use and may be null, but the entries of usedScaleBars may not.
std::vector<std::string> calibStatusLines(const CalibStatusInputs& in)
{
    const RodGaugeCtrl& ctrl = *in.ctrl;
    const ScaleBarObsColl& coll = ctrl.getScaleBarObsColl();
    const int flag = ctrl.getResultFlag();
    const bool success = flag == RodGaugeCtrl::EstimSucceeded;
    const bool centres = ctrl.getBoolEstimOpticalCenters();
    const unsigned int nbObs = countNbObs(coll);
    const unsigned int nbInliers = countNbObsByStatus(coll, ScaleBarObs::Inlier);
    const double epiBefore = ctrl.getEpipolarRMSBefore(), epiAfter = ctrl.getEpipolarRMSAfter();
    const double metBefore = ctrl.getMetricRMSBefore(), metAfter = ctrl.getMetricRMSAfter();
    double seuw = 0.0;
    Vector values(10), sigmas(10);
    // The results are read from the controller only on success. The sections that print seuw,
    // values and sigmas sit under the same test, so the two must change together.
    if (success) {
        seuw = ctrl.getGlobalNonLinearSeuw();
        const MatrixTH& tx = ctrl.getEstimRigidTx();
        const Euler e = tx.getEuler();
        const Vector t = tx.getVectorPos();
        values[0] = e.getRoulis();
        values[1] = e.getTangage();
        values[2] = e.getLacet();
        for (int i = 0; i < 3; ++i) values[3 + i] = t[i];
        const Matrix& cov = ctrl.getCovMatrix();
        // Six pose parameters, plus four centre coordinates when these are estimated. The diagonal
        // holds variances, so an entry of 4 gives a deviation of 2. The row and column tests keep
        // a smaller matrix from being read out of range.
        const unsigned int n = centres ? 10 : 6;
        for (unsigned int i = 0; i < n && i < cov.getNbRow() && i < cov.getNbCol(); ++i)
            sigmas[i] = std::sqrt(cov[i][i]);
        // Indices 2 and 3 are Cu and Cv, the same slots that CFRodGauge updates. When the centres
        // are held, slots 6 to 9 are neither filled here nor printed below.
        if (centres) {
            values[6] = ctrl.getEstimCamParams0()[2];
            values[7] = ctrl.getEstimCamParams0()[3];
            values[8] = ctrl.getEstimCamParams1()[2];
            values[9] = ctrl.getEstimCamParams1()[3];
        }
    }

    std::vector<std::string> out;
    auto blank = [&](int n = 1) { out.insert(out.end(), n, std::string()); };
    out.push_back("Scale Bar calibration results");
    out.push_back("-----------------------------");
    blank();
    out.push_back("Scale Bar Used : ");
    blank();
    out.push_back((Line().l(30, "ScaleBarId") << ";").l(15, "Nb Points").str() + ";" +
                  Line().l(15, "Targets Size").str());
    if (in.usedScaleBars)
        for (const ScaleBar* bar : *in.usedScaleBars) {
            Line line;
            line.l(30, bar->getId()) << ";";
            line.l(15, bar->getPtIdColl().size()) << ";";
            line.l(15, bar->getTargetsSize()) << ";";
            out.push_back(line.str());
        }
    blank();
    out.push_back(Line().l(25, "Camera Parameters : ").str());
    blank();
    const std::vector<const char*> camLabels{"Au", "Av", "Cu", "Cv", "K1",
                                             "K2", "K3", "P1", "P2", "Af"};
    // Af is stored at index 4 but printed last, so K1 to P2 read indices 5 to 9.
    const std::vector<int> camPos{0, 1, 2, 3, 5, 6, 7, 8, 9, 4};
    out.push_back(Line().l(25, "Camera 0 : ").str());
    valueLines(out, camLabels, camPos, in.camParams0, true);
    blank();
    out.push_back(Line().l(25, "Camera 1 : ").str());
    valueLines(out, camLabels, camPos, in.camParams1, true);
    blank();
    out.push_back(Line().l(25, "Temperature compensation : ").str());
    blank();
    const std::vector<const char*> tempLabels{"TMono", "TRef",  "UTdt",  "UTdt2", "UTudt",
                                              "UTvdt", "VTdt",  "VTdt2", "VTudt"};
    const std::vector<int> tempPos{0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int c = 0; c < 2; ++c) {
        out.push_back(Line().l(25, c == 0 ? "Camera 0 : " : "Camera 1 : ").str());
        const auto& temp = c == 0 ? in.tempCorr0 : in.tempCorr1;
        // The parameters are listed as soon as they are defined, even if the correction is
        // disabled; the True or False settings further down give its state.
        if (temp && temp->areParamsDefined())
            valueLines(out, tempLabels, tempPos, &temp->getParams(), true);
    }
    blank(2);
    out.push_back("Input rigidTx ");
    blank();
    out.push_back((Line().l(15, "") << ";").l(15, "Value").str());
    {
        std::vector<std::string> rows;
        Vector degrees;
        const Vector* tx = nullptr;
        // The angles are converted in a copy, so the caller's vector stays in radians: 0.1 is
        // written 5.7295779513. A size other than 6 leaves tx null, which writes the labels with
        // empty values. degrees is declared outside the if because tx points to it until
        // valueLines returns.
        if (in.stereoParams && in.stereoParams->size() == 6) {
            degrees = *in.stereoParams;
            for (int i = 0; i < 3; ++i) degrees[i] = (*in.stereoParams)[i] * kDeg;
            tx = &degrees;
        }
        valueLines(out,
                   {"Chi (deg)", "Beta (deg)", "Alpha (deg)", "Tx  (mm)", "Ty  (mm)", "Tz  (mm)"},
                   {0, 1, 2, 3, 4, 5}, tx, false);
    }
    blank();
    out.push_back(Line().l(15, "Algorithm settings :").str());
    blank();
    const Tgt2DLocalizer* loc = in.tgtLoc0;
    auto setting = [&](const char* label, const auto& value) {
        out.push_back((Line().l(25, label) << ";").l(15, value).str());
    };
    // The getter runs only when there is a localizer. Otherwise the label is kept with an empty
    // value, so the number of lines does not change.
    auto locSetting = [&](const char* label, auto getter) {
        if (loc)
            setting(label, getter(*loc));
        else
            setting(label, "");
    };
    locSetting("TgtLocalizer Min Area ", [](const Tgt2DLocalizer& l) { return l.getMinArea(); });
    locSetting("TgtLocalizer Max Area ", [](const Tgt2DLocalizer& l) { return l.getMaxArea(); });
    locSetting("TgtLocalizer B&W ratio ",
               [](const Tgt2DLocalizer& l) { return l.getBlackWhiteRatio(); });
    locSetting("TgtLocalizer aspect ratio ",
               [](const Tgt2DLocalizer& l) { return l.getAspectRatio(); });
    blank();
    setting("Estim Optical Centers ", centres ? "Yes" : "No");
    setting("Epipolar Weight", ctrl.getCostFun().getEpipolarWeight());
    setting("Metric Weight", ctrl.getCostFun().getMetricWeight());
    // Written without setting() because the value column is 25 wide here: "Adaptative Correlation"
    // has 22 characters and would overflow 15.
    out.push_back((Line().l(25, "Subpixel Detector") << ";").l(25, subPixelModeName(in.subPixelMode)).str());
    locSetting("SubPixel blurr factor ",
               [](const Tgt2DLocalizer& l) { return l.getBlurringFactor(); });
    locSetting("SubPixel RMS threshold ",
               [](const Tgt2DLocalizer& l) { return l.getRMSThreshold(); });
    locSetting("SubPixel Std threshold ",
               [](const Tgt2DLocalizer& l) { return l.getStdThreshold(); });
    blank();
    auto onOff = [](bool on) { return on ? "True" : "False"; };
    setting("Temp Correction 0", onOff(correctionOn(in.tempCorr0 != nullptr,
                                                    in.tempCorr0 && in.tempCorr0->isEnabled(),
                                                    in.tempCorr0 && in.tempCorr0->areParamsDefined())));
    setting("Temp Correction 1", onOff(correctionOn(in.tempCorr1 != nullptr,
                                                    in.tempCorr1 && in.tempCorr1->isEnabled(),
                                                    in.tempCorr1 && in.tempCorr1->areParamsDefined())));
    setting("Residual Correction 0", onOff(correctionOn(in.resCorr0 != nullptr,
                                                        in.resCorr0 && in.resCorr0->isEnabled(),
                                                        in.resCorr0 && in.resCorr0->areParamsDefined())));
    setting("Residual Correction 1", onOff(correctionOn(in.resCorr1 != nullptr,
                                                        in.resCorr1 && in.resCorr1->isEnabled(),
                                                        in.resCorr1 && in.resCorr1->areParamsDefined())));
    blank(3);
    // Written for failures too, where it explains why the statistics under the next heading are
    // absent.
    out.push_back(std::string("Algorithm status : ;") + endCause(flag) + ";");
    blank();
    out.push_back("Statistics on calibration : ");
    blank();
    if (success) {
        // The labels carry their own ';', so the padding to 40 falls after the separator: "Nb tot
        // data : ;" has 15 characters and is followed by 25 spaces, then the number. Code that
        // splits on ';' must trim the value.
        auto stat = [&](const char* label, const auto& value) {
            out.push_back((Line().l(40, label) << value << ";").str());
        };
        stat("Nb tot data : ;", nbObs);
        stat("Nb Usable data on final : ;", nbInliers);
        stat("Epipolar RMS Before : ;", epiBefore);
        stat("Epipolar RMS After : ;", epiAfter);
        stat("Metric RMS Before : ;", metBefore);
        stat("Metric RMS After : ;", metAfter);
        stat("Standard error of unit weight : ;", seuw);
    }
    blank();
    if (success) {
        out.push_back("Detailed Statistics");
        blank();
        // Takes strings so that text and numbers can share a table; num gives doubles the default
        // six significant digits. The heading and the data rows both pass through here with their
        // own widths, which must be kept equal for the columns to line up.
        auto row = [](const std::vector<std::pair<int, std::string>>& fields) {
            Line line;
            for (const auto& f : fields) line.l(f.first, f.second) << ";";
            return line.str();
        };
        auto num = [](double x) {
            std::ostringstream os;
            os << x;
            return os.str();
        };
        out.push_back(row({{30, "ScaleBarId"},
                           {10, "Pt0Id"},
                           {10, "Pt1Id"},
                           {15, "Ref Dist"},
                           {15, "Epipolar Rms"},
                           {15, "Metric Rms"},
                           {15, "Epipolar Mean"},
                           {15, "Metric Mean"},
                           {15, "Epipolar StdDev"},
                           {15, "Metric StdDev"},
                           {10, "FMOutliers"},
                           {10, "TxOutliers"}}));
        // One row per key of the collection. The statistics cover valid residuals only, so an
        // entry without any shows nan in its statistics columns while its outlier counts are still
        // written.
        for (const auto& entry : coll) {
            Vector epi, met;
            getValidEpipolarResiduals(entry.second, epi);
            getValidMetricResiduals(entry.second, met);
            const Stats e(epi), m(met);
            // front() on an empty vector is undefined, hence the test. The length of the first
            // observation is shown for the whole entry.
            const std::string refDist =
                entry.second.empty() ? std::string() : num(entry.second.front()->getRealDist());
            out.push_back(row(
                {{30, entry.first._scaleBarId},
                 {10, entry.first._ptId0},
                 {10, entry.first._ptId1},
                 {15, refDist},
                 {15, num(e.rms)},
                 {15, num(m.rms)},
                 {15, num(e.mean)},
                 {15, num(m.mean)},
                 {15, num(e.stdDev)},
                 {15, num(m.stdDev)},
                 {10, std::to_string(countNbObsByStatus(entry.second, ScaleBarObs::FMOutlier))},
                 {10, std::to_string(countNbObsByStatus(entry.second, ScaleBarObs::TxOutlier))}}));
        }
    }
    blank();
    if (success) {
        out.push_back("Estimated rigidTx ");
        blank();
        out.push_back(((Line().l(15, "") << ";").l(15, "Value") << ";").l(15, "StdDev").str());
        const char* labels[10] = {"Chi (deg)", "Beta (deg)", "Alpha (deg)", "Tx  (mm)",
                                  "Ty  (mm)",  "Tz  (mm)",   "Cu Cam0",     "Cv Cam0",
                                  "Cu Cam1",   "Cv Cam1"};
        for (int i = 0; i < (centres ? 10 : 6); ++i) {
            // A standard deviation scales like its value, so one factor serves both columns: 0.001
            // rad becomes about 0.0573 degrees. Translations and centres keep factor 1.
            const double f = i < 3 ? kDeg : 1.0;
            Line line;
            line.fixed10().l(15, labels[i]) << ";";
            line.l(15, values[i] * f) << ";";
            line.l(15, sigmas[i] * f);
            out.push_back(line.str());
        }
        out.push_back("Estimated Covariance Matrix ");
        blank();
        const Matrix& cov = ctrl.getCovMatrix();
        // The whole matrix goes into one string with embedded newlines, and so into one log event.
        // It is written as stored, without the conversion to degrees applied to the StdDev column
        // above, so the two cannot be compared directly for the angles.
        std::ostringstream os;
        os << std::fixed << std::setprecision(10) << "Row(" << cov.getNbRow() << ") x Col("
           << cov.getNbCol() << ")";
        for (unsigned int r = 0; r < cov.getNbRow(); ++r) {
            os << "\n";
            for (unsigned int c = 0; c < cov.getNbCol(); ++c) os << cov[r][c] << "  ";
        }
        out.push_back(os.str());
    }
    blank();
    return out;
}

void logCalibData(const RodGaugeCtrl& ctrl)
{
    emit(kDataLogName, calibDataLines(ctrl));
}

void logCalibStatus(const CalibStatusInputs& in)
{
    emit(kCalibStatusName, calibStatusLines(in));
}

}  // namespace sbc
