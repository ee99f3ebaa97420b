/*
 * Fits a temperature drift model to image positions by pairing observations with reference
 * positions of the same point id. The reference data must be set before computeModel, which builds
 * drift samples, fits them robustly or plainly, writes residuals and outlier flags back into the
 * caller's records and logs the outcome. The status member ties the steps together: it decides
 * whether results are processed and which getters may be called. Samples and the list of paired
 * record indices share one order, and this is how results find their way back to the right record.
 */
#include "correction/temperature/TemperatureCalibCtrl.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <set>
#include <sstream>

#include "correction/temperature/LTemperatureCalib.h"
#include "correction/temperature/TemperatureData.h"
#include "correction/temperature/TemperatureUVModel.h"
#include "correction/temperature/ThermoKitError.h"
#include "library/processing/math/LMedS.h"

namespace ttool {

log4cplus::Logger g_temperatureCalibResultsLogger =
    log4cplus::Logger::getInstance("ThermoKit.TemperatureCalibCtrl.Results");
log4cplus::Logger g_temperatureCalibSummaryLogger =
    log4cplus::Logger::getInstance("ThermoKit.TemperatureCalibCtrl.Summary");

std::string TemperatureCalibCtrl::toString(Status status)
{
    switch (status) {
        case NotStarted: return "NotStarted";
        case InitDone: return "InitDone";
        case RobustEstimationDone: return "RobustEstimationDone";
        case RobustEstimationFailed: return "RobustEstimationFailed";
        case SimpleEstimationDone: return "SimpleEstimationDone";
        case SimpleEstimationFailed: return "SimpleEstimationFailed";
        case NotEnoughtData: return "NotEnoughtData";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer, because
    // each case above returns.
    THERMOKIT_THROW("Invalid status value");
}

TemperatureCalibCtrl::TemperatureCalibCtrl()
    : _estimator(new LTemperatureCalib), _lmeds(new LMedS), _vEstimParams(10)
{
}

// Defined here, where LTemperatureCalib and LMedS are complete types; the header only declares
// them, and unique_ptr needs the full type to delete its object.
TemperatureCalibCtrl::~TemperatureCalibCtrl() = default;

void TemperatureCalibCtrl::initRefData(
    double refTemperature, const std::map<std::string, std::pair<double, double>>& refData)
{
    // getRefDataColl hands out a reference to this very map, so a caller may pass it back just to
    // change the reference temperature; the copy is then skipped.
    if (&refData != &_refData) _refData = refData;
    _refTemperature = refTemperature;
    _status = InitDone;
}

void TemperatureCalibCtrl::setBoolUseRobustCtrlIfPossible(bool use)
{
    _bUseRobust = use;
    // A changed choice of method makes an earlier fit outdated, so the status falls back and the
    // statistics getters throw until computeModel runs again. Before initRefData it stays
    // NotStarted, so this call can't stand in for the reference data.
    if (_status != NotStarted) _status = InitDone;
}

void TemperatureCalibCtrl::checkInit() const
{
    if (_status == NotStarted) THERMOKIT_THROW("Init controleur before use");
}

void TemperatureCalibCtrl::checkComputed() const
{
    // Failed fits and NotEnoughtData pass this check on purpose of the statistics: counts and
    // temperatures are gathered before the fit and don't depend on its success.
    if (_status == NotStarted || _status == InitDone)
        THERMOKIT_THROW("Call computeModel before use");
}

double TemperatureCalibCtrl::getRefTemperature() const
{
    checkInit();
    return _refTemperature;
}

unsigned TemperatureCalibCtrl::getNbRefPoints() const
{
    checkInit();
    return static_cast<unsigned>(_refData.size());
}

const std::map<std::string, std::pair<double, double>>& TemperatureCalibCtrl::getRefDataColl()
    const
{
    checkInit();
    return _refData;
}

unsigned TemperatureCalibCtrl::getNbPairedData() const
{
    checkComputed();
    return _nbPairedData;
}

unsigned TemperatureCalibCtrl::getNbPoses() const
{
    checkComputed();
    return _nbPoses;
}

double TemperatureCalibCtrl::getMeanTemperature() const
{
    checkComputed();
    return _meanT;
}

double TemperatureCalibCtrl::getMinTemperature() const
{
    checkComputed();
    return _minT;
}

double TemperatureCalibCtrl::getMaxTemperature() const
{
    checkComputed();
    return _maxT;
}

double TemperatureCalibCtrl::getNbMeanPairedPtByPoses() const
{
    checkComputed();
    return _meanPerPose;
}

double TemperatureCalibCtrl::getNbMinPairedPtByPoses() const
{
    checkComputed();
    return _minPerPose;
}

double TemperatureCalibCtrl::getNbMaxPairedPtByPoses() const
{
    checkComputed();
    return _maxPerPose;
}

void TemperatureCalibCtrl::computeModel(std::vector<TemperatureData>& records)
{
    checkInit();
    std::vector<Vector> samples;
    std::vector<std::size_t> paired;
    // Must come first: it fills samples and paired, and also the statistics that the summary
    // prints even when the fit fails.
    initEstimatorData(records, samples, paired);
    computeEstimation(samples);
    // Only a successful fit has parameters to take residuals from. Both logs are still written
    // after a failure or with too little data.
    if (_status == RobustEstimationDone || _status == SimpleEstimationDone)
        processResults(records, paired);
    logResults(records);
    logSummary();
}

void TemperatureCalibCtrl::initEstimatorData(std::vector<TemperatureData>& records,
                                             std::vector<Vector>& samples,
                                             std::vector<std::size_t>& paired)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        TemperatureData& r = records[i];
        const auto found = _refData.find(r.getPt3DId());
        // Records whose point has no reference are passed over and add nothing to the samples or
        // the statistics. A record without an id makes getPt3DId throw instead.
        if (found == _refData.end()) continue;
        // The delta getters below throw unless the reference data is set, so this has to precede
        // them.
        r.setRefData(found->second.first, found->second.second, _refTemperature);
        Vector s(5);
        s[0] = r.getDeltaT();
        s[1] = r.getU();
        s[2] = r.getV();
        s[3] = r.getDeltaU();
        s[4] = r.getDeltaV();
        samples.push_back(s);
        // Keeps the record index of each sample. If record 1 of three has no reference, paired is
        // {0, 2} and sample 1 belongs to record 2.
        paired.push_back(i);
    }
    _nbPairedData = static_cast<unsigned>(paired.size());
    _minT = std::numeric_limits<double>::max();
    // The negated maximum is the lowest finite double; numeric_limits<double>::min() is a small
    // positive number and would hide temperatures that are all below zero.
    _maxT = -std::numeric_limits<double>::max();
    _meanT = 0.0;
    std::map<std::string, unsigned> perPose;
    for (std::size_t k : paired) {
        const double t = records[k].getTemperature();
        _minT = std::min(_minT, t);
        _maxT = std::max(_maxT, t);
        _meanT += t;
        ++perPose[records[k].getPoseId()];
    }
    if (!paired.empty()) _meanT /= static_cast<double>(paired.size());
    _nbPoses = static_cast<unsigned>(perPose.size());
    _minPerPose = std::numeric_limits<unsigned>::max();
    _maxPerPose = 0;
    unsigned sum = 0;
    for (const auto& p : perPose) {
        _minPerPose = std::min(_minPerPose, p.second);
        _maxPerPose = std::max(_maxPerPose, p.second);
        sum += p.second;
    }
    _meanPerPose = _nbPoses ? sum / _nbPoses : 0;
}

