/*
 * Starts the tanh-edged fit at the initial centre, with quarter extents as scales.
 */
#include "targets/detection/TanhSPD.h"

namespace tgt {

TanhSPD::TanhSPD() : ModelSPD(Sequence{2, 2, 2, 3, __FILE__}, 8, 2.0) {}

TanhSPD::~TanhSPD() = default;

void TanhSPD::computeInitialParams()
{
    setInitialParams({_cx, _cy, _sx / 4.0, _sy / 4.0, 0.0, 1.0});
}

}  // namespace tgt
