/*
 * Identifies the targets of a rigid body by handing the whole comparison to a DistanceMatcher
 * instead of searching a tree. setRB flattens the nominal positions into a float array and builds
 * the matcher from it, and doIt does the same with the estimated positions, then turns the matched
 * positions back into target ids. The solution object holds the body, the estimated targets and
 * the correspondences, and it receives the pose and filter steps at the end. setRB must come
 * before doIt, which also needs at least three estimated targets.
 */
#include "bodies/bodypose/IdentifierPendra.h"

#include <list>
#include <vector>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/PoseComputer.h"
#include "bodies/bodypose/RBSolModifiers.h"
#include "bodies/bodypose/RBSolution.h"
#include "bodies/stiffset/DistanceMatcher.h"
#include "bodies/stiffset/Stiffset.h"
#include "targets/triangulation/Target3DHistory.h"

namespace RbP {

IdentifierPendra::IdentifierPendra() : _pSolution(new RBSolution)
{
    BODYPOSE_TRACE("IdentifierPendra::IdentifierPendra()");
}

IdentifierPendra::~IdentifierPendra()
{
    BODYPOSE_TRACE("IdentifierPendra::~IdentifierPendra()");
}

unsigned int IdentifierPendra::addOpticalCenter(double x, double y, double z)
{
    BODYPOSE_TRACE("IdentifierPendra::addOpticalCenter(x=" << x << ", y=" << y << ", z=" << z
                                                           << ")");
    return _pSolution->addOpticalCenter(x, y, z);
}

unsigned int IdentifierPendra::getNbOpticalCenters() const
{
    return _pSolution->getNbOpticalCenters();
}

void IdentifierPendra::getOpticalCenter(unsigned int index, double& x, double& y, double& z) const
{
    _pSolution->getOpticalCenter(index, x, y, z);
}

void IdentifierPendra::setDistThreshold(double threshold)
{
    BODYPOSE_TRACE("IdentifierPendra::setDistThreshold(distThreshold=" << threshold << ")");
    if (threshold < 0) BODYPOSE_THROW(" DistThreshold < 0 !");
    _dDistThreshold = threshold;
    // An existing matcher is updated at once. Without one, the stored value is applied when
    // onRenewDistanceMatcher() builds it.
    if (_pMatcher) _pMatcher->setTolerance(static_cast<float>(threshold));
}

double IdentifierPendra::getDistThreshold() const
{
    BODYPOSE_TRACE("IdentifierPendra::getDistThreshold()");
    return _dDistThreshold;
}

void IdentifierPendra::setRB(boost::shared_ptr<Rb::Stiffset> pRB)
{
    BODYPOSE_TRACE("IdentifierPendra::setRB(...)");
    if (!pRB) BODYPOSE_THROW("invalid rigid body");
    std::list<int> ids;
    pRB->getTargetsList(ids);
    if (ids.size() < pRB->getNbMinTargets()) BODYPOSE_THROW(" Less than 3 nominal targets!");
    // Flat x, y, z triples in list order, parallel to nominalIds: the target at position 2 has its
    // coordinates at 6, 7 and 8.
    boost::shared_array<float> coords(new float[3 * ids.size()]);
    std::vector<int> nominalIds;
    std::size_t k = 0;
    for (int id : ids) {
        double x, y, z;
        pRB->getTargetPosition(id, x, y, z);
        coords[3 * k] = static_cast<float>(x);
        coords[3 * k + 1] = static_cast<float>(y);
        coords[3 * k + 2] = static_cast<float>(z);
        nominalIds.push_back(id);
        ++k;
    }
    // Members change only once the local arrays are complete. All three must be set before
    // onRenewDistanceMatcher(), which builds the matcher from them.
    _pSolution->setRB(pRB);
    _nominalCoords = coords;
    _nominalIds.swap(nominalIds);
    onRenewDistanceMatcher();
}

// Without a body the current matcher is left as it is. The new one gets its tolerance before it
// replaces the old one, so a throw on the way keeps the old matcher.
void IdentifierPendra::onRenewDistanceMatcher()
{
    const boost::shared_ptr<Rb::Stiffset> rb = _pSolution->getRB();
    if (!rb) return;
    std::unique_ptr<DistanceMatcher> matcher(new DistanceMatcher(
        static_cast<int>(_nominalIds.size()), _nominalCoords.get(), rb->getNbMinTargets()));
    matcher->setTolerance(static_cast<float>(_dDistThreshold));
    _pMatcher = std::move(matcher);
}

boost::shared_ptr<Rb::Stiffset> IdentifierPendra::getRB() const
{
    return _pSolution->getRB();
}

unsigned int IdentifierPendra::add3DTarget(boost::shared_ptr<ocip::Target3DHistory> pTarget)
{
    BODYPOSE_TRACE("IdentifierPendra::add3DTarget(...)");
    _pSolution->add3DTarget(std::move(pTarget));
    return static_cast<unsigned int>(_pSolution->getEstm3DTargetsList().size() - 1);
}

void IdentifierPendra::clear3DTargets()
{
    BODYPOSE_TRACE("IdentifierPendra::clear3DTargets()");
    _pSolution->clear3DTargets();
}

unsigned int IdentifierPendra::getNb3DTargets() const
{
    return static_cast<unsigned int>(_pSolution->getEstm3DTargetsList().size());
}

boost::shared_ptr<ocip::Target3DHistory> IdentifierPendra::get3DTarget(unsigned int index) const
{
    const Target3DList list = _pSolution->getEstm3DTargetsList();
    if (index >= list.size()) BODYPOSE_THROW("invalid 3D target idx!");
    return list[index];
}

const RBSolution& IdentifierPendra::getSolution() const
{
    BODYPOSE_TRACE("IdentifierPendra::getSolution() const");
    return *_pSolution;
}

RBSolution& IdentifierPendra::getSolution()
{
    BODYPOSE_TRACE("IdentifierPendra::getSolution()");
    return *_pSolution;
}

void IdentifierPendra::doIt()
{
    BODYPOSE_TRACE("IdentifierPendra::doIt()");
    if (!_pSolution->getRB() || !_pMatcher) BODYPOSE_THROW("no rigid body specified");
    // Reset before the target count is checked, so neither the throw nor the early return below
    // leaves old correspondences behind.
    _pSolution->resetCorrespEstmTargets();
    const Target3DList targets = _pSolution->getEstm3DTargetsList();
    const std::size_t m = targets.size();
    if (m < 3) BODYPOSE_THROW("less than 3 estimated targets specified");
    std::vector<float> coords(3 * m);
    std::vector<int> results(m, -1);
    for (std::size_t k = 0; k < m; ++k) {
        coords[3 * k] = static_cast<float>(targets[k]->x());
        coords[3 * k + 1] = static_cast<float>(targets[k]->y());
        coords[3 * k + 2] = static_cast<float>(targets[k]->z());
    }
    // A non-zero return ends the run with no correspondence set, and the pose steps are skipped.
    if (_pMatcher->match(static_cast<int>(m), coords.data(), results.data()) != 0) return;
    for (std::size_t k = 0; k < m; ++k) {
        const int r = results[k];
        // A result is a position in _nominalIds, not an id. With ids {10, 11, 12} and results {2,
        // -1, 0}, target 0 becomes 12, target 1 stays unassigned and target 2 becomes 10.
        if (r < 0 || static_cast<std::size_t>(r) >= _nominalIds.size()) continue;
        _pSolution->setCorrespEstmTarget(_nominalIds[r], static_cast<unsigned int>(k));
    }
    RBSolPoseComputer poseModifier;
    poseModifier.setPoseComputer(boost::shared_ptr<PoseComputer>(new SimplePoseComputer));
    // Both steps work on the identifier's own solution, pose first and filter second, as in
    // Identifier::findLongestBranch(). The outcome is seen only through getSolution().
    poseModifier.setRBSolution(_pSolution);
    poseModifier.update();
    RBSolDotProductFilter filter;
    filter.setRBSolution(_pSolution);
    filter.update();
}

// ---------------------------------------------------------------- RobustIdentifier

RobustIdentifier::RobustIdentifier() = default;
// Copying is memberwise, so a member that is a shared pointer would refer to the same object in
// both copies.
RobustIdentifier::RobustIdentifier(const RobustIdentifier& other) = default;
RobustIdentifier& RobustIdentifier::operator=(const RobustIdentifier& other) = default;
RobustIdentifier::~RobustIdentifier() = default;

// Only stores the flag; nothing is recomputed by the call.
void RobustIdentifier::activateOrientationCriterion(bool bActive)
{
    _bOrientationCriterion = bActive;
}

}  // namespace RbP
