#pragma once

// Synthetic target images for the detector tests and benchmarks, rendered
// independently of the code under test: area-integrated Gaussian spots and
// discs (the exact mean of the continuous target over each pixel square),
// seeded noise. Pixel (x, y) covers [x - 0.5, x + 0.5] x [y - 0.5, y + 0.5].

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/pixops/IImage.h"

namespace spotimages {

// Mean over [a, b] of the Gaussian exp(-(t - c)^2 / (2 s^2)), times (b - a).
inline double gaussIntegral(double a, double b, double c, double s)
{
    const double k = s * std::sqrt(M_PI / 2.0);
    return k * (std::erf((b - c) / (s * std::sqrt(2.0))) - std::erf((a - c) / (s * std::sqrt(2.0))));
}

// Adds amplitude * exp(-r^2 / (2 sigma^2)), averaged over each pixel, to the
// w x h values (row-major) around (cx, cy), within radius pixels.
inline void addGaussSpot(std::vector<double>& values, int w, int h, double cx, double cy,
                         double sigma, double amplitude, int radius)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(cx)) - radius);
    const int x1 = std::min(w - 1, static_cast<int>(std::floor(cx)) + radius);
    const int y0 = std::max(0, static_cast<int>(std::floor(cy)) - radius);
    const int y1 = std::min(h - 1, static_cast<int>(std::floor(cy)) + radius);
    std::vector<double> gx(static_cast<std::size_t>(std::max(0, x1 - x0 + 1)));
    for (int x = x0; x <= x1; ++x)
        gx[static_cast<std::size_t>(x - x0)] = gaussIntegral(x - 0.5, x + 0.5, cx, sigma);
    for (int y = y0; y <= y1; ++y) {
        const double gy = gaussIntegral(y - 0.5, y + 0.5, cy, sigma);
        for (int x = x0; x <= x1; ++x)
            values[static_cast<std::size_t>(y) * w + x] +=
                amplitude * gy * gx[static_cast<std::size_t>(x - x0)];
    }
}

// Exact area of the disc of centre (cx, cy) and radius r inside the square
// [x0, x1] x [y0, y1], by the antiderivative of the disc's half-height.
inline double discArea(double cx, double cy, double r, double x0, double y0, double x1, double y1)
{
    const double a = std::max(x0, cx - r), b = std::min(x1, cx + r);
    if (!(a < b)) return 0.0;
    auto half = [&](double x) {
        const double d = x - cx;
        return std::sqrt(std::max(0.0, r * r - d * d));
    };
    // F' = half.
    auto F = [&](double x) {
        const double d = std::clamp(x - cx, -r, r);
        return 0.5 * (d * half(x) + r * r * std::asin(d / r));
    };
    // Breakpoints: where the circle crosses y0 or y1.
    std::vector<double> xs{a, b};
    for (double yy : {y0, y1}) {
        const double dy = yy - cy;
        if (std::abs(dy) < r) {
            const double dx = std::sqrt(r * r - dy * dy);
            for (double x : {cx - dx, cx + dx})
                if (x > a && x < b) xs.push_back(x);
        }
    }
    std::sort(xs.begin(), xs.end());
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double l = xs[i], u = xs[i + 1];
        if (!(u > l)) continue;
        const double m = 0.5 * (l + u), hm = half(m);
        const bool topCircle = cy + hm < y1, bottomCircle = cy - hm > y0;
        const double top = topCircle ? cy + hm : y1, bottom = bottomCircle ? cy - hm : y0;
        if (!(top > bottom)) continue;
        const double dF = F(u) - F(l);
        const double integralTop = topCircle ? cy * (u - l) + dF : y1 * (u - l);
        const double integralBottom = bottomCircle ? cy * (u - l) - dF : y0 * (u - l);
        area += integralTop - integralBottom;
    }
    return area;
}

// Adds amplitude times the covered fraction of every pixel by the disc.
inline void addDisc(std::vector<double>& values, int w, int h, double cx, double cy, double r,
                    double amplitude)
{
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - r - 1)));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(cx + r + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - r - 1)));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(cy + r + 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            values[static_cast<std::size_t>(y) * w + x] +=
                amplitude * discArea(cx, cy, r, x - 0.5, y - 0.5, x + 0.5, y + 0.5);
}

// Adds amplitude times the covered fraction of every pixel by the ellipse of
// semi-axes a along x and b along y (the disc of radius b stretched along x).
inline void addAxisEllipse(std::vector<double>& values, int w, int h, double cx, double cy,
                           double a, double b, double amplitude)
{
    const double s = b / a;  // x scale that makes the ellipse a disc
    const double r = std::max(a, b);
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - r - 1)));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(cx + r + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - r - 1)));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(cy + r + 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            values[static_cast<std::size_t>(y) * w + x] +=
                amplitude / s *
                discArea(cx * s, cy, b, (x - 0.5) * s, y - 0.5, (x + 0.5) * s, y + 0.5);
}

// Adds seeded Gaussian noise of standard deviation sigma.
inline void addNoise(std::vector<double>& values, double sigma, std::mt19937& engine)
{
    if (sigma <= 0.0) return;
    std::normal_distribution<double> noise(0.0, sigma);
    for (double& v : values) v += noise(engine);
}

// Writes the values into an image of that size (integer types round and
// saturate).
inline void fill(IImage& image, const std::vector<double>& values)
{
    const int w = image.getWidth(), h = image.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, values[static_cast<std::size_t>(y) * w + x]);
}

}  // namespace spotimages