void TemperatureCalibCtrl::computeEstimation(const std::vector<Vector>& samples)
{
    const std::size_t minData = _estimator->getNbMinData();
    if (samples.size() < minData) {
        _status = NotEnoughtData;
        return;
    }
    _estimator->setDataColl(samples);
    // The robust fit needs twice the minimum number of samples. With a minimum of 4, 3 samples end
    // as NotEnoughtData, 4 to 7 get the plain fit, and 8 or more the robust one if it is enabled.
    if (_bUseRobust && samples.size() >= 2 * minData) {
        // LMedS gets a plain pointer while this class keeps ownership, and it works on the samples
        // handed to the estimator just before.
        _lmeds->setEstimator(_estimator.get());
        _status = _lmeds->robustEstimation() ? RobustEstimationDone : RobustEstimationFailed;
    } else {
        _status = _estimator->estim() ? SimpleEstimationDone : SimpleEstimationFailed;
    }
}

void TemperatureCalibCtrl::processResults(std::vector<TemperatureData>& records,
                                          const std::vector<std::size_t>& paired)
{
    const bool robust = _status == RobustEstimationDone;
    const Vector params = _estimator->getEstimParams();
    const int n = static_cast<int>(paired.size());
    Vector rU(n), rV(n);
    _estimator->getResidualsU(params, rU);
    _estimator->getResidualsV(params, rV);
    _nbOutliers = 0;
    double sumU = 0.0, sumV = 0.0;
    unsigned inliers = 0;
    for (int k = 0; k < n; ++k) {
        // Outlier flags are asked for only after a robust fit; after a plain one LMedS has not
        // judged these samples, so each record counts as an inlier.
        const bool outlier = robust && _lmeds->isOutlier(static_cast<unsigned>(k));
        records[paired[static_cast<std::size_t>(k)]].setComputationResults(rU[k], rV[k], outlier);
        if (outlier) {
            ++_nbOutliers;
        } else {
            ++inliers;
            sumU += rU[k] * rU[k];
            sumV += rV[k] * rV[k];
        }
    }
    _rmsU = _rmsV = _rms2D = 0.0;
    // Guards the divisions. The 2D value divides by the number of points, not of coordinates: a
    // single inlier with residuals 3 and 4 gives RMS U = 3, RMS V = 4 and RMS 2D = 5.
    if (inliers > 0) {
        _rmsU = std::sqrt(sumU / inliers);
        _rmsV = std::sqrt(sumV / inliers);
        _rms2D = std::sqrt((sumU + sumV) / inliers);
    }
    _vEstimParams[1] = _refTemperature;
    // The eight fitted values follow the reference temperature, filling indices 2 to 9 of the
    // ten-value model.
    for (int i = 0; i < 8; ++i) _vEstimParams[2 + i] = params[i];
}

