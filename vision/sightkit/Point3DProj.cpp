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
    Vector undistorted(2);
    unDisto(obs, camParams, undistorted);
    Vector proj(2);
    euclidianPerspProjPoint3D(pt, pose, camParams, proj);
    res[0] = proj[0] - undistorted[0];
    res[1] = proj[1] - undistorted[1];
}

void cam0ToCentralRef(const MatrixTH& rigidTx, MatrixTH& centralRef)
{
    const Vector half = rigidTx.getVectorR() * 0.5;
    const MatrixR rot{VectorR(half)};
    const Vector pos = rot.inverse() * rigidTx.getVectorPos() * 0.5;
    MatrixTH result;
    result.setMatrixRot(rot);
    result.setVectorPos(pos);
    centralRef = result;
}

}  // namespace vis
