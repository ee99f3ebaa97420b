#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <vector>

#include "library/processing/math/Vector.h"
#include "scalebar/Find2DLines.h"

namespace sbc {

class ScaleBar;
class ScaleBarObs;
class Tgt2D;

// Recognises a scale bar's four collinear targets among the targets of the
// two images of one pose: lines of each image, quadruples on them whose cross
// ratio matches the bar's, then the one combination of a quadruple of each
// image whose triangulated outer and inner lengths match the bar's reference
// distances. It yields two observations, the outer pair (long distance) and
// the inner pair (short distance). Points are the targets' undistorted
// positions (pixels); triangulation uses their unit positions.
class ScaleBarPairing {
public:
    using ScaleBarObsColl = std::vector<boost::shared_ptr<ScaleBarObs>>;
    // A quadruple on a line: the line's parameters and four point indices in
    // their order along it.
    struct Match {
        Vector _lineParams;
        std::vector<unsigned int> _idx;
    };
    // Keyed by the definition's cross ratio that the quadruple matched.
    using MatchColl = std::multimap<double, Match>;

    ScaleBarPairing();
    ~ScaleBarPairing();
    // A pairing hands its observations and line finder on; it is not copied.
    ScaleBarPairing(ScaleBarPairing&& other);
    ScaleBarPairing& operator=(ScaleBarPairing&& other);
    ScaleBarPairing(const ScaleBarPairing&) = delete;
    ScaleBarPairing& operator=(const ScaleBarPairing&) = delete;

    // Relative tolerance of the cross ratio.
    void setCrossRatioError(double error) { _crossRatioError = error; }
    double getCrossRatioError() const { return _crossRatioError; }
    // Distance of a point from a line, pixels.
    void setDistLineError(double error);
    // Tolerance of the triangulated lengths, unit of the reference distances.
    void setDist3DError(double error) { _dist3DError = error; }
    double getDist3DError() const { return _dist3DError; }
    // Borrowed; must outlive the recognitions.
    void setScaleBar(const ScaleBar* scaleBar) { _scaleBar = scaleBar; }
    void setCamParams(const Vector& cam0, const Vector& cam1);
    void setCam0ToCam1RigidTx(const Vector& rigidTx);

    // True when the bar was recognised, its observations then in
    // getScaleBarObs. The targets must have their unit positions.
    bool findScaleBar(const std::vector<Tgt2D>& targets0, const std::vector<Tgt2D>& targets1);
    const ScaleBarObsColl& getScaleBarObs() const { return _scaleBarObs; }

protected:
    void checkCrossRatio(const std::vector<Vector>& points, const Find2DLines::LineColl& lines,
                         MatchColl& matches);
    bool findCrossRatioPts(double crossRatio, const std::vector<Vector>& points,
                           const Find2DLines::Line& line, MatchColl& matches);
    bool make2D3DPairs(const std::vector<Tgt2D>& targets0, const std::vector<Tgt2D>& targets1,
                       const Match& match0, const Match& match1);
    bool make2D3DPairs(const std::vector<Tgt2D>& targets0, const std::vector<Tgt2D>& targets1,
                       const MatchColl& matches0, const MatchColl& matches1);
    bool checkScaleBarObsNotTooClose() const;

private:
    const ScaleBar* _scaleBar = nullptr;
    double _crossRatioError = 0.4;
    ScaleBarObsColl _scaleBarObs;
    Find2DLines _lineFinder;
    double _dist3DError = 50.0;
    Vector _cam0ToCam1RigidTx;
    Vector _cam0Params;
    Vector _cam1Params;
    double _minObsSeparation = 30.0;  // pixels
};

}  // namespace sbc
