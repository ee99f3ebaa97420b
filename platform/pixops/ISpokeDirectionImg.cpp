/*
 * Reduces each gradient to a weight and a doubled-angle vector, lists the index steps of the ring,
 * then sums the votes of that ring around each centre and stores the result as Float. Inputs 1 and
 * 2 are read over input 0's width and height, and the buffers are members refilled on each run.
 */
#include "platform/pixops/ISpokeDirectionImg.h"

#include <cmath>
#include <stdexcept>

ISpokeDirectionImg::ISpokeDirectionImg() = default;

ISpokeDirectionImg::~ISpokeDirectionImg() = default;

void ISpokeDirectionImg::update()
{
    const IImage& in0 = sourceImage();
    const auto* in1 = dynamic_cast<const IImage*>(getInput(1));
    const auto* in2 = dynamic_cast<const IImage*>(getInput(2));
    if (in1 == nullptr || in2 == nullptr) throw std::logic_error("Spoke operator needs three inputs");
    if (radius < 1 || innerRadius < 0 || innerRadius > radius)
        throw std::logic_error("Invalid spoke radii");
    const int w = in0.getWidth(), h = in0.getHeight();
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    _gx.resize(n);
    _gy.resize(n);
    _m.resize(n);
    pixops_detail::readRegionZero(in0, 0, 0, w, h, _gx.data());
    pixops_detail::readRegionZero(*in1, 0, 0, w, h, _gy.data());
    pixops_detail::readRegionZero(*in2, 0, 0, w, h, _m.data());
    _wm.resize(n);
    _wc.resize(n);
    _ws.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double gx = _gx[i], gy = _gy[i], g2 = gx * gx + gy * gy;
        // The test on g2 also keeps a weighted pixel with a zero gradient from dividing by zero.
        if (_m[i] >= minGradient && g2 > 0.0) {
            _wm[i] = _m[i];
            // Doubling the angle makes opposite gradients count alike: (3, 4) and (-3, -4) both
            // give cos -7/25 and sin 24/25.
            _wc[i] = _m[i] * (gx * gx - gy * gy) / g2;
            _ws[i] = _m[i] * 2.0 * gx * gy / g2;
        } else {
            _wm[i] = _wc[i] = _ws[i] = 0.0;
        }
    }

    // The steps depend on the image width as well as on the radii, so they are rebuilt on each
    // run.
    _ring.clear();
    const int r = radius;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 < innerRadius * innerRadius || d2 > r * r || d2 == 0) continue;
            const double t = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
            _ring.push_back(Offset{static_cast<long>(dy) * w + dx, std::cos(2 * t), std::sin(2 * t)});
        }

    _response.assign(n, 0.0);
    // The margin of r keeps c + delta inside the buffers. An image narrower or lower than 2r + 1
    // skips the loops and stays 0.
    for (int y = r; y < h - r; ++y)
        for (int x = r; x < w - r; ++x) {
            const long c = static_cast<long>(y) * w + x;
            double sm = 0.0, sc = 0.0, ss = 0.0, rad = 0.0;
            for (const Offset& o : _ring) {
                const long p = c + o.delta;
                const double m = _wm[p];
                if (m == 0.0) continue;
                sm += m;
                sc += _wc[p];
                ss += _ws[p];
                // cos 2(phi - theta) = cos 2phi cos 2theta + sin 2phi sin 2theta
                rad -= _wc[p] * o.c2 + _ws[p] * o.s2;
            }
            if (sm > 0.0)
                _response[static_cast<std::size_t>(c)] =
                    100.0 * (rad / sm) * (1.0 - std::sqrt(sc * sc + ss * ss) / sm);
        }
    storeResult(ISize(w, h), outputType(IDataType::Float), _response.data());
}
