// Consistency of a body's geometry for identification: targets that can be
// mistaken for one another. Pairs and triples are taken in ascending id
// order (i before j before k); a tolerance met exactly counts as met.
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace Rb {

namespace {

// Bridges the arrays used for positions and normals to the Vector type that the line distance, the
// triangle fit and the dot product work on.
Vector stiffsetConsistencyToVector(const std::array<double, 3>& p)
{
    return Vector(p.data(), 3);
}

std::vector<int> listToVector(const std::list<int>& ids)
{
    return std::vector<int>(ids.begin(), ids.end());
}

// Cosine of the angle between a and b. Dividing by both lengths means the stored normals need not
// have length 1: (0,0,2) and (0,0,-1) give -2 / (2 * 1) = -1. Both vectors must have a length
// above zero, since 0 / 0 is NaN and then fails every comparison.
double unitDot(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
}

// Call it for targets that have a normal; both users test hasNormal first. The normal comes back
// as stored, without scaling.
std::array<double, 3> normalOf(const Stiffset& body, int id)
{
    std::array<double, 3> n;
    body.getTargetNormal(id, n[0], n[1], n[2]);
    return n;
}

// Text for the debug messages: a threshold of 0.05 is shown as "0.050". No decision is taken on
// the rounded value.
std::string fixed3(double value)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << value;
    return text.str();
}

}  // namespace

double Stiffset::distance(int a, int b) const
{
    const Triple p = positionOf(a);
    const Triple q = positionOf(b);
    const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Two targets are ruled out only when their normals point almost exactly opposite ways: a cosine
// of -0.999 is an angle of about 177.4 degrees. Normals at 170 degrees (cosine -0.985) still count
// as visible together. A target without a normal is taken to be visible with any other.
bool Stiffset::areTargetsVisibleSimultaneously(int a, int b) const
{
    if (!hasNormal(a) || !hasNormal(b)) return true;
    return unitDot(normalOf(*this, a), normalOf(*this, b)) > -0.999;
}

// Tests pairs only; no common viewing direction is searched for. Lists of zero or one id give
// true. An id may occur twice, because a normal compared with itself has cosine 1, and the
// distance and triangle checks rely on this when their pairs or triples share a target.
bool Stiffset::areTargetsVisibleSimultaneously(const std::vector<int>& ids) const
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            if (!areTargetsVisibleSimultaneously(ids[i], ids[j])) return false;
    return true;
}

// Compares the gap between the targets' edges, not between their centres, by taking half of each
// size off the distance. With centres 12 apart and sizes 10 and 8 the gap is 12 - 5 - 4 = 3, so a
// threshold of 3 reports confusion. Overlapping targets give a negative gap.
bool Stiffset::areTargetsConfused(int a, int b, double threshold) const
{
    return distance(a, b) - getTargetSize(a) / 2 - getTargetSize(b) / 2 <= threshold;
}

// Compares the length a-b with the length c-d. The pairs may share a target, so two equal sides of
// one triangle are found as well: lengths 100.0 and 100.4 are equal at tolerance 0.5.
bool Stiffset::areDistancesEqual(int a, int b, int c, int d, double tolerance) const
{
    return std::fabs(distance(a, b) - distance(c, d)) <= tolerance;
}

// The order of the ids matters to the callers: they pass the pair under test as a and b and the
// further target as c.
bool Stiffset::areTargetsAligned(int a, int b, int c, double threshold) const
{
    return computePointLineDistance(stiffsetConsistencyToVector(positionOf(a)),
                                    stiffsetConsistencyToVector(positionOf(b)),
                                    stiffsetConsistencyToVector(positionOf(c))) <= threshold;
}

