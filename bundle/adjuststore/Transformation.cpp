/*
 * Keeps the six values and the 4 x 4 matrix of a rigid transformation in step, whichever of the
 * two is set, and prepares the projection terms of an image observation for the derived classes.
 * Both setters finish by storing the matrix, after the values were accepted. framePoint gives the
 * camera-frame point that projectionAt puts into ProjectionJac.
 */
#include "bundle/adjuststore/Transformation.h"

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "library/processing/math/Euler.h"

namespace bdl {

Transformation::Transformation() = default;

Transformation::~Transformation() = default;

void Transformation::setParams(const Vector& params)
{
    if (params.size() != getNbParams()) BDL_THROW_NOLOG("Invalid vector size");
    MatrixTH m;
    m.setMatrixRot(Euler(params[0], params[1], params[2]));
    m.setVectorPos(params(3, 3));
    // May throw; _matrix is assigned only afterwards, so a failure here leaves the old matrix.
    Parameter::setParams(params);
    _matrix = m;
}

void Transformation::setMatrixTH(const MatrixTH& m)
{
    MatrixTH copy;
    copy.initMatrix(m);
    const Euler e = copy.getEuler();
    const Vector t = copy.getVectorPos();
    Vector params;
    params.initVector(getParams());
    for (int i = 0; i < 3; ++i) {
        params[i] = e[i];
        params[3 + i] = t[i];
    }
    // The base setter is called, not the override: that one would rebuild the matrix from the
    // angles and lose the exact elements of m.
    Parameter::setParams(params);
    _matrix = copy;
}

Transformation::ProjectionJac Transformation::projectionAt(const ObsPoint3D* obs,
                                                           const MatrixTH* frame)
{
    if (!obs->getCamera()) BDL_THROW("Invalid Link from ObsPoint3D to Camera");
    if (!obs->getObject3D()) BDL_THROW("Invalid Link from ObsPoint3D to Point3D");
    if (!frame) {
        if (!obs->getFrameTx()) BDL_THROW("Invalid Link from ObsPoint3D to FrameTx");
        frame = &obs->getFrameTx()->getMatrixTH();
    }
    const double* cam = obs->getCamParamsData();
    double pc[3];
    framePoint(*frame, obs->getObject3D()->getParams(), pc);
    return ProjectionJac{cam[0], cam[1], pc[0], pc[1], pc[2]};
}

void framePoint(const MatrixTH& frame, const Vector& point, double* pc)
{
    // Anything but four values: the product's own error.
    if (point.size() != 4) (void)(frame * point);
    const double* m = frame.data();
    const double* q = point.data();
    // The sums of the 4 x 4 product, in its order.
    for (int i = 0; i < 3; ++i) {
        // Elements are stored row by row: row 1 is m[4] to m[7].
        const double* mi = m + 4 * i;
        double s = 0.0;
        for (int j = 0; j < 4; ++j) s += mi[j] * q[j];
        pc[i] = s;
    }
}

}  // namespace bdl
