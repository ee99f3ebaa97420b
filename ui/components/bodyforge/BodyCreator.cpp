#include "ui/components/bodyforge/BodyCreator.h"

#include <boost/shared_ptr.hpp>
#include <cmath>
#include <limits>

#include "bodies/stiffset/Identifier.h"
#include "bodies/stiffset/Stiffset.h"
#include "ui/components/bodyforge/BodyForgeError.h"

int nearestTargetIndexAndDistance(const std::vector<Vector>& targets, const Vector& point,
                                  double maxDistance, double* distance)
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const double d = (targets[i] - point).length();
        if (d < maxDistance && d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best != -1 && distance) *distance = bestDistance;
    return best;
}

int nearestTargetIndex(const std::vector<Vector>& targets, const Vector& point, double maxDistance)
{
    return nearestTargetIndexAndDistance(targets, point, maxDistance, nullptr);
}

BodyCreator::BodyCreator() = default;
BodyCreator::~BodyCreator() = default;

int BodyCreator::addTarget(const Vector& position, bool check)
{
    if (position.getSize() != 3) throw BodyForgeError(68, "rbcreator", "invalid vector size");
    if (check) {
        std::vector<Vector> positions;
        getTargetPositions(positions);
        _nConfusedIndex = nearestTargetIndex(positions, position, _fConfusedThreshold);
        if (_nConfusedIndex != -1) return -2;
    }
    Vector copy;
    copy.initVector(position);
    _targets.emplace(_nNextId, copy);
    return _nNextId++;
}

void BodyCreator::removeTarget(int id)
{
    if (_targets.erase(id) == 0) throw BodyForgeError(107, "rbcreator", "invalid target idx");
}

void BodyCreator::getTargetIds(std::vector<int>& ids) const
{
    ids.clear();
    for (const auto& t : _targets) ids.push_back(t.first);
}

void BodyCreator::getTargetPositions(std::vector<Vector>& positions) const
{
    positions.clear();
    for (const auto& t : _targets) positions.push_back(t.second);
}

const Vector& BodyCreator::getTargetPosition(int id) const
{
    const auto it = _targets.find(id);
    if (it == _targets.end()) throw BodyForgeError(140, "rbcreator", "invalid target idx");
    return it->second;
}

void BodyCreator::addSample(const std::vector<Vector>& sample)
{
    const std::size_t n = _targets.size();
    if (_nSamples == 0) _sums.assign(n, Vector(3));
    if (sample.size() != n || _sums.size() != n)
        throw BodyForgeError(336, "rbcreator", "invalid collection size");
    auto sum = _sums.begin();
    for (std::size_t k = 0; k < n; ++k, ++sum) *sum += sample[k];
    ++_nSamples;
}

void BodyCreator::computeMean()
{
    if (_nSamples == 0) throw BodyForgeError(344, "rbcreator", "no sample available");
    auto sum = _sums.begin();
    for (auto& t : _targets) {
        if (sum == _sums.end()) break;
        *sum /= static_cast<double>(_nSamples);
        t.second = *sum;
        ++sum;
    }
}

bool BodyCreator::checkIntegrity()
{
    std::vector<Vector> p;
    getTargetPositions(p);
    const std::size_t n = p.size();
    // The identification needs 3 points; fewer are never a usable body.
    if (n < 3) return false;

    {
        boost::shared_ptr<Rb::Stiffset> body(new Rb::Stiffset);
        for (std::size_t k = 0; k < n; ++k) body->insertTarget(static_cast<int>(k), p[k][0], p[k][1], p[k][2]);
        std::vector<boost::shared_ptr<Rb::Stiffset>> bodies{body};
        std::vector<std::vector<double>> coords(n);
        std::vector<double*> points;
        for (std::size_t k = 0; k < n; ++k) {
            coords[k] = {p[k][0], p[k][1], p[k][2]};
            points.push_back(coords[k].data());
        }
        Rb::Identifier identifier;
        identifier.initFromEstmTargets(points);
        identifier.initFromNominalTargets(&bodies);
        identifier.doIt();
        if (identifier.getNbSolutions(0) != 1) return false;
        std::vector<unsigned int> identified;
        identifier.getNbIdentifiedTargets(0, identified);
        if (identified.empty() || identified.front() != n) return false;
    }

    // The longest pair is the body's main axis.
    std::size_t bi = 0, bj = 0;
    double best = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double d = (p[j] - p[i]).length();
            if (d > best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    const Vector a = (p[bj] - p[bi]) / best;
    const double pi = std::acos(-1.0);
    for (std::size_t k = 0; k < n; ++k) {
        if (k == bi || k == bj) continue;
        const Vector fromI = p[k] - p[bi];
        const Vector fromJ = p[k] - p[bj];
        double alpha = std::fabs(std::acos(fromI.dot(a) / fromI.length()));
        double beta = std::fabs(std::acos(fromJ.dot(a) / fromJ.length()));
        if (alpha > pi / 2) alpha = pi - alpha;
        if (beta > pi / 2) beta = pi - beta;
        if (alpha > pi / 36 && beta > pi / 36) return true;
    }
    return false;
}
