/*
 * Holds one observation that is filled stage by stage, with a flag for each stage that guards
 * access to its values. The ids come first, then the measurement, the reference and the fit
 * results, and a setter throws when the stage before it is absent. The checks call each other down
 * to the ids, so an error names the earliest gap. Differences and the residual norm are worked out
 * on request from the stored values. The stream operator reads the members directly and can
 * therefore print a record that is only partly filled.
 */
#include "correction/temperature/TemperatureData.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include "correction/temperature/ThermoKitError.h"

namespace ttool {

TemperatureData::TemperatureData() = default;

TemperatureData::TemperatureData(const TemperatureData& other)
{
    copy(other);
}

TemperatureData& TemperatureData::operator=(const TemperatureData& other)
{
    if (this != &other) copy(other);
    return *this;
}

TemperatureData::~TemperatureData() = default;

// The ids are held by unique_ptr, which can't be copied, so each record gets strings of its own
// and a null id stays null. A new data member has to be added here too, or copies will silently
// lose it.
void TemperatureData::copy(const TemperatureData& other)
{
    _pPoseId.reset(other._pPoseId ? new std::string(*other._pPoseId) : nullptr);
    _pPt3DId.reset(other._pPt3DId ? new std::string(*other._pPt3DId) : nullptr);
    _dU = other._dU;
    _dV = other._dV;
    _dTemperature = other._dTemperature;
    _dRefU = other._dRefU;
    _dRefV = other._dRefV;
    _dRefT = other._dRefT;
    _dResU = other._dResU;
    _dResV = other._dResV;
    _bOutlier = other._bOutlier;
    _bIdSet = other._bIdSet;
    _bMeasuredDataSet = other._bMeasuredDataSet;
    _bRefDataSet = other._bRefDataSet;
    _bComputationResultsSet = other._bComputationResultsSet;
}

void TemperatureData::setId(const std::string& poseId, const std::string& pt3DId)
{
    // Both ids are checked before either is stored, so a rejected call leaves the earlier ids in
    // place.
    if (poseId.empty()) THERMOKIT_THROW("Invalid poseId, should not be empty");
    if (pt3DId.empty()) THERMOKIT_THROW("Invalid pt3DId, should not be empty");
    _pPoseId.reset(new std::string(poseId));
    _pPt3DId.reset(new std::string(pt3DId));
    _bIdSet = true;
}

const std::string& TemperatureData::getPoseId() const
{
    if (!_bIdSet) THERMOKIT_THROW("Set id before use");
    return *_pPoseId;
}

const std::string& TemperatureData::getPt3DId() const
{
    if (!_bIdSet) THERMOKIT_THROW("Set id before use");
    return *_pPt3DId;
}

void TemperatureData::setMeasuredData(double u, double v, double temperature)
{
    if (!_bIdSet) THERMOKIT_THROW("Set id before use");
    _dU = u;
    _dV = v;
    _dTemperature = temperature;
    _bMeasuredDataSet = true;
}

bool TemperatureData::isMeasuredDataSet() const
{
    if (!_bIdSet) THERMOKIT_THROW("Set id before use");
    return _bMeasuredDataSet;
}

void TemperatureData::needMeasured() const
{
    // The query itself throws when the ids are absent, so this message appears only for a record
    // that has ids but no measurement.
    if (!isMeasuredDataSet()) THERMOKIT_THROW("Set measured data before use");
}

double TemperatureData::getU() const
{
    needMeasured();
    return _dU;
}

double TemperatureData::getV() const
{
    needMeasured();
    return _dV;
}

double TemperatureData::getTemperature() const
{
    needMeasured();
    return _dTemperature;
}

void TemperatureData::setRefData(double refU, double refV, double refT)
{
    // The reference may be set again, for instance when a model is computed twice on the same
    // records; the new values replace the old ones.
    needMeasured();
    _dRefU = refU;
    _dRefV = refV;
    _dRefT = refT;
    _bRefDataSet = true;
}

bool TemperatureData::isRefDataSet() const
{
    needMeasured();
    return _bRefDataSet;
}

void TemperatureData::needRef() const
{
    // Runs through isRefDataSet, needMeasured and isMeasuredDataSet in turn. On an empty record
    // getDeltaU therefore reports "Set id before use", not the absent reference.
    if (!isRefDataSet()) THERMOKIT_THROW("Set reference data before use");
}

double TemperatureData::getRefU() const
{
    needRef();
    return _dRefU;
}

double TemperatureData::getRefV() const
{
    needRef();
    return _dRefV;
}

double TemperatureData::getRefT() const
{
    needRef();
    return _dRefT;
}

double TemperatureData::getDeltaU() const
{
    needRef();
    // Measured minus reference, so a point that moved from 100.0 to 100.4 gives +0.4. It is
    // computed on each call and follows any later change to either value.
    return _dU - _dRefU;
}

double TemperatureData::getDeltaV() const
{
    needRef();
    return _dV - _dRefV;
}

double TemperatureData::getDeltaT() const
{
    needRef();
    return _dTemperature - _dRefT;
}

void TemperatureData::setComputationResults(double resU, double resV, bool outlier)
{
    // Residuals make sense only for a paired record, so unpaired ones are refused here.
    needRef();
    _dResU = resU;
    _dResV = resV;
    _bOutlier = outlier;
    _bComputationResultsSet = true;
}

bool TemperatureData::isComputationResultsSet() const
{
    needRef();
    return _bComputationResultsSet;
}

void TemperatureData::needResults() const
{
    // The last link of the chain: it passes only when all four stages are set.
    if (!isComputationResultsSet()) THERMOKIT_THROW("Set computation results before use");
}

double TemperatureData::getResU() const
{
    needResults();
    return _dResU;
}

double TemperatureData::getResV() const
{
    needResults();
    return _dResV;
}

double TemperatureData::getResNorm() const
{
    needResults();
    return std::sqrt(_dResU * _dResU + _dResV * _dResV);
}

bool TemperatureData::isOutlier() const
{
    needResults();
    return _bOutlier;
}

void TemperatureData::logHeader(std::ostream& out)
{
    // The order must match that of the stream operator, which writes its fields without names. No
    // line end is added.
    for (const char* name :
         {"Id Set", "PoseId", "Pt3DId", "MeasuredDataSet", "U", "V", "Temperature", "PointPaired",
          "RefU", "RefV", "RefTemperature", "DeltaU", "DeltaV", "DeltaT", "ComputationResultsSet",
          "ResU", "ResV", "ResNorm", "Status"})
        out << name << ";";
}

std::ostream& operator<<(std::ostream& out, const TemperatureData& data)
{
    out << std::fixed << std::setprecision(10);
    // Flags are tested here because the getters would throw on an unset stage. A row stops at its
    // first "False;", so rows differ in length: a measured but unpaired record has 8 fields,
    // ending under "PointPaired", and a complete one has 19.
    if (!data._bIdSet) return out << "False;";
    out << "True;" << *data._pPoseId << ";" << *data._pPt3DId << ";";
    if (!data._bMeasuredDataSet) return out << "False;";
    out << "True;" << data._dU << ";" << data._dV << ";" << data._dTemperature << ";";
    if (!data._bRefDataSet) return out << "False;";
    // The differences are computed from the members in place of the getters, in the column order
    // DeltaU, DeltaV, DeltaT.
    out << "True;" << data._dRefU << ";" << data._dRefV << ";" << data._dRefT << ";"
        << data._dU - data._dRefU << ";" << data._dV - data._dRefV << ";"
        << data._dTemperature - data._dRefT << ";";
    if (!data._bComputationResultsSet) return out << "False;";
    // The third number is the length of the residual vector, so residuals 0.3 and 0.4 print a norm
    // of 0.5.
    out << "True;" << data._dResU << ";" << data._dResV << ";"
        << std::sqrt(data._dResU * data._dResU + data._dResV * data._dResV) << ";"
        << (data._bOutlier ? "Outlier" : "Inlier") << ";";
    return out;
}

}  // namespace ttool
