#include "scalebar/ScaleBarPairing.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <sstream>

#include "library/processing/math/CrossRatio.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBar.h"
#include "scalebar/ScaleBarObs.h"
#include "scalebar/Tgt2DLocalizer.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"

namespace sbc {

namespace {

void logWarn(const std::string& message)
{
    if (g_rodGaugeLogger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        g_rodGaugeLogger.forcedLog(log4cplus::WARN_LOG_LEVEL, message, __FILE__, __LINE__);
}

// The 3D point of two unit positions; (0, 0, 0) when the rays are parallel.
Vector intersect(const Pt2D& unit0, const Pt2D& unit1, const Vector& rigidTx)
{
    Vector point(3);
    vis::intersect(point, unit0.toVector(), unit1.toVector(), rigidTx, nullptr);
    return point;
}

}  // namespace

ScaleBarPairing::ScaleBarPairing()
{
    _lineFinder.setDistThreshold(1.0);
    _lineFinder.setNbMinPts(4);
}

ScaleBarPairing::~ScaleBarPairing() = default;
ScaleBarPairing::ScaleBarPairing(ScaleBarPairing&& other) = default;
ScaleBarPairing& ScaleBarPairing::operator=(ScaleBarPairing&& other) = default;

void ScaleBarPairing::setDistLineError(double error)
{
    _lineFinder.setDistThreshold(error);
}

void ScaleBarPairing::setCamParams(const Vector& cam0, const Vector& cam1)
{
    _cam0Params = cam0;
    _cam1Params = cam1;
}

void ScaleBarPairing::setCam0ToCam1RigidTx(const Vector& rigidTx)
{
    _cam0ToCam1RigidTx = rigidTx;
}

bool ScaleBarPairing::findCrossRatioPts(double crossRatio, const std::vector<Vector>& points,
                                        const Find2DLines::Line& line, MatchColl& matches)
{
    const std::vector<unsigned int>& idx = line.second;
    const std::size_t m = idx.size();
    bool found = false;
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = a + 1; b < m; ++b)
            for (std::size_t c = b + 1; c < m; ++c)
                for (std::size_t d = c + 1; d < m; ++d) {
                    try {
                        const double cr = crossRatioFromPoint(points[idx[a]], points[idx[b]],
                                                              points[idx[c]], points[idx[d]]);
                        if (!(std::abs(cr - crossRatio) < crossRatio * _crossRatioError)) continue;
                        found = true;
                        const std::vector<unsigned int> q{idx[a], idx[b], idx[c], idx[d]};
                        const std::vector<unsigned int> r{idx[d], idx[c], idx[b], idx[a]};
                        bool known = false;
                        for (const auto& entry : matches)
                            if (entry.second._idx == q || entry.second._idx == r) {
                                known = true;
                                break;
                            }
                        if (!known) matches.emplace(crossRatio, Match{line.first, q});
                    } catch (const Error& e) {
                        logWarn(std::string("Exception caught in CrossRatio : Error ") + e.what());
                    } catch (...) {
                        logWarn("Exception caught in CrossRatio : unknown");
                    }
                }
    return found;
}

void ScaleBarPairing::checkCrossRatio(const std::vector<Vector>& points,
                                      const Find2DLines::LineColl& lines, MatchColl& matches)
{
    for (const auto& line : lines)
        for (const auto& entry : _scaleBar->getCrossRatioColl())
            findCrossRatioPts(entry.second, points, line, matches);
}

bool ScaleBarPairing::make2D3DPairs(const std::vector<Tgt2D>& targets0,
                                    const std::vector<Tgt2D>& targets1, const Match& match0,
                                    const Match& match1)
{
    const double theta0 = match0._lineParams[0], theta1 = match1._lineParams[0];
    const Tgt2D& a0 = targets0[match0._idx[0]];
    const Tgt2D& b0 = targets0[match0._idx[1]];
    const Tgt2D& c0 = targets0[match0._idx[2]];
    const Tgt2D& d0 = targets0[match0._idx[3]];
    bool reversed;
    if (_scaleBar->getId().find("horiz") != std::string::npos)
        reversed =
            (theta0 > M_PI / 4 && theta1 < -M_PI / 4) || (theta0 < -M_PI / 4 && theta1 > M_PI / 4);
    else
        reversed = (theta0 > 0 && theta1 < 0) || (theta0 < 0 && theta1 > 0);
    const std::vector<unsigned int>& i1 = match1._idx;
    const Tgt2D& a1 = targets1[reversed ? i1[3] : i1[0]];
    const Tgt2D& b1 = targets1[reversed ? i1[2] : i1[1]];
    const Tgt2D& c1 = targets1[reversed ? i1[1] : i1[2]];
    const Tgt2D& d1 = targets1[reversed ? i1[0] : i1[3]];

    if (_scaleBar->getRefDistColl().size() < 2)
        RODGAUGE_THROW_ERROR("2D/3D scale bar pairing needs two reference distances");
    auto first = _scaleBar->getRefDistColl().begin();
    auto second = std::next(first);
    const auto& longEntry = second->second > first->second ? *second : *first;
    const auto& shortEntry = second->second > first->second ? *first : *second;
    const double longDist = longEntry.second, shortDist = shortEntry.second;

    const Vector xa = intersect(a0.getUnitPos(), a1.getUnitPos(), _cam0ToCam1RigidTx);
    const Vector xd = intersect(d0.getUnitPos(), d1.getUnitPos(), _cam0ToCam1RigidTx);
    if (std::abs((xa - xd).length() - longDist) > _dist3DError) return false;
    const Vector xb = intersect(b0.getUnitPos(), b1.getUnitPos(), _cam0ToCam1RigidTx);
    const Vector xc = intersect(c0.getUnitPos(), c1.getUnitPos(), _cam0ToCam1RigidTx);
    if (std::abs((xb - xc).length() - shortDist) > _dist3DError) return false;

    auto observation = [&](const std::pair<const ScaleBar::Key, double>& entry, const Tgt2D& p0,
                           const Tgt2D& q0, const Tgt2D& p1, const Tgt2D& q1) {
        auto obs = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs);
        auto name = entry.first.begin();
        const std::string& name0 = *name;
        const std::string& name1 = *++name;
        obs->setScaleBarPairId(ScaleBarPairId(_scaleBar->getId(), name0, name1));
        obs->setRealDist(entry.second);
        obs->set2DPoints(p0.getUndistoPos().toVector(), q0.getUndistoPos().toVector(),
                         p1.getUndistoPos().toVector(), q1.getUndistoPos().toVector());
        return obs;
    };
    auto longObs = observation(longEntry, a0, d0, a1, d1);
    auto shortObs = observation(shortEntry, b0, c0, b1, c1);
    _scaleBarObs.push_back(longObs);
    _scaleBarObs.push_back(shortObs);
    return true;
}

