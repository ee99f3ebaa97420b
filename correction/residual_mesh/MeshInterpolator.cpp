/*
 * Binds an interpolator to the caller's mesh by address and lets the margin width be changed
 * afterwards.
 */
#include "correction/residual_mesh/MeshInterpolator.h"

#include "correction/residual_mesh/RegularMesh.h"

namespace rc {

MeshInterpolator::MeshInterpolator(const RegularMesh& mesh) : _pMesh(&mesh) {}

void MeshInterpolator::setOffsetImageSize(std::uint32_t offset)
{
    _nOffsetImageSize = offset;
}

}  // namespace rc
