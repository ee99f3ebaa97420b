// Alignment report: summary on "AdjustPilot.AlignmentCtrl", then the tables
// of the container's 3D points and sensor poses on its children.

#include <log4cplus/logger.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/AlignmentCtrl.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Parameter.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/Euler.h"
#include "support/system/OCSVFile.h"

namespace bctrl {

namespace {

// Degrees per radian, 180 / pi. Angles are held in radians and converted only when printed.
constexpr double kRadToDeg = 57.29577951308232;

// The dotted names place both tables below "AdjustPilot.AlignmentCtrl", so each can be given its
// own level or output in the logging configuration.
const char* const kPoint3DLogger = "AdjustPilot.AlignmentCtrl.Point3D";
const char* const kPoseLogger = "AdjustPilot.AlignmentCtrl.Pose";

bool infoEnabled()
{
    return g_AlignmentCtrlLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL);
}

void info(const std::string& message)
{
    // forcedLog skips the level check, so it has to be made here.
    if (infoEnabled()) g_AlignmentCtrlLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, message);
}

// Label left-justified in 30 characters, then the value.
template <class T>
void infoLine(const char* label, const T& value)
{
    // Returns before building the stream, so a disabled logger costs no formatting.
    if (!infoEnabled()) return;
    std::ostringstream text;
    // setw applies to the next output only, so the label is padded and the value is not. A label
    // longer than 30 characters is printed whole and pushes its value to the right.
    text << std::left << std::setw(30) << label << value;
    g_AlignmentCtrlLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str());
}

// Standard deviation of parameter i: the square root of its variance on the diagonal of the
// covariance matrix. A variance of 0.04 gives 0.2.
double sigma(const Matrix& cov, int i)
{
    return std::sqrt(cov[i][i]);
}

// Observation counts of one object or pose: all, outliers (flag 2), used (flag 1).
void observationCells(sys::OCSVFile& table, const bdl::ParamsColl& observations)
{
    table << static_cast<unsigned int>(observations.size())
          << bdl::countNbWithFlag(observations, 2, true)
          << bdl::countNbWithFlag(observations, 1, true);
}

// The writer ends the heading row only when a row follows it; a table of
// headings alone is written as one plain row, which logs the same line.
void openTable(sys::OCSVFile& table, const char* loggerName, bool withRows)
{
    table.setLoggerName(loggerName);
    table.open(withRows);
}

}  // namespace

// Called last by computeAlignment, after success and failure alike, because it prints the statuses
// and the RMS that the earlier steps have just stored.
void AlignmentCtrl::logInfo(const bdl::Container& container) const
{
    info("Starting Alignment log...\n");
    info("General informations : ");
    logAlignment();
    info("Points 3D Log : ");
    logPoint3D(container);
    info("End of Point 3D Log");
    info("Poses Log : ");
    logPose(container);
    info("End of Pose Log");
    info("End of alignment log\n");
}

void AlignmentCtrl::logAlignment() const
{
    if (!infoEnabled()) return;
    const bool computed = _nState == Computed;
    infoLine("Alignment status :", computed ? "Success" : "Failure");
    if (_method == BestFit) {
        infoLine("Alignement method :", "BestFit");
        // These figures belong to a finished fit; after a failure the estimator may never have
        // been run on the current points.
        if (computed) {
            infoLine("Nb Data :", _bestFit.getNbData());
            infoLine("Scale Estimation :", _bestFit.getBoolEstimScale());
            infoLine("RobustCtrl Used :", _bRobustCtrlUsed);
            if (_bRobustCtrlUsed)
                infoLine("Number of outliers found :", _robustCtrl.getNbOutliers());
        }
    } else if (_method == PLP) {
        infoLine("Alignment method :", "PLP");
        std::ostringstream text;
        text << "PLP Points Used : " << '\n';
        // Right-justifying the two characters of "- " in a width of 10 indents each line by eight
        // spaces. The alignment is sticky but the width is not, so both are set again for the
        // columns that follow.
        for (const Key& key : _alignPoints)
            text << std::right << std::setw(10) << "- " << std::left << std::setw(20) << key.first
                 << std::setw(20) << key.second << '\n';
        info(text.str());
    }
    // After a failure _estimMatrixTH and _dEstimScale may still hold an earlier result, so nothing
    // below may be printed.
    if (!computed) return;

    info("Estimated Transformation parameters : ");
    std::ostringstream names;
    names << std::left;
    for (const char* name : {"Chi (deg)", "Beta (deg)", "Alpha (deg)", "Tx", "Ty", "Tz"})
        names << std::setw(15) << name;
    names << "Scale";
    info(names.str());

    const Euler angles = _estimMatrixTH.getEuler();
    const Vector position = _estimMatrixTH.getVectorPos();
    std::ostringstream values;
    // Chi, Beta and Alpha are taken from getRoulis, getTangage and getLacet in that order. The
    // order and the width of 15 must match the heading line above for the columns to line up; 0.5
    // radians prints as 28.6479.
    values << std::left << std::setw(15) << angles.getRoulis() * kRadToDeg << std::setw(15)
           << angles.getTangage() * kRadToDeg << std::setw(15) << angles.getLacet() * kRadToDeg;
    for (int i = 0; i < 3; ++i) values << std::setw(15) << position[i];
    values << _dEstimScale;
    info(values.str());
    infoLine("RMS 3D : ", _dRMS3D);
    info("");
}

