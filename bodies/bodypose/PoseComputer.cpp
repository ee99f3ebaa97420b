/*
 * Fits the rigid motion that carries a body's nominal target positions onto their measured ones,
 * by a plain least-squares fit or by the vision library's best fit with an optional robust stage.
 * A caller sets the rigid body, then calls compute, which drops the stored pairs, collects new
 * ones from the target list and runs the estimation. With memory on, those pairs survive a
 * success, and computeFromMemory adds the targets' present positions before fitting again.
 * _nEstimState carries the outcome between methods: below 4 there is no result to read, 4 is a
 * plain fit and 5 a robust one.
 */
#include "bodies/bodypose/PoseComputer.h"

#include <cmath>
#include <list>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/LMedS.h"
#include "platform/timekeep/WinChrono.h"
#include "targets/triangulation/Target3DHistory.h"
#include "vision/sightkit/LBestFit3D.h"

namespace RbP {

namespace {

const char* const kNotEnoughData = "Not Enought Data Detected";

Vector point(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- PoseComputer

PoseComputer::PoseComputer()
    : _pPose(new MatrixTH),
      _pTargets(new Target3DList),
      _pMeasured(new std::vector<Vector>),
      _pNominal(new std::vector<Vector>)
{
    BODYPOSE_TRACE("PoseComputer::PoseComputer()");
}

PoseComputer::~PoseComputer()
{
    BODYPOSE_TRACE("PoseComputer::~PoseComputer()");
}

// Writes through the shared pose, so copies of this computer see the new value too. Neither
// estimation uses it as a starting point, and a successful one overwrites it.
void PoseComputer::initPose(const MatrixTH& pose)
{
    BODYPOSE_TRACE("PoseComputer::initPose(...)");
    *_pPose = pose;
}

// Returns the value cached by the last successful estimation, so it still answers when memory is
// off and the pairs computeRMS3D needs are gone.
double PoseComputer::getRms3D()
{
    BODYPOSE_TRACE("PoseComputer::getRms3D()");
    if (_nEstimState < 4) BODYPOSE_THROW("Can't acces result,no successful estimation proceeded!");
    return _dRms3D;
}

unsigned int PoseComputer::getNbOutliers() const
{
    BODYPOSE_TRACE("PoseComputer::getNbOutliers()");
    // State 5 comes only from the robust branch of computeBestFitPose, so a plain fit is refused
    // here even when it succeeded.
    if (_nEstimState != 5)
        BODYPOSE_THROW("Can't acces result, no successful robust estimation proceeded!");
    return _nNbOutliers;
}

// Switching memory off does not drop the pairs at once: computeFromMemory refuses while it is off,
// and the next accepted compute clears them.
void PoseComputer::setMemoryOn(bool bMemory)
{
    BODYPOSE_TRACE("PoseComputer::setMemoryOn(bMemory=" << (bMemory ? "true" : "false") << ")");
    _bMemory = bMemory;
}

void PoseComputer::setRB(boost::shared_ptr<Rb::Stiffset> pRB)
{
    BODYPOSE_TRACE("PoseComputer::setRB(...)");
    _pRB = std::move(pRB);
}

boost::shared_ptr<Rb::Stiffset> PoseComputer::getRB() const
{
    BODYPOSE_TRACE("PoseComputer::getRB()");
    return _pRB;
}

double PoseComputer::computeRMS3D() const
{
    BODYPOSE_TRACE("PoseComputer::computeRMS3D()");
    if (!_pRB) BODYPOSE_THROW("Rigid Body not initialized!");
    if (_nEstimState < 4) BODYPOSE_THROW("Pose Computer Failed!");
    // Without pairs the mean below would divide by zero. This is the normal state after a compute
    // with memory off.
    if (_pMeasured->empty()) BODYPOSE_THROW("computeRMS3D: no point pair stored");
    const MatrixR rot = _pPose->getMatrixRot();
    const Vector t = _pPose->getVectorPos();
    double sum = 0.0;
    for (std::size_t i = 0; i < _pMeasured->size(); ++i) {
        const Vector gap = (*_pMeasured)[i] - (rot * (*_pNominal)[i] + t);
        sum += gap.dot(gap);
    }
    // Two pairs with gaps of length 3 and 4 give sqrt((9 + 16) / 2), about 3.54.
    return std::sqrt(sum / static_cast<double>(_pMeasured->size()));
}

// A longer list is accepted, and the entries past the body's target count are not read. A shorter
// one would be indexed past its end in appendCurrentPairs.
void PoseComputer::checkCompute(const boost::shared_ptr<Target3DList>& pTargets) const
{
    if (!_pRB) BODYPOSE_THROW("Rigid Body not initialized!");
    if (!pTargets) BODYPOSE_THROW("compute: target list not initialized");
    if (pTargets->size() < static_cast<std::size_t>(_pRB->getNbTargets()))
        BODYPOSE_THROW("compute: target list shorter than the rigid body's targets");
}

void PoseComputer::checkComputeFromMemory() const
{
    if (!_pRB) BODYPOSE_THROW("Rigid Body not initialized!");
    if (!_bMemory) BODYPOSE_THROW("Memory is empty!");
    if (!_bComputeDone) BODYPOSE_THROW("Compute is not done!!!");
    // The rigid body may have been replaced since compute.
    if (_pTargets->size() < static_cast<std::size_t>(_pRB->getNbTargets()))
        BODYPOSE_THROW("computeFromMemory: target list shorter than the rigid body's targets");
}

void PoseComputer::appendCurrentPairs()
{
    std::list<int> ids;
    _pRB->getTargetsList(ids);
    // The pairs are gathered in locals first, so a target lookup that raises halfway leaves the
    // stored collections untouched.
    std::vector<Vector> measured, nominal;
    std::size_t place = 0;
    for (int id : ids) {
        // The place advances even when the entry is skipped, which keeps list entries and ids in
        // step. With ids 1, 2, 3 and an empty second entry, the third entry still pairs with id 3.
        const boost::shared_ptr<ocip::Target3DHistory>& target = (*_pTargets)[place++];
        if (!target || !target->isValid()) continue;
        double x, y, z;
        _pRB->getTargetPosition(id, x, y, z);
        const ocip::Target3DHistory& t = *target;
        measured.push_back(point(t.x(), t.y(), t.z()));
        nominal.push_back(point(x, y, z));
    }
    _pMeasured->insert(_pMeasured->end(), measured.begin(), measured.end());
    _pNominal->insert(_pNominal->end(), nominal.begin(), nominal.end());
}

void PoseComputer::clearPairs()
{
    _pMeasured->clear();
    _pNominal->clear();
}

// Never grows a collection. Each one is tested separately because an append that raised between
// the two inserts leaves them with different lengths.
void PoseComputer::truncatePairs(std::size_t n)
{
    if (_pMeasured->size() > n) _pMeasured->resize(n);
    if (_pNominal->size() > n) _pNominal->resize(n);
}

bool PoseComputer::runCompute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                              std::string& sCause, const std::function<bool()>& estimate)
{
    checkCompute(pTargets);
    clearPairs();
    _pTargets = std::move(pTargets);
    // Set before the estimation, so computeFromMemory can be used on this target list even after a
    // failed fit; it then starts from no stored pairs.
    _bComputeDone = true;
    bool ok = false;
    try {
        ok = estimate();
    } catch (...) {
        clearPairs();
        throw;
    }
    if (!ok) {
        clearPairs();
        sCause = _sCause;
        return false;
    }
    // The caller's pose is written on success only; a failure leaves it as it was and fills sCause
    // instead.
    pose = *_pPose;
    if (!_bMemory) clearPairs();
    return true;
}

bool PoseComputer::runFromMemory(MatrixTH& pose, std::string& sCause,
                                 const std::function<bool()>& estimate)
{
    checkComputeFromMemory();
    // A failed or raising estimation leaves the memory as it was.
    const std::size_t previous = _pMeasured->size();
    bool ok = false;
    try {
        ok = estimate();
    } catch (...) {
        // Only the pairs appended by this attempt are removed. With 4 stored and 4 added, a
        // failure cuts the 8 back to the first 4, while a success keeps all 8 for the next call.
        truncatePairs(previous);
        throw;
    }
    if (!ok) {
        truncatePairs(previous);
        sCause = _sCause;
        return false;
    }
    pose = *_pPose;
    return true;
}

// ---------------------------------------------------------------- SimplePoseComputer

SimplePoseComputer::SimplePoseComputer()
{
    BODYPOSE_TRACE("SimplePoseComputer::SimplePoseComputer()");
}

SimplePoseComputer::~SimplePoseComputer()
{
    BODYPOSE_TRACE("SimplePoseComputer::~SimplePoseComputer()");
}

void SimplePoseComputer::initData()
{
    BODYPOSE_TRACE("SimplePoseComputer::initData()");
    appendCurrentPairs();
}

bool SimplePoseComputer::computeSimplePose()
{
    BODYPOSE_TRACE("SimplePoseComputer::computeSimplePose()");
    initData();
    // Three point pairs are the least that can fix a rotation and a translation. Pairs remembered
    // from earlier calls count towards them.
    if (_pMeasured->size() < 3) {
        _sCause = kNotEnoughData;
        _nEstimState = 2;
        return false;
    }
    MatrixTH fitted;
    // Nominal points go first and measured ones second, giving the body-to-measurement motion that
    // computeRMS3D expects; swapped, they would give the inverse.
    fitted.init(_pNominal->data(), _pMeasured->data(), static_cast<int>(_pMeasured->size()),
                nullptr, true);
    // The state and the pose must both be set before computeRMS3D, which refuses a state below 4
    // and measures the gaps against the stored pose.
    _nEstimState = 4;
    *_pPose = fitted;
    _nNbOutliers = 0;
    _dRms3D = computeRMS3D();
    return true;
}

bool SimplePoseComputer::compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                                 std::string& sCause)
{
    BODYPOSE_TRACE("SimplePoseComputer::compute(..., sCause=\"" << sCause << "\")");
    WinChrono chrono;
    chrono.start();
    if (!runCompute(std::move(pTargets), pose, sCause, [this] { return computeSimplePose(); }))
        return false;
    // The text is built only when the level is enabled, and a failed fit returns before reaching
    // it.
    if (g_bodyPoseLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
        std::ostringstream text;
        text << "SimplePoseComputer::compute in " << chrono.elapsed() << " ms ";
        g_bodyPoseLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str());
    }
    return true;
}

