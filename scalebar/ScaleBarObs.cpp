#include "scalebar/ScaleBarObs.h"

#include <tuple>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/lensmodel/DistoCorrection.h"
#include "scalebar/RodGaugeError.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"

namespace sbc {

bool operator<(const ScaleBarPairId& a, const ScaleBarPairId& b)
{
    return std::tie(a._scaleBarId, a._ptId0, a._ptId1) <
           std::tie(b._scaleBarId, b._ptId0, b._ptId1);
}

namespace {

Vector unit(const Vector& pt, const Vector& cam)
{
    Vector out(2);
    vis::pixelToUnit(pt, cam, out);
    return out;
}

Vector undistorted(const Vector& pt, const Vector& cam)
{
    Vector out = pt;
    vis::unDisto(cam, out[0], out[1]);
    return out;
}

}  // namespace

ScaleBarObs::ScaleBarObs() = default;

void ScaleBarObs::setRealDist(double d)
{
    if (d < 0.0) RODGAUGE_THROW("Invalid distance, must be >= 0");
    _realDist = d;
    _realDistSet = true;
}

double ScaleBarObs::getRealDist() const
{
    if (!_realDistSet) RODGAUGE_THROW("Set real dist before use");
    return _realDist;
}

void ScaleBarObs::set2DPoints(const Vector& pt0Img0, const Vector& pt1Img0, const Vector& pt0Img1,
                              const Vector& pt1Img1)
{
    for (const Vector* p : {&pt0Img0, &pt1Img0, &pt0Img1, &pt1Img1})
        if (p->size() != 2) RODGAUGE_THROW("Invalid point 2D vector size");
    _pt0Img0 = pt0Img0;
    _pt1Img0 = pt1Img0;
    _pt0Img1 = pt0Img1;
    _pt1Img1 = pt1Img1;
    _pts2DSet = true;
}

void ScaleBarObs::setSP2DPoints(const Vector& pt0Img0, const Vector& pt1Img0, const Vector& pt0Img1,
                                const Vector& pt1Img1)
{
    for (const Vector* p : {&pt0Img0, &pt1Img0, &pt0Img1, &pt1Img1})
        if (p->size() != 2) RODGAUGE_THROW("Invalid point 2D vector size");
    _spPt0Img0 = pt0Img0;
    _spPt1Img0 = pt1Img0;
    _spPt0Img1 = pt0Img1;
    _spPt1Img1 = pt1Img1;
    _spPts2DSet = true;
}

void ScaleBarObs::checkPts2D() const
{
    if (!_pts2DSet) RODGAUGE_THROW("Init 2D points before use");
}

void ScaleBarObs::checkUnDist() const
{
    if (!_unDistComputed) RODGAUGE_THROW("Compute undisto 2D points before use");
}

void ScaleBarObs::check3D() const
{
    if (_pt3DStatus != Done) RODGAUGE_THROW("Can't get point 3D coordinates, check status");
}

void ScaleBarObs::checkEpipolar() const
{
    if (_epipolarStatus != Done) RODGAUGE_THROW("Can't get Epipolar Residuals, check status");
}

// clang-format off
const Vector& ScaleBarObs::getPt2D0Img0() const { checkPts2D(); return _pt0Img0; }
const Vector& ScaleBarObs::getPt2D1Img0() const { checkPts2D(); return _pt1Img0; }
const Vector& ScaleBarObs::getPt2D0Img1() const { checkPts2D(); return _pt0Img1; }
const Vector& ScaleBarObs::getPt2D1Img1() const { checkPts2D(); return _pt1Img1; }
// clang-format on

const Vector& ScaleBarObs::getSPPt2D0Img0() const
{
    if (!_spPts2DSet) RODGAUGE_THROW("Init 2D points before use");
    return _spPt0Img0;
}

const Vector& ScaleBarObs::getSPPt2D1Img0() const
{
    if (!_spPts2DSet) RODGAUGE_THROW("Init 2D points before use");
    return _spPt1Img0;
}

const Vector& ScaleBarObs::getSPPt2D0Img1() const
{
    if (!_spPts2DSet) RODGAUGE_THROW("Init 2D points before use");
    return _spPt0Img1;
}

const Vector& ScaleBarObs::getSPPt2D1Img1() const
{
    if (!_spPts2DSet) RODGAUGE_THROW("Init 2D points before use");
    return _spPt1Img1;
}

// clang-format off
const Vector& ScaleBarObs::getUnDistPt2D0Img0() const { checkUnDist(); return _unDistPt0Img0; }
const Vector& ScaleBarObs::getUnDistPt2D1Img0() const { checkUnDist(); return _unDistPt1Img0; }
const Vector& ScaleBarObs::getUnDistPt2D0Img1() const { checkUnDist(); return _unDistPt0Img1; }
const Vector& ScaleBarObs::getUnDistPt2D1Img1() const { checkUnDist(); return _unDistPt1Img1; }
const Vector& ScaleBarObs::getPt3D0() const { check3D(); return _pt3D0; }
const Vector& ScaleBarObs::getPt3D1() const { check3D(); return _pt3D1; }
const Vector& ScaleBarObs::getParallax0() const { check3D(); return _parallax0; }
const Vector& ScaleBarObs::getParallax1() const { check3D(); return _parallax1; }
double ScaleBarObs::getEpipolarResidualsPt0Img0ToImg1() const { checkEpipolar(); return _epiPt0Img0ToImg1; }
double ScaleBarObs::getEpipolarResidualsPt1Img0ToImg1() const { checkEpipolar(); return _epiPt1Img0ToImg1; }
double ScaleBarObs::getEpipolarResidualsPt0Img1ToImg0() const { checkEpipolar(); return _epiPt0Img1ToImg0; }
double ScaleBarObs::getEpipolarResidualsPt1Img1ToImg0() const { checkEpipolar(); return _epiPt1Img1ToImg0; }
// clang-format on

double ScaleBarObs::getMetricResiduals() const
{
    if (_metricStatus != Done) RODGAUGE_THROW("Can't get Metric Residuals, check status");
    return _metricResidual;
}

void ScaleBarObs::setBoolUnDistPtsComputed()
{
    checkPts2D();
    _unDistPt0Img0 = _pt0Img0;
    _unDistPt1Img0 = _pt1Img0;
    _unDistPt0Img1 = _pt0Img1;
    _unDistPt1Img1 = _pt1Img1;
    _unDistComputed = true;
}

void ScaleBarObs::computeUnDistPts(const Vector& cam0, const Vector& cam1)
{
    checkPts2D();
    // Computed whole before anything is stored: a refused camera vector
    // changes nothing.
    Vector p00 = undistorted(_pt0Img0, cam0);
    Vector p10 = undistorted(_pt1Img0, cam0);
    Vector p01 = undistorted(_pt0Img1, cam1);
    Vector p11 = undistorted(_pt1Img1, cam1);
    _unDistPt0Img0 = p00;
    _unDistPt1Img0 = p10;
    _unDistPt0Img1 = p01;
    _unDistPt1Img1 = p11;
    _unDistComputed = true;
}

void ScaleBarObs::computeUnDistPts(const Vector& cam0, const Vector& cam1, const Vector& rigidTx,
                                   const smd::DistoCorrection* disto)
{
    checkPts2D();
    if (!disto || !disto->isParamDefined()) {
        computeUnDistPts(cam0, cam1);
        return;
    }
    const Vector& p0 = disto->getCam0Params();
    const Vector& p1 = disto->getCam1Params();
    const Vector u00 = unit(_pt0Img0, p0), u10 = unit(_pt1Img0, p0);
    const Vector u01 = unit(_pt0Img1, p1), u11 = unit(_pt1Img1, p1);
    // Depths of both targets without parallax, in each camera's frame.
    Vector x0(3), x1(3);
    const bool ok0 = vis::intersect(x0, u00, u01, rigidTx, nullptr);
    const bool ok1 = vis::intersect(x1, u10, u11, rigidTx, nullptr);
    Vector d00 = _pt0Img0, d10 = _pt1Img0, d01 = _pt0Img1, d11 = _pt1Img1;
    if (ok0 && ok1) {
        const MatrixTH cam1FromCam0(rigidTx[0], rigidTx[1], rigidTx[2], rigidTx[3], rigidTx[4],
                                    rigidTx[5]);
        const Matrix r = cam1FromCam0.getMatrixRot();
        const Vector t = cam1FromCam0.getVectorPos();
        const Vector x0In1 = r * x0 + t;
        const Vector x1In1 = r * x1 + t;
        disto->correct(d00[0], d00[1], x0[2], 0);
        disto->correct(d10[0], d10[1], x1[2], 0);
        disto->correct(d01[0], d01[1], x0In1[2], 1);
        disto->correct(d11[0], d11[1], x1In1[2], 1);
    }
    _unDistPt0Img0 = d00;
    _unDistPt1Img0 = d10;
    _unDistPt0Img1 = d01;
    _unDistPt1Img1 = d11;
    _unDistComputed = true;
}

void ScaleBarObs::triangul(const Vector& cam0, const Vector& cam1, const Vector& rigidTx)
{
    checkUnDist();
    const Vector u00 = unit(_unDistPt0Img0, cam0), u10 = unit(_unDistPt1Img0, cam0);
    const Vector u01 = unit(_unDistPt0Img1, cam1), u11 = unit(_unDistPt1Img1, cam1);
    const bool ok0 = vis::intersect(_pt3D0, u00, u01, rigidTx, &_parallax0);
    const bool ok1 = vis::intersect(_pt3D1, u10, u11, rigidTx, &_parallax1);
    _pt3DStatus = ok0 && ok1 ? Done : Failed;
}

void ScaleBarObs::computeMetricResiduals(const Vector& cam0, const Vector& cam1,
                                         const Vector& rigidTx)
{
    if (!_realDistSet) RODGAUGE_THROW("Set real dist before use");
    triangul(cam0, cam1, rigidTx);
    if (_pt3DStatus != Done) {
        _metricStatus = Failed;
        return;
    }
    _metricResidual = _realDist - (_pt3D1 - _pt3D0).length();
    _metricStatus = Done;
}

void ScaleBarObs::computeEpipolarResiduals(const Matrix& fund01, const Matrix& fund10)
{
    checkUnDist();
    const bool a =
        vis::pointToLineEpipolarDist(fund01, _unDistPt0Img0, _unDistPt0Img1, _epiPt0Img0ToImg1);
    const bool b =
        vis::pointToLineEpipolarDist(fund10, _unDistPt0Img1, _unDistPt0Img0, _epiPt0Img1ToImg0);
    const bool c =
        vis::pointToLineEpipolarDist(fund01, _unDistPt1Img0, _unDistPt1Img1, _epiPt1Img0ToImg1);
    const bool d =
        vis::pointToLineEpipolarDist(fund10, _unDistPt1Img1, _unDistPt1Img0, _epiPt1Img1ToImg0);
    _epipolarStatus = a && b && c && d ? Done : Failed;
}

}  // namespace sbc
