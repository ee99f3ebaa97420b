#pragma once

// Internal to SpotKit: a part of its image cost functions.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/pixops/IImage.h"

namespace tgt {
namespace detail {

// The residuals of a cost function's last evaluation, for a cost function
// whose residuals depend only on its parameters, its analysis window and the
// pixels of its image. The solver asks for the residuals at one point several
// times (its RMS and standard error before and after a run, the first
// evaluation of the minimiser, the RMS after every Jacobian); the repeated
// requests copy these (store, restore), or find them where the evaluation
// left them (record). The parameters are compared bit for bit; the image by
// its data pointer and version, so pixels written past the image's own
// setters (which bump the version) are not noticed: the owner calls
// invalidate when it changes the window or the image.
class ResidualMemo {
public:
    static constexpr unsigned int kMaxParams = 8;

    // m residuals; forgets the last evaluation.
    void resize(std::size_t m)
    {
        _residuals.resize(m);
        _valid = false;
    }
    void invalidate() { _valid = false; }

    // The parameters of the last evaluation are p (whatever the image).
    bool sameParams(const Vector& p) const
    {
        return _valid && p.size() == _n && std::memcmp(_params, p.data(), _n * sizeof(double)) == 0;
    }
    // ... and the image is unchanged since.
    bool matches(const Vector& p, const IImage& image) const
    {
        return sameParams(p) && image.getData() == _data && image.getVersion() == _version;
    }
    // Copies the stored residuals to f.
    void restore(double* f) const { std::copy(_residuals.begin(), _residuals.end(), f); }
    // Records the residuals f of an evaluation at p on image.
    void store(const Vector& p, const IImage& image, const double* f)
    {
        std::copy(f, f + _residuals.size(), _residuals.begin());
        record(p, image, 0.0);
    }
    // Records an evaluation at p on image whose residuals stay in the buffer
    // they were written to, which only the evaluations write (nothing to
    // copy or restore; resize is then not needed), and their sum of squares.
    void record(const Vector& p, const IImage& image, double squares)
    {
        _squares = squares;
        _n = std::min<unsigned int>(p.size(), kMaxParams);
        std::memcpy(_params, p.data(), _n * sizeof(double));
        _data = image.getData();
        _version = image.getVersion();
        _valid = p.size() <= kMaxParams;
    }
    // The sum of squares given to record.
    double squares() const { return _squares; }

private:
    std::vector<double> _residuals;
    double _params[kMaxParams] = {};
    unsigned int _n = 0;
    const void* _data = nullptr;
    std::uint64_t _version = 0;
    double _squares = 0.0;
    bool _valid = false;
};

}  // namespace detail
}  // namespace tgt