// Decides whether triangle a of this body can be laid on triangle b of the other, which may be the
// same body. Side lengths come first, as they are cheap and reject most candidates; the rotation
// is fitted only when they match and all six targets have normals.
bool Stiffset::areTrianglesIdentical(int a1, int a2, int a3, const Stiffset& other, int b1, int b2,
                                     int b3, double tolerance, bool ordered,
                                     bool checkNormals) const
{
    // Tries each assignment of the b corners to a1, a2, a3. The inner call passes ordered as true,
    // so the recursion is one level deep. With a sides 12, 13, 23 of 3, 4, 5 and b sides of 4, 3,
    // 5, the first order fails at a small tolerance and the second, b1 b3 b2, matches. An order
    // whose normals disagree does not end the search.
    if (!ordered) {
        const int orders[6][3] = {{b1, b2, b3}, {b1, b3, b2}, {b2, b1, b3},
                                  {b2, b3, b1}, {b3, b1, b2}, {b3, b2, b1}};
        for (const auto& o : orders)
            if (areTrianglesIdentical(a1, a2, a3, other, o[0], o[1], o[2], tolerance, true,
                                      checkNormals))
                return true;
        return false;
    }
    // Corners correspond by position here, so each side has exactly one counterpart. Lengths alone
    // cannot tell a triangle from its mirror image or from one facing the other way; the normals
    // below are there for that.
    if (std::fabs(distance(a1, a2) - other.distance(b1, b2)) > tolerance ||
        std::fabs(distance(a1, a3) - other.distance(b1, b3)) > tolerance ||
        std::fabs(distance(a2, a3) - other.distance(b2, b3)) > tolerance)
        return false;
    // One missing normal among the six is enough to skip the facing test, and the matching sides
    // then decide alone.
    if (!checkNormals || !hasNormal(a1) || !hasNormal(a2) || !hasNormal(a3) ||
        !other.hasNormal(b1) || !other.hasNormal(b2) || !other.hasNormal(b3))
        return true;

    const Vector from[3] = {stiffsetConsistencyToVector(positionOf(a1)),
                            stiffsetConsistencyToVector(positionOf(a2)),
                            stiffsetConsistencyToVector(positionOf(a3))};
    const Vector to[3] = {stiffsetConsistencyToVector(other.positionOf(b1)),
                          stiffsetConsistencyToVector(other.positionOf(b2)),
                          stiffsetConsistencyToVector(other.positionOf(b3))};
    // Fits the movement from triangle a to triangle b. Only its rotation is used, because normals
    // are directions and a translation must not affect them.
    MatrixTH fit;
    fit.init(from, to, 3, nullptr, true);
    const MatrixR rotation = fit.getMatrixRot();
    const int as[3] = {a1, a2, a3};
    const int bs[3] = {b1, b2, b3};
    for (int t = 0; t < 3; ++t) {
        const Vector turned = rotation * stiffsetConsistencyToVector(normalOf(*this, as[t]));
        // A positive dot product means the turned normal and its counterpart are less than 90
        // degrees apart. One such corner is enough; the triangles differ only if all three fail.
        if (stiffsetConsistencyToVector(normalOf(other, bs[t])).dot(turned) > 0) return true;
    }
    return false;
}

