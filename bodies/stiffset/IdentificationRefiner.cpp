/*
 * Picks for each rigid body at most one of several proposed assignments of its targets to
 * estimated points. Bodies and estimated points must be set before setSolution(), which checks the
 * indices against them and fits a pose to each proposal of three or more pairs. refineSolution()
 * rejects proposals with normals facing away, takes the longest of the rest and has it checked
 * against rival assignments. The list-wide refine() runs this for every body and then blanks
 * bodies that share a point. Assignments, lengths, poses and records lie in parallel containers
 * indexed by body and solution, which must keep the same shape.
 */
#include "bodies/stiffset/IdentificationRefiner.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "bodies/stiffset/AssignmentCheck.h"
#include "bodies/stiffset/DistinctIds.h"
#include "bodies/stiffset/Loggers.h"
#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/KeptNodes.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/LBestFit3D.h"

namespace Rb {

namespace {

log4cplus::Logger& logger()
{
    return detail::g_identificationRefinerLogger;
}

Vector toVector(const std::array<double, 3>& p)
{
    return Vector(p.data(), 3);
}

template <class T>
std::unique_ptr<T> copyOf(const std::unique_ptr<T>& source)
{
    // A null source gives a new empty container, so the copy has one to work on even when the
    // source has given its own away.
    return std::unique_ptr<T>(source ? new T(*source) : new T);
}

}  // namespace

IdentificationRefiner::IdentificationRefiner()
    : _pSolLengths(new std::vector<std::vector<unsigned int>>),
      _pSolutions(new std::vector<std::vector<std::map<int, int>>>),
      _pEstmTargets(new std::vector<Point>),
      _pSolPoses(new std::vector<std::vector<MatrixTH>>),
      _pSolEvals(new std::vector<std::vector<RBEval>>),
      _pRetroProjLines(new std::map<int, std::vector<Vector>>)
{
}

// Takes the containers over and leaves `other` with null pointers, while the bodies, records and
// threshold are copied. Assigning to `other` gives it containers again.
IdentificationRefiner::IdentificationRefiner(IdentificationRefiner& other)
    : _vRbs(other._vRbs),
      _vRbEvals(other._vRbEvals),
      _pSolLengths(std::move(other._pSolLengths)),
      _pSolutions(std::move(other._pSolutions)),
      _pEstmTargets(std::move(other._pEstmTargets)),
      _pSolPoses(std::move(other._pSolPoses)),
      _pSolEvals(std::move(other._pSolEvals)),
      _pRetroProjLines(std::move(other._pRetroProjLines)),
      _dDistThreshold(other._dDistThreshold)
{
}

IdentificationRefiner& IdentificationRefiner::operator=(const IdentificationRefiner& other)
{
    if (this == &other) return *this;
    _vRbs = other._vRbs;
    _vRbEvals = other._vRbEvals;
    _dDistThreshold = other._dDistThreshold;
    copyContainers(other);
    return *this;
}

// Deep copies: no container is ever owned by two refiners.
void IdentificationRefiner::copyContainers(const IdentificationRefiner& other)
{
    _pSolLengths = copyOf(other._pSolLengths);
    _pSolutions = copyOf(other._pSolutions);
    _pEstmTargets = copyOf(other._pEstmTargets);
    _pSolPoses = copyOf(other._pSolPoses);
    _pSolEvals = copyOf(other._pSolEvals);
    _pRetroProjLines = copyOf(other._pRetroProjLines);
}

IdentificationRefiner::~IdentificationRefiner() = default;

void IdentificationRefiner::setRbs(const std::vector<boost::shared_ptr<Stiffset>>& rbs)
{
    // Both checks come before the assignment, so a refused list leaves the earlier bodies in
    // place.
    if (rbs.empty()) IDREFINER_THROW("Vector of rigid bodies empty!");
    detail::DistinctIds& ids = detail::DistinctIds::fresh();
    for (const auto& rb : rbs)
        if (!ids.add(rb->getId())) IDREFINER_THROW("Id Rigid Body is not unique!");
    _vRbs = rbs;
}

void IdentificationRefiner::setDistThreshold(double threshold)
{
    // Written as a negation so that not-a-number is refused too.
    if (!(threshold > 0)) IDREFINER_THROW("Distance threshold must be positive!");
    _dDistThreshold = threshold;
}

int IdentificationRefiner::addRb(boost::shared_ptr<Stiffset> rb)
{
    if (!rb || rb->getNbTargets() == 0) IDREFINER_THROW(" Rigid Body empty!");
    for (std::size_t i = 0; i < _vRbs.size(); ++i)
        if (_vRbs[i]->getId() == rb->getId()) IDREFINER_THROW(std::to_string(i) + " rb exists!");
    _vRbs.push_back(rb);
    // The position in the list is the body number that setSolution() and refine() work with.
    return static_cast<int>(_vRbs.size()) - 1;
}

void IdentificationRefiner::setEstmTargets(const std::vector<double*>& targets)
{
    if (targets.size() < 3) IDREFINER_THROW("Non enough etim. targets < 3!");
    // Written over in place: the list keeps its room.
    std::vector<Point>& copies = *_pEstmTargets;
    copies.clear();
    // The coordinates are copied, so the caller's arrays need to last only for this call. Each
    // pointer must lead to three doubles.
    for (const double* t : targets) copies.push_back({t[0], t[1], t[2]});
}

void IdentificationRefiner::setRetroProjLines(const std::map<int, std::vector<Vector>>& lines)
{
    if (lines.empty()) IDREFINER_THROW("The vector of solutions is empty!");
    // Compared with the points set so far, so setEstmTargets() has to come first. The keys are
    // indices of estimated points, as refineSolution() looks them up.
    if (lines.size() > _pEstmTargets->size())
        IDREFINER_THROW("There is more retro proj. lines than estm. targets!");
    assignValuesInPlace(*_pRetroProjLines, lines);
}

void IdentificationRefiner::setSolution(
    const std::vector<std::vector<std::map<int, int>>>& solutions)
{
    if (solutions.empty()) IDREFINER_THROW("The vector of solutions is empty!");
    if (solutions.size() > _vRbs.size())
        IDREFINER_THROW("There is more solutions than rigid bodies!");
    if (_pEstmTargets->empty()) IDREFINER_THROW("There is no estim. targets!");
    const std::size_t n = _vRbs.size();
    _pSolutions->resize(n);
    _pSolPoses->resize(n);
    _pSolLengths->resize(n);
    static const std::vector<std::map<int, int>> none;
    // Bodies beyond the given lists get an empty one, so no proposal of an earlier call stays with
    // them. With three bodies and two lists, body 2 has none.
    for (unsigned int i = 0; i < n; ++i) setSolution(i, i < solutions.size() ? solutions[i] : none);
}

void IdentificationRefiner::setSolution(unsigned int rb,
                                        const std::vector<std::map<int, int>>& solutions)
{
    const std::size_t m = solutions.size();
    (*_pSolutions)[rb].resize(m);
    (*_pSolLengths)[rb].resize(m, 0);
    (*_pSolPoses)[rb].resize(m);
    const Stiffset& body = *_vRbs[rb];
    for (unsigned int s = 0; s < m; ++s) {
        auto& stored = (*_pSolutions)[rb][s];
        keptClear(stored);
        // Kept per thread with their elements, written over in place.
        static thread_local std::vector<Vector> nominal, estimated;
        // Counts the pairs in use. The kept vectors may be longer and hold pairs of an earlier
        // solution, so only the first `count` entries count. The assignment {1: 4, 2: -1, 3: 0, 5:
        // 2} gives 3 pairs, just enough for a pose.
        std::size_t count = 0;
        for (const auto& couple : solutions[s]) {
            const int v = couple.second;
            if (v != -1) {
                // -1 marks a target without a point and is allowed; other values must index the
                // estimated points, since they are used to read them next.
                if (v < 0 || static_cast<std::size_t>(v) >= _pEstmTargets->size())
                    IDREFINER_THROW(std::to_string(v) + " invalid estm. target index!");
                if (nominal.size() <= count) {
                    nominal.emplace_back(3);
                    estimated.emplace_back(3);
                }
                const Point& e = (*_pEstmTargets)[v];
                double* to = estimated[count].data();
                for (int i = 0; i < 3; ++i) to[i] = e[i];
                double* p = nominal[count].data();
                body.getTargetPosition(couple.first, p[0], p[1], p[2]);
                ++count;
            }
            // Targets without a point are stored as well, so that the records and the blanked
            // results cover them.
            keptPut(stored, couple.first, couple.second);
        }
        (*_pSolLengths)[rb][s] = static_cast<unsigned int>(count);
        // computePose on the first `count` pairs.
        if (count >= 3)
            (*_pSolPoses)[rb][s].initForCheck(nominal.data(), estimated.data(),
                                              static_cast<int>(count), nullptr, true);
    }
}

// Least-squares rigid motion (scale 1) carrying the nominal positions onto
// the estimated ones; its quaternion by Jacobi rotations (LAPACK's only where
// the largest eigenvalue is not apart).
void IdentificationRefiner::computePose(unsigned int rb, unsigned int sol,
                                        const std::vector<Vector>& nominal,
                                        const std::vector<Vector>& estimated)
{
    (*_pSolPoses)[rb][sol].initForCheck(nominal.data(), estimated.data(),
                                        static_cast<int>(nominal.size()), nullptr, true);
}

// Fits the pose with LBestFit3D and overwrites the one stored for this solution.
void IdentificationRefiner::computeBestPose(unsigned int rb, unsigned int sol,
                                            const std::vector<Vector>& nominal,
                                            const std::vector<Vector>& estimated)
{
    vis::LBestFit3D fit;
    fit.setPoints3DColl(nominal, estimated);
    fit.estim();
    (*_pSolPoses)[rb][sol] = fit.getEstimMatrixTH();
}

// Turns the target's nominal normal by the rotation of the solution's pose. The translation is
// left out because a normal is a direction. The pose must have been fitted, which setSolution()
// does from three pairs on.
void IdentificationRefiner::changeNormal(unsigned int rb, unsigned int sol, unsigned int targetId,
                                         Vector& normal)
{
    Vector nominal(3);
    _vRbs[rb]->getTargetNormal(static_cast<int>(targetId), nominal[0], nominal[1], nominal[2]);
    normal = (*_pSolPoses)[rb][sol].getMatrixRot() * nominal;
}

// Returns the index of the accepted solution, or -1 when none is left. _pSolEvals must already
// have an entry for the body; the list-wide refine() sees to that.
int IdentificationRefiner::refineSolution(unsigned int rb)
{
    if (rb >= _pSolutions->size()) return -1;
    const auto& solutions = (*_pSolutions)[rb];
    const std::size_t m = solutions.size();
    // Records are made afresh: no status of an earlier call survives.
    (*_pSolEvals)[rb].assign(m, RBEval());
    auto& evals = (*_pSolEvals)[rb];
    const Stiffset& body = *_vRbs[rb];
    int chosen = -1;
    unsigned int count = 0;
    const bool debug = logger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
    std::optional<std::ostringstream> buffer;  // made only for the debug lines
    if (debug) buffer.emplace();

    for (unsigned int s = 0; s < m; ++s) {
        bool valid = false;
        // Below three pairs no pose was fitted for this solution, so it is invalid and its normals
        // are not looked at.
        if ((*_pSolLengths)[rb][s] >= 3) {
            valid = true;
            for (const auto& couple : solutions[s]) {
                const int id = couple.first;
                const int v = couple.second;
                const auto target = static_cast<unsigned int>(id);
                evals[s].setTgtStatus(target, RBEval::TgtStatusNone);
                if (v == -1) continue;
                evals[s].setTgtStatus(target, RBEval::TgtStatusIdentified);
                // A target without a normal, or whose point has no projection lines, stays
                // identified and does not speak against the solution.
                if (!body.hasNormal(id)) continue;
                Vector normal;
                changeNormal(rb, s, target, normal);
                const auto lines = _pRetroProjLines->find(v);
                if (lines == _pRetroProjLines->end()) continue;
                for (std::size_t k = 0; k < lines->second.size(); ++k) {
                    const Vector& line = lines->second[k];
                    const double d = line.dot(normal);
                    // A line (0, 0, 1) and a normal (0, 0, -1) give -1, which passes; a normal (0,
                    // 0, 1) gives 1, which makes the whole solution invalid. Not-a-number also
                    // invalidates it, but does not mark the target as facing away. The loop goes
                    // on so that the other targets still get their status.
                    if (!(d <= 0)) valid = false;
                    if (d > 0) evals[s].setTgtStatus(target, RBEval::TgtStatusFacingAway);
                    if (debug)
                        *buffer << " Scalar product between target " << id << " of normal "
                                << "(" << normal[0] << " , " << normal[1] << " , " << normal[2]
                                << ")"
                                << " and the " << k << " retro projection axe "
                                << "(" << line[0] << " , " << line[1] << " , " << line[2] << ")"
                                << " is " << d << " ( valid if scalar product <= 0) "
                                << "\n";
                }
            }
        }
        if (debug)
            logger().forcedLog(log4cplus::DEBUG_LOG_LEVEL, buffer->str(), __FILE__, __LINE__);
        if (logger().isEnabledFor(log4cplus::TRACE_LOG_LEVEL)) {
            std::ostringstream text;
            text << "After identification refiner the solution " << s << " is "
                 << (valid ? "valid" : " invalid") << "\n";
            logger().forcedLog(log4cplus::TRACE_LOG_LEVEL, text.str(), __FILE__, __LINE__);
        }
        evals[s].setSolValid(valid);
        if (valid) {
            // With a single valid solution this is already the answer; with more, the length
            // decides below.
            chosen = static_cast<int>(s);
            ++count;
        }
    }
    if (count > 1) chosen = findLongestSolution(rb);
    // The proposals were weighed above; any other consistent assignment that
    // contradicts the choice makes the frame ambiguous. A choice refused only
    // for one point that the others do not place closely enough (three nearly
    // aligned others place it poorly) keeps its other points when they pass.
    if (chosen != -1 &&
        !isUnambiguousAssignment(body, *_pEstmTargets, solutions[chosen], _dDistThreshold,
                                 body.getNbMinTargets(), solutions) &&
        !keepPassingPart(rb, static_cast<unsigned int>(chosen))) {
        // Reached only when the full choice and its reduced form both fail. keepPassingPart()
        // changes the stored solution only when it succeeds, so the refused one is still complete
        // here.
        evals[chosen].setSolValid(false);
        if (debug)
            logger().forcedLog(log4cplus::DEBUG_LOG_LEVEL,
                               "Solution refused: another assignment is as consistent",
                               __FILE__, __LINE__);
        chosen = -1;
    }
    if (chosen != -1 && debug) {
        std::ostringstream text;
        text << "Final solution for Rigid Body  " << rb << " is : ";
        for (const auto& couple : solutions[chosen]) text << couple.second << ", ";
        text << "\n";
        logger().forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str(), __FILE__, __LINE__);
    }
    return chosen;
}

