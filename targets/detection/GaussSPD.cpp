#include "targets/detection/GaussSPD.h"

#include <cmath>

namespace tgt {

GaussSPD::GaussSPD() : ModelSPD(Sequence{2, 2, 2, 3, __FILE__}, 7, 1.2) {}

GaussSPD::~GaussSPD() = default;

void GaussSPD::computeInitialParams()
{
    setInitialParams({_cx, _cy, 0.25 * _sx, 0.25 * _sy, 0.0});
}

// A Gaussian fitted to a flat disc leaves residuals out to the disc's edge
// and past it; a window closer than half the radius to the edge biases the
// centre with the phase of the cut.
int GaussSPD::windowBorder(int extraBorder) const
{
    return extraBorder + static_cast<int>(std::ceil((std::fabs(_sx) + std::fabs(_sy)) / 8.0));
}

}  // namespace tgt
