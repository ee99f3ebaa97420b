/*
 * Reads the points of a scale-bar measure and computes its epipolar and metric residues.
 * Observations are reached through one checked accessor that refuses a bad index or an empty
 * pointer. The getters only read, while both residue methods set the status to inlier, undistort
 * the points with the given cameras and then compute. Their results stay in the shared
 * observation, so other holders see them too.
 */
#include "detection/OSBMeasure.h"

#include <limits>

#include "detection/AnalyzerLogger.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/VectorR.h"
#include "scalebar/ScaleBarObs.h"
#include "vision/sightkit/EpipolarGeometry.h"

namespace {

void osbCheckCameras(const Vector& cam0, const Vector& cam1, const Vector& rigidTx)
{
    if (cam0.getSize() != 10) ANALYZER_THROW("invalid cam0 vector size!");
    if (cam1.getSize() != 10) ANALYZER_THROW("invalid cam1 vector size!");
    if (rigidTx.getSize() != 6) ANALYZER_THROW("invalid rigid transfo vector size!");
}

void osbCheckImage(unsigned char img)
{
    if (img > 1) ANALYZER_THROW("invalid image id");
}

void osbCheckTarget(unsigned char tgt)
{
    if (tgt > 1) ANALYZER_THROW("invalid target id");
}

}  // namespace

// The bar index and the temperatures are the owner's to set; they start as
// bar 0 and no temperature.
OSBMeasure::OSBMeasure()
    : _nSBIdx(0),
      _dTemperature0(std::numeric_limits<double>::lowest()),
      _dTemperature1(std::numeric_limits<double>::lowest()),
      _bInitialized(false)
{
}

// The observations are shared, the 3D points copied.
OSBMeasure::OSBMeasure(const OSBMeasure& other) = default;
OSBMeasure& OSBMeasure::operator=(const OSBMeasure& other) = default;
OSBMeasure::~OSBMeasure() = default;

sbc::ScaleBarObs& OSBMeasure::observation(unsigned int obs) const
{
    // A null entry is refused like an index out of range. The method is const, yet the reference
    // allows changes, since the observation belongs to the shared pointer and not to this record.
    if (obs >= _vObs.size() || !_vObs[obs]) ANALYZER_THROW("invalid observation id");
    return *_vObs[obs];
}

void OSBMeasure::getPt2D(unsigned int obs, unsigned char img, unsigned char tgt, double& x,
                         double& y) const
{
    const sbc::ScaleBarObs& o = observation(obs);
    osbCheckImage(img);
    osbCheckTarget(tgt);
    // In the accessor names the first digit is the target and the second the image: target 0 in
    // image 1 is getPt2D0Img1.
    const Vector& p = tgt == 0 ? (img == 0 ? o.getPt2D0Img0() : o.getPt2D0Img1())
                               : (img == 0 ? o.getPt2D1Img0() : o.getPt2D1Img1());
    x = p[0];
    y = p[1];
}

void OSBMeasure::getUnDistPt2D(unsigned int obs, unsigned char img, unsigned char tgt, double& x,
                               double& y) const
{
    const sbc::ScaleBarObs& o = observation(obs);
    osbCheckImage(img);
    osbCheckTarget(tgt);
    // These are the points the observation currently holds; a residue call recomputes them with
    // its own camera vectors.
    const Vector& p = tgt == 0 ? (img == 0 ? o.getUnDistPt2D0Img0() : o.getUnDistPt2D0Img1())
                               : (img == 0 ? o.getUnDistPt2D1Img0() : o.getUnDistPt2D1Img1());
    x = p[0];
    y = p[1];
}

void OSBMeasure::getPt3D(unsigned int obs, unsigned char tgt, double& x, double& y, double& z) const
{
    // Called for its check alone; the point itself comes from _vPts3D.
    observation(obs);
    osbCheckTarget(tgt);
    // Observation 3, target 1 is entry 7. Widening before the doubling keeps a large index from
    // wrapping in 32 bits.
    const std::size_t k = 2 * static_cast<std::size_t>(obs) + tgt;
    // A record filled without its points is refused rather than read past.
    if (k >= _vPts3D.size() || _vPts3D[k].getSize() < 3) ANALYZER_THROW("invalid observation id");
    const Vector& p = _vPts3D[k];
    x = p[0];
    y = p[1];
    z = p[2];
}

double OSBMeasure::getRefDistance(unsigned int obs) const
{
    return observation(obs).getRealDist();
}

namespace {

// The observations, like the bundle model and the sensor files, carry the
// rigid transform as Euler angles then translation; this record takes a
// rotation vector in their place.
Vector eulerRigidTx(const Vector& rigidTx)
{
    Vector t(3);
    for (int i = 0; i < 3; ++i) t[i] = rigidTx[3 + i];
    // The rotation vector goes through a transform matrix to reach the Euler angles; the
    // translation is copied unchanged.
    const Euler e = MatrixTH(VectorR(rigidTx[0], rigidTx[1], rigidTx[2]), t).getEuler();
    Vector out(6);
    out[0] = e.getRoulis();
    out[1] = e.getTangage();
    out[2] = e.getLacet();
    for (int i = 0; i < 3; ++i) out[3 + i] = t[i];
    return out;
}

}  // namespace

double OSBMeasure::getEpipolarResidue(const Vector& cam0, const Vector& cam1, const Vector& rigidTx,
                                      unsigned int obs, unsigned char img, unsigned char tgt)
{
    osbCheckCameras(cam0, cam1, rigidTx);
    sbc::ScaleBarObs& o = observation(obs);
    osbCheckImage(img);
    osbCheckTarget(tgt);
    // Reset first, so that a status left by an earlier evaluation does not carry over into this
    // one.
    o.setObsStatus(sbc::ScaleBarObs::Inlier);
    o.computeUnDistPts(cam0, cam1);
    Vector t(3);
    for (int i = 0; i < 3; ++i) t[i] = rigidTx[3 + i];
    const MatrixTH tx(VectorR(rigidTx[0], rigidTx[1], rigidTx[2]), t);
    Matrix fund01(3, 3);
    vis::rigidTxToMatFund(cam0, cam1, tx, fund01);
    // The transpose of a fundamental matrix maps points the other way between the two images, so
    // one matrix serves both directions.
    const Matrix fund10(fund01.transpose());
    o.computeEpipolarResiduals(fund01, fund10);
    // A failure gives a large finite value, not an exception, so the caller can go on.
    if (o.getEpipolarStatus() == sbc::ScaleBarObs::Failed) return 1000000.0;
    // img is the image where the distance is measured, so img 0 takes the residual going from
    // image 1 to image 0.
    if (tgt == 0)
        return img == 0 ? o.getEpipolarResidualsPt0Img1ToImg0()
                        : o.getEpipolarResidualsPt0Img0ToImg1();
    return img == 0 ? o.getEpipolarResidualsPt1Img1ToImg0() : o.getEpipolarResidualsPt1Img0ToImg1();
}

double OSBMeasure::getMetricResidue(const Vector& cam0, const Vector& cam1, const Vector& rigidTx,
                                    unsigned int obs)
{
    osbCheckCameras(cam0, cam1, rigidTx);
    sbc::ScaleBarObs& o = observation(obs);
    o.setObsStatus(sbc::ScaleBarObs::Inlier);
    o.computeUnDistPts(cam0, cam1);
    // The metric computation takes Euler angles, hence the conversion; the epipolar one above uses
    // the rotation vector directly.
    o.computeMetricResiduals(cam0, cam1, eulerRigidTx(rigidTx));
    return o.getMetricResiduals();
}