// The chosen solution without its one poorly placed point (see
// poorlyPlacedTarget), when more than the required targets are left and they
// pass the check; the solution, its length, its pose and its record then lose
// that point.
bool IdentificationRefiner::keepPassingPart(unsigned int rb, unsigned int chosen)
{
    auto& solution = (*_pSolutions)[rb][chosen];
    const Stiffset& body = *_vRbs[rb];
    // At least three, whatever the body asks for, because the pose is fitted again to the points
    // that are left.
    const unsigned int required = std::max(body.getNbMinTargets(), 3u);
    // One point is about to go, so the length must exceed the requirement: with 3 required, 4
    // points may lose one but 3 may not.
    if ((*_pSolLengths)[rb][chosen] <= required) return false;
    const int poor = poorlyPlacedTarget(body, *_pEstmTargets, solution, _dDistThreshold);
    if (poor == -1) return false;
    // The trial is made on a copy, so a failed check leaves the stored solution as it was.
    std::map<int, int> part = solution;
    part[poor] = -1;
    if (!isUnambiguousAssignment(body, *_pEstmTargets, part, _dDistThreshold, required,
                                 (*_pSolutions)[rb]))
        return false;
    // From here on the point is given up in every parallel container. The target keeps its key
    // with -1.
    solution[poor] = -1;
    --(*_pSolLengths)[rb][chosen];
    (*_pSolEvals)[rb][chosen].setTgtStatus(static_cast<unsigned int>(poor), RBEval::TgtStatusNone);
    std::vector<Vector> nominal, estimated;
    for (const auto& couple : solution) {
        if (couple.second == -1) continue;
        estimated.push_back(toVector((*_pEstmTargets)[couple.second]));
        Vector p(3);
        body.getTargetPosition(couple.first, p[0], p[1], p[2]);
        nominal.push_back(p);
    }
    // The old pose was fitted with the dropped point included, and refine() reports the stored
    // pose, so it is fitted again to the others.
    computePose(rb, chosen, nominal, estimated);
    return true;
}

