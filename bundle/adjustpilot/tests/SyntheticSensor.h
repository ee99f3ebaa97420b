#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

// Synthetic scenes for the resection tests: a sensor looking down +z at a
// cloud of known points, cameras without distortion unless a test adds it.
namespace bdl {
class Container;
}

namespace aptest {

template <class F>
void expectError(F&& f, const std::string& msg)
{
    testsupport::expectError<bctrl::AdjustPilotError>(std::forward<F>(f), msg);
}

using testsupport::vec;

inline Vector apply(const MatrixTH& m, const Vector& p)
{
    Vector q(3);
    for (int r = 0; r < 3; ++r) q[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
    return q;
}

inline double maxAbsDiff(const Matrix& a, const Matrix& b)
{
    double d = 0.0;
    for (unsigned int i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a.data()[i] - b.data()[i]));
    return d;
}

// Ten values Au, Av, Cu, Cv, Af, K1, K2, K3, P1, P2.
inline Vector camera(double k1 = 0.0, double p1 = 0.0)
{
    return vec({1200.0, 1210.0, 640.0, 512.0, 0.0, k1, 0.0, 0.0, p1, 0.0});
}

// Pixel position of a camera-frame point for a camera of camera(): with
// distortion this is the measured position whose unDisto image is the ideal
// projection, found by fixed-point iteration.
Vector pixelOf(const Vector& cam, const Vector& pc);

// Object points spread in a box in front of the sensor, in object coordinates.
std::vector<Vector> objectPoints(unsigned int n, unsigned int seed = 7);

// Pose of the object frame in the sensor frame used by most tests.
inline MatrixTH truePose()
{
    return MatrixTH(0.1, -0.2, 0.15, 0.05, -0.03, 1.2);
}

// Camera 0 to camera 1 of the stereo sensor: a 200 mm baseline, toed in.
inline MatrixTH trueRigid()
{
    return MatrixTH(0.0, -0.12, 0.01, -0.2, 0.004, 0.01);
}

// Rigid params (Chi, Beta, Alpha, Tx, Ty, Tz) of trueRigid().
inline Vector trueRigidParams()
{
    return vec({0.0, -0.12, 0.01, -0.2, 0.004, 0.01});
}

// Which cameras see a point: bit 0 camera "0", bit 1 camera "1".
enum Seen : unsigned int { Cam0 = 1, Cam1 = 2, Both = 3 };

// Container laid out as the resection server lays it out: cameras "0" (and
// "1" placed by trueRigid() when stereo) of sensor "0" with camera(), pose
// ("0", "0") left at the identity, points "p<i>" (objectPoints(seen.size()))
// and their exact observations in infrared mode.
void fillContainer(bdl::Container& c, const std::vector<unsigned int>& seen, bool stereo,
                   const MatrixTH& pose = truePose());

// Pose k of a calibration sequence: the object turned and shifted a little
// from one pose to the next.
MatrixTH calibPose(unsigned int k);

// Stereo sensor "0" (cameras "0" and "1" as in fillContainer) observed at
// nbPoses poses "0", "1", ... set to calibPose(k), every point "p<i>" seen by
// both cameras; frames up to date, observations exact.
void fillCalibContainer(bdl::Container& c, unsigned int nbPoses, unsigned int nbPoints);

}  // namespace aptest
