/*
 * Projects 3D points through a pose and a pinhole camera into pixels, and measures how far such a
 * projection falls from an undistorted observation. The Vector functions check sizes first, and
 * the Vector residual then hands raw pointers to the overload that does the arithmetic. That
 * overload repeats the projection inline, so a change to one path has to be made in the other. The
 * half transform at the end shares no state with the rest.
 */
#include "vision/sightkit/Point3DProj.h"

#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/VectorR.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

void checkPoint3D(const Vector& pt)
{
    if (pt.getSize() != 3 && pt.getSize() != 4) SIGHTKIT_THROW("Invalid vector size");
}

}  // namespace

void projectPoint3D(const Vector& pt, Vector& out)
{
    checkPoint3D(pt);
    if (out.getSize() != 2) SIGHTKIT_THROW("Invalid vector size");
    const double z = pt[2];
    // An exact zero is refused; a negative z, a point behind the camera, is projected like the
    // others.
    if (z == 0.0) SIGHTKIT_THROW("Invalid cam ref params 3D");
    out[0] = pt[0] / z;
    out[1] = pt[1] / z;
}

void euclidianPerspProjPoint3D(const Vector& pt, const MatrixTH& pose, const Vector& camParams,
                               Vector& out)
{
    checkPoint3D(pt);
    if (out.getSize() != 2 && out.getSize() != 3) SIGHTKIT_THROW("Invalid vector size");
    detail::checkCamParams(camParams);

    Vector cam;
    if (pt.getSize() == 3) {
        // The translation is added whole here, while the 4 x 4 product scales it by the point's
        // last value. Both branches agree when that value is 1.
        cam = pose.getMatrixRot() * pt + pose.getVectorPos();
    } else {
        cam = pose * pt;
    }
    Vector unit(2);
    projectPoint3D(cam, unit);
    unitToPixel(camParams, unit[0], unit[1]);
    out(0, unit);
    if (out.getSize() == 3) out[2] = 1.0;
}

void euclidianPerspProjPoint3DResiduals(const Vector& obs, const Vector& pt, const MatrixTH& pose,
                                        const Vector& camParams, Vector& res)
{
    if (res.getSize() != 2) SIGHTKIT_THROW("Invalid vector size");
    if (obs.getSize() != 2) SIGHTKIT_THROW("Invalid vector size");
    detail::checkCamParams(camParams);
    // The size of pt is checked in the raw overload, before its values are read.
    double r[2];
    euclidianPerspProjPoint3DResiduals(obs.data(), pt.data(), pt.getSize(), pose.data(),
                                       camParams.data(), r);
    res[0] = r[0];
    res[1] = r[1];
}

void euclidianPerspProjPoint3DResiduals(const double* obs, const double* pt, int ptSize,
                                        const double* pose, const double* c, double* res)
{
    // Undistorted observation (as unDisto).
    const double fu = c[0], fv = c[1];
    if (fu == 0.0 || fv == 0.0) SIGHTKIT_THROW("Invalid camera params");
    const double x = (obs[0] - c[2]) / fu;
    const double y = (obs[1] - c[3]) / fv;
    double dx = x, dy = y;
    computeDistorsions(c, dx, dy);
    // The correction comes back in unit coordinates, so fu and fv turn it into pixels: with fu =
    // 1000, a dx of 0.001 moves the observation by 1 pixel.
    const double uu = obs[0] + fu * dx;
    const double uv = obs[1] + fv * dy;

    // Projection (as euclidianPerspProjPoint3D): the same sums in the same
    // order as the matrix products.
    if (ptSize != 3 && ptSize != 4) SIGHTKIT_THROW("Invalid vector size");
    double cam[3];
    for (int i = 0; i < 3; ++i) {
        // Row i starts at 4 * i and m[3] is its translation; the bottom row of the pose is not
        // read.
        const double* m = pose + 4 * i;
        double s = 0.0;
        for (int j = 0; j < 3; ++j) s += m[j] * pt[j];
        cam[i] = ptSize == 3 ? s + m[3] : s + m[3] * pt[3];
    }
    const double z = cam[2];
    if (z == 0.0) SIGHTKIT_THROW("Invalid cam ref params 3D");
    const double pu = fu * (cam[0] / z) + c[2];
    const double pv = fv * (cam[1] / z) + c[3];
    res[0] = pu - uu;
    res[1] = pv - uv;
}

void cam0ToCentralRef(const MatrixTH& rigidTx, MatrixTH& centralRef)
{
    // Halving the rotation vector keeps the axis and halves the angle: 10 degrees become 5.
    const Vector half = rigidTx.getVectorR() * 0.5;
    const MatrixR rot{VectorR(half)};
    // With H the half rotation, t the translation and R = H * H, camera 1's centre is -R^-1 * t in
    // camera-0 coordinates, and the midpoint is half of that. Sending the midpoint to the origin
    // takes the position H * R^-1 * t / 2, which reduces to H^-1 * t / 2.
    const Vector pos = rot.inverse() * rigidTx.getVectorPos() * 0.5;
    MatrixTH result;
    result.setMatrixRot(rot);
    result.setVectorPos(pos);
    centralRef = result;
}

}  // namespace vis
