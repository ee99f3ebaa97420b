/*
 * Refines a set of rigid body solutions in steps: filters judge the identified targets, a pose
 * step fits the motion, and a cleaner settles estimated targets claimed more than once. The
 * solutions are shared pointers, so a modifier changes the caller's objects, and its verdicts,
 * stored on the targets under its class name, are visible to the steps after it. The chain hands
 * one list to its modifiers in the order they were pushed. The RMS, dot-product and orientation
 * filters skip a solution without an initialized pose, so the pose step belongs before them.
 */
#include "bodies/bodypose/RBSolModifiers.h"

#include <cmath>
#include <list>
#include <map>
#include <set>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/PoseComputer.h"
#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/MatrixR.h"
#include "targets/triangulation/Target3DHistory.h"

namespace RbP {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// Keeps the order of the body's own list, which PoseComputer walks too. The rigid body is
// dereferenced unchecked, so callers test it first.
std::vector<int> targetIds(const RBSolution& solution)
{
    std::list<int> ids;
    solution.getRB()->getTargetsList(ids);
    return std::vector<int>(ids.begin(), ids.end());
}

// Identified and not yet filtered, in the targets list's order.
std::vector<int> candidates(const RBSolution& solution)
{
    std::vector<int> out;
    for (int id : targetIds(solution)) {
        const boost::shared_ptr<RBTarget> target = solution.getRBTarget(id);
        if (target->isIdentified() && !target->isFilteredAfterIdentification().first)
            out.push_back(id);
    }
    return out;
}

Vector vec3(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// Dereferences the matched target directly, so the id must have one: callers take it from
// candidates or ask hasCorrespEstmTarget first.
Vector measured(const RBSolution& solution, int id)
{
    const boost::shared_ptr<ocip::Target3DHistory> t = solution.getCorrespEstmTarget(id);
    const ocip::Target3DHistory& target = *t;
    return vec3(target.x(), target.y(), target.z());
}

Vector nominal(const RBSolution& solution, int id)
{
    double x, y, z;
    solution.getRB()->getTargetPosition(id, x, y, z);
    return vec3(x, y, z);
}

Vector normal(const RBSolution& solution, int id)
{
    double i, j, k;
    solution.getRB()->getTargetNormal(id, i, j, k);
    return vec3(i, j, k);
}

Vector opticalCenter(const RBSolution& solution, unsigned int c)
{
    double x, y, z;
    solution.getOpticalCenter(c, x, y, z);
    return vec3(x, y, z);
}

// The name is the key of the verdict, so each filter passes its own class name.
void verdict(RBSolution& solution, int id, const std::string& name, bool passed)
{
    solution.getRBTarget(id)->applyFilter(name, passed);
}

// The rotation of a solution's pose when the pose can be used: none when the
// pose is not initialized or no longer computable (a stale pose is left
// alone rather than aborting the chain).
bool usablePoseRotation(const RBSolution& solution, MatrixR& rot)
{
    if (!solution.getRB()) BODYPOSE_ERROR("rigid body was not initialized!");
    if (!solution.isPoseInitialized() || !solution.isPoseComputable()) return false;
    rot = solution.getPose().getMatrixRot();
    return true;
}

// Lexicographic k-combinations of 0..n-1: advances `c`, false after the last.
bool nextCombination(std::vector<std::size_t>& c, std::size_t n)
{
    const std::size_t k = c.size();
    // Finds the rightmost index that can still grow and restarts those after it just above. For n
    // = 5, {0, 3, 4} has no room in its last two places, so it becomes {1, 2, 3}; {2, 3, 4} is the
    // last.
    for (std::size_t i = k; i-- > 0;) {
        if (c[i] < n - k + i) {
            ++c[i];
            for (std::size_t j = i + 1; j < k; ++j) c[j] = c[j - 1] + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- RBSolModifier

RBSolModifier::RBSolModifier() = default;
RBSolModifier::~RBSolModifier() = default;

void RBSolModifier::setRBSolution(boost::shared_ptr<RBSolution> pSolution)
{
    if (!pSolution) BODYPOSE_ERROR("invalid solution (not initialized)");
    _solutions.assign(1, std::move(pSolution));
}

// All entries are checked before the move, so a null one leaves the previous list in place. An
// empty list is accepted here and refused by update.
void RBSolModifier::setRBSolutions(RBSolutionList solutions)
{
    for (const auto& s : solutions)
        if (!s) BODYPOSE_ERROR("invalid solution (not initialized)");
    _solutions = std::move(solutions);
}

RBSolutionList RBSolModifier::getRBSolutions() const
{
    return _solutions;
}

std::string RBSolModifier::getClassName()
{
    return "RBSolModifier";
}

void RBSolModifier::checkNotEmpty() const
{
    if (_solutions.empty()) BODYPOSE_ERROR("rb solutions collection is empty");
}

// Run over the whole list before the first solution is touched, so a missing body does not leave
// some solutions filtered and others not.
void RBSolModifier::checkRigidBodies() const
{
    for (const auto& s : _solutions)
        if (!s->getRB()) BODYPOSE_ERROR("rigid body was not initialized!");
}

// ---------------------------------------------------------------- bad-quality targets

std::string RBSolBadQualityTgtsFilter::getClassName()
{
    return "RBSolBadQualityTgtsFilter";
}

// The negated comparisons also refuse NaN. Nothing is stored until all three checks pass, and zFar
// above zNear keeps the divisor of the tolerance in update positive.
void RBSolBadQualityTgtsFilter::setThresholds(double zNear, double thresholdNear, double zFar,
                                              double thresholdFar)
{
    if (!(thresholdNear > 0.0)) BODYPOSE_ERROR("invalid near threshold (must be > .0)");
    if (!(thresholdFar > thresholdNear))
        BODYPOSE_ERROR("invalid far threshold (must be > near threshold)");
    if (!(zFar > zNear)) BODYPOSE_ERROR("invalid zFar (must be > zNear");
    _dZNear = zNear;
    _dThresholdNear = thresholdNear;
    _dZFar = zFar;
    _dThresholdFar = thresholdFar;
}

void RBSolBadQualityTgtsFilter::update()
{
    checkNotEmpty();
    checkRigidBodies();
    for (const auto& s : _solutions) update(*s);
    // The status items are refreshed once the verdicts of all solutions are in.
    for (const auto& s : _solutions) s->updateStatusItems();
}

// Tests each candidate against a fit made from the others, so a bad point cannot pull the fit
// towards itself and hide its own error.
void RBSolBadQualityTgtsFilter::update(RBSolution& solution)
{
    const std::vector<int> ids = candidates(solution);
    const std::size_t n = ids.size();
    // Leaving one out must still leave three points for the fit; smaller sets get no verdict at
    // all.
    if (n < 4) return;
    std::vector<Vector> m, nom;
    for (int id : ids) {
        m.push_back(measured(solution, id));
        nom.push_back(nominal(solution, id));
    }
    const std::string name = getClassName();
    // The candidates were fixed before the loop, so a target that fails still takes part in the
    // fits of those after it, and the result does not depend on the order.
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<Vector> otherNom, otherM;
        for (std::size_t i = 0; i < n; ++i)
            if (i != k) {
                otherNom.push_back(nom[i]);
                otherM.push_back(m[i]);
            }
        // measured ~ R nominal + t over the others, no scale.
        MatrixTH fit;
        fit.init(otherNom.data(), otherM.data(), static_cast<int>(n - 1), nullptr, true);
        const Vector gap = m[k] - (fit.getMatrixRot() * nom[k] + fit.getVectorPos());
        const double d = gap.length();
        const double z = m[k][2];
        // The tolerance is linear in the measured third coordinate. With 0.5 at 1000 and 1.5 at
        // 3000, a target at 2000 gets 0.5 + 1.0 * 1000 / 2000 = 1.0. It is not clamped: at 4000
        // the line continues to 2.0.
        const double tolerance = _dThresholdNear + (_dThresholdFar - _dThresholdNear) *
                                                       (z - _dZNear) / (_dZFar - _dZNear);
        verdict(solution, ids[k], name, d <= tolerance);
    }
}

// ---------------------------------------------------------------- best-fit RMS

std::string RBSolBestFitRMSFilter::getClassName()
{
    return "RBSolBestFitRMSFilter";
}

void RBSolBestFitRMSFilter::update()
{
    checkNotEmpty();
    checkRigidBodies();
    for (const auto& s : _solutions) update(*s);
}

// Judges the solution as a whole and gives no target verdicts. The item is written both ways, so a
// good RMS clears an earlier refusal; an RMS equal to the body's threshold is accepted. Without a
// pose the item stays as it was.
void RBSolBestFitRMSFilter::update(RBSolution& solution)
{
    if (!solution.isPoseInitialized()) return;
    solution.setStatusItem(BestFitRMSTooHigh,
                           solution.getRB()->getBestFitRmsThreshold() < solution.getBestFitRMS());
}

// ---------------------------------------------------------------- inter-target distances

std::string RBSolDistanceFilter::getClassName()
{
    return "RBSolDistanceFilter";
}

void RBSolDistanceFilter::setThreshold(double dThreshold)
{
    if (!(dThreshold > 0.0)) BODYPOSE_ERROR("invalid distance threshold (must be > .0)");
    _dThreshold = dThreshold;
}

void RBSolDistanceFilter::update()
{
    checkNotEmpty();
    checkRigidBodies();
    for (const auto& s : _solutions) update(*s);
    for (const auto& s : _solutions) s->updateStatusItems();
}

// Refuses the targets that count as identified, which is wider than candidates: a target already
// refused by another filter gets this verdict too if it is still identified.
void RBSolDistanceFilter::setAllRBTargetsNotIdentified(RBSolution& solution)
{
    const std::string name = getClassName();
    for (int id : targetIds(solution))
        if (solution.getRBTarget(id)->isIdentified()) verdict(solution, id, name, false);
}

// Keeps a large group of candidates whose mutual distances agree with the nominal ones. A rigid
// motion preserves distances, so this needs no pose and can run before the pose step.
void RBSolDistanceFilter::update(RBSolution& solution)
{
    std::list<int> toDetect;
    solution.getRB()->getListTargetsToDetect(toDetect);
    // A group must cover the number of targets to detect, and never fewer than three in this first
    // search.
    const std::size_t minSize = std::max<std::size_t>(3, toDetect.size());
    const std::vector<int> ids = candidates(solution);
    const std::size_t n = ids.size();
    std::vector<Vector> m, nom;
    for (int id : ids) {
        m.push_back(measured(solution, id));
        nom.push_back(nominal(solution, id));
    }
    // compatible[i][j]: |nominal distance - measured distance| <= threshold.
    std::vector<std::vector<bool>> compatible(n, std::vector<bool>(n));
    bool all = true;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double dn = (nom[i] - nom[j]).length();
            const double dm = (m[i] - m[j]).length();
            // A nominal distance of 50.0 measured as 50.8 is compatible at a threshold of 1.0 and
            // not at 0.5.
            compatible[i][j] = std::fabs(dn - dm) <= _dThreshold;
            all = all && compatible[i][j];
        }
    const std::string name = getClassName();
    // With no candidates or a single one there is no pair to disagree, so this branch is taken;
    // for none it records nothing.
    if (all) {
        for (int id : ids) verdict(solution, id, name, true);
        return;
    }
    // The first consistent group of k candidates, lexicographic order.
    auto findGroup = [&](std::size_t k, std::vector<std::size_t>& group) {
        // Also covers the fallback to three when there are fewer than three candidates.
        if (k > n || k == 0) return false;
        group.resize(k);
        for (std::size_t i = 0; i < k; ++i) group[i] = i;
        do {
            bool consistent = true;
            // The first incompatible pair ends both loops, and the search moves on to the next
            // combination.
            for (std::size_t a = 0; a < k && consistent; ++a)
                for (std::size_t b = 0; b < k && consistent; ++b)
                    consistent = compatible[group[a]][group[b]];
            if (consistent) return true;
        } while (nextCombination(group, n));
        return false;
    };
    auto keep = [&](const std::vector<std::size_t>& group) {
        std::vector<bool> in(n, false);
        for (std::size_t g : group) in[g] = true;
        // Candidates outside the group are refused, even those that agree with part of it.
        for (std::size_t i = 0; i < n; ++i) verdict(solution, ids[i], name, in[i]);
    };
    std::vector<std::size_t> group;
    // The full set has already failed, so sizes start at n - 1 and the first hit is the largest.
    // With 6 candidates and 4 to detect, sizes 5 and 4 are tried. The lower bound of at least 3
    // stops the unsigned k before it can wrap below zero.
    for (std::size_t k = n - 1; n > 0 && k >= minSize; --k)
        if (findGroup(k, group)) {
            keep(group);
            return;
        }
    // When no group is as large as the number to detect, three agreeing targets are still
    // accepted. With a minimum of 3 that size has already been tried.
    if (minSize > 3 && findGroup(3, group)) {
        keep(group);
        return;
    }
    setAllRBTargetsNotIdentified(solution);
}

// ---------------------------------------------------------------- dot product

std::string RBSolDotProductFilter::getClassName()
{
    return "RBSolDotProductFilter";
}

void RBSolDotProductFilter::update()
{
    checkNotEmpty();
    // The rigid body is checked inside usablePoseRotation, one solution at a time, so solutions
    // earlier in the list may already carry verdicts when a later one is refused.
    for (const auto& s : _solutions) update(s);
}

// Refuses targets whose normal, turned by the pose, faces away from an optical center. Only the
// sign of the product counts, so the normal needs no unit length.
void RBSolDotProductFilter::update(boost::shared_ptr<RBSolution> pSolution)
{
    RBSolution& solution = *pSolution;
    MatrixR rot;
    if (!usablePoseRotation(solution, rot)) return;
    const std::string name = getClassName();
    bool anyFailed = false;
    for (int id : targetIds(solution)) {
        if (!solution.hasCorrespEstmTarget(id) || !solution.getRB()->hasNormal(id)) continue;
        const Vector n = rot * normal(solution, id);
        const Vector m = measured(solution, id);
        bool passed = true;
        // The vector runs from the center to the target, so a visible face gives a negative
        // product. For a center at the origin and a target at (0, 0, 100), normal (0, 0, -1) gives
        // -100 and passes, while (0, 0, 1) gives 100 and fails. Edge-on, at zero, also fails. One
        // failing center is enough, and with no centers the target passes.
        for (unsigned int c = 0; c < solution.getNbOpticalCenters() && passed; ++c)
            passed = !(n.dot(m - opticalCenter(solution, c)) >= 0.0);
        verdict(solution, id, name, passed);
        anyFailed = anyFailed || !passed;
    }
    if (anyFailed) solution.updateStatusItems();
}

// ---------------------------------------------------------------- orientation

std::string RBSolOrientationFilter::getClassName()
{
    return "RBSolOrientationFilter";
}

void RBSolOrientationFilter::update()
{
    checkNotEmpty();
    for (const auto& s : _solutions) update(s);
}

// Stricter than the dot-product test: it measures the viewing angle per optical center, stores it
// on the target and compares it with the body's limit for that target.
void RBSolOrientationFilter::update(boost::shared_ptr<RBSolution> pSolution)
{
    RBSolution& solution = *pSolution;
    MatrixR rot;
    if (!usablePoseRotation(solution, rot)) return;
    const boost::shared_ptr<Rb::Stiffset> body = solution.getRB();
    const std::string name = getClassName();
    bool anyFailed = false;
    for (int id : targetIds(solution)) {
        if (!solution.hasCorrespEstmTarget(id) || !body->hasNormal(id)) continue;
        const boost::shared_ptr<RBTarget> target = solution.getRBTarget(id);
        Vector n = rot * normal(solution, id);
        // Both vectors are brought to unit length so that their product is the cosine acos
        // expects.
        n /= n.length();
        const Vector m = measured(solution, id);
        bool passed = true;
        for (unsigned int c = 0; c < solution.getNbOpticalCenters() && passed; ++c) {
            Vector v = m - opticalCenter(solution, c);
            v /= v.length();
            // Degrees between the normal and the direction from the target to the camera.
            const double angle = std::fabs(std::acos(n.dot(-v))) * kDegPerRad;
            // Stored before the test, so the angle that caused a refusal can be read. The loop
            // stops there, and later centers get no new angle.
            target->setAngle(c, angle);
            // The body's angle is a full opening, hence the half: 120 allows up to 60 degrees from
            // the normal, so 50 passes and 70 fails. A target without an angle has its angles
            // recorded but is not refused.
            if (body->hasAngle(id) && angle > 0.5 * body->getAngleTarget(id)) passed = false;
        }
        target->applyFilter(name, passed);
        anyFailed = anyFailed || !passed;
    }
    if (anyFailed) solution.updateStatusItems();
}

// ---------------------------------------------------------------- pose

std::string RBSolPoseComputer::getClassName()
{
    return "RBSolPoseComputer";
}

// Null is accepted here and refused by update. The computer is shared, and update changes its
// rigid body.
void RBSolPoseComputer::setPoseComputer(boost::shared_ptr<PoseComputer> pPoseComputer)
{
    _pPoseComputer = std::move(pPoseComputer);
}

boost::shared_ptr<PoseComputer> RBSolPoseComputer::getPoseComputer()
{
    return _pPoseComputer;
}

void RBSolPoseComputer::update()
{
    if (_solutions.empty()) BODYPOSE_ERROR("no rb solution in input!");
    for (const auto& s : _solutions) update(*s);
}

void RBSolPoseComputer::update(RBSolution& solution)
{
    if (!_pPoseComputer) BODYPOSE_ERROR("no pose computer defined!");
    if (!solution.getRB()) BODYPOSE_ERROR("rigid body was not initialized!");
    // One computer serves all solutions, so it has to be given this solution's body before
    // compute, which sizes and reads the list by that body.
    _pPoseComputer->setRB(solution.getRB());
    if (!solution.isPoseComputable()) return;
    const std::vector<int> ids = targetIds(solution);
    boost::shared_ptr<Target3DList> list(new Target3DList);
    // Unusable targets become empty entries instead of being left out, because PoseComputer
    // matches entries to ids by place. For ids 1 to 4 with 3 unusable the list is t1, t2, empty,
    // t4.
    for (int id : ids)
        list->push_back(solution.getRBTarget(id)->isOKForPoseComputation()
                            ? solution.getCorrespEstmTarget(id)
                            : boost::shared_ptr<ocip::Target3DHistory>());
    MatrixTH pose;
    std::string cause;
    // On failure the solution keeps the pose and RMS it had, and the cause is not passed on.
    if (_pPoseComputer->compute(list, pose, cause)) {
        solution.setPose(pose);
        solution.setBestFitRMS(_pPoseComputer->getRms3D());
    }
    const std::string name = getClassName();
    for (int id : ids)
        if (solution.getRBTarget(id)->isOKForPoseComputation()) verdict(solution, id, name, true);
}

// ---------------------------------------------------------------- redundancy

std::string RBSolRedundancyCleaner::getClassName()
{
    return "RBSolRedundancyCleaner";
}

// Refuses estimated targets claimed more than once across the solutions. A single solution returns
// at once without verdicts.
void RBSolRedundancyCleaner::update()
{
    checkNotEmpty();
    checkRigidBodies();
    if (_solutions.size() == 1) return;
    // The first solution's count bounds the indices of all of them, so the solutions must be built
    // over the same estimated list for equal indices to mean the same target.
    const std::size_t nEstm = _solutions.front()->getEstm3DTargetsList().size();
    if (nEstm == 0) return;
    // Couples (solution index, target id) per estimated target, collected and
    // checked in full before any verdict.
    std::map<unsigned int, std::set<std::pair<std::size_t, int>>> couples;
    for (std::size_t s = 0; s < _solutions.size(); ++s) {
        const RBSolution& solution = *_solutions[s];
        for (int id : targetIds(solution)) {
            if (!solution.hasCorrespEstmTarget(id)) continue;
            const unsigned int idx = solution.getCorrespEstmTargetIdx(id);
            if (idx >= nEstm)
                BODYPOSE_ERROR("RBSolRedundancyCleaner::update: invalid estimated target idx");
            couples[idx].insert({s, id});
        }
    }
    const std::string name = getClassName();
    for (const auto& entry : couples) {
        // No claimant is preferred. If solution 0 target 4 and solution 1 target 2 both use index
        // 7, both are refused; an index used once passes. Two targets of one solution on the same
        // index count as shared too.
        const bool shared = entry.second.size() >= 2;
        for (const auto& couple : entry.second)
            verdict(*_solutions[couple.first], couple.second, name, !shared);
    }
    for (const auto& s : _solutions) s->updateStatusItems();
}

// ---------------------------------------------------------------- chain

RBSolModifiers::RBSolModifiers() = default;
RBSolModifiers::~RBSolModifiers() = default;

void RBSolModifiers::setRBSolution(boost::shared_ptr<RBSolution> pSolution)
{
    if (!pSolution) BODYPOSE_ERROR("invalid solution (not initialized)");
    _solutions.assign(1, std::move(pSolution));
}

void RBSolModifiers::setRBSolutions(RBSolutionList solutions)
{
    for (const auto& s : solutions)
        if (!s) BODYPOSE_ERROR("invalid solution (not initialized)");
    _solutions = std::move(solutions);
}

RBSolutionList RBSolModifiers::getRBSolutions() const
{
    return _solutions;
}

// Push order is execution order, and update relies on it for steps that need the results of
// earlier ones.
void RBSolModifiers::pushModifier(boost::shared_ptr<RBSolModifier> pModifier)
{
    if (!pModifier) BODYPOSE_ERROR("pushModifier: invalid modifier (not initialized)");
    _modifiers.push_back(std::move(pModifier));
}

// Releases the chain's hold on the modifiers; the solutions stay set.
void RBSolModifiers::clearModifiers()
{
    _modifiers.clear();
}

void RBSolModifiers::update()
{
    if (_solutions.empty()) BODYPOSE_ERROR("rb solutions collection is empty");
    for (const auto& s : _solutions)
        if (!s->getRB()) BODYPOSE_ERROR("rigid body was not initialized!");
    // Each modifier has its own list replaced by the chain's, and keeps sharing those solutions
    // after the run. If one raises, the rest do not run and the changes already made remain.
    for (const auto& modifier : _modifiers) {
        modifier->setRBSolutions(_solutions);
        modifier->update();
    }
}

// ---------------------------------------------------------------- pose filter

RBPoseFilter::~RBPoseFilter() = default;

}  // namespace RbP
