/*
 * Supplies a homogeneous 3D point as an unknown of the adjustment, with the analytic derivatives
 * of its image projection. The registered factory lets the type be created from its name.
 * checkEstimFlags accepts or refuses a choice of estimated coordinates for a model, and
 * computeAnaJacBloc fills the derivatives for an ObsPoint3D of method 0 and returns false for
 * other models. The logging function prints a line per point with its observation counts and
 * deviations.
 */
#include "bundle/adjuststore/Point3D.h"

#include <cmath>
#include <typeinfo>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/LogTable.h"
#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Transformation.h"
#include "library/processing/math/MatrixTH.h"

namespace bdl {

namespace {

ost::BaseObject* createPoint3D()
{
    return new Point3D;
}

}  // namespace

const std::string Point3D::fullyQualifiedName = "bdl::Point3D";
// Built from fullyQualifiedName, so it has to stay below it: these statics are initialized in the
// order of their definitions.
const std::string Point3D::className = detail::shortClassName(Point3D::fullyQualifiedName);
// One switch for the whole class: setBoolAnaDer on one point changes it for every Point3D.
bool Point3D::s_bAnaDer = true;
const ost::TypeManager::Registration Point3D::registrationForbdlPoint3D("bdl::Point3D",
                                                                        &createPoint3D);

Point3D::Point3D()
{
    // This zeroes all four values, so the weight has to be set to 1 afterwards; with weight 0 a
    // translation would not move the point.
    setNbParams(4);
    Vector params;
    params.initVector(getParams());
    params[3] = 1.0;
    setParams(params);
    // Scaling X, Y, Z and W together gives the same point, so four free values would not be
    // determined.
    setEstimFlag(3, false);
}

Point3D::~Point3D() = default;

bool Point3D::write(ost::Engine& engine) const
{
    return Object3D::write(engine);
}

bool Point3D::read(ost::Engine& engine)
{
    return Object3D::read(engine);
}

bool Point3D::checkEstimFlags(const Model* model) const
{
    const std::string& name = model->getClassName();
    // Comparing addresses first spares the string comparison when both names are the same object.
    // With method 0 an estimated W is refused, since the Jacobian has columns for X, Y and Z only.
    if ((&name == &ObsPoint3D::className || name == ObsPoint3D::className) &&
        model->getMethodId() == 0)
        return !getEstimFlag(3);
    return true;
}

bool Point3D::computeAnaJacBloc(const Model* model, Matrix& jac) const
{
    // The usual model's exact class first: no cast through the hierarchy.
    const auto* obs = typeid(*model) == typeid(ObsPoint3D)
                          ? static_cast<const ObsPoint3D*>(model)
                          : dynamic_cast<const ObsPoint3D*>(model);
    // jac is left untouched when this returns false.
    if (!obs || obs->getMethodId() != 0) return false;
    euclidianPerspProjJac(obs, jac);
    return true;
}

void Point3D::euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const
{
    if (!obs->getCamera()) BDL_THROW("Invalid Link from ObsPoint3D to Camera");
    if (!obs->getFrameTx()) BDL_THROW("Invalid Link from ObsPoint3D to FrameTx");
    const double* cam = obs->getCamParamsData();
    const double au = cam[0], av = cam[1];
    const MatrixTH& m = obs->getFrameTx()->getMatrixTH();
    double pc[3];  // the point in the camera frame
    framePoint(m, getParams(), pc);
    const double xc = pc[0], yc = pc[1], zc = pc[2];
    const double z2 = zc * zc;
    const double* r = m.data();  // 4 x 4: rotation r[4 * i + k]
    double* j0 = jac.data();
    // Relies on jac being stored row by row without gaps.
    double* j1 = j0 + jac.getNbCol();
    unsigned int c = 0;
    for (unsigned int k = 0; k < 3; ++k) {
        // A fixed coordinate takes no column: with X fixed, Y goes to column 0 and Z to column 1.
        if (!getEstimFlag(k)) continue;
        // Quotient rule on au * xc / zc and av * yc / zc, where r[k] and r[8 + k] are the
        // derivatives of xc and zc. With no rotation, au = 800 and a camera-frame point (1, 2, 4),
        // the first row is 200, 0, -50.
        j0[c] = au * (zc * r[k] - xc * r[8 + k]) / z2;
        j1[c] = av * (zc * r[4 + k] - yc * r[8 + k]) / z2;
        ++c;
    }
}

void logPoint3DData(const Container& container, log4cplus::Logger& logger, int level)
{
    container.checkAll();
    ParamsColl objects;
    container.getObject3DColl(objects);

    if (logger.isEnabledFor(level)) {
        detail::TableLine head;
        head.cell("ClassName", 20).cell("Id", 30).cell("Estimable", 10);
        head.cell("Nb Obs", 15).cell("Nb Not Usable", 15).cell("Nb Outlier", 15);
        for (const char* name : {"X", "Y", "Z", "SigmaX", "SigmaY", "SigmaZ"}) head.cell(name, 15);
        for (const char* name : {"XEstim", "YEstim", "ZEstim"}) head.cell(name, 10);
        detail::logLine(logger, level, head);
    }
    for (const Parameter* p : objects) {
        const auto* point = dynamic_cast<const Point3D*>(p);
        if (!point) continue;
        ParamsColl obs;
        container.getObservation(point, obs);
        MdlColl models;
        toMdlColl(obs, models);
        // Flag 1 is the usable state and flag 2 the outlier mark. Observation clears the mark when
        // it goes unusable, so the two counts do not overlap.
        const unsigned int notUsable = countNbWithFlag(models, 1, false);
        const unsigned int outliers = countNbWithFlag(models, 2, true);
        if (!logger.isEnabledFor(level)) continue;

        const Vector& v = point->getParams();
        const Matrix& cov = point->getCovMatrix();
        detail::TableLine line;
        line.cell(point->getClassName(), 20).cell(point->getId(), 30);
        line.cell(point->getBoolEstimable(), 10);
        line.cell(static_cast<unsigned int>(models.size()), 15).cell(notUsable, 15);
        line.cell(outliers, 15);
        for (unsigned int i = 0; i < 3; ++i) line.cell(v[i], 15);
        // The diagonal holds variances: 0.04 is printed as 0.2.
        for (unsigned int i = 0; i < 3; ++i) line.cell(std::sqrt(cov[i][i]), 15);
        for (unsigned int i = 0; i < 3; ++i) line.cell(point->getEstimFlag(i), 10);
        detail::logLine(logger, level, line);
    }
}

}  // namespace bdl
