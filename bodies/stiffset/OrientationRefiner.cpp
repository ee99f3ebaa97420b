/*
 * Tests identified targets by the angle between their normal, turned by the body's pose, and the
 * retro-projection lines of their point, and removes those beyond the limits. Bodies are loaded
 * before solutions, since their numbers must agree; refine then takes one RBEval per body, which
 * supplies the pose and receives the verdicts. Rejections are written into the stored couples and
 * counts, so a second refine without a new addSolution starts from the reduced set. Angles are
 * kept per body and target for getAngleNormalAxe, which is refused until refine has run.
 */
#include "bodies/stiffset/OrientationRefiner.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <list>
#include <sstream>

#include "bodies/stiffset/DistinctIds.h"
#include "bodies/stiffset/Loggers.h"
#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/KeptNodes.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace Rb {

namespace {

log4cplus::Logger& orientationRefinerLogger()
{
    return detail::g_orientationRefinerLogger;
}

bool orientationRefinerDebugEnabled()
{
    return orientationRefinerLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
}

// forcedLog writes whatever the level, so callers test orientationRefinerDebugEnabled first, which
// also saves building the text.
void orientationRefinerLogDebug(const std::ostringstream& text)
{
    orientationRefinerLogger().forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str(), __FILE__,
                                         __LINE__);
}

}  // namespace

// The containers are created here, empty, so that the other methods can dereference them without a
// null test.
OrientationRefiner::OrientationRefiner()
    : _vNbIdentified(new std::vector<unsigned int>),
      _vCouples(new std::vector<std::map<int, int>>),
      _mRetroProjLines(new std::map<int, std::vector<Vector>>),
      _vTargetAngles(new std::vector<std::map<int, Vector>>)
{
}

OrientationRefiner::~OrientationRefiner() = default;

// This is a full opening angle: validSolution compares with half of it, so 120 lets angles up to
// 60 degrees through.
void OrientationRefiner::setMaxCutAngle(const unsigned short& degrees)
{
    _dMaxCutAngle = degrees;
}

// _vRbs is replaced only after every id has passed, so a refusal keeps the earlier bodies. Stored
// solutions are not touched; refine refuses them if their number no longer fits.
void OrientationRefiner::setRbs(const std::vector<boost::shared_ptr<Stiffset>>& rbs)
{
    if (rbs.empty()) ORREFINER_THROW("Vector of rigid bodies empty!");
    detail::DistinctIds& ids = detail::DistinctIds::fresh();
    for (const auto& rb : rbs)
        if (!ids.add(rb->getId())) ORREFINER_THROW("Id Rigid Body is not unique!");
    _vRbs = rbs;
}

// Returns the index of the new body, which is also its position in the solutions and records.
// After a body is added, refine refuses to run until addSolution has been given a list that covers
// it.
int OrientationRefiner::addRb(boost::shared_ptr<Stiffset> rb)
{
    if (!rb || rb->getNbTargets() == 0) ORREFINER_THROW(" Rigid Body empty!");
    for (std::size_t i = 0; i < _vRbs.size(); ++i)
        if (_vRbs[i]->getId() == rb->getId()) ORREFINER_THROW(std::to_string(i) + " rb exists!");
    _vRbs.push_back(rb);
    return static_cast<int>(_vRbs.size()) - 1;
}

// Keys are estimated point indexes, the second value of a couple. An empty map is refused and
// leaves the stored lines as they were.
void OrientationRefiner::setRetroProjLines(const std::map<int, std::vector<Vector>>& lines)
{
    if (lines.empty()) ORREFINER_THROW("The vector of solutions is empty!");
    assignValuesInPlace(*_mRetroProjLines, lines);
}

