#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/processing/math/Vector.h"

class LMedS;

namespace log4cplus {
class Logger;
}

namespace ttool {

class LTemperatureCalib;
class TemperatureData;

// Loggers "ThermoKit.TemperatureCalibCtrl.Results" and
// "ThermoKit.TemperatureCalibCtrl.Summary".
extern log4cplus::Logger g_temperatureCalibResultsLogger;
extern log4cplus::Logger g_temperatureCalibSummaryLogger;

// Calibration of one camera's image-position temperature model from
// observations at several temperatures and reference positions of the same
// points at one reference temperature: drift samples, a robust (LMedS, with
// 8 samples or more) or plain fit, residuals and outlier flags written into
// the records, a results log and a summary log. Not copyable.
class TemperatureCalibCtrl {
public:
    enum Status {
        NotStarted = 0,
        InitDone = 1,
        RobustEstimationDone = 2,
        RobustEstimationFailed = 3,
        SimpleEstimationDone = 4,
        SimpleEstimationFailed = 5,
        NotEnoughtData = 6
    };
    // "NotStarted" ... "NotEnoughtData"; other values: "Invalid status value".
    static std::string toString(Status status);

    TemperatureCalibCtrl();
    ~TemperatureCalibCtrl();
    TemperatureCalibCtrl(const TemperatureCalibCtrl&) = delete;
    TemperatureCalibCtrl& operator=(const TemperatureCalibCtrl&) = delete;

    // Point id -> (reference U, reference V), pixels, at refTemperature.
    void initRefData(double refTemperature,
                     const std::map<std::string, std::pair<double, double>>& refData);
    void computeModel(std::vector<TemperatureData>& records);

    void setBoolUseRobustCtrlIfPossible(bool use);
    bool getBoolUseRobustCtrlIfPossible() const { return _bUseRobust; }
    Status getStatus() const { return _status; }

    double getRefTemperature() const;
    unsigned getNbRefPoints() const;
    const std::map<std::string, std::pair<double, double>>& getRefDataColl() const;

    unsigned getNbPairedData() const;
    unsigned getNbPoses() const;
    double getMeanTemperature() const;
    double getMinTemperature() const;
    double getMaxTemperature() const;
    double getNbMeanPairedPtByPoses() const;
    double getNbMinPairedPtByPoses() const;
    double getNbMaxPairedPtByPoses() const;

    unsigned getNbOutliers() const { return _nbOutliers; }
    double getInlierRms2D() const { return _rms2D; }
    double getInlierRmsU() const { return _rmsU; }
    double getInlierRmsV() const { return _rmsV; }
    // The 10-value model (TMono, TRef, A_U ... D_V).
    const Vector& getEstimParams() const { return _vEstimParams; }
    const LMedS& getLMedS() const { return *_lmeds; }
    const LTemperatureCalib& getLTemperatureCalib() const { return *_estimator; }

protected:
    void initEstimatorData(std::vector<TemperatureData>& records, std::vector<Vector>& samples,
                           std::vector<std::size_t>& paired);
    void computeEstimation(const std::vector<Vector>& samples);
    void processResults(std::vector<TemperatureData>& records,
                        const std::vector<std::size_t>& paired);
    void logResults(const std::vector<TemperatureData>& records) const;
    void logSummary() const;

private:
    void checkInit() const;
    void checkComputed() const;

    std::map<std::string, std::pair<double, double>> _refData;
    double _refTemperature = 0.0;
    bool _bUseRobust = true;
    std::unique_ptr<LTemperatureCalib> _estimator;
    std::unique_ptr<LMedS> _lmeds;
    unsigned _nbPairedData = 0;
    unsigned _nbPoses = 0;
    double _minT = 0.0, _meanT = 0.0, _maxT = 0.0;
    unsigned _minPerPose = 0, _meanPerPose = 0, _maxPerPose = 0;
    unsigned _nbOutliers = 0;
    double _rms2D = 0.0, _rmsU = 0.0, _rmsV = 0.0;
    Vector _vEstimParams;
    Status _status = NotStarted;
};

}  // namespace ttool
