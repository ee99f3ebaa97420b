/*
 * Holds the filter's storage and accessors and a numerical differentiator; the model and the two
 * steps come from derived classes. State and covariance exist twice, as predicted and as updated
 * values, so that a step can read one pair and write the other. The four dimensions fix the
 * shapes, so they are set before the data: resizing discards what the affected members held.
 */
#include "library/processing/math/Kalman.h"

#include <algorithm>
#include <cmath>

namespace {
const double kMachineEpsilon = 2.220446049250313e-16;  // 2^-52
}  // namespace

Kalman::Kalman() = default;

Kalman::Kalman(int dimParams, int dimObs, int dimCtrl, int dimObsFct)
    : _dimParams(dimParams),
      _dimObs(dimObs),
      _dimCtrl(dimCtrl),
      _dimObsFct(dimObsFct),
      _K(dimParams, dimObsFct),
      _Qu(dimCtrl, dimCtrl),
      _R(dimObs, dimObs),
      _P(dimParams, dimParams),
      _Ppred(dimParams, dimParams),
      _x(dimParams),
      _xPred(dimParams),
      _z(dimObs),
      _u(dimCtrl),
      _obsFctValue(dimObsFct),
      _H(dimObsFct, dimParams),
      _J(dimObsFct, dimObs),
      _F(dimParams, dimParams),
      _G(dimParams, dimCtrl)
{
}

Kalman::Kalman(const Kalman& other) = default;

Kalman& Kalman::operator=(const Kalman& other) = default;

Kalman::~Kalman() = default;

void Kalman::setParamsCov(const Matrix& P0)
{
    // Both copies start from P0, so the first step finds it whether it reads _P or _Ppred.
    _Ppred = P0;
    _P = _Ppred;
}

void Kalman::setParams(const Vector& x0)
{
    _xPred = x0;
    _x = _xPred;
}

Matrix& Kalman::getParamsCov()
{
    return _P;
}

Matrix& Kalman::getPredParamsCov()
{
    return _Ppred;
}

Vector& Kalman::getParams()
{
    return _x;
}

Vector& Kalman::getPredParams()
{
    return _xPred;
}

void Kalman::setCtrl(const Vector& u, const Matrix& Qu)
{
    _u = u;
    _Qu = Qu;
}

void Kalman::setObs(const Vector& z, const Matrix& R)
{
    _z = z;
    _R = R;
}

Matrix& Kalman::getObsCov()
{
    return _R;
}

Vector& Kalman::getObs()
{
    return _z;
}

void Kalman::setDimParams(int n)
{
    // State and covariance are lost here, so setParams and setParamsCov have to follow; _u, _Qu,
    // _z and _R do not depend on this size and keep their values.
    _dimParams = n;
    _x = Vector(n);
    _xPred = Vector(n);
    _K = Matrix(n, _dimObsFct);
    _P = Matrix(n, n);
    _Ppred = Matrix(n, n);
    _H = Matrix(_dimObsFct, n);
    _F = Matrix(n, n);
    _G = Matrix(n, _dimCtrl);
}

void Kalman::setDimObs(int n)
{
    _dimObs = n;
    _z = Vector(n);
    _R = Matrix(n, n);
    _J = Matrix(_dimObsFct, n);
}

void Kalman::setDimCtrl(int n)
{
    _dimCtrl = n;
    _u = Vector(n);
    _Qu = Matrix(n, n);
    _G = Matrix(_dimParams, n);
}

void Kalman::setDimObsFct(int n)
{
    _dimObsFct = n;
    _obsFctValue = Vector(n);
    _K = Matrix(_dimParams, n);
    _H = Matrix(n, _dimParams);
    _J = Matrix(n, _dimObs);
}

const char* Kalman::getStatusMessage() const
{
    switch (_status) {
        case KL_OK:
            return "OK";
        case KL_BAD_ARGUMENT:
            return "Bad Argument Error";
        case KL_NB_ITERATIONS:
            return "Number Iterations Error";
        case KL_MATRIX_INVERSION:
            return "Matrix Inversion Error";
        default:
            return "Memory Allocation Error";
    }
}

void Kalman::checkObsCov(double floor)
{
    // setObs replaces _R, so the floor has to be applied again after each observation. With floor
    // 0.5, a diagonal of 0.1 and 2 becomes 0.5 and 2.
    for (int i = 0; i < _R.getCol(); ++i) {
        if (floor > _R.at(i, i)) {
            _R.at(i, i) = floor;
        }
    }
}

void Kalman::ptStateFctParams(Vector& x, Vector& u, Vector& out)
{
    stateFct(x, u, out);
}

void Kalman::ptStateFctCtrl(Vector& u, Vector& x, Vector& out)
{
    // Jacobien perturbs its first argument, so this order yields df/du where ptStateFctParams
    // yields df/dx.
    stateFct(x, u, out);
}

void Kalman::ptObsFctParams(Vector& x, Vector& z, Vector& out)
{
    obsFct(x, z, out);
}

void Kalman::ptObsFctObs(Vector& z, Vector& x, Vector& out)
{
    obsFct(x, z, out);
}

void Kalman::Jacobien(VectorFunction fn, int n, Vector& x, Vector fixed, int m, Vector& fx,
                      Matrix& jac, double eps)
{
    // With eps 0, s is 2^-26, about 1.5e-8: an element of 4 moves by about 6e-8, and an element of
    // 0 by s itself, which keeps the divisor below from being zero.
    const double s = std::sqrt(std::max(std::fabs(eps), kMachineEpsilon));
    const Vector& f0 = fx;
    Vector t(m);
    for (int i = 0; i < n; ++i) {
        const double xi = x[i];
        double h = std::fabs(xi) * s;
        if (h < kMachineEpsilon) {
            h = s;
        }
        x[i] = xi + h;
        (this->*fn)(x, fixed, t);
        // Restored from the saved value, since subtracting h could leave a rounding error that
        // shifts the later columns.
        x[i] = xi;
        for (int j = 0; j < m; ++j) {
            jac.at(j, i) = (t[j] - f0[j]) / h;
        }
    }
}