// Takes one map per body, in the order of _vRbs, from target id to point index or -1. The size
// checks come before any write, so a refused list changes nothing.
void OrientationRefiner::addSolution(const std::vector<std::map<int, int>>& solutions)
{
    if (solutions.empty()) ORREFINER_THROW("The vector of solutions is empty!");
    if (solutions.size() > _vRbs.size())
        ORREFINER_THROW("There is more solutions than rigid bodies!");
    if (solutions.size() < _vRbs.size())
        ORREFINER_THROW("There is less solutions than rigid bodies!");
    _vCouples->resize(_vRbs.size());
    _vNbIdentified->resize(_vRbs.size(), 0);
    for (unsigned int r = 0; r < _vRbs.size(); ++r) addSolution(r, solutions[r]);
}

void OrientationRefiner::addSolution(unsigned int r, const std::map<int, int>& couples)
{
    (*_vNbIdentified)[r] = 0;
    (*_vCouples)[r] = couples;
    // Only real matches count: {1:4, 2:-1, 5:0} gives 2, since 0 is a valid point index.
    for (const auto& couple : couples)
        if (couple.second != -1) ++(*_vNbIdentified)[r];
}

// Returns true only if all bodies are valid. The checks come before the first change, so a refusal
// leaves the stored state and both arguments as they were. On entry evals must hold each body's
// pose; on return it also carries the target statuses and pose validity.
bool OrientationRefiner::refine(std::vector<std::map<int, int>>& solutions,
                                std::vector<RBEval>& evals)
{
    if (_vRbs.empty()) ORREFINER_THROW("There is no rigid bodies!");
    if (evals.size() != _vRbs.size())
        ORREFINER_THROW("Rigid bodies count different than RBEval count!");
    if (_vCouples->empty()) ORREFINER_THROW("There is no solutions!");
    if (_vCouples->size() < _vRbs.size())
        ORREFINER_THROW("There is less solutions than rigid bodies!");
    if (_vCouples->size() > _vRbs.size())
        ORREFINER_THROW("There is more solutions than rigid bodies!");
    // Every target that will be checked needs the lines of its point.
    for (std::size_t r = 0; r < _vRbs.size(); ++r)
        for (const auto& couple : (*_vCouples)[r]) {
            // The same skip rule as in refineSolution, and the two must stay alike: a target
            // tested there but skipped here could make the at() lookup of its lines throw halfway
            // through the bodies.
            if (couple.second == -1 || !_vRbs[r]->hasNormal(couple.first) ||
                !_vRbs[r]->hasAngle(couple.first))
                continue;
            if (!_mRetroProjLines->count(couple.second))
                ORREFINER_THROW(std::to_string(couple.second) +
                                " estimated target has no retro proj. lines!");
        }

    // Assigned in place: the records' and solutions' lists keep their room.
    _vRbEval = evals;
    bool result = true;
    solutions.resize(_vRbs.size());
    _vTargetAngles->resize(_vRbs.size());
    _bDone = true;
    // There is no early exit: bodies after an invalid one are still refined, so solutions and
    // evals are filled for all.
    for (unsigned int r = 0; r < _vRbs.size(); ++r)
        if (!refine(r, solutions[r])) result = false;
    evals = _vRbEval;
    return result;
}

// A valid body gives its couples, with rejected targets at -1. An invalid one keeps its target ids
// but loses every match: {1:4, 2:-1, 3:0} comes out as {1:-1, 2:-1, 3:-1}, while the stored
// couples keep the matches that passed.
bool OrientationRefiner::refine(unsigned int r, std::map<int, int>& out)
{
    const bool valid = refineSolution(r);
    if (orientationRefinerDebugEnabled() &&
        g_stiffsetLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) {
        std::ostringstream text;
        text << "After validate orientation, Rigid Body " << r << " is "
             << (valid ? "valid" : "invalid") << " ";
        orientationRefinerLogDebug(text);
    }
    if (valid) {
        out = (*_vCouples)[r];
    } else {
        keptClear(out);
        for (const auto& couple : (*_vCouples)[r]) keptPut(out, couple.first, -1);
    }
    return valid;
}

