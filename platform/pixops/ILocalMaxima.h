#pragma once

#include <array>
#include <vector>

#include "platform/pixops/IObject.h"

// The n best local maxima of its input image (input 0): pixels above
// minScore that are at least as high as their 8 neighbours and higher than
// the neighbours before them in raster order (one pixel per plateau). Each
// maximum is (score, x, y) in the input's coordinates; best first, ties in
// raster order.
class ILocalMaxima : public IObject {
public:
    using Maximum = std::array<double, 3>;

    ILocalMaxima();
    ~ILocalMaxima() override;

    // Keeps at most n maxima (10 until called); n < 0 raises
    // std::invalid_argument.
    void init(int n);
    int getNbMaxima() const { return _n; }

    // Public parameter; call setAltered(1) after writing it.
    double minScore = 0.0;

    // Brings the search up to date.
    const std::vector<Maximum>& getMaxima();

protected:
    void update() override;

private:
    int _n = 10;
    std::vector<Maximum> _maxima;
    std::vector<double> _values;
};
