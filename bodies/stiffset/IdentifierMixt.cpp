/*
 * Splits rigid bodies between two identifiers, runs both on the same points and answers queries by
 * the caller's body index. initFromNominalTargets makes a first split by target count;
 * initFromEstmTargets redoes it for each frame from the number of points, then gives the points to
 * both sides; doIt runs the sides that hold bodies. distribute alone writes the two index maps,
 * which turn a caller's index into a position inside one identifier. Every per-body query goes
 * through route, which reads those maps, so queries need bodies loaded and, on the histogram side,
 * a doIt since the last load.
 */
#include "bodies/stiffset/IdentifierMixt.h"

#include <set>
#include <string>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"

namespace Rb {

IdentifierMixt::IdentifierMixt()
{
    // Both sides start from the same value, which getDistThreshold relies on when it reads only
    // one of them.
    _histogram.setDistThreshold(1.0);
    _distance.setDistThreshold(1.0);
}

IdentifierMixt::~IdentifierMixt() = default;

void IdentifierMixt::setDistThreshold(double threshold)
{
    // The histogram side goes first because it throws on a negative threshold, so a refused value
    // never reaches _distance.
    _histogram.setDistThreshold(threshold);
    _distance.setDistThreshold(threshold);
}

double IdentifierMixt::getDistThreshold() const
{
    return _distance.getDistThreshold();
}

void IdentifierMixt::clearIdentifiedTargets()
{
    _histogram.clearIdentifiedTargets();
    _distance.clearIdentifiedTargets();
}

// Records for each body its position in the list it joins. With toHistogram = {true, false, true},
// _mHistogramIndex becomes {0:0, 2:1} and _mDistanceIndex {1:0}. toHistogram needs one entry per
// body of _vRbs. Loading the histogram identifier drops its results, so a doIt must follow before
// its bodies can be queried.
void IdentifierMixt::distribute(const std::vector<bool>& toHistogram)
{
    std::vector<boost::shared_ptr<Stiffset>> histogram, distance;
    std::map<unsigned int, unsigned int> histogramIndex, distanceIndex;
    for (unsigned int r = 0; r < _vRbs.size(); ++r) {
        if (toHistogram[r]) {
            histogramIndex[r] = static_cast<unsigned int>(histogram.size());
            histogram.push_back(_vRbs[r]);
        } else {
            distanceIndex[r] = static_cast<unsigned int>(distance.size());
            distance.push_back(_vRbs[r]);
        }
    }
    _mHistogramIndex.swap(histogramIndex);
    _mDistanceIndex.swap(distanceIndex);
    _histogram.initFromNominalTargets(&histogram);
    _distance.initFromNominalTargets(&distance);
}

void IdentifierMixt::initFromNominalTargets(std::vector<boost::shared_ptr<Stiffset>>* rigidBodies)
{
    if (!rigidBodies) IDENTIFIER_THROW("Nominal database empty!");
    _vRbs.clear();
    std::set<std::string> ids;
    // Ids are compared over the whole list here, because two bodies with the same id could land on
    // different sides, where neither identifier would see the duplicate.
    for (const auto& body : *rigidBodies) {
        if (!body) IDENTIFIER_THROW("found 1 RB with less than 3 targets");
        if (!ids.insert(body->getId()).second) IDENTIFIER_THROW("same id used for at least 2 RBs!");
        if (body->getNbTargets() < 3) IDENTIFIER_THROW("found 1 RB with less than 3 targets");
    }
    // The list is copied but the Stiffset objects are shared; distribute starts again from this
    // copy when a later frame changes the split.
    _vRbs = *rigidBodies;
    std::vector<bool> toHistogram;
    // Strictly greater: with the default threshold of 20, a body of 20 targets goes to the
    // distance side and one of 21 to the histogram side.
    for (const auto& body : _vRbs)
        toHistogram.push_back(body->getNbTargets() > static_cast<int>(_uNbTargetThreshold));
    distribute(toHistogram);
}

void IdentifierMixt::initFromEstmTargets(const std::vector<double*>& targets)
{
    // Too few points: refused by the histogram identifier before any body moves.
    if (targets.size() < 3) _histogram.initFromEstmTargets(targets);
    const long long nbPoints = static_cast<long long>(targets.size());
    std::vector<bool> toHistogram;
    bool moved = false;
    for (unsigned int r = 0; r < _vRbs.size(); ++r) {
        // The target threshold plays no part here. With 10 points, a body of 12 targets goes to
        // the histogram side and one of 10 to the distance side.
        const bool histogram = _vRbs[r]->getNbTargets() > nbPoints;
        toHistogram.push_back(histogram);
        // count(r) tells which side holds the body now. If no body changes side, the loaded
        // engines are kept and distribute is not run.
        moved = moved || histogram != (_mHistogramIndex.count(r) != 0);
    }
    if (moved) distribute(toHistogram);
    _histogram.initFromEstmTargets(targets);
    _distance.initFromEstmTargets(targets);
}

void IdentifierMixt::doIt()
{
    if (_mHistogramIndex.empty() && _mDistanceIndex.empty())
        IDENTIFIER_THROW("please specify at least one RB");
    // A side without bodies is skipped, since the histogram identifier throws when it is run with
    // none loaded.
    if (!_mHistogramIndex.empty()) _histogram.doIt();
    if (!_mDistanceIndex.empty()) _distance.doIt();
}

// Finds the side that holds rb and calls back with that identifier and the body's position in it.
// The callbacks take the identifier as a generic parameter because the two classes are unrelated
// types; both calls must return the same type for auto to be deduced. An index in neither map is
// refused.
template <class Call>
auto IdentifierMixt::route(unsigned int rb, Call call) const
{
    auto it = _mDistanceIndex.find(rb);
    if (it != _mDistanceIndex.end()) return call(_distance, it->second);
    it = _mHistogramIndex.find(rb);
    if (it != _mHistogramIndex.end()) return call(_histogram, it->second);
    IDENTIFIER_THROW("invalid rigid body index!");
}

unsigned int IdentifierMixt::getNbSolutions(unsigned int rb) const
{
    return route(rb, [](const auto& id, unsigned int r) { return id.getNbSolutions(r); });
}

void IdentifierMixt::getIdentifiedTargets(unsigned int rb, unsigned int sol,
                                          std::vector<int>& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getIdentifiedTargets(r, sol, out); });
}

