#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Frame of a discrete Kalman filter with state x (a parameters), control u
// (c inputs), observation z (b values) and an implicit observation model
// h(x, z) = 0 of d equations. Derived classes give the model (state and
// observation functions with their Jacobians) and the two filter steps.
//
// Cycle: setParams and setParamsCov once; then per cycle setCtrl, predict,
// setObs (optionally checkObsCov), update, and read getStatus, getParams,
// getParamsCov.
class Kalman {
public:
    enum KlStatus {
        KL_OK = 0,
        KL_BAD_ARGUMENT = 1,
        KL_NB_ITERATIONS = 2,
        KL_MATRIX_INVERSION = 3,
        KL_MEMORY_ALLOCATION = 4
    };

    // Function of two vectors into a third, differentiated by Jacobien with
    // respect to its first argument.
    using VectorFunction = void (Kalman::*)(Vector&, Vector&, Vector&);

    Kalman();
    Kalman(int dimParams, int dimObs, int dimCtrl, int dimObsFct);
    // Copies share every vector and matrix (copy on write).
    Kalman(const Kalman& other);
    Kalman& operator=(const Kalman& other);
    virtual ~Kalman();

    // Model.
    virtual void jacObsFctParams(Vector& x, Vector& z, Matrix& H) = 0;    // d x a
    virtual void jacObsFctObs(Vector& x, Vector& z, Matrix& J) = 0;       // d x b
    virtual void jacStateFctParams(Vector& x, Vector& u, Matrix& F) = 0;  // a x a
    virtual void jacStateFctCtrl(Vector& x, Vector& u, Matrix& G) = 0;    // a x c
    virtual void stateFct(Vector& x, Vector& u, Vector& out) = 0;         // a values
    virtual void obsFct(Vector& x, Vector& z, Vector& out) = 0;           // d values

    // Filter steps.
    virtual void predict() = 0;
    virtual void update() = 0;

    // P- := P0 and P := P- (one shared copy).
    virtual void setParamsCov(const Matrix& P0);
    // x- := x0 and x := x-.
    virtual void setParams(const Vector& x0);
    virtual Matrix& getParamsCov();
    virtual Matrix& getPredParamsCov();
    virtual Vector& getParams();
    virtual Vector& getPredParams();
    virtual void setCtrl(const Vector& u, const Matrix& Qu);
    virtual void setObs(const Vector& z, const Matrix& R);
    virtual Matrix& getObsCov();
    virtual Vector& getObs();

    int getDimParams() const { return _dimParams; }
    int getDimObs() const { return _dimObs; }
    int getDimCtrl() const { return _dimCtrl; }
    int getDimObsFct() const { return _dimObsFct; }
    // Each re-sizes (zero-filled) every vector and matrix whose shape
    // involves that dimension.
    void setDimParams(int n);
    void setDimObs(int n);
    void setDimCtrl(int n);
    void setDimObsFct(int n);

    void setNbIterMax(int n) { _nbIterMax = n; }
    int getNbIterMax() const { return _nbIterMax; }
    void setTolerance(double tolerance) { _tolerance = tolerance; }
    double getTolerance() const { return _tolerance; }
    int getNbIter() const { return _nbIter; }
    KlStatus getStatus() const { return _status; }
    const char* getStatusMessage() const;

    // Raises every diagonal element of R below floor to floor.
    void checkObsCov(double floor);

    // Adapters that put the argument to differentiate first.
    void ptStateFctParams(Vector& x, Vector& u, Vector& out);
    void ptStateFctCtrl(Vector& u, Vector& x, Vector& out);
    void ptObsFctParams(Vector& x, Vector& z, Vector& out);
    void ptObsFctObs(Vector& z, Vector& x, Vector& out);

    // Forward-difference Jacobian (m x n, given with that shape) of fn with
    // respect to x (n elements); fx holds fn at x. The step of element i is
    // |x_i| sqrt(max(|eps|, 2^-52)), or sqrt(max(|eps|, 2^-52)) where that
    // falls below 2^-52. x is left as it came.
    void Jacobien(VectorFunction fn, int n, Vector& x, Vector fixed, int m, Vector& fx, Matrix& jac,
                  double eps);

protected:
    int _dimParams = 0;  // a
    int _dimObs = 0;     // b
    int _dimCtrl = 0;    // c
    int _dimObsFct = 0;  // d
    int _nbIter = 0;
    int _nbIterMax = 50;
    double _tolerance = 1.4901161193847656e-08;  // sqrt(2^-52)
    KlStatus _status = KL_OK;
    Matrix _K;            // gain, a x d
    Matrix _Qu;           // control covariance, c x c
    Matrix _R;            // observation covariance, b x b
    Matrix _P;            // parameters covariance after an update, a x a
    Matrix _Ppred;        // predicted covariance, a x a
    Vector _x;            // parameters after an update, a
    Vector _xPred;        // predicted parameters, a
    Vector _z;            // observation, b
    Vector _u;            // control, c
    Vector _obsFctValue;  // h at the last iterate, then the linearised innovation, d
    Matrix _H;            // dh/dx, d x a
    Matrix _J;            // dh/dz, d x b
    Matrix _F;            // df/dx, a x a
    Matrix _G;            // df/du, a x c
};
