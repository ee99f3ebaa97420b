#pragma once

#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Stereo pairing that keeps every candidate: for each point of image 0 the
// points of image 1 within the threshold (pixels) of its epipolar line, and
// the transposed relation. Points are undistorted pixel positions.
class PtPairing2D2DKeepAll {
public:
    PtPairing2D2DKeepAll();  // threshold 0.2 pixel
    explicit PtPairing2D2DKeepAll(double threshold);
    PtPairing2D2DKeepAll(const PtPairing2D2DKeepAll& other) = default;
    PtPairing2D2DKeepAll& operator=(const PtPairing2D2DKeepAll& other) = default;
    virtual ~PtPairing2D2DKeepAll();

    // Cameras (10 values each) and the rigid transform from camera 0 to
    // camera 1 (6 values: Euler angles, then translation).
    void setCaptors(const Vector& camParams0, const Vector& camParams1, const Vector& rigidTx);

    // Normalised (a^2 + b^2 = 1) epipolar line in image 1 of a point of image
    // 0, and in image 0 of a point of image 1.
    void getEpLine(const Vector& pt, Vector& line) const;
    void getEpLineSecond(const Vector& pt, Vector& line) const;

    // Largest distance (pixels) of a candidate to the epipolar line; the next
    // pair uses a new value.
    double getThreshold() const { return _threshold; }
    void setThreshold(double threshold) { _threshold = threshold; }

    // Rebuilds _pairs0 and _pairs1 from _points0 and _points1.
    virtual void pair();

    // Inputs (2 values each) and results (indexes in increasing order).
    std::vector<Vector> _points0;
    std::vector<Vector> _points1;
    std::vector<std::vector<unsigned int>> _pairs0;
    std::vector<std::vector<unsigned int>> _pairs1;

protected:
    void logPairResults() const;
    // |a u + b v + c| for a normalised line.
    static double dist(const Vector& line, const Vector& pt);

    double _threshold;
    Matrix _matFund;
    bool _captorsSet = false;
    // The 26 values _matFund was made from: the same sensor again keeps it.
    double _captors[26] = {};
};

}  // namespace vis
