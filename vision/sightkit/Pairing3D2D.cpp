#include "vision/sightkit/Pairing3D2D.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "library/processing/math/Munkres.h"
#include "platform/timekeep/WinChrono.h"
#include "vision/sightkit/Point3DProj.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

Pairing3D2D::Pairing3D2D() = default;

Pairing3D2D::~Pairing3D2D() = default;

void Pairing3D2D::addPoint3D(const Vector& point)
{
    if (point.getSize() != 3) SIGHTKIT_THROW("Invalid Point3D vector size");
    _points3D.push_back(point);
    _bComputed = false;
}

void Pairing3D2D::addObs2D(const Vector& obs)
{
    if (obs.getSize() != 2) SIGHTKIT_THROW("Invalid Observation vector size");
    _obs2D.push_back(obs);
    _bComputed = false;
}

void Pairing3D2D::reset2DData()
{
    _obs2D.clear();
    _bComputed = false;
}

void Pairing3D2D::resetAllData()
{
    _points3D.clear();
    _obs2D.clear();
    _bComputed = false;
}

void Pairing3D2D::setProjParams(const MatrixTH& pose, const Vector& camParams)
{
    _mPose = pose;
    _vCamParams = camParams;
    _bComputed = false;
}

void Pairing3D2D::setGateSize(double gate)
{
    _dGate = gate;
}

double Pairing3D2D::getGateSize() const
{
    return _dGate;
}

unsigned int Pairing3D2D::getNbPoint3D() const
{
    return static_cast<unsigned int>(_points3D.size());
}

unsigned int Pairing3D2D::getNbObs2D() const
{
    return static_cast<unsigned int>(_obs2D.size());
}

void Pairing3D2D::initAssignmentMatrix()
{
    const int n = static_cast<int>(_points3D.size());
    const int m = static_cast<int>(_obs2D.size());
    Matrix cost(n, m);
    Vector res(2);
    std::vector<bool> inGate(static_cast<std::size_t>(n) * static_cast<std::size_t>(m));
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            euclidianPerspProjPoint3DResiduals(_obs2D[j], _points3D[i], _mPose, _vCamParams, res);
            const double d = std::hypot(res[0], res[1]);
            const bool in = d <= _dGate;
            inGate[static_cast<std::size_t>(i) * static_cast<std::size_t>(m) + j] = in;
            cost[i][j] = d;
            if (in && d > largest) largest = d;
        }
    }
    // An out-of-gate pair costs more than any sum of in-gate costs (at most
    // min(n, m) pairs, each at most the largest), but stays finite so that it
    // does not swallow them: the assignment keeps as many in-gate pairs as it
    // can, and the cheapest of those.
    const double pairs = std::min(n, m);
    double outOfGate = (pairs + 1.0) * (largest + 1.0);
    if (!std::isfinite(outOfGate)) outOfGate = DBL_MAX;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            if (!inGate[static_cast<std::size_t>(i) * static_cast<std::size_t>(m) + j])
                cost[i][j] = outOfGate;
    _mCost = cost;
    _dOutOfGateCost = outOfGate;
}

void Pairing3D2D::computeAssignment()
{
    _bComputed = false;
    WinChrono chrono;
    chrono.start();
    chrono.lap();
    const double setUpTime = chrono.lap();
    initAssignmentMatrix();
    const double matrixTime = chrono.lap();
    Munkres munkres;
    const std::vector<Munkres::Pair> pairs = munkres.solve(
        static_cast<unsigned>(_mCost.getRow()), static_cast<unsigned>(_mCost.getCol()),
        static_cast<const double*>(_mCost.data()));
    const double solveTime = chrono.lap();
    _assignment.assign(pairs.begin(), pairs.end());

    if (g_pairing3D2DLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL)) {
        const std::pair<const char*, double> times[] = {
            {"Munkres - Initialisation ", setUpTime},
            {"Munkres - Initialisation Matrice ", matrixTime},
            {"Munkres - Solve ", solveTime}};
        for (const auto& t : times) {
            std::ostringstream text;
            text << t.first << t.second << "\n";
            g_pairing3D2DLogger.forcedLog(log4cplus::TRACE_LOG_LEVEL, text.str(), __FILE__,
                                          __LINE__);
        }
    }
    _bComputed = true;
}

void Pairing3D2D::checkComputed() const
{
    if (!_bComputed) SIGHTKIT_THROW("Call computeAssignement before use");
}

bool Pairing3D2D::isReported(const std::pair<unsigned int, unsigned int>& pair) const
{
    // Within the gate of the query, and within the gate the costs were built
    // with: a larger gate set since then does not bring back a prohibited pair.
    const double c = _mCost[static_cast<int>(pair.first)][pair.second];
    return c < _dGate && c < _dOutOfGateCost;
}

unsigned int Pairing3D2D::getObsIdx(unsigned int point3DIdx) const
{
    checkComputed();
    if (point3DIdx >= _points3D.size()) SIGHTKIT_THROW("Invalid point3D index");
    for (const auto& p : _assignment) {
        if (p.first != point3DIdx) continue;
        return isReported(p) ? p.second : kNoIndex;
    }
    return kNoIndex;
}

unsigned int Pairing3D2D::getPoint3DIdx(unsigned int obsIdx) const
{
    checkComputed();
    if (obsIdx >= _obs2D.size()) SIGHTKIT_THROW("Invalid observation index");
    for (const auto& p : _assignment) {
        if (p.second != obsIdx) continue;
        return isReported(p) ? p.first : kNoIndex;
    }
    return kNoIndex;
}

}  // namespace vis
