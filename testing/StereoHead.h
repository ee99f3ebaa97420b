#pragma once

// A calibrated stereo head for tests and benchmarks of the triangulation:
// two cameras with lens distortion, camera 1 300 mm to the right of camera 0
// and turned toward it, and the measured (distorted) pixel positions of
// points given in the frame of camera 0 (mm). Measured positions are found by
// inverting the undistortion by fixed-point iteration.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/IImage.h"
#include "testing/SpotImages.h"
#include "vision/sightkit/Distortions.h"

namespace stereohead {

inline Vector cameraParams(int cam)
{
    // fu, fv, uc, vc, b, k1, k2, k3, p1, p2
    const double v0[10] = {1500, 1500, 640, 512, 0, -0.08, 0.02, 0, 0.0005, -0.0003};
    const double v1[10] = {1480, 1482, 652, 505, 0, -0.07, 0.015, 0, -0.0004, 0.0002};
    Vector p(10);
    for (int i = 0; i < 10; ++i) p[i] = cam == 0 ? v0[i] : v1[i];
    return p;
}

// Camera 1 sits at (baseline, 0, 0) of camera 0, turned by angle (rad)
// about y; the six values map camera-0 coordinates into camera-1 coordinates.
inline Vector stereoTx(double baseline = 300.0, double angle = 0.1)
{
    const MatrixTH rot(0.0, angle, 0.0, 0.0, 0.0, 0.0);
    const double* r = rot.data();
    Vector s(6);
    s[1] = angle;
    for (int i = 0; i < 3; ++i) s[3 + i] = -r[4 * i] * baseline;
    return s;
}

// Camera-1 coordinates of a camera-0 point.
inline Vector toCam1(const Vector& stereo, const Vector& x0)
{
    const MatrixTH m(stereo[0], stereo[1], stereo[2], stereo[3], stereo[4], stereo[5]);
    const double* r = m.data();
    Vector x1(3);
    for (int i = 0; i < 3; ++i)
        x1[i] = r[4 * i] * x0[0] + r[4 * i + 1] * x0[1] + r[4 * i + 2] * x0[2] + r[4 * i + 3];
    return x1;
}

// Undistorted pixel position of a camera-frame point (no shear).
inline void project(const Vector& cam, const Vector& x, double& u, double& v)
{
    u = cam[0] * x[0] / x[2] + cam[2];
    v = cam[1] * x[1] / x[2] + cam[3];
}

// The measured position m whose undistortion is (u, v).
inline void distort(const Vector& cam, double& u, double& v)
{
    double mu = u, mv = v;
    for (int i = 0; i < 100; ++i) {
        double cu = mu, cv = mv;
        vis::unDisto(cam, cu, cv);
        mu += u - cu;
        mv += v - cv;
    }
    u = mu;
    v = mv;
}

// Measured positions of a camera-0 point in both cameras.
inline void measure(const Vector& x0, double& u0, double& v0, double& u1, double& v1,
                    const Vector& stereo = stereoTx())
{
    const Vector c0 = cameraParams(0), c1 = cameraParams(1);
    project(c0, x0, u0, v0);
    distort(c0, u0, v0);
    project(c1, toCam1(stereo, x0), u1, v1);
    distort(c1, u1, v1);
}

// Measured position (u, v) of a camera-0 point in camera 0 or 1.
inline Vector pixel(const Vector& x0, int camera)
{
    double u0, v0, u1, v1;
    measure(x0, u0, v0, u1, v1);
    Vector p(2);
    p[0] = camera == 0 ? u0 : u1;
    p[1] = camera == 0 ? v0 : v1;
    return p;
}

inline Vector point(double x, double y, double z)
{
    Vector p(3);
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
}

// n points (n <= 40) of camera 0's frame, mm, about 1.4 m to 1.6 m in front
// of the head, 70 mm apart or more.
inline std::vector<Vector> grid(int n)
{
    std::vector<Vector> out;
    for (int i = 0; i < n; ++i)
        out.push_back(point(-250 + 500.0 * (i % 8) / 7, -180 + 360.0 * (i / 8) / 4,
                            1400 + 37.0 * (i % 5) + 11.0 * (i / 8)));
    return out;
}

// One frame of both cameras: 8-bit w x h images, background 20, one
// area-integrated Gaussian spot per point at its measured positions.
struct StereoFrame {
    int w, h;
    std::vector<Vector> points;
    std::vector<double> u[2], v[2];
    std::unique_ptr<IImage> image[2];

    explicit StereoFrame(const std::vector<Vector>& pts, int width = 1280, int height = 1024)
        : w(width), h(height), points(pts)
    {
        for (const auto& x : points) {
            double u0, v0, u1, v1;
            measure(x, u0, v0, u1, v1);
            u[0].push_back(u0);
            v[0].push_back(v0);
            u[1].push_back(u1);
            v[1].push_back(v1);
        }
        for (auto& im : image) im.reset(new IImage(ISize(w, h), IDataType::UChar));
    }

    // Renders both images; noise is the standard deviation of seeded
    // Gaussian noise (grey levels).
    void render(double sigma = 1.6, double peak = 200.0, double noise = 0.0, unsigned seed = 1)
    {
        for (int c = 0; c < 2; ++c) {
            std::vector<double> values(static_cast<std::size_t>(w) * h, 20.0);
            for (std::size_t i = 0; i < points.size(); ++i)
                spotimages::addGaussSpot(values, w, h, u[c][i], v[c][i], sigma, peak,
                                         static_cast<int>(6 * sigma + 2));
            if (noise > 0) {
                std::mt19937 engine(seed + 7 * c);
                spotimages::addNoise(values, noise, engine);
            }
            spotimages::fill(*image[c], values);
        }
    }
};

}  // namespace stereohead
