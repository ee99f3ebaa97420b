#pragma once

// Scenes for the SpotKit tests: one target rendered into a Float image.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/IImage.h"
#include "targets/detection/SubPixelDetector.h"
#include "testing/SpotImages.h"

namespace spottest {

// A w x h Float image, background 20, holding one area-integrated Gaussian
// spot of peak 200 (sigma in pixels), or one disc of level 220 (radius in
// pixels), plus seeded noise.
struct Scene {
    int w, h;
    std::vector<double> values;
    IImage image;

    Scene(int width, int height)
        : w(width), h(height), values(static_cast<std::size_t>(width) * height, 20.0),
          image(ISize(width, height), IDataType::Float)
    {
    }
    Scene& spot(double cx, double cy, double sigma, double peak = 200.0)
    {
        spotimages::addGaussSpot(values, w, h, cx, cy, sigma, peak, static_cast<int>(6 * sigma + 2));
        return *this;
    }
    Scene& disc(double cx, double cy, double radius, double level = 200.0)
    {
        spotimages::addDisc(values, w, h, cx, cy, radius, level);
        return *this;
    }
    Scene& ellipse(double cx, double cy, double a, double b, double level = 200.0)
    {
        spotimages::addAxisEllipse(values, w, h, cx, cy, a, b, level);
        return *this;
    }
    Scene& noise(double sigma, unsigned seed)
    {
        std::mt19937 engine(seed);
        spotimages::addNoise(values, sigma, engine);
        return *this;
    }
    // Convolves the values with a sampled Gaussian of sigma pixels (edges
    // clamped); symmetric, so every target keeps its centre.
    Scene& blur(double sigma)
    {
        const int r = static_cast<int>(std::ceil(4.0 * sigma));
        std::vector<double> k(static_cast<std::size_t>(2 * r + 1));
        double sum = 0.0;
        for (int i = -r; i <= r; ++i) sum += k[static_cast<std::size_t>(i + r)] = std::exp(-i * i / (2.0 * sigma * sigma));
        for (double& v : k) v /= sum;
        auto pass = [&](int dx, int dy) {
            std::vector<double> out(values.size(), 0.0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    double a = 0.0;
                    for (int i = -r; i <= r; ++i) {
                        const int xx = std::clamp(x + i * dx, 0, w - 1), yy = std::clamp(y + i * dy, 0, h - 1);
                        a += k[static_cast<std::size_t>(i + r)] * values[static_cast<std::size_t>(yy) * w + xx];
                    }
                    out[static_cast<std::size_t>(y) * w + x] = a;
                }
            values.swap(out);
        };
        pass(1, 0);
        pass(0, 1);
        return *this;
    }
    IImage& render()
    {
        spotimages::fill(image, values);
        return image;
    }
};

// One detection from a centre and a square size, with the reported standard
// deviations of the centre.
struct Fit {
    bool ok;
    double x, y, sx, sy;
};

inline Fit fit(tgt::SubPixelDetector& d, IImage& image, double cx, double cy, double size)
{
    d.setImage(&image);
    d.initCenter(cx, cy);
    d.initSize(size, size);
    Fit f{d.detect(), 0, 0, 0, 0};
    if (f.ok) {
        d.getSubPixelPos(f.x, f.y);
        const Matrix& c = d.getCenterCov();
        f.sx = std::sqrt(c[0][0]);
        f.sy = std::sqrt(c[1][1]);
    }
    return f;
}

// Scatter of the centres found in `trials` images of one target under seeded
// noise, against the root mean square of the reported standard deviations.
struct Scatter {
    int fits = 0;
    double scatterX = 0, scatterY = 0, reportedX = 0, reportedY = 0, biasX = 0, biasY = 0;
};

template <class Draw>
Scatter scatter(tgt::SubPixelDetector& d, int trials, Draw draw, double noise, double size)
{
    const double cx = 30.3, cy = 25.6;
    std::vector<double> ex, ey;
    Scatter s;
    for (int t = 0; t < trials; ++t) {
        Scene scene(60, 50);
        draw(scene, cx, cy);
        scene.noise(noise, 1000u + static_cast<unsigned>(t));
        const Fit f = fit(d, scene.render(), 30.0, 26.0, size);
        if (!f.ok) continue;
        ex.push_back(f.x - cx);
        ey.push_back(f.y - cy);
        s.reportedX += f.sx * f.sx;
        s.reportedY += f.sy * f.sy;
        ++s.fits;
    }
    if (s.fits < 2) return s;
    for (std::size_t i = 0; i < ex.size(); ++i) {
        s.biasX += ex[i] / s.fits;
        s.biasY += ey[i] / s.fits;
    }
    for (std::size_t i = 0; i < ex.size(); ++i) {
        s.scatterX += (ex[i] - s.biasX) * (ex[i] - s.biasX) / (s.fits - 1);
        s.scatterY += (ey[i] - s.biasY) * (ey[i] - s.biasY) / (s.fits - 1);
    }
    s.scatterX = std::sqrt(s.scatterX);
    s.scatterY = std::sqrt(s.scatterY);
    s.reportedX = std::sqrt(s.reportedX / s.fits);
    s.reportedY = std::sqrt(s.reportedY / s.fits);
    return s;
}

// One run of the sub-pixel controllers' solver (MINPACK, iteration limit 30)
// on f from x0: what a fast cost function and a plain one are compared on.
struct Solved {
    Vector x;
    double rmsAfter;
    unsigned int iterations;
    LMSolver::EndFlag flag;
    Matrix cov;
};

template <class Solver = LMMinPack>
inline Solved solveFrom(CostFun& f, const Vector& x0)
{
    Solver solver;
    solver.setCostFun(&f);
    solver.setNbMaxIter(30);
    solver.setInitVecSol(x0);
    solver.solve();
    Solved s;
    s.x.initVector(solver.getVecSol());
    s.rmsAfter = solver.getRMSAfter();
    s.iterations = solver.getNbIter();
    s.flag = solver.getEndFlag();
    s.cov = solver.getCov();
    return s;
}

// The fast and the plain solution agree to rounding: same end, iterations
// and parameters, RMS and covariance within tol (relative to 1 + |value|).
inline void expectSameSolution(const Solved& fast, const Solved& plain, double tol)
{
    EXPECT_EQ(fast.flag, plain.flag);
    EXPECT_EQ(fast.iterations, plain.iterations);
    ASSERT_EQ(fast.x.size(), plain.x.size());
    for (unsigned int i = 0; i < plain.x.size(); ++i)
        EXPECT_NEAR(fast.x[i], plain.x[i], tol * (1.0 + std::fabs(plain.x[i]))) << "parameter " << i;
    EXPECT_NEAR(fast.rmsAfter, plain.rmsAfter, tol * (1.0 + plain.rmsAfter));
    for (int i = 0; i < plain.cov.getRow(); ++i)
        for (int j = 0; j < plain.cov.getCol(); ++j)
            EXPECT_NEAR(fast.cov[i][j], plain.cov[i][j], 1e3 * tol * (1.0 + std::fabs(plain.cov[i][j])))
                << "covariance " << i << " " << j;
}

}  // namespace spottest
