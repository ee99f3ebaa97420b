#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace vis {

// One 2D observation of a 3D line: two support points (U0, V0), (U1, V1) of
// the line in the undistorted image, in pixels, with the identifiers of the
// 3D line, camera and pose, the camera's projection at that pose, the signed
// distances of the support points to the projection of a candidate 3D line
// and an inlier status.
class Line2DData {
public:
    enum Status { NotDef = 0, Inlier = 1, Outlier = 2 };

    Line2DData();
    Line2DData(const Line2DData& other);
    Line2DData& operator=(const Line2DData& other);
    ~Line2DData();

    // camParams: the 10-value camera vector; poseParams: roll, pitch, yaw,
    // x, y, z of the transform from the line's frame into the camera frame.
    // P = K [R | t] and its line projection matrix are built from them.
    void init(const std::string& line3DId, const std::string& camId, const std::string& poseId,
              double u0, double v0, double u1, double v1, const Vector& camParams,
              const Vector& poseParams);
    bool isInit() const { return _bInit; }
    // Back to not initialised, distances not computed, status NotDef; the
    // data are kept.
    void reset();

    const std::string& getLine3DId() const;
    const std::string& getCamId() const;
    const std::string& getPoseId() const;
    double getU0() const;
    double getV0() const;
    double getU1() const;
    double getV1() const;
    // P (3 x 4).
    const Matrix& getPt3DMatProj() const;
    Status getStatus() const;
    void setStatus(Status status);

    // Signed distances of the support points to the image of the Pluecker
    // line (6 values).
    void computePt2DToProjDists(const Vector& pluckerLine);
    bool isPt2DToProjDistComputed() const;
    double getPt2D0ProjDist() const;
    double getPt2D1ProjDist() const;
    // sqrt((d0^2 + d1^2) / 2).
    double getPt2DProjDistRms() const;

    // Header line of the text form.
    static void getStreamHeader(std::string& header);

protected:
    void copy(const Line2DData& other);

private:
    void checkInit() const;
    void checkDists() const;

    friend std::ostream& operator<<(std::ostream& os, const Line2DData& data);

    double _dU0 = 0.0;
    double _dV0 = 0.0;
    double _dU1 = 0.0;
    double _dV1 = 0.0;
    std::string _sLine3DId;
    std::string _sCamId;
    std::string _sPoseId;
    Matrix _mPt3DMatProj;
    Matrix _mLine3DMatProj;
    double _dPt2D0ProjDist = 0.0;
    double _dPt2D1ProjDist = 0.0;
    bool _bDistsComputed = false;
    Status _status = NotDef;
    bool _bInit = false;
};

// One line of the fixed-width text form, without a line end. The stream is
// left in fixed notation with 10 decimals and left justification.
std::ostream& operator<<(std::ostream& os, const Line2DData& data);

// sqrt(mean of getPt2DProjDistRms()^2) over every observation (0 for none).
double computeRms(const std::vector<Line2DData>& coll);
// Observations whose status is Outlier.
unsigned int computeNbOutliers(const std::vector<Line2DData>& coll);

}  // namespace vis