bool ScaleBarPairing::make2D3DPairs(const std::vector<Tgt2D>& targets0,
                                    const std::vector<Tgt2D>& targets1, const MatchColl& matches0,
                                    const MatchColl& matches1)
{
    if (_scaleBar->getCrossRatioColl().size() != 1)
        RODGAUGE_THROW_ERROR(
            "2D/3D scale bar pairing for multiple cross-ratio scaleBars not yet implemented");
    const std::string& id = _scaleBar->getId();
    if (id.find("horiz") == std::string::npos && id.find("45deg") == std::string::npos)
        RODGAUGE_THROW_ERROR("Invalid scale barId, can't deduce scale bar type");
    if (!(_cam0ToCam1RigidTx.size() == vis::TxSize))
        RODGAUGE_THROW_ERROR("_cam0ToCam1RigidTx.size() == vis::TxSize");
    if (!(_cam0Params.size() == vis::CamSize))
        RODGAUGE_THROW_ERROR("_cam0Params.size() == vis::CamSize");
    if (!(_cam1Params.size() == vis::CamSize))
        RODGAUGE_THROW_ERROR("_cam1Params.size() == vis::CamSize");
    // The outer and inner lengths come from the first two reference distances.
    if (_scaleBar->getRefDistColl().size() < 2)
        RODGAUGE_THROW_ERROR("2D/3D scale bar pairing needs two reference distances");
    int successes = 0;
    for (const auto& m0 : matches0)
        for (const auto& m1 : matches1)
            if (make2D3DPairs(targets0, targets1, m0.second, m1.second)) ++successes;
    if (successes != 1) {
        _scaleBarObs.clear();
        return false;
    }
    return true;
}

bool ScaleBarPairing::checkScaleBarObsNotTooClose() const
{
    std::vector<Vector> image0, image1;
    for (const auto& obs : _scaleBarObs) {
        image0.push_back(obs->getPt2D0Img0());
        image0.push_back(obs->getPt2D1Img0());
        image1.push_back(obs->getPt2D0Img1());
        image1.push_back(obs->getPt2D1Img1());
    }
    for (const auto* points : {&image0, &image1})
        for (std::size_t i = 0; i < points->size(); ++i)
            for (std::size_t j = i + 1; j < points->size(); ++j)
                if (((*points)[i] - (*points)[j]).length() < _minObsSeparation) return false;
    return true;
}

bool ScaleBarPairing::findScaleBar(const std::vector<Tgt2D>& targets0,
                                   const std::vector<Tgt2D>& targets1)
{
    if (!_scaleBar) RODGAUGE_THROW("Set ScaleBar before use");
    _scaleBarObs.clear();
    std::vector<Vector> points0, points1;
    points0.reserve(targets0.size());
    for (const Tgt2D& t : targets0) points0.push_back(t.getUndistoPos().toVector());
    points1.reserve(targets1.size());
    for (const Tgt2D& t : targets1) points1.push_back(t.getUndistoPos().toVector());
    _lineFinder.scanPtsCloud(points0);
    const Find2DLines::LineColl lines0 = _lineFinder.getLineColl();
    _lineFinder.scanPtsCloud(points1);
    const Find2DLines::LineColl lines1 = _lineFinder.getLineColl();
    MatchColl matches0, matches1;
    checkCrossRatio(points0, lines0, matches0);
    checkCrossRatio(points1, lines1, matches1);
    bool result = false;
    if (!matches0.empty() && !matches1.empty())
        result = make2D3DPairs(targets0, targets1, matches0, matches1);
    if (result) result = checkScaleBarObsNotTooClose();
    return result;
}

}  // namespace sbc
