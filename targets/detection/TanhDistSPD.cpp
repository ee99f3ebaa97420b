/*
 * Starts the tanh-of-distance fit at the initial centre, with half the full extents as semi-axes.
 */
#include "targets/detection/TanhDistSPD.h"

namespace tgt {

TanhDistSPD::TanhDistSPD() : ModelSPD(Sequence{2, 0, 3, 4, __FILE__}, 8, 0.01) {}

TanhDistSPD::~TanhDistSPD() = default;

void TanhDistSPD::computeInitialParams()
{
    setInitialParams({1.7, _cx, _cy, 0.0, _sx / 2.0, _sy / 2.0});
}

}  // namespace tgt
