#include "library/processing/math/Conic.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <sstream>

#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"

namespace {

void resizeTo5(Vector& v)
{
    if (v.getSize() != 5) v.initVector(nullptr, 5);
}

// Debug trace of the decomposition, in the stream form of vectors and matrices.
template <class T>
void trace(const char* title, const T& value)
{
    std::ostringstream text;
    if (*title) text << title << std::endl;
    text << value;
    LOG4CPLUS_DEBUG(g_MathLogger, text.str());
}

}  // namespace

void ellipticCartToQuadParams(const Vector& cartParams, Vector& quadParams)
{
    if (cartParams.getSize() != 5) MATH_THROW("Wrong size of cartParams, must be 5");
    resizeTo5(quadParams);
    const double x0 = cartParams[0], y0 = cartParams[1], theta = cartParams[2];
    const double M = std::fmax(cartParams[3], cartParams[4]);
    const double m = std::fmin(cartParams[3], cartParams[4]);
    const double t = std::tan(theta);
    const double M2 = M * M, m2 = m * m, t2 = t * t;
    const double Q = m2 + t2 * M2;
    if (Q == 0.0) MATH_THROW("Wrong quadParams (Q=0), check fonction definition");
    const double q0 = (t2 * m2 + M2) / Q;
    const double q1 = 2.0 * t * (m2 - M2) / Q;
    const double q2 = -(2.0 * x0 + q1 * y0);
    const double q3 = -(q1 * x0 + 2.0 * q0 * y0);
    const double q4 = x0 * x0 + q1 * x0 * y0 + q0 * y0 * y0 - (1.0 + t2) * M2 * m2 / Q;
    double* q = quadParams.data();
    q[0] = q0;
    q[1] = q1;
    q[2] = q2;
    q[3] = q3;
    q[4] = q4;
}

void ellipticQuadToCartParams(const Vector& quadParams, Vector& cartParams)
{
    if (quadParams.getSize() != 5) MATH_THROW("Wrong size of quadParams, must be 5");
    resizeTo5(cartParams);
    const double q0 = quadParams[0], q1 = quadParams[1], q2 = quadParams[2];
    const double q3 = quadParams[3], q4 = quadParams[4];
    if (q1 == 0.0) MATH_THROW("quadParams[1] must not be 0");
    const double den = (q1 / 2.0) * (q1 / 2.0) - q0;
    const double x0 = (q0 * q2 / 2.0 - (q1 / 2.0) * (q3 / 2.0)) / den;
    const double y0 = (q3 / 2.0 - (q1 / 2.0) * (q2 / 2.0)) / den;
    // r and D2 are twice the eigenvalues of [[1, q1/2], [q1/2, q0]].
    const double S = std::sqrt((q0 - 1.0) * (q0 - 1.0) + q1 * q1);
    const double r = q0 + 1.0 + S;
    const double D2 = q0 + 1.0 - S;
    if (D2 <= 0.0) MATH_THROW("Wrong quadParams (D2<=0), check fonction definition");
    const double g = std::sqrt(2.0 * (x0 * x0 + q1 * x0 * y0 + q0 * y0 * y0 - q4));
    const double major = g / std::sqrt(D2);
    const double minor = g / std::sqrt(r);
    double* c = cartParams.data();
    c[0] = x0;
    c[1] = y0;
    if (g == 0.0) {
        // A single point.
        c[2] = 0.0;
        c[3] = 0.0;
        c[4] = 0.0;
    } else {
        c[2] = std::atan((q0 - 1.0 - S) / q1);
        c[3] = major;
        c[4] = minor;
    }
}

void ellipseDecomposition(const Vector& quadParams, Matrix& T, Matrix& R, Matrix& S)
{
    if (quadParams.getSize() != 5) MATH_THROW("Wrong size of ellipse parameters, must be 5");
    const double q0 = quadParams[0], q1 = quadParams[1], q2 = quadParams[2];
    const double q3 = quadParams[3], q4 = quadParams[4];
    if ((q1 / 2.0) * (q1 / 2.0) - q0 >= 0.0)
        MATH_THROW("Can't processed : wrong ellipse parameters");

    const double c[9] = {1.0, q1 / 2.0, q2 / 2.0, q1 / 2.0, q0, q3 / 2.0, q2 / 2.0, q3 / 2.0, q4};
    const Matrix C(c, 3, 3);
    const Matrix A = C(0, 0, 2, 2);
    Vector rhs(2, Vector::NO_INIT);
    rhs[0] = -q2 / 2.0;
    rhs[1] = -q3 / 2.0;
    const Vector centre = A.inverse() * rhs;
    Matrix t(3, 3, Matrix::IDENTITY);
    t[0][2] = centre[0];
    t[1][2] = centre[1];

    Vector values(2, Vector::ZERO);
    Matrix vectors(2, 2, Matrix::ZERO);
    if (!eigenValuesVectors(A, values, vectors))
        MATH_THROW("Eigen Values/Vectors computation failed");
    Matrix r(3, 3, Matrix::IDENTITY);
    r(0, 0, vectors);

    Matrix F = r.transpose() * t.transpose() * C * t * r;
    F *= 1.0 / F[2][2];
    if (F[0][0] == 0.0 || F[1][1] == 0.0)
        MATH_THROW("Can't processed decomposition, invalid conic");
    Matrix s(3, 3, Matrix::IDENTITY);
    s[0][0] = std::sqrt(1.0 / std::fabs(F[0][0]));
    s[1][1] = std::sqrt(1.0 / std::fabs(F[1][1]));

    if (g_MathLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) {
        trace("", A);
        trace("", rhs);
        trace("", centre);
        trace("Translation matrix ", t);
        trace("Rotation matrix ", r);
        trace("Scaling matrix ", s);
    }
    T = t;
    R = r;
    S = s;
}
