// Identification of the rigid bodies, orientation check, pose and its
// validation, and what the identified blobs give back (region, grey level).

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <list>
#include <sstream>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderTrace.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/KeptNodes.h"
#include "library/processing/math/MatrixR.h"
#include "platform/pixops/IImage.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "vision/sightkit/Resection.h"

namespace rbL {

namespace {

// Applies a rigid transform to a point: the 3x3 part of rows 0 to 2 rotates it, then column 3 adds
// the translation. The points in this code have three components, so the fourth coordinate is
// taken as 1.
Vector movedBy(const MatrixTH& m, const Vector& p)
{
    Vector out(3);
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
    return out;
}

double distance(const Vector& a, const Vector& b)
{
    double s = 0.0;
    for (int r = 0; r < 3; ++r) s += (a[r] - b[r]) * (a[r] - b[r]);
    return std::sqrt(s);
}

// Rebuilds the matrix from the three angles and three translations kept in the record. It is the
// inverse of setPoseOf, so the order of the six values must stay the same in both.
MatrixTH poseOf(const Rb::RBEval& eval)
{
    double a, b, c, x, y, z;
    eval.getPose(a, b, c, x, y, z);
    return MatrixTH(a, b, c, x, y, z);
}

// Stores a matrix as three Euler angles and a position. A pose therefore passes through angles
// each time it is written and read back, and may differ from the matrix in the last digits.
void setPoseOf(Rb::RBEval& eval, const MatrixTH& pose)
{
    const Euler angles = pose.getEuler();
    const Vector t = pose.getVectorPos();
    eval.setPose(angles.getRoulis(), angles.getTangage(), angles.getLacet(), t[0], t[1], t[2]);
}

// Counts the targets that have a match. Index 0 is a real match and only -1 means none: {1: 4, 2:
// -1, 3: 0} gives 2.
unsigned int nbIdentified(const std::map<int, int>& m)
{
    unsigned int n = 0;
    for (const auto& e : m) n += e.second != -1;
    return n;
}

Vector nominalOf(const Rb::Stiffset& body, int id)
{
    Vector p(3);
    body.getTargetPosition(id, p[0], p[1], p[2]);
    return p;
}

// Occultation distance limit at depth z (mm).
double occultationThreshold(double z)
{
    // The limit grows linearly with depth, by 0.15 per 1000 mm, from 0.25 at 1800 mm. At 2800 mm
    // it is 0.40, and at 1000 mm it drops to 0.13.
    return (z - 1800.0) * 0.00015 + 0.25;
}

}  // namespace

// ---- Frames -----------------------------------------------------------------

MatrixTH PoseFinder::toTargetsFrame(const MatrixTH& central) const
{
    // The estimated targets are in camera 0's frame when the flag is set, else already in the
    // central frame. Records hold poses in the central frame, so a pose must pass through here
    // before it is compared with estimated targets.
    if (!_bUseReferentialCam0) return central;
    return MatrixTH(centralInverse() * central);
}

// Undoes toTargetsFrame. Poses that come back from the refiners go through it before they are
// stored in _vRbEval; leaving it out would mix two frames whenever the flag is set.
MatrixTH PoseFinder::toCentralFrame(const MatrixTH& inTargetsFrame) const
{
    if (!_bUseReferentialCam0) return inTargetsFrame;
    return MatrixTH(centralTransform() * inTargetsFrame);
}

// ---- Settings -----------------------------------------------------------------

void PoseFinder::setIdentifierDistThreshold(double distance)
{
    PF_TRACE("setIdentifierDistThreshold(distance=" << distance << ")");
    _distIdentifierThreshold = distance;
    // Bits 1, 2 and 3 stand for identification, orientation check and pose validation being up to
    // date. Clearing all three makes the next query run them again with the new threshold. Bit 0,
    // which identification() requires, is left alone, so the bodies need not be set again.
    _statusIdentification.reset(1).reset(2).reset(3);
}

double PoseFinder::getIdentifierDistThreshold()
{
    PF_TRACE("getIdentifierDistThreshold()");
    return _distIdentifierThreshold;
}

void PoseFinder::setIdentifierAngleThreshold(double angle)
{
    PF_TRACE("setIdentifierAngleThreshold(angle=" << angle << ")");
    _angleIdentifierThreshold = angle;
    _statusIdentification.reset(1).reset(2).reset(3);
}

double PoseFinder::getIdentifierAngleThreshold()
{
    PF_TRACE("getIdentifierAngleThreshold()");
    return _angleIdentifierThreshold;
}

void PoseFinder::setMaxTargetAngle(unsigned short nDegMaxAngle)
{
    PF_TRACE("setMaxTargetAngle(nDegMaxAngle=" << nDegMaxAngle << ")");
    _orientationRefiner.setMaxCutAngle(nDegMaxAngle);
}

void PoseFinder::fillAndIdentification(std::vector<double*>&, std::vector<Vector>&,
                                       std::vector<Vector>&)
{
    PF_TRACE("fillAndIdentification(...)");
}

// ---- Pose and RMS -------------------------------------------------------------

void PoseFinder::computePoseAndRms(unsigned int numRB, const std::map<int, int>& couples)
{
    // Computes one body's pose and RMS from its matched targets, or replays the last result when
    // the inputs are identical. The order matters: the points are gathered first, flattened into
    // the memo's key, and only then compared.
    PF_TRACE("computePoseAndRms(numRB=" << numRB << ", ...)");
    const bool debug = g_poseFinderLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
    // Target id to its row in the resection, -1 when unidentified, for the
    // debug lines.
    std::map<int, int> rowOf;
    const unsigned int n = gatherPosePoints(numRB, couples, debug ? &rowOf : nullptr);
    flattenPoseInputs(numRB);
    // The memos only grow, one for each body index. An entry also remembers which body object it
    // was made for, so a different body at the same index does not match.
    if (_poseMemo.size() < _vRigidBodies.size()) _poseMemo.resize(_vRigidBodies.size());
    PoseMemo& memo = _poseMemo[numRB];
    // The inputs are compared exactly, number by number, so the smallest change in a blob position
    // or a camera parameter leads to a new fit. With debug logging on, the fit is always redone,
    // because the residual lines need its residuals.
    if (!debug && memo.body == _vRigidBodies[numRB].get() && memo.inputs == _poseInputs) {
        repeatPose(numRB, memo);
        return;
    }
    // The memo is made unusable before any work starts, and fitPose sets the body again as its
    // last step. If something throws in between, a half-written memo can never be replayed.
    memo.body = nullptr;
    memo.checked = n > 3;
    memo.occulted = -1;
    // Leaving one point out must still leave at least three for a rigid fit, so the check needs
    // four or more matches. With exactly three it is skipped and the occultation flag keeps its
    // earlier value.
    if (n > 3) checkOccultation(numRB, n, memo);
    fitPose(numRB, n, debug ? &rowOf : nullptr, memo);
}

// Fills two groups of parallel lists from one solution: the image points and nominal positions for
// the resection, in the body's target order, and the nominal and estimated 3D pairs for the rigid
// fit, in the map's key order. The two orders may differ, so a row number of one group must not be
// used in the other. Returns the number of matched targets.
unsigned int PoseFinder::gatherPosePoints(unsigned int numRB, const std::map<int, int>& couples,
                                          std::map<int, int>* rowOf)
{
    const Rb::Stiffset& body = *_vRigidBodies[numRB];
    // The lists are kept between calls with their elements, written over in
    // place.
    std::vector<Vector>& obs0 = _poseObs[0];
    std::vector<Vector>& obs1 = _poseObs[1];
    std::vector<Vector>& nominal = _poseNominal;
    std::vector<int>& idOf = _poseIdOf;
    idOf.clear();
    // Writes p into element k and reuses its storage when the size already fits. Callers fill k =
    // 0, 1, 2 and so on without gaps, since a missing element is appended at the end.
    const auto put = [](std::vector<Vector>& list, std::size_t k, const double* p, int size) {
        if (list.size() <= k) list.emplace_back(size);
        if (list[k].getSize() != size) list[k] = Vector(size);
        double* to = list[k].data();
        for (int i = 0; i < size; ++i) to[i] = p[i];
    };
    const auto putNominal = [&body](std::vector<Vector>& list, std::size_t k, int t) {
        if (list.size() <= k) list.emplace_back(3);
        if (list[k].getSize() != 3) list[k] = Vector(3);
        double* to = list[k].data();
        body.getTargetPosition(t, to[0], to[1], to[2]);
    };
    // The resection's rows, in target order.
    std::size_t rows = 0;
    body.everyTargetId([&](int t) {
        const auto it = couples.find(t);
        // A target that the solution lacks and one mapped to -1 are treated alike: neither gets a
        // row.
        if (it == couples.end() || it->second == -1) {
            if (rowOf) (*rowOf)[t] = -1;
            return true;
        }
        // The solution holds the index of a triangulated target, while image points are stored by
        // couple. The same couple index then picks the matching point in both images, which keeps
        // obs0 and obs1 aligned row by row.
        const unsigned long c = _vFrom3DToCouple[static_cast<std::size_t>(it->second)];
        if (rowOf) (*rowOf)[t] = static_cast<int>(rows);
        const Vector& p0 = _vCouple2D[0][c];
        const Vector& p1 = _vCouple2D[1][c];
        put(obs0, rows, p0.data(), p0.getSize());
        put(obs1, rows, p1.data(), p1.getSize());
        putNominal(nominal, rows, t);
        ++rows;
        return true;
    });
    // Cuts off rows left from an earlier call with more targets. The resection receives whole
    // lists without a count, so stale rows would take part in it. After 6 targets and then 4, rows
    // 4 and 5 go.
    for (auto* list : {&obs0, &obs1, &nominal}) list->resize(rows);
    // The fit's pairs, nominal and estimated, in the solution's order.
    std::size_t pairs = 0;
    for (const auto& e : couples) {
        if (e.second == -1) continue;
        putNominal(_poseA, pairs, e.first);
        put(_poseB, pairs, _vEstmTargets[static_cast<std::size_t>(e.second)], 3);
        idOf.push_back(e.first);
        ++pairs;
    }
    // The rigid fit is given its count, but flattenPoseInputs walks these lists to the end, so
    // leftover pairs would spoil the comparison with the memo.
    _poseA.resize(pairs);
    _poseB.resize(pairs);
    return nbIdentified(couples);
}

// Writes all that the pose, the RMS and the occultation result are computed from into one list of
// doubles. Any new input to checkOccultation or fitPose must be added here too, or repeatPose
// would replay results that no longer fit.
void PoseFinder::flattenPoseInputs(unsigned int numRB)
{
    const MatrixTH& Tc = centralTransform();
    // Everything the results depend on, flat.
    std::vector<double>& inputs = _poseInputs;
    inputs.clear();
    const auto flat = [&inputs](const Vector& v) {
        // The length goes before the elements so that differently split vectors stay distinct: {1,
        // 2} and {3} give 2, 1, 2, 1, 3, while {1} and {2, 3} give 1, 1, 2, 2, 3.
        inputs.push_back(v.size());
        inputs.insert(inputs.end(), v.data(), v.data() + v.size());
    };
    for (const auto* list : {&_poseObs[0], &_poseObs[1], &_poseNominal, &_poseA, &_poseB})
        for (const Vector& v : *list) flat(v);
    // The target ids belong to the key because the memo names the occulted target by its id: the
    // same points under other ids must not replay the old one.
    for (int id : _poseIdOf) inputs.push_back(id);
    flat(_vCamParams[0]);
    flat(_vCamParams[1]);
    flat(_vStereoParams);
    inputs.insert(inputs.end(), Tc.data(), Tc.data() + 16);
    inputs.push_back(_bUseReferentialCam0);
    inputs.push_back(_vOccultation[numRB]);
}

// Repeats on the record what checkOccultation and fitPose did when the memo was made, including
// the warning. This is needed even with unchanged inputs, because the refiners and computeRms
// overwrite the record between two calls.
void PoseFinder::repeatPose(unsigned int numRB, const PoseMemo& memo)
{
    Rb::RBEval& eval = _vRbEval[numRB];
    // The flag is cleared only if the check ran the first time, as the full computation would
    // leave it untouched for three matches or fewer.
    if (memo.checked) eval.hasOccultation(false);
    if (memo.occulted != -1) markOcculted(numRB, memo);
    setPoseOf(eval, memo.pose);
    eval.setRms(memo.rms);
}

// Reports the target found by checkOccultation; the memo must hold its id, not -1. The warning and
// the target's status are set in any case, whereas the body as a whole is flagged only if its
// _vOccultation setting is on. That flag later makes isRbPoseValid answer false.
void PoseFinder::markOcculted(unsigned int numRB, const PoseMemo& memo)
{
    LOG4CPLUS_WARN(g_poseFinderLogger, "computePoseAndRms("
                                           << _vRigidBodies[numRB]->getId() << ") target "
                                           << memo.occulted << "occulted (distance is "
                                           << memo.distance << " at " << memo.depth
                                           << " threshold= " << memo.threshold << ")");
    Rb::RBEval& eval = _vRbEval[numRB];
    if (_vOccultation[numRB]) eval.hasOccultation(true);
    eval.setTgtStatus(static_cast<unsigned int>(memo.occulted), Rb::RBEval::TgtStatusOcculted);
}

// Tests each matched target against the pose given by the others: the fit leaves it out, then its
// nominal position is moved by that fit and compared with the estimated one. It stops at the first
// target over the limit, so at most one is reported for a call.
void PoseFinder::checkOccultation(unsigned int numRB, unsigned int n, PoseMemo& memo)
{
    const std::vector<Vector>& A = _poseA;
    const std::vector<Vector>& B = _poseB;
    _vRbEval[numRB].hasOccultation(false);
    // Each point left out of the fit in turn, by its flag.
    if (_poseLeftRoom < n) {
        // A plain array is used because the fit takes a pointer to bool, which std::vector<bool>
        // cannot give. It grows when needed and never shrinks.
        _poseLeftOut.reset(new bool[n]);
        _poseLeftRoom = n;
    }
    bool* use = _poseLeftOut.get();
    // A new array starts with undefined values, and a fit that threw would have left one flag
    // false, so all n flags are set on each call.
    std::fill(use, use + n, true);
    MatrixTH T;
    for (unsigned int j = 0; j < n; ++j) {
        use[j] = false;
        T.initForCheck(A.data(), B.data(), static_cast<int>(n), use, true);
        use[j] = true;
        const double d = distance(B[j], movedBy(T, A[j]));
        // Depth in the central frame, whichever frame holds the targets.
        const double z = _bUseReferentialCam0 ? movedBy(centralTransform(), B[j])[2] : B[j][2];
        // At a depth of 2000 mm the limit is 200 * 0.00015 + 0.25 = 0.28, so a target 0.30 away
        // from its predicted place is reported and one 0.27 away is not.
        const double threshold = occultationThreshold(z);
        if (d > threshold) {
            memo.occulted = _poseIdOf[j];
            memo.distance = d;
            memo.depth = z;
            memo.threshold = threshold;
            markOcculted(numRB, memo);
            return;
        }
    }
}

// Gets the pose in two steps: a rigid fit of nominal onto estimated 3D points gives the start, and
// the resection refines it on the image points of both cameras. The RMS is then measured in 3D on
// the fit's pairs. The memo is completed at the very end.
void PoseFinder::fitPose(unsigned int numRB, unsigned int n, const std::map<int, int>* rowOf,
                         PoseMemo& memo)
{
    const Rb::Stiffset& body = *_vRigidBodies[numRB];
    Rb::RBEval& eval = _vRbEval[numRB];
    const std::vector<Vector>& A = _poseA;
    const std::vector<Vector>& B = _poseB;
    // The resection's start: the quaternion by Jacobi rotations (LAPACK's
    // only where the largest eigenvalue is not apart).
    MatrixTH fit;
    fit.initForCheck(A.data(), B.data(), static_cast<int>(n), nullptr, true);
    // The resection works in camera 0's frame.
    MatrixTH P = _bUseReferentialCam0 ? fit : MatrixTH(centralInverse() * fit);
    // P goes in as the starting pose and is used below as the refined one. The residuals follow
    // the rows of the image point lists, which is why the debug lines look them up through rowOf.
    const Vector residuals = vis::collinear_resection(_poseObs[0], _poseObs[1], _vCamParams[0],
                                                      _vCamParams[1], _vStereoParams, _poseNominal,
                                                      P);
    // Brings the refined pose from camera 0's frame to the central frame, whatever the flag says,
    // since the resection's frame does not depend on it.
    P = MatrixTH(centralTransform() * P);

    if (rowOf)
        body.everyTargetId([&](int t) {
            std::ostringstream line;
            line << "Residual Pose;" << body.getId() << ";" << t << ";";
            // This lookup cannot fail: gatherPosePoints went through the same body's target ids
            // and entered each of them, with -1 for the unmatched ones.
            const int row = rowOf->at(t);
            if (row == -1)
                line << "No;";
            else
                line << residuals[static_cast<unsigned int>(row)];
            LOG4CPLUS_DEBUG(g_poseFinderLogger, line.str());
            return true;
        });

    setPoseOf(eval, P);
    // The estimated points in B may be in camera 0's frame while P is now central, so the
    // distances are taken with a converted copy of the pose.
    const MatrixTH inFrame = toTargetsFrame(P);
    double sum = 0.0;
    for (unsigned int i = 0; i < n; ++i) {
        const double d = distance(B[i], movedBy(inFrame, A[i]));
        // Each square is divided by n as it is added, so the sum ends as the mean square.
        // Distances 0.3 and 0.4 give 0.045 + 0.08 = 0.125, an RMS of about 0.354.
        sum += d * d / n;
    }
    eval.setRms(std::sqrt(sum));
    memo.pose = P;
    memo.rms = std::sqrt(sum);
    // The swap hands the key to the memo without copying it. _poseInputs gets the memo's old list
    // in exchange, which flattenPoseInputs clears before its next use.
    memo.inputs.swap(_poseInputs);
    // Setting the body is what makes the memo valid, so it has to stay after every step that can
    // throw.
    memo.body = &body;
}

// Measures the RMS for the pose already in the record, without fitting anything. It serves right
// after a refiner has supplied a pose; a later successful computePoseAndRms replaces both pose and
// RMS.
void PoseFinder::computeRms(unsigned int numRB, const std::map<int, int>& couples)
{
    PF_TRACE("computeRms(numRB=" << numRB << ", ...)");
    const Rb::Stiffset& body = *_vRigidBodies[numRB];
    Rb::RBEval& eval = _vRbEval[numRB];
    const unsigned int n = nbIdentified(couples);
    // Without a match there is nothing to average and the RMS in the record keeps its old value.
    if (n == 0) return;
    const MatrixTH P = toTargetsFrame(poseOf(eval));
    double sum = 0.0;
    for (const auto& e : couples) {
        if (e.second == -1) continue;
        const Vector estimated(_vEstmTargets[static_cast<std::size_t>(e.second)], 3);
        const double d = distance(movedBy(P, nominalOf(body, e.first)), estimated);
        sum += d * d / n;
    }
    eval.setRms(std::sqrt(sum));
}

// Runs computePoseAndRms and turns a standard exception into a logged error, an invalid pose and
// the result false. Exceptions of other types still pass through. validateOrientation drops the
// body on false, while identification() keeps it as identified.
bool PoseFinder::poseOfBody(unsigned int k, const std::map<int, int>& solution)
{
    try {
        computePoseAndRms(k, solution);
        return true;
    } catch (const std::exception& e) {
        // One body's failure does not cost the others theirs.
        LOG4CPLUS_ERROR(g_poseFinderLogger, "computePoseAndRms(" << _vRigidBodies[k]->getId()
                                                                 << ") failed: " << e.what());
        _vRbEval[k].setPoseValid(false);
        return false;
    }
}

// ---- Identification -----------------------------------------------------------

void PoseFinder::ensureIdentification()
{
    if (!_statusIdentification.test(1)) identification();
}

void PoseFinder::ensureOrientation()
{
    // Testing bit 2 is enough here, as validateOrientation starts by making sure of the
    // identification itself.
    if (!_statusIdentification.test(2)) validateOrientation();
}

namespace {

// `maps` emptied to n empty maps, their nodes kept for the next entries.
template <class Map>
void emptied(std::vector<Map>& maps, std::size_t n)
{
    // The maps are cleared before the resize because it may destroy some of them, and their nodes
    // would be lost with them.
    for (auto& m : maps) keptClear(m);
    maps.resize(n);
}

// `maps` taken back from parked (where the reset left them) when empty, then
// n long; the maps beyond n are emptied, their nodes kept. The first n still
// hold what they held: each is emptied or refilled by its caller.
template <class Map>
void takenBack(std::vector<Map>& maps, std::vector<Map>& parked, std::size_t n)
{
    if (maps.empty()) maps.swap(parked);
    // Maps past n are about to be destroyed by the resize, so their nodes are saved first.
    for (std::size_t k = n; k < maps.size(); ++k) keptClear(maps[k]);
    maps.resize(n);
}

// A map's keys are a solution's, in the same order.
template <class Map>
bool sameKeys(const Map& m, const std::map<int, int>& solution)
{
    // Equal sizes are checked first, which also guarantees that the iterator cannot run past the
    // end of m in the loop.
    if (m.size() != solution.size()) return false;
    auto at = m.cbegin();
    for (const auto& e : solution)
        if ((at++)->first != e.first) return false;
    return true;
}

// The values of a map written in the order of its keys: in place when the map
// holds the solution's keys already, else into the emptied map.
template <class Map>
class Refill {
public:
    // The keys are compared before the map is cleared, which relies on _inPlace being initialised
    // in the constructor's list. After a clear the iterator in _at is stale, but put then never
    // reads it.
    Refill(Map& m, const std::map<int, int>& solution)
        : _m(m), _inPlace(sameKeys(m, solution)), _at(m.begin())
    {
        if (!_inPlace) keptClear(m);
    }
    // Must be called once for each key of the solution and in its order. In place, the key is not
    // looked at: for keys 1, 2 and 5 the third call writes to 5 whatever key it is given.
    void put(int key, typename Map::mapped_type value)
    {
        if (_inPlace)
            (_at++)->second = value;
        else
            keptPut(_m, key, value);
    }

private:
    Map& _m;
    const bool _inPlace;
    typename Map::iterator _at;
};

// `to` becomes a copy of `from`, its elements assigned in place where it
// has them (their lists keep their room).
void copyRecords(std::vector<Rb::RBEval>& to, const std::vector<Rb::RBEval>& from)
{
    to.resize(from.size());
    std::copy(from.begin(), from.end(), to.begin());
}

}  // namespace

// Translates a body's solution into blob indices for both images. Each match goes from
// triangulated target to couple, then to the sub-pixel point of each image, then to the rough
// blob. Unmatched targets are written as -1, so the maps end with exactly the solution's keys.
void PoseFinder::fillBlobMaps(unsigned int k, const std::map<int, int>& solution,
                              std::vector<std::map<int, int>>* maps, bool withCouples)
{
    Refill<std::map<int, int>> blobs[2] = {{maps[0][k], solution}, {maps[1][k], solution}};
    // A reference must bind to something even when couples are not wanted. The refill then works
    // on this empty local map and put is never called on it, so _vNominEstmCple stays untouched.
    std::map<int, unsigned long> unused;
    Refill<std::map<int, unsigned long>> couples(withCouples ? _vNominEstmCple[k] : unused,
                                                 solution);
    for (const auto& e : solution) {
        if (e.second == -1) {
            // Couple indices are unsigned, so "none" becomes the largest unsigned long.
            // getRbIdentifiedTargets tests for this same value.
            if (withCouples) couples.put(e.first, static_cast<unsigned long>(-1));
            for (int i = 0; i < 2; ++i) blobs[i].put(e.first, -1);
            continue;
        }
        const unsigned long c = _vFrom3DToCouple[static_cast<std::size_t>(e.second)];
        if (withCouples) couples.put(e.first, c);
        for (unsigned char i = 0; i < 2; ++i)
            blobs[i].put(e.first, static_cast<int>(fromSubPixelToRough(
                                      i, static_cast<unsigned int>(_vFromCoupleToSubPixel[i][c]))));
    }
}

// Tries to match the bodies not identified so far against the estimated targets, or only against
// those in the planes. The identifier proposes candidates, the refiner settles on one solution for
// each body, and bodies with enough matches are marked identified. Inside the pass, targets and
// bodies have their own numbering; targetOf and indexOf lead back to the general one.
void PoseFinder::identificationPass(bool usePlanes)
{
    // The pass's lists keep their room; the bodies are let go at its end.
    struct LetGo {
        std::vector<boost::shared_ptr<Rb::Stiffset>>& bodies;
        // Being a destructor, this also runs on the early return and when a refiner throws.
        ~LetGo() { bodies.clear(); }
    } letGo{_passBodies};
    std::vector<double*>& targets = _passTargets;
    std::vector<unsigned int>& targetOf = _passTargetOf;  // pass index to target index
    targets.clear();
    targetOf.clear();
    for (unsigned int e = 0; e < _nbTriangTargets; ++e)
        if (!usePlanes || _vIsEstmTargetInPlanes[e]) {
            targets.push_back(_vEstmTargets[e]);
            targetOf.push_back(e);
        }

    std::vector<boost::shared_ptr<Rb::Stiffset>>& bodies = _passBodies;
    std::vector<Rb::RBEval>& records = _passRecords;
    std::vector<unsigned int>& indexOf = _passIndexOf;
    bodies.clear();
    indexOf.clear();
    std::size_t nbRecords = 0;
    for (unsigned int k = 0; k < _vRigidBodies.size(); ++k)
        if (!_isRbIdentified[k]) {
            bodies.push_back(_vRigidBodies[k]);
            // The refiners work in the frame of the estimated targets.
            if (nbRecords < records.size()) {
                // Records are assigned over old ones, then over spare ones, and created only when
                // neither is left, so the lists inside them keep their memory from pass to pass.
                records[nbRecords] = _vRbEval[k];
            } else if (!_passSpareRecords.empty()) {
                records.push_back(std::move(_passSpareRecords.back()));
                _passSpareRecords.pop_back();
                records.back() = _vRbEval[k];
            } else {
                records.push_back(_vRbEval[k]);
            }
            setPoseOf(records[nbRecords], toTargetsFrame(poseOf(_vRbEval[k])));
            ++nbRecords;
            indexOf.push_back(k);
        }
    // Leaves one record for each body, at the same position as in bodies and indexOf. The surplus
    // is parked for a later pass instead of being destroyed.
    while (records.size() > nbRecords) {
        _passSpareRecords.push_back(std::move(records.back()));
        records.pop_back();
    }
    // Happens on the second pass when the first one, limited to the planes, has already identified
    // every body.
    if (bodies.empty()) return;

    _identifier.initFromEstmTargets(targets);
    _identifier.initFromNominalTargets(&bodies);
    _identifier.doIt();
    std::vector<std::vector<std::map<int, int>>>& candidates = _passCandidates;
    candidates.resize(bodies.size());
    for (unsigned int s = 0; s < bodies.size(); ++s)
        _identifier.getIdentifiedCouples(s, candidates[s]);

    std::map<int, std::vector<Vector>>& lines = _retroProjLines;
    // Lines from an earlier, larger pass are removed from the highest key down. With 7 lines kept
    // and 5 targets now, keys 6 and 5 go and keys 0 to 4 are overwritten below.
    while (!lines.empty() && std::prev(lines.end())->first >= static_cast<int>(targets.size()))
        lines.erase(std::prev(lines.end()));
    for (unsigned int p = 0; p < targets.size(); ++p) {
        std::vector<Vector>& both = lines[static_cast<int>(p)];
        both.resize(2);
        // Lines are keyed by the pass's own index p, but the couple has to be looked up with the
        // general target index.
        const unsigned long c = _vFrom3DToCouple[targetOf[p]];
        getRetroProjLine(0, c, both[0]);
        getRetroProjLine(1, c, both[1]);
    }
    // When the pass held every triangulated target, pass index and target index are the same, and
    // validateOrientation can use these lines as they are. After a pass on a subset it has to
    // compute them again.
    _retroLinesWhole = targets.size() == _nbTriangTargets;
    _identificationRefiner.setEstmTargets(targets);
    _identificationRefiner.setRbs(bodies);
    _identificationRefiner.setRetroProjLines(lines);
    _identificationRefiner.setSolution(candidates);
    std::vector<std::map<int, int>>& refined = _passRefined;
    _identificationRefiner.refine(refined, records);
    // Makes sure there is one map for each body, so the loops below can index refined by s.
    refined.resize(bodies.size());
    for (unsigned int s = 0; s < bodies.size(); ++s) {
        // The whole record is copied back first, and then its pose is replaced by the one
        // converted to the central frame. In the other order the copy would overwrite the
        // conversion.
        _vRbEval[indexOf[s]] = records[s];
        setPoseOf(_vRbEval[indexOf[s]], toCentralFrame(poseOf(records[s])));
    }

    for (unsigned int s = 0; s < bodies.size(); ++s) {
        const unsigned int k = indexOf[s];
        std::map<int, int>& m = refined[s];
        // The refined solutions use the pass's numbering. If only targets 1, 3 and 4 lie in
        // planes, targetOf is {1, 3, 4} and a match to 2 becomes a match to target 4. Without the
        // plane limit both numberings agree.
        if (usePlanes) {
            for (auto& e : m)
                if (e.second >= 0)
                    e.second = static_cast<int>(targetOf[static_cast<unsigned>(e.second)]);
        } else if (_bPlaneControl) {
            unsigned int inPlanes = 0;
            for (const auto& e : m)
                if (e.second >= 0 && _vIsEstmTargetInPlanes[static_cast<unsigned>(e.second)])
                    ++inPlanes;
            // Targets outside the planes are given up only when the body can do without them. With
            // a minimum of 4 and five matches, four of them in planes, the fifth is set to -1 and
            // marked withdrawn; with three in planes all five stay.
            if (inPlanes >= bodies[s]->getNbMinTargets())
                for (auto& e : m)
                    if (e.second >= 0 && !_vIsEstmTargetInPlanes[static_cast<unsigned>(e.second)]) {
                        e.second = -1;
                        _vRbEval[k].setTgtStatus(static_cast<unsigned int>(e.first),
                                                 Rb::RBEval::TgtStatusWithdrawn);
                    }
        }
        keptAssign(_vSolutions[k], m);
        // The count is taken after any withdrawal. The second test rejects a body without matches
        // even if its minimum is 0.
        if (nbIdentified(m) >= bodies[s]->getNbMinTargets() && nbIdentified(m) > 0) {
            computeRms(k, _vSolutions[k]);
            _isRbIdentified[k] = true;
        } else {
            _isRbIdentified[k] = false;
            _vRbEval[k].setPoseValid(false);
        }
    }
}

// Runs the whole identification: matching in one or two passes, then the blob maps, then pose and
// RMS for each identified body. It needs the bodies to be set and starts the triangulation if
// necessary.
void PoseFinder::identification()
{
    PF_TRACE("identification()");
    if (!_statusIdentification.test(0)) POSEFINDER_THROW(" setRigidBodies is not done!");
    ensureTriangulation();
    // The lines kept from an earlier run belong to other targets, so they must not count as
    // complete until a pass has rewritten them.
    _retroLinesWhole = false;
    _identifier.setDistThreshold(_distIdentifierThreshold);
    _identifier.setAngleThreshold(_angleIdentifierThreshold);
    const std::size_t N = _vRigidBodies.size();
    emptied(_vSolutions, N);
    _isRbIdentified.assign(N, false);
    for (auto& eval : _vRbEval) eval.setPoseValid(false);

    if (getNbTargetsTriangulation() < 3) {
        // Fewer than three triangulated targets cannot fix a pose. The list of solutions then has
        // no entries at all, not even empty ones, and validateOrientation recognises this case by
        // that.
        emptied(_vSolutions, 0);
    } else {
        bool usePlanes = _bPlaneControl;
        if (usePlanes) {
            unsigned int inPlanes = 0;
            for (unsigned int e = 0; e < _nbTriangTargets; ++e)
                inPlanes += _vIsEstmTargetInPlanes[e];
            // The limit to the planes is dropped when it would leave fewer than three targets to
            // work with.
            if (inPlanes < 3) usePlanes = false;
        }
        identificationPass(usePlanes);
        // The second pass sees all targets but only the bodies that the first one left
        // unidentified, so matches found in the planes take precedence.
        if (usePlanes) identificationPass(false);
    }

    takenBack(_vNominEstmCple, _parkedCple, N);
    for (int i = 0; i < 2; ++i)
        takenBack(_vNominEstmAfterIdentification[i], _parkedAfterIdentification[i], N);
    for (unsigned int k = 0; k < N; ++k)
        if (!_isRbIdentified[k]) {
            // takenBack leaves old contents in the first N maps. Those of unidentified bodies are
            // not refilled below, so they must be cleared here or isTargetIdentified would find
            // old blobs in them.
            keptClear(_vNominEstmCple[k]);
            for (int i = 0; i < 2; ++i) keptClear(_vNominEstmAfterIdentification[i][k]);
        }
    for (unsigned int k = 0; k < N; ++k) {
        if (!_isRbIdentified[k]) continue;
        fillBlobMaps(k, _vSolutions[k], _vNominEstmAfterIdentification, true);
        poseOfBody(k, _vSolutions[k]);
    }
    compensateTargets();
    // Set last, so that when ensureIdentification started this run and something threw, the next
    // query tries again.
    _statusIdentification.set(1);
}

// Refines the identified solutions by target orientation and keeps the bodies whose pose the
// refiner leaves valid with at least one match. Their blob maps, pose and RMS are then computed
// again from the reduced solutions, so the pose read afterwards normally comes from this stage.
void PoseFinder::validateOrientation()
{
    PF_TRACE("validateOrientation()");
    ensureIdentification();
    const std::size_t N = _vRigidBodies.size();
    _isRbOrientationValid.assign(N, false);
    for (int i = 0; i < 2; ++i)
        takenBack(_vNominEstmAfterValidateOrientation[i], _parkedAfterValidateOrientation[i], N);
    // With no solutions, nothing can be validated: the maps are emptied and all poses marked
    // invalid. The stage still counts as done, so later queries do not repeat it.
    if (_vSolutions.empty()) {
        for (int i = 0; i < 2; ++i)
            for (auto& m : _vNominEstmAfterValidateOrientation[i]) keptClear(m);
        for (auto& eval : _vRbEval) eval.setPoseValid(false);
        _statusIdentification.set(2);
        return;
    }
    std::map<int, std::vector<Vector>>& lines = _retroProjLines;
    std::vector<Rb::RBEval>& records = _orientationRecords;
    try {
        // The identification's last pass may have written them all already.
        if (!_retroLinesWhole) computeRetroProjLines(lines);
        _orientationRefiner.setRbs(_vRigidBodies);
        _orientationRefiner.addSolution(_vSolutions);
        _orientationRefiner.setRetroProjLines(lines);
        copyRecords(records, _vRbEval);
        // The refiner gets copies of the records with poses in the targets' frame, so _vRbEval
        // keeps its central poses if refine throws.
        for (std::size_t k = 0; k < N; ++k)
            setPoseOf(records[k], toTargetsFrame(poseOf(_vRbEval[k])));
        _orientationRefiner.refine(_vSolutions, records);
        for (std::size_t k = 0; k < N; ++k) {
            _vRbEval[k] = records[k];
            setPoseOf(_vRbEval[k], toCentralFrame(poseOf(records[k])));
        }

        // Runs on the solutions as refine has left them, so targets it removed no longer count
        // towards the RMS.
        for (unsigned int k = 0; k < N; ++k)
            if (_vRbEval[k].isPoseValid() && nbIdentified(_vSolutions[k]) > 0) {
                computeRms(k, _vSolutions[k]);
                _isRbOrientationValid[k] = true;
            }
    } catch (...) {
        // The blob maps of a failed pass are empty, as a refill would leave them.
        for (int i = 0; i < 2; ++i)
            for (auto& m : _vNominEstmAfterValidateOrientation[i]) keptClear(m);
        throw;
    }
    for (unsigned int k = 0; k < N; ++k)
        if (!_isRbOrientationValid[k])
            for (int i = 0; i < 2; ++i) keptClear(_vNominEstmAfterValidateOrientation[i][k]);
    for (unsigned int k = 0; k < N; ++k) {
        if (!_isRbOrientationValid[k]) continue;
        fillBlobMaps(k, _vSolutions[k], _vNominEstmAfterValidateOrientation, false);
        // If the pose fails, the body loses its validated state and its maps are emptied, so that
        // questions by blob and questions by body give matching answers.
        if (!poseOfBody(k, _vSolutions[k])) {
            _isRbOrientationValid[k] = false;
            for (int i = 0; i < 2; ++i) keptClear(_vNominEstmAfterValidateOrientation[i][k]);
        }
    }
    _statusIdentification.set(2);
}

// Turns a body's name into its index in the per-body lists. It throws for an unknown name instead
// of returning a special value, so callers can use the result directly.
unsigned int PoseFinder::rigidBodyIndex(const std::string& idRb) const
{
    const auto it = _mRigidBodies.find(idRb);
    if (it == _mRigidBodies.end()) POSEFINDER_THROW("Id. rigid body not exists !");
    return it->second;
}

// Common entry of the queries that require an identified body. The name is checked first, so an
// unknown one fails before any computation is started.
unsigned int PoseFinder::applyIdentification(const std::string& idRb)
{
    PF_TRACE("applyIdentification(idRb=" << idRb << ")");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureIdentification();
    if (!_isRbIdentified[k]) POSEFINDER_THROW(" The rigid body is not identified !");
    return k;
}

// Does for the orientation stage what applyIdentification does for the identification, with the
// stricter condition that the body passed the orientation check.
unsigned int PoseFinder::applyValidateOrientation(const std::string& idRb)
{
    PF_TRACE("applyValidateOrientation(idRb=" << idRb << ")");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureOrientation();
    if (!_isRbOrientationValid[k]) POSEFINDER_THROW(" The rigid body is not validated !");
    return k;
}

void PoseFinder::checkBodyTarget(unsigned int k, int rbTargetId) const
{
    if (!_vRigidBodies[k]->testTargetExistence(rbTargetId))
        POSEFINDER_THROW("Id target not valid!");
}

bool PoseFinder::isRbIdentified(const std::string& idRb)
{
    PF_TRACE("isRbIdentified(idRb=" << idRb << ")");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureIdentification();
    return _isRbIdentified[k];
}

bool PoseFinder::isRbOrientationValid(const std::string& idRb)
{
    PF_TRACE("isRbOrientationValid(idRb=" << idRb << ")");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureOrientation();
    return _isRbOrientationValid[k];
}

// Throws for an unknown body or target, but answers false for a body or target that was merely not
// found. Image 0 is enough to decide, since fillBlobMaps marks an unmatched target -1 in both
// images.
bool PoseFinder::isRbTargetIdentified(const std::string& idRb, int rbTargetId)
{
    PF_TRACE("isRbTargetIdentified(idRb=" << idRb << ", rbTargetId=" << rbTargetId << ")");
    const unsigned int k = rigidBodyIndex(idRb);
    checkBodyTarget(k, rbTargetId);
    ensureIdentification();
    if (!_isRbIdentified[k]) return false;
    const auto& m = _vNominEstmAfterIdentification[0][k];
    const auto it = m.find(rbTargetId);
    return it != m.end() && it->second != -1;
}

bool PoseFinder::isRbTargetOrientationValid(const std::string& idRb, int rbTargetId)
{
    PF_TRACE("isRbTargetOrientationValid(idRb=" << idRb << ", rbTargetId=" << rbTargetId << ")");
    const unsigned int k = rigidBodyIndex(idRb);
    checkBodyTarget(k, rbTargetId);
    ensureOrientation();
    if (!_isRbOrientationValid[k]) return false;
    const auto& m = _vNominEstmAfterValidateOrientation[0][k];
    const auto it = m.find(rbTargetId);
    return it != m.end() && it->second != -1;
}

// Gives the blob matched to a body's target in one image, or -1 both when the target is not in the
// map and when it has no match. maps is an array of two, one for each image, so imgId must already
// have been checked.
int PoseFinder::blobOfTarget(const std::vector<std::map<int, int>>* maps, unsigned int k,
                             unsigned char imgId, int rbTargetId) const
{
    checkBodyTarget(k, rbTargetId);
    const auto& m = maps[imgId][k];
    const auto it = m.find(rbTargetId);
    return it == m.end() ? -1 : it->second;
}

void PoseFinder::getRbIdentifiedTargetPair(const std::string& idRb, unsigned char indImg,
                                           int rbTargetId, unsigned int& blobIdx)
{
    PF_TRACE("getRbIdentifiedTargetPair(idRb=" << idRb << ", indImg=" << static_cast<int>(indImg)
                                               << ", rbTargetId=" << rbTargetId << ", ...)");
    if (indImg > 1) POSEFINDER_THROW(" Id. image not valid! ");
    const unsigned int k = applyIdentification(idRb);
    const int blob = blobOfTarget(_vNominEstmAfterIdentification, k, indImg, rbTargetId);
    // The output is written only after this test, so blobIdx keeps its value when the call throws.
    if (blob == -1) POSEFINDER_THROW(" The Target has not been identified ");
    blobIdx = static_cast<unsigned int>(blob);
}

void PoseFinder::getRbIdentifiedTargets(const std::string& idRb,
                                        std::vector<IdentifiedTarget>& targets)
{
    PF_TRACE("getRbIdentifiedTargets(idRb=" << idRb << ", ...)");
    // The list is emptied before anything can throw. If a couple further on proves invalid, the
    // targets gathered up to that point remain in it.
    targets.clear();
    const unsigned int k = applyIdentification(idRb);
    ensureTriangulation();
    for (const auto& e : _vNominEstmCple[k]) {
        const unsigned long c = e.second;
        if (c == static_cast<unsigned long>(-1)) continue;
        // The index is checked against both the number of pairs and the size of the flags before
        // it is used to read either list.
        if (c >= _nbPairs || c >= _isCoupleTriangulated.size())
            POSEFINDER_THROW("invalid couple index");
        if (!_isCoupleTriangulated[c]) POSEFINDER_THROW("target not triangulated");
        const double* p = _vEstmTargets[_vFromCoupleTo3D[c]];
        targets.push_back({e.first, c, {p[0], p[1], p[2]}});
    }
}

bool PoseFinder::isTracing()
{
    return detail::traceOn();
}

void PoseFinder::getRbOrientationValidTargetPair(const std::string& idRb, unsigned char indImg,
                                                 int rbTargetId, unsigned int& blobIdx)
{
    PF_TRACE("getRbOrientationValidTargetPair(idRb=" << idRb
                                                     << ", indImg=" << static_cast<int>(indImg)
                                                     << ", index=" << rbTargetId << ", ...)");
    if (indImg > 1) POSEFINDER_THROW(" Id. image not valid! ");
    const unsigned int k = applyValidateOrientation(idRb);
    const int blob = blobOfTarget(_vNominEstmAfterValidateOrientation, k, indImg, rbTargetId);
    if (blob == -1) POSEFINDER_THROW(" The Target has not been validated ");
    blobIdx = static_cast<unsigned int>(blob);
}

void PoseFinder::getRbAngleNormalAxis(const std::string& idRb, unsigned int idAx, int index,
                                      double& angle)
{
    PF_TRACE("getRbAngleNormalAxis(idRb=" << idRb << ", idAx=" << idAx << ", index=" << index
                                          << ", ...)");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureOrientation();
    if (!_isRbIdentified[k]) POSEFINDER_THROW("Rigid body not identified !");
    try {
        const boost::shared_ptr<Rb::Stiffset>& body = _vRigidBodies[k];
        // For a body or target index without a normal or an angle, nothing is written and no error
        // is raised; the caller then finds in angle the value it passed in.
        if (body && body->hasNormal(index) && body->hasAngle(index))
            angle = _orientationRefiner.getAngleNormalAxe(k, index, idAx);
    } catch (...) {
        // The angle keeps its value.
    }
}

// Answers from the image side: it searches the maps of all bodies for the given blob. Only the
// values are indexed by blob, not the keys, so this is a full scan on each call.
bool PoseFinder::isTargetIdentified(unsigned char imgId, unsigned int nTgtIndex)
{
    PF_TRACE("isTargetIdentified(imgId=" << static_cast<int>(imgId) << ", nTgtIndex=" << nTgtIndex
                                         << ")");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid! ");
    ensureIdentification();
    if (nTgtIndex >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW("invalid target index!");
    for (const auto& m : _vNominEstmAfterIdentification[imgId])
        for (const auto& e : m)
            if (e.second == static_cast<int>(nTgtIndex)) return true;
    return false;
}

bool PoseFinder::isTargetOrientationValid(unsigned char imgId, unsigned int nTgtIndex)
{
    PF_TRACE("isTargetOrientationValid(imgId=" << static_cast<int>(imgId)
                                               << ", nTgtIndex=" << nTgtIndex << ")");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid! ");
    ensureOrientation();
    if (nTgtIndex >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW("invalid target index!");
    for (const auto& m : _vNominEstmAfterValidateOrientation[imgId])
        for (const auto& e : m)
            if (e.second == static_cast<int>(nTgtIndex)) return true;
    return false;
}

// Finds which body and which of its targets a blob was matched to. Bodies are searched in index
// order and targets by increasing id, and the first hit wins. Without a hit the two outputs are
// left unchanged.
bool PoseFinder::findBlob(const std::vector<std::map<int, int>>* maps, unsigned char imgId,
                          unsigned int index, std::string& idRb, int& rbTargetId) const
{
    const auto& v = maps[imgId];
    for (std::size_t k = 0; k < v.size(); ++k)
        for (const auto& e : v[k])
            if (e.second == static_cast<int>(index)) {
                idRb = _vRigidBodies[k]->getId();
                rbTargetId = e.first;
                return true;
            }
    return false;
}

void PoseFinder::getRbIdentifiedTargetPair(unsigned char imgId, unsigned int index,
                                           std::string& idRb, int& rbTargetId)
{
    PF_TRACE("getRbIdentifiedTargetPair(imgId=" << static_cast<int>(imgId) << ", index=" << index
                                                << ", ...)");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid! ");
    ensureIdentification();
    if (!findBlob(_vNominEstmAfterIdentification, imgId, index, idRb, rbTargetId))
        POSEFINDER_THROW("target not identified");
}

void PoseFinder::getRbOrientationValidTargetPair(unsigned char imgId, unsigned int index,
                                                 std::string& idRb, int& rbTargetId)
{
    PF_TRACE("getRbOrientationValidTargetPair(imgId=" << static_cast<int>(imgId) << ", index="
                                                      << index << ", idRb=" << idRb << ", ...)");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid! ");
    ensureOrientation();
    if (!findBlob(_vNominEstmAfterValidateOrientation, imgId, index, idRb, rbTargetId))
        POSEFINDER_THROW("target orientation is not valid");
}

// ---- Pose validation ------------------------------------------------------------

void PoseFinder::validateRbPose()
{
    PF_TRACE("validateRbPose()");
    ensureOrientation();
    for (unsigned int k = 0; k < _vRigidBodies.size(); ++k) {
        Rb::RBEval& eval = _vRbEval[k];
        const bool candidate = k < _isRbOrientationValid.size() && _isRbOrientationValid[k] &&
                               k < _isRbIdentified.size() && _isRbIdentified[k];
        // A pose is valid if the body passed both earlier stages and its RMS does not exceed the
        // body's own threshold. An RMS equal to the threshold is accepted: 0.5 passes with a limit
        // of 0.5.
        eval.setPoseValid(candidate &&
                          !(eval.getRms() > _vRigidBodies[k]->getBestFitRmsThreshold()));
    }
    _statusIdentification.set(3);
}

unsigned int PoseFinder::applyValidateRbPose(const std::string& idRb)
{
    PF_TRACE("applyValidateRbPose(idRb=" << idRb << ")");
    const unsigned int k = applyValidateOrientation(idRb);
    if (!_statusIdentification.test(3)) {
        Rb::RBEval& eval = _vRbEval[k];
        eval.setPoseValid(_isRbIdentified[k] &&
                          !(eval.getRms() > _vRigidBodies[k]->getBestFitRmsThreshold()));
        _statusIdentification.set(3);
    }
    return k;
}

// Gives the pose in the central frame. It runs the orientation check first so the latest pose is
// returned, yet asks only for identification: a body that failed the orientation check still gets
// a pose here, and isRbPoseValid tells whether to rely on it.
void PoseFinder::getRbPose(const std::string& idRb, MatrixTH& pose)
{
    PF_TRACE("getRbPose(idRb=" << idRb << ", ...)");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureOrientation();
    if (!_isRbIdentified[k]) POSEFINDER_THROW("The Rigid Body is not identified!");
    pose = poseOf(_vRbEval[k]);
}

// Follows the same rule as getRbPose, so the RMS belongs to the pose that getRbPose returns.
void PoseFinder::getRbRms(const std::string& idRb, double& rms)
{
    PF_TRACE("getRbRms(idRb=" << idRb << ", ...)");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureOrientation();
    if (!_isRbIdentified[k]) POSEFINDER_THROW("Rigid Body not identified");
    rms = _vRbEval[k].getRms();
}

bool PoseFinder::isRbPoseValid(const std::string& idRb)
{
    PF_TRACE("isRbPoseValid(idRb=" << idRb << ")");
    const unsigned int k = rigidBodyIndex(idRb);
    if (!_statusIdentification.test(3)) validateRbPose();
    // A body may meet its RMS threshold and still be refused because a target was found occulted.
    // This applies only to bodies whose _vOccultation setting is on, as markOcculted raises the
    // flag for no others.
    return _vRbEval[k].isPoseValid() && _vRbEval[k].hasNoOccultation();
}

// ---- Image region and grey level --------------------------------------------------

void PoseFinder::computeStiffsetROI(const std::string& idRb, unsigned char imgId, Vector& roi)
{
    PF_TRACE("computeStiffsetROI(idRb=" << idRb << ", imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW(" Id image is not valid!");
    IImage* image = _pImages[imgId];
    if (image == nullptr) POSEFINDER_THROW(" Id image not defined!");
    image->resetCheck();
    const ISize size = image->getSize();
    // These are the last pixel positions, not the size: a 640 by 480 image gives 639 and 479.
    const double right = size.width - 1.0, bottom = size.height - 1.0;
    roi = Vector(4);
    roi[2] = right;
    roi[3] = bottom;
    const unsigned int k = rigidBodyIndex(idRb);
    // The size test keeps the index in range while no identification has filled the flags.
    if (k >= _isRbIdentified.size() || !_isRbIdentified[k])
        POSEFINDER_THROW("Id. rigid body not identified !");
    std::list<int> ids;
    _vRigidBodies[k]->getTargetsList(ids);
    // The box starts inside out, so that the first blob sets all four sides. In a 640 by 480
    // image, blobs spanning 100 to 110 by 50 to 60 and 300 to 312 by 40 to 52 give 100, 40, 312,
    // 60. If no target contributes, the inverted start values are returned.
    double box[4] = {right, bottom, 0.0, 0.0};
    for (int t : ids) {
        if (!isRbTargetIdentified(idRb, t)) continue;
        unsigned int blobIdx = 0;
        getRbIdentifiedTargetPair(idRb, imgId, t, blobIdx);
        // blobIdx counts detected targets, while the label image has its own blob numbers, so
        // _mCorresp2DTgtBlob translates between them. at() throws if the entry is missing.
        const IBlob& blob = _binLabelDetector[imgId].getBinLabelOp()->getBlob(
            static_cast<int>(_mCorresp2DTgtBlob[imgId].at(blobIdx)));
        box[0] = std::min(box[0], static_cast<double>(blob.xmin));
        box[1] = std::min(box[1], static_cast<double>(blob.ymin));
        box[2] = std::max(box[2], static_cast<double>(blob.xmax));
        box[3] = std::max(box[3], static_cast<double>(blob.ymax));
    }
    for (int r = 0; r < 4; ++r) roi[r] = box[r];
}

// Averages the maxGrey value of each identified target's blob in one image. Every target weighs
// the same whatever its blob's size: 200, 220 and 240 give 220.
double PoseFinder::getStiffsetMeanGreyLevel(const std::string& idRb, unsigned char imgId)
{
    PF_TRACE("getStiffsetMeanGreyLevel(idRb=" << idRb << ", imgId=" << static_cast<int>(imgId)
                                              << ")");
    if (imgId > 1) POSEFINDER_THROW(" Id image is not valid!");
    const unsigned int k = rigidBodyIndex(idRb);
    ensureIdentification();
    // An unidentified body gives 0.0 and no exception, unlike computeStiffsetROI, which throws in
    // that case.
    if (!_isRbIdentified[k]) return 0.0;
    double sum = 0.0;
    unsigned int count = 0;
    _vRigidBodies[k]->everyTargetId([&](int t) {
        if (!isRbTargetIdentified(idRb, t)) return true;
        unsigned int blobIdx = 0;
        getRbIdentifiedTargetPair(idRb, imgId, t, blobIdx);
        sum += _binLabelDetector[imgId]
                   .getBinLabelOp()
                   ->getBlob(static_cast<int>(_mCorresp2DTgtBlob[imgId].at(blobIdx)))
                   .maxGrey;
        ++count;
        return true;
    });
    // The test avoids a division by zero when none of the body's targets is identified.
    return count == 0 ? 0.0 : sum / count;
}

}  // namespace rbL