// Runs the checks in a fixed order and returns at the first finding, so the flag names the
// earliest failed check and not every problem of the body. Partial alignment is found midway but
// reported last, after equal distances and isometric triangles. The ids involved go to
// _vInconsistencies for getInconsistencyDescription.
FlagConsistency Stiffset::isConsistent(double confusionThreshold, double distanceTolerance,
                                       double alignmentThreshold)
{
    _stamp.bump();
    // Set ahead of the checks, so the description can be fetched after an early return too.
    _bConsistencyComputed = true;
    std::list<int> ids;
    getTargetsList(ids);
    const std::vector<int> L = listToVector(ids);
    const std::size_t n = L.size();
    if (n < 3) return FcTooFewTargets;
    _vInconsistencies.clear();

    // Visibility: some triple must be seen at once.
    bool visibleTriple = false;
    // Stops at the first triple that can be seen at once. If there is none, every triple has been
    // recorded: for four targets that makes four entries.
    for (std::size_t i = 0; i < n && !visibleTriple; ++i)
        for (std::size_t j = i + 1; j < n && !visibleTriple; ++j)
            for (std::size_t k = j + 1; k < n && !visibleTriple; ++k) {
                if (areTargetsVisibleSimultaneously({L[i], L[j], L[k]}))
                    visibleTriple = true;
                else
                    _vInconsistencies.push_back({L[i], L[j], L[k]});
            }
    if (!visibleTriple) return FcNotVisible;

    // Pairs that cannot be seen together are exempt: targets on opposite faces of a thin plate may
    // be very close without being mixed up.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (areTargetsVisibleSimultaneously(L[i], L[j]) &&
                areTargetsConfused(L[i], L[j], confusionThreshold)) {
                LOG4CPLUS_DEBUG(g_stiffsetLogger,
                                "targets " << L[i] << " and " << L[j] << " are confused "
                                           << "distance between targets "
                                           << " < " << fixed3(confusionThreshold) << "\n");
                _vInconsistencies.push_back({L[i], L[j]});
                return FcConfusedTargets;
            }

    // Alignment. All targets lie on the line of the first two only when every
    // other target was tested against it and found on it.
    std::vector<std::list<int>> aligned;
    // Every visible aligned triple is collected, but the loop goes on, since a later check may
    // return a different flag. Only the first pair (i = 0, j = 1) meets all other targets as k, so
    // only there can the whole body be judged. As n is at least 3, that pair has at least one k.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            int unaligned = 0;
            bool untested = false;
            for (std::size_t k = j + 1; k < n; ++k) {
                if (!areTargetsVisibleSimultaneously({L[i], L[j], L[k]})) {
                    // A triple that cannot be seen at once proves nothing about the line, so it
                    // blocks the verdict that all are aligned without counting as unaligned.
                    untested = true;
                    continue;
                }
                if (areTargetsAligned(L[i], L[j], L[k], alignmentThreshold))
                    aligned.push_back({L[i], L[j], L[k]});
                else
                    ++unaligned;
            }
            if (i == 0 && j == 1 && unaligned == 0 && !untested) {
                LOG4CPLUS_DEBUG(g_stiffsetLogger, "All targets are aligned!");
                _vInconsistencies.push_back(ids);
                return FcAllAligned;
            }
        }

    // Compares every pair with every other pair, including those sharing one target. For three
    // targets with sides 01 = 5, 02 = 5 and 12 = 8, the pair (0,1) skips itself, then meets (0,2)
    // with difference 0 and is reported.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k)
                for (std::size_t l = k + 1; l < n; ++l) {
                    if (k == i && l == j) continue;
                    if (areTargetsVisibleSimultaneously({L[i], L[j], L[k], L[l]}) &&
                        areDistancesEqual(L[i], L[j], L[k], L[l], distanceTolerance)) {
                        LOG4CPLUS_DEBUG(g_stiffsetLogger, "distances between targets "
                                                              << L[i] << "," << L[j] << "," << L[k]
                                                              << "," << L[l] << " are equal :"
                                                              << "\n"
                                                              << "|distance(" << L[i] << "," << L[j]
                                                              << ") - distance(" << L[k] << ","
                                                              << L[l] << ")| < "
                                                              << fixed3(distanceTolerance) << "\n");
                        _vInconsistencies.push_back({L[i], L[j]});
                        _vInconsistencies.push_back({L[k], L[l]});
                        return FcEqualDistances;
                    }
                }

    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            for (std::size_t c = b + 1; c < n; ++c) {
                const std::vector<int> first = {L[a], L[b], L[c]};
                if (!areTargetsVisibleSimultaneously(first)) continue;
                for (std::size_t d = 0; d < n; ++d)
                    for (std::size_t e = d + 1; e < n; ++e)
                        for (std::size_t f = e + 1; f < n; ++f) {
                            if (f == c) continue;
                            // Looks for two triangles, each visible as a whole but not both
                            // together. Triangles visible together need no test here: their
                            // matching sides would already have been returned as equal distances,
                            // with the same tolerance. This also keeps a triangle from being
                            // compared with itself.
                            if (!areTargetsVisibleSimultaneously({L[d], L[e], L[f]}) ||
                                areTargetsVisibleSimultaneously(
                                    {L[a], L[b], L[c], L[d], L[e], L[f]}))
                                continue;
                            if (!areTrianglesIdentical(L[a], L[b], L[c], *this, L[d], L[e], L[f],
                                                       distanceTolerance, false, true))
                                continue;
                            LOG4CPLUS_DEBUG(g_stiffsetLogger,
                                            " Targets " << L[a] << "," << L[b] << "," << L[c] << ","
                                                        << L[d] << "," << L[e] << "," << L[f]
                                                        << " are symetrical : "
                                                        << "\n"
                                                        << "triangles (" << L[a] << "," << L[b]
                                                        << "," << L[c] << ") and (" << L[d] << ","
                                                        << L[e] << "," << L[f] << " ) are isometric"
                                                        << "\n");
                            _vInconsistencies.push_back({L[a], L[b], L[c]});
                            _vInconsistencies.push_back({L[d], L[e], L[f]});
                            return FcIsometricTriangles;
                        }
            }

    // Reached only when no earlier check returned. The assignment replaces what the visibility
    // search recorded, so the description holds aligned triples alone.
    if (!aligned.empty()) {
        _vInconsistencies = aligned;
        return FcAlignedTargets;
    }
    return FcConsistent;
}

