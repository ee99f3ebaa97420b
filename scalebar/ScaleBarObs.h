#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "library/processing/math/Vector.h"

class Matrix;

namespace smd {
class DistoCorrection;
}

namespace sbc {

// Which scale bar and which two of its targets an observation belongs to.
struct ScaleBarPairId {
    ScaleBarPairId() = default;
    ScaleBarPairId(const std::string& scaleBarId, const std::string& ptId0,
                   const std::string& ptId1)
        : _scaleBarId(scaleBarId), _ptId0(ptId0), _ptId1(ptId1)
    {
    }

    std::string _scaleBarId;
    std::string _ptId0;  // target 0
    std::string _ptId1;  // target 1
};

// Lexicographic: bar, then target 0, then target 1.
bool operator<(const ScaleBarPairId& a, const ScaleBarPairId& b);

// What one pose of the stereo head shows of one pair of targets of known
// distance: the 2D points of both targets in both images (pixels; Pt1Img0 is
// target 1 in image 0), their undistorted positions, the triangulated points
// and parallaxes (camera 0's frame, unit of the rigid transform's
// translation), the metric residual (known minus triangulated distance) and
// four signed epipolar residuals (pixels). Camera vectors (10 values) and the
// rigid transform (3 Euler angles, then x, y, z: camera 0's frame into camera
// 1's) are arguments of each computation. A plain value; one thread at a time.
class ScaleBarObs {
public:
    enum Status { NotDone = 0, Done = 1, Failed = 2 };
    enum ObsStatus : int { Inlier = 0, FMOutlier = 1, TxOutlier = 2 };

    ScaleBarObs();

    // Six values that only the observation record carries.
    const std::array<double, 6>& getFurtherValues() const { return _further; }
    void setFurtherValues(const std::array<double, 6>& values) { _further = values; }

    const ScaleBarPairId& getScaleBarPairId() const { return _pairId; }
    void setScaleBarPairId(const ScaleBarPairId& id) { _pairId = id; }
    const std::string& getPoseId() const { return _poseId; }
    void setPoseId(const std::string& id) { _poseId = id; }

    // d >= 0.
    void setRealDist(double d);
    double getRealDist() const;

    void set2DPoints(const Vector& pt0Img0, const Vector& pt1Img0, const Vector& pt0Img1,
                     const Vector& pt1Img1);
    void setSP2DPoints(const Vector& pt0Img0, const Vector& pt1Img0, const Vector& pt0Img1,
                       const Vector& pt1Img1);
    const Vector& getPt2D0Img0() const;
    const Vector& getPt2D1Img0() const;
    const Vector& getPt2D0Img1() const;
    const Vector& getPt2D1Img1() const;
    const Vector& getSPPt2D0Img0() const;
    const Vector& getSPPt2D1Img0() const;
    const Vector& getSPPt2D0Img1() const;
    const Vector& getSPPt2D1Img1() const;
    const Vector& getUnDistPt2D0Img0() const;
    const Vector& getUnDistPt2D1Img0() const;
    const Vector& getUnDistPt2D0Img1() const;
    const Vector& getUnDistPt2D1Img1() const;
    const Vector& getPt3D0() const;
    const Vector& getPt3D1() const;
    const Vector& getParallax0() const;
    const Vector& getParallax1() const;
    double getMetricResiduals() const;
    double getEpipolarResidualsPt0Img0ToImg1() const;
    double getEpipolarResidualsPt1Img0ToImg1() const;
    double getEpipolarResidualsPt0Img1ToImg0() const;
    double getEpipolarResidualsPt1Img1ToImg0() const;

    Status getPt3DStatus() const { return _pt3DStatus; }
    Status getMetricStatus() const { return _metricStatus; }
    Status getEpipolarStatus() const { return _epipolarStatus; }
    ObsStatus getObsStatus() const { return _obsStatus; }
    void setObsStatus(ObsStatus status) { _obsStatus = status; }

    bool getBoolInitRealDist() const { return _realDistSet; }
    bool getBoolInitPts2D() const { return _pts2DSet; }
    bool getBoolInitSPPts2D() const { return _spPts2DSet; }
    bool getBoolUnDistPtsComputed() const { return _unDistComputed; }
    // The 2D points themselves become the undistorted points.
    void setBoolUnDistPtsComputed();

    // Undistortion with the camera models.
    void computeUnDistPts(const Vector& cam0, const Vector& cam1);
    // With the depth-dependent correction when disto is given and defined
    // (its own camera vectors are then used); otherwise as above.
    void computeUnDistPts(const Vector& cam0, const Vector& cam1, const Vector& rigidTx,
                          const smd::DistoCorrection* disto);
    void triangul(const Vector& cam0, const Vector& cam1, const Vector& rigidTx);
    void computeMetricResiduals(const Vector& cam0, const Vector& cam1, const Vector& rigidTx);
    // fund01 maps image-0 points to their lines in image 1, fund10 the reverse.
    void computeEpipolarResiduals(const Matrix& fund01, const Matrix& fund10);

private:
    // The record reader stores statuses, points and residuals directly.
    friend std::istream& operator>>(std::istream& is, ScaleBarObs& obs);

    void checkPts2D() const;
    void checkUnDist() const;
    void check3D() const;
    void checkEpipolar() const;

    std::array<double, 6> _further{};
    ScaleBarPairId _pairId;
    std::string _poseId;
    double _realDist = 0.0;
    Vector _spPt0Img0, _spPt1Img0, _spPt0Img1, _spPt1Img1;
    Vector _pt0Img0, _pt1Img0, _pt0Img1, _pt1Img1;
    Vector _unDistPt0Img0, _unDistPt1Img0, _unDistPt0Img1, _unDistPt1Img1;
    bool _realDistSet = false;
    bool _pts2DSet = false;
    bool _spPts2DSet = false;
    bool _unDistComputed = false;
    Status _pt3DStatus = NotDone;
    Status _metricStatus = NotDone;
    Status _epipolarStatus = NotDone;
    Vector _pt3D0, _pt3D1;
    Vector _parallax0, _parallax1;
    double _metricResidual = 0.0;
    double _epiPt0Img0ToImg1 = 0.0;
    double _epiPt1Img0ToImg1 = 0.0;
    double _epiPt0Img1ToImg0 = 0.0;
    double _epiPt1Img1ToImg0 = 0.0;
    ObsStatus _obsStatus = Inlier;
};

}  // namespace sbc
