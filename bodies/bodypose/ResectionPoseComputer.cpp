/*
 * Estimates a rigid body's pose from the blob centres seen by both cameras, in two ways: through a
 * resection server that stores points and observations, and through a direct collinearity
 * resection. Both classes draw on the same filtered pairing of body targets with estimated
 * targets, and both deliver the pose in the head's central frame. compute starts from emptied
 * image data, while computeFromMemory adds a further frame and solves over what has gathered. When
 * that further frame fails or throws, its image data is taken out again and the earlier frames
 * stay usable. Camera and rigid parameters must be set before compute.
 */
#include "bodies/bodypose/ResectionPoseComputer.h"

#include <cstdlib>
#include <exception>
#include <list>
#include <stdexcept>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/stiffset/Stiffset.h"
#include "bundle/adjustpilot/ResectionServer.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Observation.h"
#include "platform/timekeep/WinChrono.h"
#include "targets/triangulation/Blob2D.h"
#include "targets/triangulation/Target3DHistory.h"
#include "vision/sightkit/Point3DProj.h"
#include "vision/sightkit/Resection.h"

namespace RbP {

namespace {

// The one light mode passed with both the cameras and the image points.
const vis::LightMode kMode = vis::LightMode(0);
const char* const kRobustFailed = "Robust estimation failed";

Vector vec2(double x, double y)
{
    Vector v(2);
    v[0] = x;
    v[1] = y;
    return v;
}

Vector resectionPoseComputerVec3(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// One usable entry of the target list: valid, with a blob in each camera.
struct Usable {
    // Index in the target list, not in the filtered output; updateTargets relies on it to get back
    // to the target.
    std::size_t place;
    // This and the blob pointers are borrowed: they hold only while the target list keeps its
    // targets and those keep their blobs.
    const ocip::Target3DHistory* target;
    const ocip::Blob2D* blob0;
    const ocip::Blob2D* blob1;
    // The triangulated position of the target; nominal is the same target's position as the body
    // defines it.
    Vector measured;
    Vector nominal;
};

// Pairs by order: the n-th id listed by the body belongs to the n-th entry of the target list, and
// the scan ends with the shorter of the two.
std::vector<Usable> usableEntries(const Rb::Stiffset& rb, const Target3DList& targets)
{
    std::list<int> ids;
    rb.getTargetsList(ids);
    std::vector<Usable> out;
    std::size_t place = 0;
    for (int id : ids) {
        // Counted before the filters, so a skipped entry still uses up its place. With three ids
        // and a null second entry, the result holds places 0 and 2, and place 2 still leads to the
        // third target.
        const std::size_t i = place++;
        if (i >= targets.size()) break;
        const boost::shared_ptr<ocip::Target3DHistory>& t = targets[i];
        if (!t || !t->isValid()) continue;
        const boost::shared_ptr<ocip::Blob2D> b0 = t->getBlob(CamIdx0);
        const boost::shared_ptr<ocip::Blob2D> b1 = t->getBlob(CamIdx1);
        if (!b0 || !b1) continue;
        double x, y, z;
        rb.getTargetPosition(id, x, y, z);
        out.push_back({i, t.get(), b0.get(), b1.get(),
                       resectionPoseComputerVec3(t->x(), t->y(), t->z()),
                       resectionPoseComputerVec3(x, y, z)});
    }
    return out;
}

// Camera 0's frame to the head's central frame, from the six rigid values.
MatrixTH centralRef(const Vector& r)
{
    // The setters take a vector of any size and the checks before a run refuse only an empty one,
    // so a wrong length shows up here.
    if (r.size() != 6) throw std::invalid_argument("rigid transform of 6 values expected");
    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(r[0], r[1], r[2], r[3], r[4], r[5]), central);
    return central;
}

}  // namespace

// ---------------------------------------------------------------- BundlePoseComputer

BundlePoseComputer::BundlePoseComputer()
    : _pServer(new bctrl::ResectionServer),
      _pCam0(new Vector),
      _pCam1(new Vector),
      _pRigidTx(new Vector)
{
    BODYPOSE_TRACE("BundlePoseComputer::BundlePoseComputer()");
}

BundlePoseComputer::~BundlePoseComputer()
{
    BODYPOSE_TRACE("BundlePoseComputer::~BundlePoseComputer()");
}

// Overwrites the shared vector instead of replacing the pointer, so copies of this object see the
// new values too. The server receives them only at the next compute.
void BundlePoseComputer::setCamera0Params(const Vector& params)
{
    BODYPOSE_TRACE("BundlePoseComputer::setCamera0Params(...)");
    *_pCam0 = params;
}

void BundlePoseComputer::setCamera1Params(const Vector& params)
{
    BODYPOSE_TRACE("BundlePoseComputer::setCamera1Params(...)");
    *_pCam1 = params;
}

void BundlePoseComputer::setRigidTx(const Vector& params)
{
    BODYPOSE_TRACE("BundlePoseComputer::setRigidTx(...)");
    *_pRigidTx = params;
}

// Goes straight to the server, unlike the camera parameters, which wait for compute.
void BundlePoseComputer::setParallaxThreshold(double parallax)
{
    BODYPOSE_TRACE("BundlePoseComputer::setParallaxThreshold(parallax=" << parallax << ")");
    _pServer->setParallaxThreshold(parallax);
}

double BundlePoseComputer::getParallaxThreshold() const
{
    BODYPOSE_TRACE("BundlePoseComputer::getParallaxThreshold()");
    return _pServer->getParallaxThreshold();
}

// Meaningful only after a successful estimation (state 5); in any other state it throws instead of
// returning an old value.
double BundlePoseComputer::getRms2D() const
{
    BODYPOSE_TRACE("BundlePoseComputer::getRms2D()");
    if (_nEstimState != 5) BODYPOSE_THROW("Robust estimation failed!");
    return _dRms2D;
}

void BundlePoseComputer::initData()
{
    BODYPOSE_TRACE("BundlePoseComputer::initData()");
    for (const Usable& u : usableEntries(*_pRB, *_pTargets)) {
        const Ipp::Point<double> c0 = u.blob0->getInitialCenter();
        const Ipp::Point<double> c1 = u.blob1->getInitialCenter();
        _pMeasured->push_back(u.measured);
        _pNominal->push_back(u.nominal);
        // The name ties the point to its two observations, and the frame number keeps frames apart
        // in the server: place 3 of frame 1 becomes RBTarget_1_3. updateTargets parses the last
        // field, so the place must stay at the end.
        const std::string name =
            "RBTarget_" + std::to_string(_nFrame) + "_" + std::to_string(u.place);
        _pServer->addPoint3D(name, u.nominal);
        _pServer->addPoint2DCam0(name, vec2(c0.x, c0.y), kMode);
        _pServer->addPoint2DCam1(name, vec2(c1.x, c1.y), kMode);
    }
}

// Adds the current frame and solves over everything the server holds. Success sets state 5; an
// unsolved pose sets state 3 and a cause. An exception restores the server and passes on to the
// caller.
bool BundlePoseComputer::computeBundleResection()
{
    BODYPOSE_TRACE("BundlePoseComputer::computeBundleResection()");
    // A failed frame takes its points and observations out of the server
    // again, and the earlier frames get their state back.
    _pServer->keepState();
    bool solved = false;
    try {
        initData();
        solved = _pServer->computePose();
    } catch (...) {
        _pServer->restoreState();
        throw;
    }
    if (!solved) {
        _pServer->restoreState();
        _sCause = kRobustFailed;
        _nEstimState = 3;
        return false;
    }
    _nEstimState = 5;
    // The server's pose ends in camera 0's frame; results live in the
    // central one, as the triangulated targets do.
    *_pPose = MatrixTH(centralRef(*_pRigidTx) * _pServer->getEstimPose());
    _nNbOutliers = _pServer->getNbOutliers();
    _dRms2D = _pServer->getRmsAfter();
    computeRMS3D();
    return true;
}

void BundlePoseComputer::computeRMS3D()
{
    BODYPOSE_TRACE("BundlePoseComputer::computeRMS3D()");
    // The qualifier is needed: this method hides the base method of the same name, and an
    // unqualified call would find this void one again.
    _dRms3D = PoseComputer::computeRMS3D();
}

void BundlePoseComputer::updateTargets()
{
    BODYPOSE_TRACE("BundlePoseComputer::updateTargets()");
    bdl::ParamsColl observations;
    _pServer->getContainer().getParamsColl("ObsPoint3D", observations);
    for (bdl::Parameter* p : observations) {
        const auto* obs = dynamic_cast<const bdl::Observation*>(p);
        if (!obs || !obs->getBoolOutlier()) continue;
        // Each point is observed once per camera under the same name. Camera 0's observation alone
        // decides, and both blobs of the target are then marked.
        if (!obs->getCamera() || obs->getCamera()->getId() != "0") continue;
        const std::string& name = obs->getId();
        // The last underscore is the one before the place: RBTarget_0_12 yields 12. Names without
        // a purely numeric tail are passed over.
        const std::size_t sep = name.rfind('_');
        if (sep == std::string::npos || sep + 1 >= name.size()) continue;
        const std::string digits = name.substr(sep + 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        // Digits only: a huge value lands beyond the list and is skipped.
        const unsigned long long place = std::strtoull(digits.c_str(), nullptr, 10);
        if (place >= _pTargets->size()) continue;
        const boost::shared_ptr<ocip::Target3DHistory>& t = (*_pTargets)[place];
        if (!t) continue;
        for (CamIdx cam : {CamIdx0, CamIdx1})
            if (const boost::shared_ptr<ocip::Blob2D> b = t->getBlob(cam)) b->setNotValid("Outlier");
    }
}

bool BundlePoseComputer::compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                                 std::string& sCause)
{
    BODYPOSE_TRACE("BundlePoseComputer::compute(..., sCause=\"" << sCause << "\")");
    if (!_pRB) BODYPOSE_THROW("Rigid Body not initialized!");
    if (_pCam0->size() == 0) BODYPOSE_THROW("Parameters for cam 0 not initialized!");
    if (_pCam1->size() == 0) BODYPOSE_THROW("Parameters for cam 1 not initialized!");
    if (_pRigidTx->size() == 0) BODYPOSE_THROW("RigidTx not initialized!");
    // The setup runs inside the callback. Clearing comes first, so that points of an earlier
    // compute do not enter the new estimation, and numbering restarts at frame 0.
    return runCompute(std::move(pTargets), pose, sCause, [this] {
        _pServer->clearAll();
        _pServer->setCamera0(*_pCam0, kMode);
        _pServer->setCamera1(*_pCam1, kMode);
        _pServer->setRigidTx(*_pRigidTx);
        _nFrame = 0;
        return computeBundleResection();
    });
}

bool BundlePoseComputer::computeFromMemory(MatrixTH& pose, std::string& sCause)
{
    BODYPOSE_TRACE("BundlePoseComputer::computeFromMemory(..., sCause=\"" << sCause << "\")");
    checkComputeFromMemory();
    // A frame that fails or throws gives its number back, so the next attempt uses it again: after
    // frame 0, a failed frame 1 is followed by another frame 1. This matches the server, which has
    // dropped the failed frame's points.
    const unsigned int previous = _nFrame;
    bool ok = false;
    try {
        ok = runFromMemory(pose, sCause, [this] {
            ++_nFrame;
            return computeBundleResection();
        });
    } catch (...) {
        _nFrame = previous;
        throw;
    }
    if (!ok) _nFrame = previous;
    return ok;
}

// ---------------------------------------------------------------- ResectionPoseComputer

ResectionPoseComputer::ResectionPoseComputer()
    : _pCam0(new Vector), _pCam1(new Vector), _pRigidTx(new Vector)
{
    BODYPOSE_TRACE("ResectionPoseComputer::ResectionPoseComputer()");
}

ResectionPoseComputer::~ResectionPoseComputer()
{
    BODYPOSE_TRACE("ResectionPoseComputer::~ResectionPoseComputer()");
}

void ResectionPoseComputer::setCamera0Params(const Vector& params)
{
    BODYPOSE_TRACE("ResectionPoseComputer::setCamera0Params(...)");
    *_pCam0 = params;
}

void ResectionPoseComputer::setCamera1Params(const Vector& params)
{
    BODYPOSE_TRACE("ResectionPoseComputer::setCamera1Params(...)");
    *_pCam1 = params;
}

void ResectionPoseComputer::setRigidTx(const Vector& params)
{
    BODYPOSE_TRACE("ResectionPoseComputer::setRigidTx(...)");
    *_pRigidTx = params;
}

void ResectionPoseComputer::checkParams() const
{
    if (!_pRB) BODYPOSE_THROW("Rigid Body not initialized!");
    if (_pCam0->size() == 0) BODYPOSE_THROW("Parameters for cam 0 not initialized!");
    if (_pCam1->size() == 0) BODYPOSE_THROW("Parameters for cam 1 not initialized!");
    if (_pRigidTx->size() == 0) BODYPOSE_THROW("RigidTx not initialized!");
}

// The four lists grow together, so one index means the same target in both images, the measured
// points and the nominal points.
void ResectionPoseComputer::initData()
{
    BODYPOSE_TRACE("ResectionPoseComputer::initData()");
    for (const Usable& u : usableEntries(*_pRB, *_pTargets)) {
        _image0.push_back(u.blob0->getAsVector());
        _image1.push_back(u.blob1->getAsVector());
        _pMeasured->push_back(u.measured);
        _pNominal->push_back(u.nominal);
    }
}

bool ResectionPoseComputer::computeResection()
{
    BODYPOSE_TRACE("ResectionPoseComputer::computeResection()");
    initData();
    // Concerns the gathered points, not just this frame's: a frame without usable targets still
    // goes on if earlier frames left image points.
    if (_image0.empty() || _image1.empty()) {
        _sCause = "No Blob";
        _nEstimState = 3;
        return false;
    }
    try {
        const Vector& r = *_pRigidTx;
        // Built inside the try block, so a rigid vector of the wrong length ends as a failed
        // estimation with state 3, not as an exception.
        const MatrixTH central = centralRef(r);
        // The stored pose is in the central frame; the resection works in
        // camera 0's.
        MatrixTH pose(MatrixTH(central.inverse()) * *_pPose);
        // Refines pose in place from the start value above. The stored pose is overwritten only
        // after this returns, so a throw here leaves it as it was.
        vis::collinear_resection(_image0, _image1, *_pCam0, *_pCam1, r, *_pNominal, pose);
        *_pPose = MatrixTH(central * pose);
    } catch (const std::exception&) {
        _sCause = kRobustFailed;
        _nEstimState = 3;
        return false;
    }
    _nEstimState = 5;
    // This method flags no outliers, which is also why updateTargets has nothing to mark.
    _nNbOutliers = 0;
    _dRms3D = computeRMS3D();
    return true;
}

void ResectionPoseComputer::updateTargets()
{
    BODYPOSE_TRACE("ResectionPoseComputer::updateTargets()");
}

bool ResectionPoseComputer::compute(boost::shared_ptr<Target3DList> pTargets, MatrixTH& pose,
                                    std::string& sCause)
{
    BODYPOSE_TRACE("ResectionPoseComputer::compute(..., sCause=\"" << sCause << "\")");
    WinChrono chrono;
    chrono.start();
    checkParams();
    // Image points are emptied before the run because computeResection only appends.
    const bool ok = runCompute(std::move(pTargets), pose, sCause, [this] {
        _image0.clear();
        _image1.clear();
        return computeResection();
    });
    // Image points outlive the call only when the pose was found and memory is on.
    if (!ok || !_bMemory) {
        _image0.clear();
        _image1.clear();
    }
    if (g_bodyPoseLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
        std::ostringstream text;
        text << "ResectionPoseComputer::compute in " << chrono.elapsed() << " ms ";
        g_bodyPoseLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str());
    }
    return ok;
}

bool ResectionPoseComputer::computeFromMemory(MatrixTH& pose, std::string& sCause)
{
    BODYPOSE_TRACE("ResectionPoseComputer::computeFromMemory(..., sCause=\"" << sCause << "\")");
    // Length before this frame; cutting back to it removes just what initData appended. With 5
    // points stored and 3 added, a failure goes from 8 back to 5.
    const std::size_t previous = _image0.size();
    bool ok = false;
    try {
        ok = runFromMemory(pose, sCause, [this] { return computeResection(); });
    } catch (...) {
        // An exception can come before or between the appends, so the lists may differ in length;
        // the minimum makes sure that resize only shortens.
        _image0.resize(std::min(previous, _image0.size()));
        _image1.resize(std::min(previous, _image1.size()));
        throw;
    }
    if (!ok) {
        _image0.resize(previous);
        _image1.resize(previous);
    }
    return ok;
}

}  // namespace RbP