// Checks one target against the others, with the same order of precedence as isConsistent but
// without the search for a visible triple or for isometric triangles. An unknown id throws before
// _bConsistencyComputed is touched.
FlagConsistency Stiffset::isTargetConsistent(unsigned int targetId, double confusionThreshold,
                                             double distanceTolerance, double alignmentThreshold)
{
    _stamp.bump();
    const int t = static_cast<int>(targetId);
    if (!testTargetExistence(t)) STIFFSET_THROW(std::to_string(t) + " wrong target id.!");
    _bConsistencyComputed = true;
    std::list<int> ids;
    getTargetsList(ids);
    const std::vector<int> L = listToVector(ids);
    const std::size_t n = L.size();
    if (n < 2) return FcTooFewTargets;

    for (int u : L)
        if (u != t && areTargetsVisibleSimultaneously(u, t) &&
            areTargetsConfused(u, t, confusionThreshold)) {
            _vInconsistencies.push_back({u, t});
            return FcConfusedTargets;
        }

    // t lies on one line with the others only when every pair was tested
    // with it and found aligned; decided after all pairs.
    std::vector<std::list<int>> aligned;
    int unaligned = 0;
    bool untested = false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (L[i] == t || L[j] == t) continue;
            if (!areTargetsVisibleSimultaneously({L[i], L[j], t})) {
                untested = true;
                continue;
            }
            if (areTargetsAligned(L[i], L[j], t, alignmentThreshold))
                aligned.push_back({L[i], t});
            else
                ++unaligned;
        }
    // With only two targets no pair is left without t, so both conditions hold and the result is
    // FcAllAligned.
    if (unaligned == 0 && !untested) return FcAllAligned;

    // Sets distances between two other targets against distances that end in t, so a clash among
    // the others alone is not held against t. For ids 1, 2 and t = 3 with 1-2 and 1-3 both 5 long,
    // c = 1 gives a difference of 0.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (L[i] == t || L[j] == t) continue;
            for (int c : L)
                if (areTargetsVisibleSimultaneously({L[i], L[j], c, t}) &&
                    areDistancesEqual(L[i], L[j], c, t, distanceTolerance)) {
                    LOG4CPLUS_DEBUG(
                        g_stiffsetLogger,
                        "distances between targets "
                            << L[i] << "," << L[j] << "," << c << "," << t << " are equal :"
                            << "\n"
                            << "|distance(" << L[i] << "," << L[j] << ") - distance(" << c << ","
                            << t << ")| < " << fixed3(distanceTolerance) << "\n");
                    _vInconsistencies.push_back({L[i], L[j]});
                    _vInconsistencies.push_back({c, t});
                    return FcEqualDistances;
                }
        }

    if (!aligned.empty()) {
        _vInconsistencies = aligned;
        return FcAlignedTargets;
    }
    return FcConsistent;
}

// Runs the full check, so the inconsistency description is refreshed as a side effect. The lenient
// case compares enumerators by value and thus depends on their order in FlagConsistency: moving
// one across FcAllAligned changes which bodies are accepted.
bool Stiffset::canBeIdentified(double confusionThreshold, double distanceTolerance,
                               double alignmentThreshold, bool strict)
{
    const FlagConsistency result =
        isConsistent(confusionThreshold, distanceTolerance, alignmentThreshold);
    return strict ? result == FcConsistent : result > FcAllAligned;
}

bool Stiffset::isCompatibleWith(const Stiffset&, double) const
{
    return true;
}

// Replaces the caller's list with a copy. It throws unless _bConsistencyComputed is set, which
// isConsistent and isTargetConsistent both do.
void Stiffset::getInconsistencyDescription(std::vector<std::list<int>>& description) const
{
    if (!_bConsistencyComputed) STIFFSET_THROW("You must compute the consistency");
    description = _vInconsistencies;
}

// Guarded by its own flag; running a consistency check does not satisfy it.
void Stiffset::getCompatibilityDescription(std::vector<std::list<int>>& description) const
{
    if (!_bCompatibilityComputed) STIFFSET_THROW("You must compute the compatibility");
    description = _vCompatibilities;
}

}  // namespace Rb