void IdentifierMixt::getIdentifiedTargets(unsigned int rb, std::vector<std::vector<int>>& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getIdentifiedTargets(r, out); });
}

void IdentifierMixt::getIdentifiedCouples(unsigned int rb, unsigned int sol,
                                          std::map<int, int>& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getIdentifiedCouples(r, sol, out); });
}

void IdentifierMixt::getIdentifiedCouples(unsigned int rb,
                                          std::vector<std::map<int, int>>& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getIdentifiedCouples(r, out); });
}

// Only rb is translated. estm passes unchanged because both sides receive the full point list, so
// a point has the same index in either.
int IdentifierMixt::getCorrespNominTarget(unsigned int rb, unsigned int sol,
                                          unsigned int estm) const
{
    return route(
        rb, [&](const auto& id, unsigned int r) { return id.getCorrespNominTarget(r, sol, estm); });
}

void IdentifierMixt::getCorrespNominTarget(unsigned int rb, unsigned int sol, unsigned int estm,
                                           int& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getCorrespNominTarget(r, sol, estm, out); });
}

void IdentifierMixt::getCorrespNominTarget(unsigned int rb, unsigned int estm,
                                           std::vector<int>& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getCorrespNominTarget(r, estm, out); });
}

int IdentifierMixt::getCorrespEstmTarget(unsigned int rb, unsigned int sol,
                                         unsigned int target) const
{
    return route(rb, [&](const auto& id, unsigned int r) {
        return id.getCorrespEstmTarget(r, sol, target);
    });
}

void IdentifierMixt::getCorrespEstmTarget(unsigned int rb, unsigned int sol, unsigned int target,
                                          int& out) const
{
    route(rb,
          [&](const auto& id, unsigned int r) { id.getCorrespEstmTarget(r, sol, target, out); });
}

void IdentifierMixt::getCorrespEstmTarget(unsigned int rb, unsigned int target,
                                          std::vector<int>& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getCorrespEstmTarget(r, target, out); });
}

void IdentifierMixt::getNbIdentifiedTargets(unsigned int rb, std::vector<unsigned int>& out) const
{
    route(rb, [&](const auto& id, unsigned int r) { id.getNbIdentifiedTargets(r, out); });
}

}  // namespace Rb
