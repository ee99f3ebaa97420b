/*
 * Positions several rigid bodies in one frame in two passes over shared solution objects. The
 * caller registers bodies, camera centres and estimated targets; roughProcess then matches them
 * body by body, removes ambiguous matches, fits a first pose and marks the targets used.
 * accurateProcess takes those solutions and refines them in place through a chain of filters and
 * pose computers. Registered data stays until it is cleared, so estimated targets must be cleared
 * between frames.
 */
#include "bodies/bodypose/RbPositionning.h"

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/Identifier.h"
#include "bodies/bodypose/PoseComputer.h"
#include "bodies/bodypose/RBSolModifiers.h"
#include "bodies/bodypose/RBSolution.h"
#include "bodies/stiffset/Stiffset.h"
#include "targets/triangulation/Blob2D.h"
#include "targets/triangulation/Target3DHistory.h"

namespace RbP {

RbPositionning::RbPositionning() : _pRoughPoseModifier(new RBSolPoseComputer)
{
    // One rough modifier is built here and used by both passes, so they fit their first pose in
    // the same way.
    _pRoughPoseModifier->setPoseComputer(boost::shared_ptr<PoseComputer>(new SimplePoseComputer));
    BODYPOSE_TRACE("RbPositionning::RbPositionning()");
}

RbPositionning::~RbPositionning()
{
    BODYPOSE_TRACE("RbPositionning::~RbPositionning()");
}

// Copies have their own lists and thresholds, but share the bodies, the 3D targets and the pose
// modifier behind the pointers.
RbPositionning::RbPositionning(const RbPositionning& other) = default;
RbPositionning& RbPositionning::operator=(const RbPositionning& other) = default;

void RbPositionning::setRoughDistThreshold(double threshold)
{
    // Written as a negation so that NaN is refused as well as zero and negative values.
    if (!(threshold > 0)) BODYPOSE_ERROR("rough distance threshold is not greater than 0");
    _dRoughDistThreshold = threshold;
}

double RbPositionning::getRoughDistThreshold() const
{
    return _dRoughDistThreshold;
}

void RbPositionning::setAccurateDistThreshold(double threshold)
{
    if (!(threshold > 0)) BODYPOSE_ERROR("accurate distance threshold is not greater than 0");
    _dAccurateDistThreshold = threshold;
}

double RbPositionning::getAccurateDistThreshold() const
{
    return _dAccurateDistThreshold;
}

void RbPositionning::setAccuratePoseComputer(boost::shared_ptr<PoseComputer> pPoseComputer)
{
    if (!pPoseComputer) BODYPOSE_ERROR("pose computer not initialized");
    _pAccuratePoseComputer = std::move(pPoseComputer);
}

unsigned int RbPositionning::addRb(boost::shared_ptr<Rb::Stiffset> pRB)
{
    if (!pRB) BODYPOSE_ERROR("invalid rigid body");
    _rigidBodies.push_back(std::move(pRB));
    // The index is the position in the list and holds until clearRbs. Adding the same body twice
    // gives two entries, each producing a solution.
    return static_cast<unsigned int>(_rigidBodies.size() - 1);
}

unsigned int RbPositionning::getRbCount() const
{
    return static_cast<unsigned int>(_rigidBodies.size());
}

boost::shared_ptr<Rb::Stiffset> RbPositionning::getRb(unsigned int index) const
{
    if (index >= _rigidBodies.size()) BODYPOSE_ERROR("invalid RB index");
    return _rigidBodies[index];
}

void RbPositionning::clearRbs()
{
    _rigidBodies.clear();
}

void RbPositionning::addCameraOpticalCenter(const ocip::Dot3D& center)
{
    _opticalCenters.push_back(center);
}

unsigned int RbPositionning::getCamerasCount() const
{
    return static_cast<unsigned int>(_opticalCenters.size());
}

ocip::Dot3D RbPositionning::getCameraOpticalCenter(unsigned int index) const
{
    if (index >= _opticalCenters.size()) BODYPOSE_ERROR("invalid camera index");
    return _opticalCenters[index];
}

void RbPositionning::clearCameraOpticalCenters()
{
    _opticalCenters.clear();
}

void RbPositionning::addEstm3DTarget(const boost::shared_ptr<ocip::Target3DHistory>& pTarget)
{
    _estmTargets.push_back(pTarget);
}

unsigned int RbPositionning::getEstm3DTargetsCount()
{
    return static_cast<unsigned int>(_estmTargets.size());
}

const boost::shared_ptr<ocip::Target3DHistory>& RbPositionning::getEstm3DTarget(
    unsigned int index) const
{
    if (index >= _estmTargets.size()) BODYPOSE_ERROR("invalid estm3DTarget idx");
    // The reference points into the list, so adding or clearing estimated targets can invalidate
    // it.
    return _estmTargets[index];
}

void RbPositionning::clearEstm3DTargets()
{
    _estmTargets.clear();
}

void RbPositionning::checkBodiesAndTargets() const
{
    if (_rigidBodies.empty()) BODYPOSE_THROW("no rigid body defined");
    // Three is the least for a pass: two estimated targets are refused before any matching starts.
    if (_estmTargets.size() < 3) BODYPOSE_THROW("not enough estimated targets");
}

void RbPositionning::roughProcess(std::vector<boost::shared_ptr<RBSolution>>& solutions)
{
    BODYPOSE_TRACE("RbPositionning::roughProcess(...)");
    checkBodiesAndTargets();
    // Cleared only after the checks, so a refusal leaves the caller's previous solutions intact.
    solutions.clear();
    for (const boost::shared_ptr<Rb::Stiffset>& rb : _rigidBodies) {
        // A new identifier per body keeps matches of one body out of the next. Each one receives
        // all estimated targets, so two bodies can claim the same one until the redundancy cleaner
        // runs.
        Identifier identifier;
        identifier.setDistThreshold(_dRoughDistThreshold);
        for (const ocip::Dot3D& c : _opticalCenters) identifier.addOpticalCenter(c.x(), c.y(), c.z());
        for (const auto& t : _estmTargets) identifier.add3DTarget(t);
        identifier.setRB(rb);
        identifier.doIt();
        // The copy has its own targets and list, so it does not depend on the identifier, which
        // ends with this iteration. Solutions follow the order of the registered bodies.
        solutions.push_back(boost::shared_ptr<RBSolution>(new RBSolution(identifier.getSolution())));
    }

    // The cleaner must see all the solutions together, and before the pose step, so that no pose
    // is fitted on a target claimed twice. The chain works on the caller's solution objects, so
    // nothing has to be copied back.
    RBSolModifiers chain;
    chain.setRBSolutions(solutions);
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolRedundancyCleaner));
    chain.pushModifier(_pRoughPoseModifier);
    chain.update();

    for (const boost::shared_ptr<RBSolution>& solution : solutions) {
        const std::string rbId = solution->getRB()->getId();
        for (const boost::shared_ptr<RBTarget>& target : solution->getRBTargets()) {
            // Runs after the cleaner so that rejected matches are not marked. The test is per
            // target: a body left without a computable pose still marks its usable ones.
            if (!target || !target->isOKForPoseComputation()) continue;
            const boost::shared_ptr<ocip::Target3DHistory> t3d = target->getTarget3D();
            if (!t3d) continue;
            const boost::shared_ptr<ocip::Blob2D> b0 = t3d->getBlob(CamIdx0);
            const boost::shared_ptr<ocip::Blob2D> b1 = t3d->getBlob(CamIdx1);
            if (b0 && b1) {
                // The confirmation goes both ways, each blob receiving the id of its counterpart
                // in the other camera.
                b0->confirmPairing(b1->getId());
                b1->confirmPairing(b0->getId());
            }
            // A pass run again on the same frame finds its targets associated.
            if (!t3d->isAssociated()) t3d->associate(true, rbId);
        }
    }
}

