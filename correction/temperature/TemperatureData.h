#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace ttool {

// One observation of one 3D point in one pose by one camera, filled in four
// ordered stages: ids, measured data (pixels, temperature), reference data,
// computation results. Each setter needs the stage before it, each getter
// its own stage (asked through the queries before it, so a missing earlier
// stage is the one reported).
class TemperatureData {
public:
    TemperatureData();
    TemperatureData(const TemperatureData& other);
    TemperatureData& operator=(const TemperatureData& other);
    ~TemperatureData();

    void setId(const std::string& poseId, const std::string& pt3DId);
    bool isIdSet() const { return _bIdSet; }
    const std::string& getPoseId() const;
    const std::string& getPt3DId() const;

    void setMeasuredData(double u, double v, double temperature);
    bool isMeasuredDataSet() const;
    double getU() const;
    double getV() const;
    double getTemperature() const;

    void setRefData(double refU, double refV, double refT);
    bool isRefDataSet() const;
    double getRefU() const;
    double getRefV() const;
    double getRefT() const;
    double getDeltaU() const;  // U - reference U
    double getDeltaV() const;
    double getDeltaT() const;

    void setComputationResults(double resU, double resV, bool outlier);
    bool isComputationResultsSet() const;
    double getResU() const;
    double getResV() const;
    double getResNorm() const;  // sqrt(resU^2 + resV^2)
    bool isOutlier() const;

    // The 19 column names of the record log, each followed by ";".
    static void logHeader(std::ostream& out);

protected:
    void copy(const TemperatureData& other);

private:
    void needMeasured() const;
    void needRef() const;
    void needResults() const;

    std::unique_ptr<std::string> _pPoseId;
    std::unique_ptr<std::string> _pPt3DId;
    double _dU = 0.0, _dV = 0.0, _dTemperature = 0.0;
    double _dRefU = 0.0, _dRefV = 0.0, _dRefT = 0.0;
    double _dResU = 0.0, _dResV = 0.0;
    bool _bOutlier = false;
    bool _bIdSet = false;
    bool _bMeasuredDataSet = false;
    bool _bRefDataSet = false;
    bool _bComputationResultsSet = false;

    friend std::ostream& operator<<(std::ostream& out, const TemperatureData& data);
};

// One record of the log, stage by stage up to the first stage not set
// ("False;" in its place); numbers fixed with 10 decimals (the stream keeps
// that setting).
std::ostream& operator<<(std::ostream& out, const TemperatureData& data);

}  // namespace ttool