// Tests each target that has a point, a normal and an angle, then judges the body on what remains:
// enough identified targets, and a point for each target to detect. Reads the pose from _vRbEval,
// so refine must have copied the records first.
bool OrientationRefiner::refineSolution(unsigned int r)
{
    const Stiffset& body = *_vRbs[r];
    auto& couples = (*_vCouples)[r];
    auto& angles = (*_vTargetAngles)[r];
    unsigned int count = (*_vNbIdentified)[r];
    angles.clear();

    for (auto& couple : couples) {
        const int id = couple.first;
        const int e = couple.second;
        // Targets without a normal or an angle cannot be tested; they keep their match and still
        // count towards the minimum.
        if (e == -1 || !body.hasNormal(id) || !body.hasAngle(id)) continue;
        bool good = true;
        Vector normal;
        changeNormal(r, static_cast<unsigned int>(id), normal);
        const std::vector<Vector>& lines = _mRetroProjLines->at(e);
        Vector targetAngles(static_cast<int>(lines.size()));
        const double targetAngle = body.getAngleTarget(id);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            double angle = 0.0;
            computeAngle(lines[l], normal, angle);
            targetAngles[static_cast<int>(l)] = angle;
            if (orientationRefinerDebugEnabled()) {
                std::ostringstream text;
                text << " Orientation Refiner for Rigid Body: " << r << "\n"
                     << " Proj Line " << l << " coords. are "
                     << "Row(" << lines[l].size() << ")" << std::endl;
                {
                    std::ostringstream values;
                    values << std::fixed;
                    for (unsigned int c = 0; c < lines[l].size(); ++c)
                        values << lines[l][c] << "  ";
                    text << values.str();
                }
                text << std::endl
                     << " Angle with Retro Proj Axis " << l << " for target " << id << " is "
                     << angle << " Angle threshold is : " << targetAngle / 2;
                orientationRefinerLogDebug(text);
            }
            // One line outside the limits rejects the target, but the loop goes on so that the
            // angle of every line is recorded.
            if (!validSolution(targetAngle, angle)) {
                good = false;
                _vRbEval[r].setTgtStatus(static_cast<unsigned int>(id),
                                         RBEval::TgtStatusBadOrientation);
            }
        }
        // Stored before the rejection, so getAngleNormalAxe can still report the angles of a
        // target refused in this run.
        angles[id] = targetAngles;
        if (!good) {
            // Only the value changes, not the key, so the iteration over the map stays valid. The
            // stored count and the local one go down together.
            couple.second = -1;
            --(*_vNbIdentified)[r];
            --count;
        }
    }

    // With a minimum of 4, a body that had 5 identified targets and lost 2 is left with 3 and
    // becomes invalid.
    if (count < body.getNbMinTargets()) {
        _vRbEval[r].setPoseValid(false);
        return false;
    }
    // A target to detect fails the body whether it is absent from the couples, was unmatched from
    // the start or was rejected above.
    for (int id : body.listTargetsToDetect()) {
        const auto it = couples.find(id);
        if (it == couples.end() || it->second == -1) {
            _vRbEval[r].setPoseValid(false);
            return false;
        }
    }
    _vRbEval[r].setPoseValid(true);
    return true;
}

// Turns the nominal normal by the rotation part of the pose only, because a translation does not
// change a direction.
void OrientationRefiner::changeNormal(unsigned int r, unsigned int targetId, Vector& normal)
{
    double a, b, c, x, y, z;
    _vRbEval[r].getPose(a, b, c, x, y, z);
    const MatrixTH pose(a, b, c, x, y, z);
    Vector nominal(3);
    _vRbs[r]->getTargetNormal(static_cast<int>(targetId), nominal[0], nominal[1], nominal[2]);
    normal = pose.getMatrixRot() * nominal;
}