void RbPositionning::accurateProcess(std::vector<boost::shared_ptr<RBSolution>>& solutions)
{
    BODYPOSE_TRACE("RbPositionning::accurateProcess(...)");
    if (solutions.empty()) BODYPOSE_THROW("RBSolutions collection is empty");
    // This looks at the targets registered here, while the chain below works on the lists held by
    // the solutions.
    checkBodiesAndTargets();

    RBSolModifiers chain;
    chain.setRBSolutions(solutions);
    // The order matters. Distances need no pose, so they weed out bad matches first; the rough
    // pose is then fitted on what is left, and the orientation filter needs it to rotate the
    // normals. The accurate pose follows on the remaining targets.
    boost::shared_ptr<RBSolDistanceFilter> distanceFilter(new RBSolDistanceFilter);
    distanceFilter->setThreshold(_dAccurateDistThreshold);
    chain.pushModifier(distanceFilter);
    chain.pushModifier(_pRoughPoseModifier);
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolOrientationFilter));
    boost::shared_ptr<RBSolPoseComputer> accurate(new RBSolPoseComputer);
    if (_pAccuratePoseComputer) accurate->setPoseComputer(_pAccuratePoseComputer);
    chain.pushModifier(accurate);
    // Comes last because it judges the RMS stored with the accurate pose; earlier it would judge
    // the rough one.
    chain.pushModifier(boost::shared_ptr<RBSolModifier>(new RBSolBestFitRMSFilter));
    chain.update();
}

}  // namespace RbP