// The valid solution strictly longer than every other valid one, or -1.
int IdentificationRefiner::findLongestSolution(unsigned int rb)
{
    auto& evals = (*_pSolEvals)[rb];
    const auto& lengths = (*_pSolLengths)[rb];
    // Lengths 4, 5, 5 take solution 0, then 1, and end at -1 because of the tie; a further
    // solution of length 6 would win.
    int best = -1;
    unsigned int longest = 0;
    for (std::size_t s = 0; s < evals.size(); ++s) {
        if (!evals[s].isSolValid()) continue;
        if (lengths[s] < longest) {
            evals[s].setSolValid(false);
            continue;
        }
        if (best != -1) evals[best].setSolValid(false);
        // `longest` is kept on a tie, so a third solution of that length does not win either; only
        // a longer one can.
        if (lengths[s] == longest) {
            best = -1;
        } else {
            best = static_cast<int>(s);
            longest = lengths[s];
        }
    }
    return best;
}

bool IdentificationRefiner::refine(unsigned int rb, std::map<int, int>& solution)
{
    const int chosen = refineSolution(rb);
    if (chosen != -1) {
        // The whole record is replaced first and the pose set after it, since the copy would
        // otherwise overwrite the pose.
        _vRbEvals[rb] = (*_pSolEvals)[rb][chosen];
        solution = (*_pSolutions)[rb][chosen];
        const MatrixTH& pose = (*_pSolPoses)[rb][chosen];
        const Euler angles = pose.getEuler();
        const Vector position = pose.getVectorPos();
        _vRbEvals[rb].setPose(angles.getRoulis(), angles.getTangage(), angles.getLacet(),
                              position[0], position[1], position[2]);
        return true;
    }
    keptClear(solution);
    // The caller still gets the targets of the first proposal, each with -1. A body without
    // proposals gets an empty map.
    if (rb < _pSolutions->size() && !(*_pSolutions)[rb].empty())
        for (const auto& couple : (*_pSolutions)[rb].front()) keptPut(solution, couple.first, -1);
    _vRbEvals[rb].setSolValid(false);
    _vRbEvals[rb].setPoseValid(false);
    return false;
}