// Fills normals in ascending target id, without gaps, so a position is not a target id. The size
// is the number of identified targets: with 4 identified and 3 of them having a normal, the last
// entry stays a default Vector.
void OrientationRefiner::changeNormal(unsigned int r, std::vector<Vector>& normals)
{
    normals.assign((*_vNbIdentified)[r], Vector());
    std::size_t next = 0;
    for (const auto& couple : (*_vCouples)[r]) {
        if (couple.second == -1 || !_vRbs[r]->hasNormal(couple.first)) continue;
        if (next >= normals.size()) break;
        changeNormal(r, static_cast<unsigned int>(couple.first), normals[next++]);
    }
}

// angle = acos((line . -normal) / sqrt(|normal|^2 |line|^2)), in degrees; the
// cosine is held to [-1, 1] so that rounding never makes it undefined.
void OrientationRefiner::computeAngle(const Vector& line, const Vector& normal, double& angle)
{
    // The normal is reversed so that a line running straight against it gives 0 degrees. For
    // normal (0, 0, 1) and line (0, 1, -1), the dot product is 1 and the root is 1.414, so the
    // cosine is 0.707 and the angle 45. The lengths cancel out, so neither vector has to be
    // normalised.
    const Vector reversed = -1.0 * normal;
    const double cosine = line.dot(reversed) / std::sqrt(normal.dot(normal) * line.dot(line));
    angle = std::acos(std::max(-1.0, std::min(1.0, cosine))) * 57.29577951308232;
}

// Both limits are full opening angles and the tighter one decides, its edge included. With a
// target angle of 120 and a cut angle of 100, 50 passes and 55 fails.
bool OrientationRefiner::validSolution(double targetAngle, double angle)
{
    return std::fabs(angle) <= targetAngle / 2 && std::fabs(angle) <= _dMaxCutAngle / 2;
}

void OrientationRefiner::displayResultRefiner(unsigned int r)
{
    // An index without a record is ignored rather than refused, which also covers a call before
    // the first refine.
    if (!orientationRefinerDebugEnabled() || r >= _vRbEval.size()) return;
    std::ostringstream text;
    text << "Orientation Refiner for Rigid Body " << r << std::endl
         << " The solution for Rigid Body is " << (_vRbEval[r].isPoseValid() ? "valid" : "invalid")
         << std::endl;
    orientationRefinerLogDebug(text);
}

// Returns the angle in degrees that the last refine computed for one line of a target. The tests
// run from the general to the particular, so each refusal names the first thing that is wrong.
double OrientationRefiner::getAngleNormalAxe(unsigned int r, int targetId, unsigned int axis)
{
    if (!_bDone) ORREFINER_THROW(" Refiner is not done!");
    if (r >= _vRbs.size() || r >= _vCouples->size())
        ORREFINER_THROW(std::to_string(r) + " wrong rigid body id.!");
    if (!(*_vCouples)[r].count(targetId))
        ORREFINER_THROW(std::to_string(targetId) + " wrong target id.!");
    if (!_vRbs[r]->hasNormal(targetId))
        ORREFINER_THROW(std::to_string(targetId) + " target has no normal!");
    if (!_vRbs[r]->hasAngle(targetId))
        ORREFINER_THROW(std::to_string(targetId) + " target has no angle!");
    // _vTargetAngles is sized by refine, so a body added since then can pass the earlier tests and
    // still lie beyond its end.
    const std::map<int, Vector>* angles =
        r < _vTargetAngles->size() ? &(*_vTargetAngles)[r] : nullptr;
    const auto it = angles ? angles->find(targetId) : std::map<int, Vector>::const_iterator();
    // angles is tested first because the iterator is only a default value when it is null and must
    // not be compared then. An unmatched target, present in the couples with -1, is refused here.
    if (!angles || it == angles->end())
        ORREFINER_THROW(std::to_string(targetId) + " This nominal target is not identified!");
    // axis is the position of the line in its point's list, as walked by refineSolution.
    if (axis >= it->second.size()) ORREFINER_THROW(std::to_string(axis) + " wrong axis id. !");
    return it->second[static_cast<int>(axis)];
}

}  // namespace Rb
