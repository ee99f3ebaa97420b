/*
 * Applies an 11-value linear temperature model to stereo triangulation and turns the resulting 3D
 * correction into shifted image positions. For each pair of measurements, temp_comp_intersect
 * moves the stereo transformation to the measuring temperature, intersects the two rays and then
 * shifts the point. temp_comp_uv runs this with the given model and with a zero one, and adds the
 * difference of the two projections to the measurements. Overloads with four temperatures average
 * them in pairs and forward. No state is kept between calls.
 */
#include "correction/temperature/TempCompXYZ.h"

#include "correction/temperature/ThermoKitError.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/Point3DProj.h"

namespace ttool {

namespace detail {

Vector unitPosition(const Vector& uv, const Vector& camParams)
{
    // The vision calls rewrite u and v in place, hence the local copies. Distortion is taken out
    // while the values are still pixels, before the change to unit positions.
    double u = uv[0], v = uv[1];
    vis::unDisto(camParams, u, v);
    vis::pixelToUnit(camParams, u, v);
    Vector unit(2, Vector::NO_INIT);
    unit[0] = u;
    unit[1] = v;
    return unit;
}

}  // namespace detail

namespace {

void checkModel(const Vector& model)
{
    // The highest model index read is 10, by the point shift, so this check keeps both correction
    // loops in range.
    if (model.size() != 11) THERMOKIT_THROW("Invalid model params vector size");
}

}  // namespace

double stereotx_temp(double a, double b)
{
    return (a + b) * 0.5;
}

Vector rigidtx_temp_compensation(const Vector& stereoTx, double T, double Tref,
                                 const Vector& model)
{
    checkModel(model);
    if (stereoTx.size() != 6) THERMOKIT_THROW("Invalid stereo params vector size");
    const double dT = T - Tref;
    Vector tx(6, Vector::NO_INIT);
    // Offset 2 skips the two reference temperatures in the model, as the reference comes in
    // through Tref. With dT = 5 and model[5] = 0.01, k = 3 raises the x translation by 0.05.
    for (int k = 0; k < 6; ++k) tx[k] = stereoTx[k] + dT * model[k + 2];
    return tx;
}

Vector temp_xyz_correction(const Vector& point, double T, double Tref, const Vector& model)
{
    checkModel(model);
    if (point.size() != 3) THERMOKIT_THROW("Invalid point vector size");
    const double dT = T - Tref;
    const double length = point.length();
    Vector p(3, Vector::NO_INIT);
    // The shift scales with the length of the uncorrected point, the same for all three axes. For
    // (0, 0, 1000), dT = 10 and model[10] = 0.00001, z becomes 1000.1.
    for (int i = 0; i < 3; ++i) p[i] = point[i] + length * model[8 + i] * dT;
    return p;
}

boost::tuple<Vector, Vector, bool> temp_comp_intersect(const Vector& uv0, const Vector& uv1,
                                                       const Vector& camParams0,
                                                       const Vector& camParams1,
                                                       const Vector& stereoTx, double T,
                                                       double Tref, const Vector& model)
{
    const Vector unit0 = detail::unitPosition(uv0, camParams0);
    const Vector unit1 = detail::unitPosition(uv1, camParams1);
    const Vector txT = rigidtx_temp_compensation(stereoTx, T, Tref, model);
    Vector point, gap;
    const bool intersected = vis::intersect(point, unit0, unit1, txT, &gap);
    // Without an intersection the point holds no meaningful value to shift, so it is left as it
    // is.
    if (intersected) point = temp_xyz_correction(point, T, Tref, model);
    return boost::make_tuple(point, gap, intersected);
}

boost::tuple<Vector, Vector, bool> temp_comp_intersect(const Vector& uv0, const Vector& uv1,
                                                       const Vector& camParams0,
                                                       const Vector& camParams1,
                                                       const Vector& stereoTx, double T0,
                                                       double T1, double Tref0, double Tref1,
                                                       const Vector& model)
{
    // The model uses temperatures only through T - Tref: 30 and 34 against references 20 and 22
    // give 32 - 21 = 11 degrees.
    return temp_comp_intersect(uv0, uv1, camParams0, camParams1, stereoTx, stereotx_temp(T0, T1),
                               stereotx_temp(Tref0, Tref1), model);
}

boost::tuple<Vector, Vector> projection(const Vector& point, const Vector& stereoTx,
                                        const Vector& camParams0, const Vector& invParams0,
                                        const Vector& camParams1, const Vector& invParams1)
{
    Vector uv0(2), uv1(2);
    vis::euclidianPerspProjPoint3D(point, MatrixTH(), camParams0, uv0);
    vis::invDisto(camParams0, invParams0, uv0[0], uv0[1]);
    // The point is given in the camera-0 frame, so only camera 1 needs the stereo transformation:
    // angles from the first three values, translation from the last three.
    const MatrixTH cam0ToCam1(Euler(stereoTx[0], stereoTx[1], stereoTx[2]), stereoTx(3, 3));
    vis::euclidianPerspProjPoint3D(point, cam0ToCam1, camParams1, uv1);
    vis::invDisto(camParams1, invParams1, uv1[0], uv1[1]);
    return boost::make_tuple(uv0, uv1);
}

boost::tuple<Vector, Vector> temp_comp_uv(const Vector& uv0, const Vector& uv1,
                                          const Vector& camParams0, const Vector& invParams0,
                                          const Vector& camParams1, const Vector& invParams1,
                                          const Vector& stereoTx, double T, double Tref,
                                          const Vector& model)
{
    const auto compensated =
        temp_comp_intersect(uv0, uv1, camParams0, camParams1, stereoTx, T, Tref, model);
    // Zero coefficients leave both the transformation and the point unchanged, so this gives the
    // uncompensated point through the same steps.
    const auto plain = temp_comp_intersect(uv0, uv1, camParams0, camParams1, stereoTx, T, Tref,
                                           Vector(11, Vector::ZERO));
    // Rays that do not meet give no displacement.
    if (!compensated.get<2>() || !plain.get<2>()) return boost::make_tuple(uv0, uv1);
    // Both points go through the same unmoved stereoTx, so their projections differ only by the
    // shift of the point. Adding that difference, not the projection itself, keeps the
    // measurement's own deviation: measured 500.0 with a = 500.3 and b = 500.1 gives 500.2.
    const auto a = projection(compensated.get<0>(), stereoTx, camParams0, invParams0, camParams1, invParams1);
    const auto b = projection(plain.get<0>(), stereoTx, camParams0, invParams0, camParams1, invParams1);
    return boost::make_tuple(uv0 + a.get<0>() - b.get<0>(), uv1 + a.get<1>() - b.get<1>());
}

boost::tuple<Vector, Vector> temp_comp_uv(const Vector& uv0, const Vector& uv1,
                                          const Vector& camParams0, const Vector& invParams0,
                                          const Vector& camParams1, const Vector& invParams1,
                                          const Vector& stereoTx, double T0, double T1,
                                          double Tref0, double Tref1, const Vector& model)
{
    return temp_comp_uv(uv0, uv1, camParams0, invParams0, camParams1, invParams1, stereoTx,
                        stereotx_temp(T0, T1), stereotx_temp(Tref0, Tref1), model);
}

}  // namespace ttool
