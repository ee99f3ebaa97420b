/*
 * Estimates the transformation that carries a bundle container into the reference frame, applies
 * it, then grades the result. The calls must follow an order: init stores the references, one of
 * the two point setters matching the method names the alignment points, and computeAlignment does
 * the work. _nState enforces this order, and the result getters raise unless it is Computed.
 * Points and references are matched by key throughout, and the status map filled after the move
 * decides which points enter the RMS.
 */
#include "bundle/adjustpilot/AlignmentCtrl.h"

#include <log4cplus/logger.h>

#include <cmath>
#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "bundle/adjuststore/Utils.h"

namespace bctrl {

namespace {

// Below this sine of the angle at the first point, three points are taken as
// collinear: their frame would be undefined or swamped by rounding.
constexpr double kMinTripletSine = 1e-9;

// The class name is part of the key, so two points with the same id but different classes stay
// distinct.
AlignmentCtrl::Key pointKey(const bdl::Parameter& p)
{
    return {p.getClassName(), p.getId()};
}

AlignmentCtrl::Key poseKey(const bdl::SensorTx& p)
{
    return {p.getSensorId(), p.getId()};
}

// Fills a fresh vector through initVector, so the reference maps hold their own values and later
// changes to the caller's objects do not reach them.
Vector privateCopy(const Vector& v)
{
    Vector copy;
    copy.initVector(v);
    return copy;
}

// Whether a, b, c (3 values each) span a plane: no two coincide and they do
// not lie on one line.
bool spansPlane(const Vector& a, const Vector& b, const Vector& c)
{
    const Vector ab = b - a;
    const Vector ac = c - a;
    const double lab = ab.length();
    const double lac = ac.length();
    // Written as !(x > 0.0) so that a NaN length is rejected along with zero.
    if (!(lab > 0.0) || !(lac > 0.0) || !std::isfinite(lab) || !std::isfinite(lac)) return false;
    // The cross product's length is lab * lac * sine, so scaling the limit by both lengths makes
    // the test independent of units. With ab = (1000, 0, 0) and ac = (1000, 1e-7, 0) the sine is
    // 1e-10, and the triplet is refused.
    return ab.cross(ac).length() > kMinTripletSine * lab * lac;
}

void warnVector(const Vector& v)
{
    std::ostringstream text;
    text << v;
    g_AdjustPilotLogger.forcedLog(log4cplus::WARN_LOG_LEVEL, text.str());
}

}  // namespace

AlignmentCtrl::AlignmentCtrl() = default;

AlignmentCtrl::~AlignmentCtrl() = default;

// Checks both lists before changing any member, so an entry of the wrong type, or a null one,
// leaves the earlier setup intact. Alignment points are cleared, so a point setter must be called
// after each init.
void AlignmentCtrl::init(AlignmentMethod method, const std::list<bdl::Parameter*>& refPoints,
                         const std::list<bdl::Parameter*>& refPoses)
{
    for (const bdl::Parameter* p : refPoints)
        if (!dynamic_cast<const bdl::Point3D*>(p))
            BCTRL_THROW("Invalid ref pt3DColl, should only have Point3D");
    for (const bdl::Parameter* p : refPoses)
        if (!dynamic_cast<const bdl::SensorTx*>(p))
            BCTRL_THROW("Invalid ref sensorTxColl, should only have SensorTx");

    _method = method;
    _refPoints.clear();
    _refPoses.clear();
    _alignPoints.clear();
    for (const bdl::Parameter* p : refPoints)
        if (!_refPoints.emplace(pointKey(*p), privateCopy(p->getParams())).second)
            BCTRL_THROW("Can't insert " + p->getIdentity() + ", already inserted");
    for (const bdl::Parameter* p : refPoses) {
        // The static_cast relies on the dynamic_cast pass above.
        const auto& pose = static_cast<const bdl::SensorTx&>(*p);
        if (!_refPoses.emplace(poseKey(pose), privateCopy(pose.getParams())).second)
            BCTRL_THROW("Can't insert " + p->getIdentity() + ", already inserted");
    }
    _nState = Ready;
}

// The three pointers must not be null, since their keys are read at once. The order matters: the
// first point gives the origin, the second the x axis and the third the xy plane. All checks come
// before the assignment, so a refused triplet leaves the previous one in place.
void AlignmentCtrl::setPLPPoints(const bdl::Point3D* first, const bdl::Point3D* second,
                                 const bdl::Point3D* third)
{
    if (_nState == NotInitialised) BCTRL_THROW("Call init before use");
    if (_method != PLP) BCTRL_THROW("Can't set PLP points, BestFit mode");
    const bdl::Point3D* points[3] = {first, second, third};
    const Key keys[3] = {pointKey(*first), pointKey(*second), pointKey(*third)};
    if (keys[0] == keys[1] || keys[1] == keys[2] || keys[0] == keys[2])
        BCTRL_THROW("Invalid point triplet for PLP, should all differs");
    for (int i = 0; i < 3; ++i)
        if (_refPoints.find(keys[i]) == _refPoints.end())
            BCTRL_THROW("Can't find " + points[i]->getIdentity() + " in ref point3D coll");
    _alignPoints.assign(keys, keys + 3);
    _nState = Ready;
}

// The listed points do not restrict the fit, which uses each estimable container point that has a
// reference. The list must be non-empty for computeAlignment to run, and it answers
// getBoolUsedForAlignment.
void AlignmentCtrl::setBestFitPoints(const std::list<bdl::Parameter*>& points, bool estimScale)
{
    if (_nState == NotInitialised) BCTRL_THROW("Call init before use");
    if (_method != BestFit) BCTRL_THROW("Can't set BestFit points, PLP mode");
    for (const bdl::Parameter* p : points)
        if (!dynamic_cast<const bdl::Point3D*>(p))
            BCTRL_THROW("Invalid pt3DColl for bestFit, should only have Point3D");

    _bestFit.setBoolEstimScale(estimScale);
    _alignPoints.clear();
    for (const bdl::Parameter* p : points) {
        const Key key = pointKey(*p);
        if (_refPoints.find(key) == _refPoints.end())
            BCTRL_THROW("Can't find " + p->getIdentity() + " in ref point3D coll");
        _alignPoints.push_back(key);
    }
    // Also leads back from Computed to Ready, so a new point set allows another run without a new
    // init.
    _nState = Ready;
}

// Runs once per setup: success moves the state to Computed and failure to NotInitialised, and both
// refuse a second call. After a success a point setter is enough to go on, but after a failure
// init is needed again.
bool AlignmentCtrl::computeAlignment(bdl::Container& container)
{
    if (_nState != Ready) BCTRL_THROW("Call init before use");
    if (_alignPoints.empty()) BCTRL_THROW("Set alignment points before use");

    bool done = false;
    switch (_method) {
        case PLP:
            done = computePLPAlignment(container);
            break;
        case BestFit:
            done = computeBestFitAlignment(container);
            break;
        default:
            BCTRL_THROW("Invalid alignement method");
    }
    if (done) {
        // A move that raises leaves the container and the state as they were.
        bdl::applyMatrixTH(container, _estimMatrixTH, _dEstimScale);
        _nState = Computed;
    } else {
        _nState = NotInitialised;
    }
    // The order of these calls matters. Grading reads the new _nState, the RMS reads the point
    // statuses, and the log prints all of them. After a failed estimate the estimable points
    // become "NotDef", so the RMS is -1.
    updatePoint3DStatus(container);
    updatePoseStatus(container);
    computeRMS3D(container);
    logInfo(container);
    return done;
}

bool AlignmentCtrl::computePLPAlignment(const bdl::Container& container)
{
    const bdl::Parameter* objects[3] = {};
    for (int i = 0; i < 3; ++i) {
        objects[i] = container.getObject3D(_alignPoints[i].first, _alignPoints[i].second);
        if (!objects[i]) BCTRL_THROW("Can't find Point3D to compute alignement");
    }
    Vector measured[3];
    Vector reference[3];
    for (int i = 0; i < 3; ++i) {
        // Takes the first three values, the coordinates, for building the frames.
        measured[i] = objects[i]->getParams()(0, 3);
        reference[i] = _refPoints.at(_alignPoints[i])(0, 3);
    }
    // Both triplets are tested, because a degenerate one on either side leaves its frame
    // undefined.
    if (!spansPlane(measured[0], measured[1], measured[2]) ||
        !spansPlane(reference[0], reference[1], reference[2])) {
        if (g_AdjustPilotLogger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
            g_AdjustPilotLogger.forcedLog(log4cplus::WARN_LOG_LEVEL,
                                          "Can't compute PLP alignment, the three points are "
                                          "coincident or collinear");
        return false;
    }

    MatrixTH frameMeasured;
    MatrixTH frameReference;
    frameMeasured.init(measured[0], measured[1], measured[2]);
    frameReference.init(reference[0], reference[1], reference[2]);
    // The inverse expresses a measured point in the frame of its own triplet, and frameReference
    // carries those coordinates out to the reference side. The first measured point thus lands
    // exactly on the first reference point, up to rounding.
    _estimMatrixTH = MatrixTH(frameReference * frameMeasured.inverse());
    // Three-point alignment is rigid, so the scale is reset in case an earlier best fit left
    // another value.
    _dEstimScale = 1.0;

    if (g_AdjustPilotLogger.isEnabledFor(log4cplus::WARN_LOG_LEVEL)) {
        const Matrix refInverse = frameReference.inverse();
        const Matrix measuredInverse = frameMeasured.inverse();
        // Logs each triplet in its own frame, where matching shapes give matching coordinates,
        // then the residuals as reference minus moved point. The container has not been moved yet,
        // so the matrix is applied here by hand.
        for (int i = 0; i < 3; ++i) warnVector(refInverse * _refPoints.at(_alignPoints[i]));
        for (int i = 0; i < 3; ++i) warnVector(measuredInverse * objects[i]->getParams());
        for (int i = 0; i < 3; ++i)
            warnVector(_refPoints.at(_alignPoints[i]) - _estimMatrixTH * objects[i]->getParams());
    }
    return true;
}

bool AlignmentCtrl::computeBestFitAlignment(const bdl::Container& container)
{
    bdl::ParamsColl objects;
    container.getObject3DColl(objects);
    std::vector<Vector> measured;
    std::vector<Vector> reference;
    for (const bdl::Parameter* p : objects) {
        const auto ref = _refPoints.find(pointKey(*p));
        // Keeps a point only if it has a reference and flag 0 is set. updatePoint3DStatus numbers
        // the pairs by the same two conditions, so a change here must be made there too.
        if (ref == _refPoints.end() || !p->getFlag(0)) continue;
        measured.push_back(p->getParams()(0, 3));
        reference.push_back(ref->second(0, 3));
    }
    const unsigned int minData = _bestFit.getNbMinData();
    if (measured.size() < minData) return false;

    _bestFit.setPoints3DColl(measured, reference);
    bool done = false;
    // The robust estimator needs at least twice the minimum number of pairs. With a minimum of
    // three, five pairs go straight to the least-squares fit and six use the robust one.
    if (measured.size() < 2 * minData) {
        _bRobustCtrlUsed = false;
        done = _bestFit.estim();
    } else {
        _bRobustCtrlUsed = true;
        // Both objects are members of this controller, and _bestFit is declared first, so it
        // outlives the estimator that is given its address.
        _robustCtrl.setEstimator(&_bestFit);
        done = _robustCtrl.robustEstimation();
    }
    if (done) {
        _estimMatrixTH = _bestFit.getEstimMatrixTH();
        _dEstimScale = _bestFit.getEstimScale();
    }
    return done;
}

void AlignmentCtrl::updatePoint3DStatus(const bdl::Container& container)
{
    _point3DStatus.clear();
    bdl::ParamsColl objects;
    container.getObject3DColl(objects);
    // Index of the current point among the pairs given to the estimator, which knows them by
    // position only. If A and C have references and B has none, A is 0 and C is 1, so only matched
    // points may advance it.
    unsigned int datum = 0;
    for (const bdl::Parameter* p : objects) {
        const Key key = pointKey(*p);
        std::string status;
        if (!p->getFlag(0)) {
            status = "NotEstimable";
        } else if (_nState != Computed) {
            status = "NotDef";
        } else if (_refPoints.find(key) == _refPoints.end()) {
            status = "NoRefPoint";
        } else {
            // The method is tested first because _bRobustCtrlUsed can still be true from an
            // earlier best fit when the current run is PLP.
            const bool outlier =
                _method == BestFit && _bRobustCtrlUsed && _robustCtrl.isOutlier(datum);
            status = outlier ? "Outlier" : "Inlier";
            ++datum;
        }
        _point3DStatus[key] = status;
    }
}

// Poses take no part in the estimate, so none is ever graded "Outlier"; a pose with a reference is
// "Inlier" however far it lies from it.
void AlignmentCtrl::updatePoseStatus(const bdl::Container& container)
{
    _poseStatus.clear();
    bdl::ParamsColl poses;
    container.getParamsColl(bdl::SensorTx::className, poses);
    for (const bdl::Parameter* p : poses) {
        const auto* pose = dynamic_cast<const bdl::SensorTx*>(p);
        if (!pose) continue;
        const Key key = poseKey(*pose);
        std::string status;
        if (!pose->getFlag(0))
            status = "NotEstimable";
        else if (_nState != Computed)
            status = "NotDef";
        else if (_refPoses.find(key) == _refPoses.end())
            status = "NoRefPose";
        else
            status = "Inlier";
        _poseStatus[key] = status;
    }
}

void AlignmentCtrl::computeRMS3D(const bdl::Container& container)
{
    bdl::ParamsColl objects;
    container.getObject3DColl(objects);
    double sum = 0.0;
    unsigned int count = 0;
    for (const bdl::Parameter* p : objects) {
        const Key key = pointKey(*p);
        const auto status = _point3DStatus.find(key);
        if (status == _point3DStatus.end() || status->second != "Inlier") continue;
        // The lookup cannot miss, since "Inlier" is given only to points that have a reference.
        const Vector& ref = _refPoints.at(key);
        const Vector& current = p->getParams();
        for (int i = 0; i < ref.getSize() && i < current.getSize(); ++i) {
            const double d = ref[i] - current[i];
            sum += d * d;
        }
        ++count;
    }
    // Divides by the number of points, not of coordinates, so this is a root mean square of 3D
    // distances. Errors of (3, 4, 0) and (0, 0, 0) give sqrt(25 / 2), about 3.54.
    _dRMS3D = count > 0 ? std::sqrt(sum / count) : -1.0;
}

void AlignmentCtrl::checkComputed() const
{
    if (_nState != Computed) BCTRL_THROW("Call computeAlignment before use");
}

// Checks the state before the method, so a call made too early reports the missing computation and
// not the wrong mode.
void AlignmentCtrl::checkBestFit(const char* message) const
{
    checkComputed();
    if (_method != BestFit) BCTRL_THROW(message);
}

const MatrixTH& AlignmentCtrl::getEstimMatrixTH() const
{
    checkComputed();
    return _estimMatrixTH;
}

double AlignmentCtrl::getEstimScale() const
{
    checkComputed();
    return _dEstimScale;
}

double AlignmentCtrl::getRMS3D() const
{
    checkComputed();
    return _dRMS3D;
}

const vis::LBestFit3D& AlignmentCtrl::getLBestFit3D() const
{
    checkBestFit("Need BestFit mode to acces LBestFit3D object");
    return _bestFit;
}

bool AlignmentCtrl::getBoolRobustCtrlUsed() const
{
    checkBestFit("Need BestFit mode to acces RobustCtrl object");
    return _bRobustCtrlUsed;
}

const LMedS& AlignmentCtrl::getRobustCtrl() const
{
    checkBestFit("Need BestFit mode to acces RobustCtrl object");
    if (!_bRobustCtrlUsed) BCTRL_THROW("Can't get RobustCtrl, not used");
    return _robustCtrl;
}

// Needs only the alignment points, so it also answers before computeAlignment has run.
bool AlignmentCtrl::getBoolUsedForAlignment(const std::string& className,
                                            const std::string& id) const
{
    if (_alignPoints.empty()) BCTRL_THROW("Set align points before use");
    for (const Key& key : _alignPoints)
        if (key.first == className && key.second == id) return true;
    return false;
}

// Does not require a successful alignment, as statuses are also written after a failed one. The
// returned reference points into the status map, which the next computeAlignment clears, so copy
// the string to keep it longer.
const std::string& AlignmentCtrl::getPoint3DStatus(const std::string& className,
                                                   const std::string& id) const
{
    const auto found = _point3DStatus.find(Key(className, id));
    if (found == _point3DStatus.end())
        BCTRL_THROW("Can't find " + className + " " + id + ", can't get status");
    return found->second;
}

}  // namespace bctrl
