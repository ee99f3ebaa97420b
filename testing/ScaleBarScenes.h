#pragma once

// Scale bars for tests and benchmarks of the stereo calibration: a bar of
// four collinear targets (T1 to T4 at 0, 200, 700 and 1000 mm along it, T1-T4
// and T2-T3 certified), its target positions at a pose, and both 8-bit
// 1280 x 1024 images of the bar among distractor spots, through any
// projection of camera-0 points (mm) to pixels of camera 0 or 1, such as
// that of a stereo head without lens distortion.

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/IImage.h"
#include "scalebar/ScaleBar.h"
#include "testing/SpotImages.h"

namespace scalebarscene {

inline Vector vec(std::initializer_list<double> values)
{
    Vector v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

// Positions of T1 to T4 along the bar (mm).
const double kAlong[4] = {0.0, 200.0, 700.0, 1000.0};

inline sbc::ScaleBar bar(const std::string& id)
{
    sbc::ScaleBar b;
    b.initScaleBar(id, {"T1", "T2", "T3", "T4"});
    b.addRefDist("T1", "T4", 1000.0);
    b.addRefDist("T2", "T3", 500.0);
    b.addCrossRatio("T1", "T2", "T3", "T4", (1000.0 * 500.0) / (200.0 * 300.0));
    b.setTargetsSize(6.0);
    return b;
}

// T1 to T4 of a bar centred at c along the unit direction dir; `along`
// gives another bar's target positions (mm from its first target).
inline std::vector<Vector> barPoints(const Vector& c, const Vector& dir,
                                     const std::vector<double>& along = {kAlong, kAlong + 4})
{
    std::vector<Vector> x;
    const double half = along.back() / 2.0;
    for (double s : along) x.push_back(c + (s - half) * dir);
    return x;
}

// Pixel position of a camera-0 point in camera 0 or 1.
using Projection = std::function<Vector(const Vector& x, int camera)>;

inline bool inImage(const Vector& p)
{
    return p[0] >= 20 && p[0] < 1260 && p[1] >= 20 && p[1] < 1004;
}

inline bool visible(const Projection& project, const std::vector<Vector>& x)
{
    for (const Vector& p : x)
        if (!inImage(project(p, 0)) || !inImage(project(p, 1))) return false;
    return true;
}

// A bar pose of the stereo calibration in camera 0's frame, seen by both
// cameras through `project`: centre 2 to 2.6 m ahead, the bar horizontal-ish
// or steep.
inline std::vector<Vector> calibrationPose(std::mt19937& rng, bool steep, const Projection& project)
{
    std::uniform_real_distribution<double> cx(-150, 150), cy(-120, 120), cz(2000, 2600);
    std::uniform_real_distribution<double> tilt(-0.3, 0.3), flat(-0.4, 0.4), high(0.6, 0.9);
    for (;;) {
        const double phi = steep ? high(rng) : flat(rng), psi = tilt(rng);
        const Vector dir =
            vec({std::cos(psi) * std::cos(phi), std::cos(psi) * std::sin(phi), std::sin(psi)});
        const std::vector<Vector> x = barPoints(vec({cx(rng), cy(rng), cz(rng)}), dir);
        if (visible(project, x)) return x;
    }
}

// A stereo head without lens distortion, 1280 x 1024 images: camera
// parameters (fu, fv, uc, vc, b, k1, k2, k3, p1, p2) and the rigid transform
// from camera 0's frame to camera 1's.
struct Head {
    Vector cam0 = vec({1500, 1500, 640, 512, 0, 0, 0, 0, 0, 0});
    Vector cam1 = vec({1520, 1510, 630, 500, 0, 0, 0, 0, 0, 0});
    Vector tx = vec({0.01, -0.06, 0.02, -300.0, 5.0, 20.0});

    // Pixel position of a camera-0 point (mm) in camera 0 or 1.
    Vector pixel(const Vector& x, int camera) const
    {
        Vector p = x;
        if (camera == 1) {
            const MatrixTH t(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]);
            p = static_cast<const Matrix&>(t.getMatrixRot()) * x + t.getVectorPos();
        }
        const Vector& c = camera == 0 ? cam0 : cam1;
        return vec({c[0] * p[0] / p[2] + c[2], c[1] * p[1] / p[2] + c[3]});
    }
    Projection projection() const
    {
        return [this](const Vector& x, int camera) { return pixel(x, camera); };
    }
};

struct Frame {
    std::unique_ptr<IImage> image[2];
    Frame()
        : image{std::make_unique<IImage>(ISize(1280, 1024), IDataType::UChar),
                std::make_unique<IImage>(ISize(1280, 1024), IDataType::UChar)}
    {
    }
};

// Renders the points x and `distractors` other spots, each at least 40 px
// away from the others, on a background of 20.
inline void render(const Projection& project, const std::vector<Vector>& x, int distractors,
                   std::mt19937& rng, Frame& frame, double peak = 200.0)
{
    std::uniform_real_distribution<double> u(30.0, 1250.0), v(30.0, 994.0);
    for (int c = 0; c < 2; ++c) {
        std::vector<double> values(1280 * 1024, 20.0);
        std::vector<Vector> spots;
        for (const Vector& p : x) spots.push_back(project(p, c));
        while (static_cast<int>(spots.size()) < static_cast<int>(x.size()) + distractors) {
            const Vector d = vec({u(rng), v(rng)});
            bool apart = true;
            for (const Vector& s : spots) apart = apart && (d - s).length() >= 40.0;
            if (apart) spots.push_back(d);
        }
        for (const Vector& s : spots)
            spotimages::addGaussSpot(values, 1280, 1024, s[0], s[1], 1.6, peak, 12);
        spotimages::fill(*frame.image[c], values);
    }
}

}  // namespace scalebarscene
