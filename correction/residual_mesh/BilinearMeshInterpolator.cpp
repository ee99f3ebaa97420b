/*
 * Estimates the residual at an image point by blending the values of the four nodes around it.
 * Both getters set the output to 0 and call interpolate, which finds the cell, asks the mesh
 * whether the residuals there are valid, and passes the corner values and the position within the
 * cell to bilinearInterpolation. On a false return the output stays 0.
 */
#include "correction/residual_mesh/MeshInterpolator.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"

namespace rc {

BilinearMeshInterpolator::BilinearMeshInterpolator(const RegularMesh& mesh)
    : MeshInterpolator(mesh)
{
}

// The first digit of a corner is its row, the second its column. For tu = 0.25 and tv = 0.5 the
// weights of r00, r01, r10 and r11 are 0.375, 0.125, 0.375 and 0.125, which add up to 1.
double BilinearMeshInterpolator::bilinearInterpolation(double tu, double tv, double r00,
                                                       double r01, double r10, double r11) const
{
    // Written as a negated range test so that NaN is refused too.
    if (!(tu >= 0.0 && tu <= 1.0)) WARPMESH_THROW("U is not between 0 et 1!");
    if (!(tv >= 0.0 && tv <= 1.0)) WARPMESH_THROW("V is not between 0 et 1!");
    return (1.0 - tu) * (1.0 - tv) * r00 + tu * (1.0 - tv) * r01 + tv * (1.0 - tu) * r10 +
           tu * tv * r11;
}

bool BilinearMeshInterpolator::interpolate(double u, double v, bool inverse, double& out) const
{
    const RegularMesh& mesh = *_pMesh;
    const unsigned int row = mesh.getMaxInfV(v);
    const unsigned int col = mesh.getMaxInfU(u);
    const bool valid = inverse ? mesh.areAllInvResidualsValid(u, v) : mesh.areAllResidualsValid(u, v);
    if (!valid) return false;
    double r[4];
    const unsigned int rows[4] = {row, row, row + 1, row + 1};
    const unsigned int cols[4] = {col, col + 1, col, col + 1};
    for (int k = 0; k < 4; ++k)
        r[k] = inverse ? mesh.getNodeInvResidual(rows[k], cols[k])
                       : mesh.getNodeResidual(rows[k], cols[k]);
    // Cell bounds from the spacings, not from the nodes' stored positions.
    const double stepU = mesh.getStepU();
    const double stepV = mesh.getStepV();
    const double uLow = stepU * col, uHigh = stepU * (col + 1);
    const double vLow = stepV * row, vHigh = stepV * (row + 1);
    const double tu = (u - uLow) / (uHigh - uLow);
    const double tv = (v - vLow) / (vHigh - vLow);
    out = bilinearInterpolation(tu, tv, r[0], r[1], r[2], r[3]);
    return true;
}

bool BilinearMeshInterpolator::getResidualValue(double u, double v, double& out) const
{
    out = 0.0;
    return interpolate(u, v, false, out);
}

bool BilinearMeshInterpolator::getInvResidualValue(double u, double v, double& out) const
{
    out = 0.0;
    const double m = _nOffsetImageSize;
    const double w = _pMesh->getWImage();
    const double h = _pMesh->getHImage();
    // The bounds are strict: with w = 100 and m = 5, u = 102 is refused here, while u = 100 and u
    // = 105 go on to the mesh's validity check.
    if ((-m < u && u < 0.0) || (-m < v && v < 0.0)) return false;
    if ((w < u && u < w + m) || (h < v && v < h + m)) return false;
    return interpolate(u, v, true, out);
}

}  // namespace rc