bool IdentificationRefiner::haveRigidBodiesCommonTargets(
    const std::vector<std::map<int, int>>& solutions, unsigned int i, unsigned int j)
{
    // -1 is left out of the set, so two targets without a point do not count as shared. {1: 4, 2:
    // -1} and {7: -1, 8: 4} share point 4.
    std::set<int> used;
    for (const auto& couple : solutions[i])
        if (couple.second != -1) used.insert(couple.second);
    for (const auto& couple : solutions[j])
        if (used.count(couple.second)) return true;
    return false;
}

bool IdentificationRefiner::refine(std::vector<std::map<int, int>>& solutions,
                                   std::vector<RBEval>& evals)
{
    // These checks run before anything is written, so a refused call leaves the caller's lists
    // unchanged.
    if (_vRbs.empty()) IDREFINER_THROW("There is no rigid bodies!");
    if (_pEstmTargets->empty()) IDREFINER_THROW("There is no estim. targets!");
    if (_pSolutions->empty()) IDREFINER_THROW("There is no solutions!");
    if (_pRetroProjLines->empty()) IDREFINER_THROW("There is no transformation between cameras!");
    if (evals.size() != _vRbs.size())
        IDREFINER_THROW("Rigid bodies count different than RBEval count!");

    // Assigned in place: the records' and solutions' lists keep their room.
    _vRbEvals = evals;
    solutions.resize(_vRbs.size());
    // refineSolution() indexes this list by body without growing it.
    _pSolEvals->resize(_vRbs.size());
    bool result = true;
    try {
        // refine() stands to the left of the &&, so every body is refined even after an earlier
        // one has failed.
        for (unsigned int r = 0; r < _vRbs.size(); ++r) result = refine(r, solutions[r]) && result;
    } catch (...) {
        // `evals` is written only at the very end, so after an exception the caller's records are
        // unchanged, while `solutions` may already be partly rewritten.
        std::vector<RBEval>().swap(_vRbEvals);
        throw;
    }

    // Conflicts are marked first and blanked afterwards. If bodies 0, 1 and 2 all claim point 5,
    // blanking 0 and 1 at once would hide the conflict from 2.
    std::vector<bool> marked(_vRbs.size(), false);
    for (unsigned int i = 0; i + 1 < _vRbs.size(); ++i)
        for (unsigned int j = i + 1; j < _vRbs.size(); ++j)
            if (haveRigidBodiesCommonTargets(solutions, i, j)) marked[i] = marked[j] = true;
    for (unsigned int k = 0; k < _vRbs.size(); ++k) {
        if (!marked[k]) continue;
        result = false;
        // The targets stay listed with -1, the same form refine() gives a body without an accepted
        // solution.
        for (auto& couple : solutions[k]) couple.second = -1;
        _vRbEvals[k].setSolValid(false);
        _vRbEvals[k].setPoseValid(false);
    }
    evals = _vRbEvals;
    return result;
}

}  // namespace Rb