// One row per 3D object: three identifying cells, nine values and three observation counts. An
// empty container still gets its headings, which is why openTable is told whether rows will
// follow.
void AlignmentCtrl::logPoint3D(const bdl::Container& container) const
{
    bdl::ParamsColl objects;
    container.getObject3DColl(objects);
    sys::OCSVFile table;
    openTable(table, kPoint3DLogger, !objects.empty());
    for (const char* heading :
         {"ClassName", "Id", "Status", "XEstim", "YEstim", "ZEstim", "SigmaX", "SigmaY", "SigmaZ",
          "XError", "YError", "ZError", "NbObs", "NbOutliers", "NbUsedInBundle"})
        table << heading;
    table << sys::endLine;

    for (const bdl::Parameter* p : objects) {
        const Key key(p->getClassName(), p->getId());
        const auto found = _point3DStatus.find(key);
        // A point without a stored status gets an empty cell, where getPoint3DStatus would raise.
        const std::string status = found == _point3DStatus.end() ? std::string() : found->second;
        table << key.first << key.second << status;
        const Vector& params = p->getParams();
        if (status == "NotEstimable") {
            // One semicolon for each of the nine columns from XEstim to ZError, so this text must
            // change whenever those columns do.
            table << " ; ; ; ; ; ; ; ; ;";
        } else {
            const Matrix& cov = p->getCovMatrix();
            for (int i = 0; i < 3; ++i) table << params[i];
            for (int i = 0; i < 3; ++i) table << sigma(cov, i);
            const auto ref = _refPoints.find(key);
            // With "NotDef" the container was not moved, so a difference from the reference would
            // compare two frames. The iterator test must stay, because the branch below
            // dereferences it.
            if (status == "NoRefPoint" || status == "NotDef" || ref == _refPoints.end())
                table << " ; ; ;";
            else
                for (int i = 0; i < 3; ++i) table << params[i] - ref->second[i];
        }
        bdl::ParamsColl observations;
        container.getObservation(static_cast<const bdl::Object3D*>(p), observations);
        observationCells(table, observations);
        table << sys::endLine;
    }
    table.close();
}

// Follows the same pattern as logPoint3D with six parameters per pose, but writes no table at all
// when the container has no poses.
void AlignmentCtrl::logPose(const bdl::Container& container) const
{
    bdl::ParamsColl poses;
    container.getParamsColl(bdl::SensorTx::className, poses);
    if (poses.empty()) return;
    sys::OCSVFile table;
    openTable(table, kPoseLogger, true);
    for (const char* heading :
         {"SensorId", "PoseId",  "Status",  "Chi (deg)", "Beta  (deg)", "Alpha  (deg)",
          "Tx",       "Ty",      "Tz",      "SigmaChi",  "SigmaBeta",   "SigmaAlpha",
          "SigmaTx",  "SigmaTy", "SigmaTz", "ChiError",  "BetaError",   "AlphaError",
          "TxError",  "TyError", "TzError", "NbObs",     "NbOutliers",  "NbUsedInBundle"})
        table << heading;
    table << sys::endLine;

    for (const bdl::Parameter* p : poses) {
        const auto& pose = static_cast<const bdl::SensorTx&>(*p);
        // Must be built like poseKey, sensor id first, or neither the status nor the reference
        // would be found.
        const Key key(pose.getSensorId(), pose.getId());
        const auto found = _poseStatus.find(key);
        const std::string status = found == _poseStatus.end() ? std::string() : found->second;
        table << key.first << key.second << status;
        const Vector& params = pose.getParams();
        if (status == "NotEstimable") {
            // Filler for the 18 columns from Chi to TzError: six parameters, six sigmas and six
            // errors.
            table << " ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ; ;";
        } else {
            const Matrix& cov = pose.getCovMatrix();
            // The first three parameters are angles in radians and the last three the position, so
            // only the first group is converted.
            for (int i = 0; i < 3; ++i) table << params[i] * kRadToDeg;
            for (int i = 3; i < 6; ++i) table << params[i];
            for (int i = 0; i < 6; ++i) table << sigma(cov, i);
            const auto ref = _refPoses.find(key);
            if (status == "NoRefPose" || status == "NotDef" || ref == _refPoses.end())
                table << " ; ; ; ; ; ;";
            else
                for (int i = 0; i < 6; ++i) table << params[i] - ref->second[i];
        }
        bdl::ParamsColl observations;
        container.getObservation(&pose, observations);
        observationCells(table, observations);
        table << sys::endLine;
    }
    table.close();
}

}  // namespace bctrl