bool SimplePoseComputer::computeFromMemory(MatrixTH& pose, std::string& sCause)
{
    BODYPOSE_TRACE("SimplePoseComputer::computeFromMemory(..., sCause=\"" << sCause << "\")");
    return runFromMemory(pose, sCause, [this] { return computeSimplePose(); });
}

// ---------------------------------------------------------------- BestFitPoseComputer

BestFitPoseComputer::BestFitPoseComputer()
    : _pEstimator(new vis::LBestFit3D), _pRobustCtrl(new LMedS)
{
    BODYPOSE_TRACE("BestFitPoseComputer::BestFitPoseComputer()");
    // A rigid body keeps its size, so a free scale would absorb distance errors that should show
    // up in the RMS.
    _pEstimator->setBoolEstimScale(false);
}

// Defined here because the header only forward-declares the two owned types. Members go in reverse
// order, so the robust controller is destroyed before the estimator it was given.
BestFitPoseComputer::~BestFitPoseComputer()
{
    BODYPOSE_TRACE("BestFitPoseComputer::~BestFitPoseComputer()");
}

void BestFitPoseComputer::registerDataColl()
{
    BODYPOSE_TRACE("BestFitPoseComputer::registerDataColl()");
    appendCurrentPairs();
}

bool BestFitPoseComputer::computeBestFitPose()
{
    BODYPOSE_TRACE("BestFitPoseComputer::computeBestFitPose()");
    registerDataColl();
    const std::size_t n = _pMeasured->size();
    const unsigned int minData = _pEstimator->getNbMinData();
    if (n < minData) {
        _sCause = kNotEnoughData;
        return false;
    }
    _pEstimator->setPoints3DColl(*_pNominal, *_pMeasured);
    // The robust stage needs spare pairs to tell outliers apart: with a minimum of 3 it would
    // start at 6. Compute itself can reach it when one list yields that many.
    if (_bMemory && n >= 2u * minData) {
        // The controller works on this same estimator, which is why the RMS and pose are read from
        // the estimator below in both branches. Ownership stays with this object.
        _pRobustCtrl->setEstimator(_pEstimator.get());
        if (_pRobustCtrl->robustEstimation()) {
            _nEstimState = 5;
        } else {
            _sCause = "Robust estimation failed";
            _nEstimState = 3;
        }
    } else if (_pEstimator->estim()) {
        _nEstimState = 4;
    } else {
        _sCause = "Simple estimation failed";
        _nEstimState = 2;
    }
    if (_nEstimState <= 3) return false;
    if (_nEstimState == 5) _nNbOutliers = _pRobustCtrl->getNbOutliers();
    _dRms3D = _pEstimator->getRms3D();
    *_pPose = _pEstimator->getEstimMatrixTH();
    return true;
}

bool BestFitPoseComputer::compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                                  std::string& sCause)
{
    BODYPOSE_TRACE("BestFitPoseComputer::compute(..., sCause=\"" << sCause << "\")");
    return runCompute(std::move(pTargets), pose, sCause, [this] { return computeBestFitPose(); });
}

bool BestFitPoseComputer::computeFromMemory(MatrixTH& pose, std::string& sCause)
{
    BODYPOSE_TRACE("BestFitPoseComputer::computeFromMemory(..., sCause=\"" << sCause << "\")");
    return runFromMemory(pose, sCause, [this] { return computeBestFitPose(); });
}

}  // namespace RbP