void TemperatureCalibCtrl::logResults(const std::vector<TemperatureData>& records) const
{
    // Leaves before any text is built, as formatting each record would be wasted work when the
    // level is off.
    if (!g_temperatureCalibResultsLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    std::ostringstream header;
    TemperatureData::logHeader(header);
    LOG4CPLUS_INFO(g_temperatureCalibResultsLogger, header.str());
    for (const auto& r : records) {
        std::ostringstream line;
        line << r;
        LOG4CPLUS_INFO(g_temperatureCalibResultsLogger, line.str());
    }
}

namespace {

template <class T>
void summaryLine(const std::string& label, const T& value, const char* end = "")
{
    std::ostringstream os;
    // The width applies to the label alone and pads without cutting, so longer labels push the
    // value to the right.
    os << std::left << std::setw(40) << label << value << end;
    LOG4CPLUS_INFO(g_temperatureCalibSummaryLogger, os.str());
}

}  // namespace

void TemperatureCalibCtrl::logSummary() const
{
    log4cplus::Logger& log = g_temperatureCalibSummaryLogger;
    if (!log.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    LOG4CPLUS_INFO(log, "Summary for TemperatureCalibCtrl\n");
    LOG4CPLUS_INFO(log, "Input data informations :");
    summaryLine("Nb ref points", _refData.size());
    summaryLine("Nb poses", _nbPoses);
    summaryLine("Nb Paired Data", _nbPairedData);
    summaryLine("Mean temperature", _meanT);
    summaryLine("Min temperature", _minT);
    summaryLine("Max temperature", _maxT);
    summaryLine("Nb points by pose mean", _meanPerPose);
    summaryLine("Nb points by pose min", _minPerPose);
    summaryLine("Nb points by pose max", _maxPerPose);
    summaryLine("Reference temperature", _refTemperature, "\n");
    LOG4CPLUS_INFO(log, "Estimation results :");
    summaryLine("Use robust control if possible", _bUseRobust ? 1 : 0);
    summaryLine("Controler status", toString(_status));
    // Outlier count, RMS values and parameters are written only by processResults, so after any
    // other status they would not describe this run.
    if (_status != RobustEstimationDone && _status != SimpleEstimationDone) return;
    summaryLine("Nb outliers", _nbOutliers);
    summaryLine("Inlier RMS 2D", _rms2D);
    summaryLine("Inlier RMS U", _rmsU);
    summaryLine("Inlier RMS V", _rmsV);
    LOG4CPLUS_INFO(log, "Estimated Parameters :");
    for (unsigned i = 0; i < 10; ++i)
        summaryLine(ttool::toString(static_cast<TemperatureUVParams>(i)), _vEstimParams[i]);
}

}  // namespace ttool
