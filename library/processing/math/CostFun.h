#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Residual function of a non-linear least-squares problem: m residuals of n
// parameters and their m x n Jacobian (row i = residual i, column j =
// parameter j). A derived class calls initCostFun once it knows its sizes,
// writes residual i at _vFunValue[i] in computeFunValue and either fills
// _mJacValue in computeAnaJacValue or selects forward differences with
// setBoolAnaDer(false). Both buffers arrive zero-filled (unless the class
// writes every value, setWritesEveryValue) and stay valid until the next
// evaluation. Everything raises "Call init before use" until
// initCostFun has run.
class CostFun {
public:
    CostFun();
    virtual ~CostFun();

    // Residuals at x (n values).
    virtual const Vector& getFunValue(const Vector& x);
    // Jacobian at x, analytic or by forward differences.
    virtual const Matrix& getJacValue(const Vector& x);
    // For a cost function that forms the normal equations of its analytic
    // Jacobian J at x itself, without keeping J: the upper triangle of
    // A = J^T J (row-major, leading dimension lda) and g = J^T f, f the m
    // residuals at x, summed in an order of its own. False, with nothing
    // written, when it does not (the default).
    bool getNormalEquations(const Vector& x, const double* f, double* A, int lda, double* g);
    // The sum of the squares of the residuals of the last getFunValue, added
    // in index order as Vector::dot adds them, where the cost function formed
    // it with the residuals; false otherwise.
    bool lastSumOfSquares(double& squares) const
    {
        if (!_bSquaresKnown) return false;
        squares = _dSquares;
        return true;
    }

    void setBoolAnaDer(bool anaDer) { _bAnaDer = anaDer; }
    // For a derived class that writes every residual and every element of
    // its analytic Jacobian: the buffers are then not cleared before each
    // evaluation.
    void setWritesEveryValue(bool every) { _bWritesEvery = every; }
    // For a derived class whose RMS and SEUW are those of its residuals
    // (computeRMS and computeSEUW as here): a solver may then take both from
    // residuals it already holds at the same point.
    void setRmsOfResiduals(bool plain) { _bRmsOfResiduals = plain; }
    bool rmsOfResiduals() const { return _bRmsOfResiduals; }
    bool getBoolAnaDer() const { return _bAnaDer; }
    unsigned int getNbEquations() const;
    unsigned int getNbVariables() const;
    // sqrt(f.f / m) at x.
    double getRMS(const Vector& x);
    // sqrt(f.f / (m - n)) at x; -1 when n >= m.
    double getSEUW(const Vector& x);

    // For a cost function whose counted equations change while it is
    // minimised (a data filter, an outlier rule); by default they never do.
    // Asked after each Jacobian: true when that evaluation changed them, so
    // that residuals computed before it are stale; the answer is given once.
    virtual bool equationsChanged();
    // Asked at the end point x of a minimisation: when resumable (it ended
    // where it could make no further progress, not at a limit), the cost
    // function may change its equations there, and x with them, and answer
    // true; the minimisation then resumes from x. Otherwise it must leave the
    // equations as they are.
    virtual bool reviseEquations(Vector& x, bool resumable);

protected:
    // m residuals (m > 0), n parameters (may be 0).
    virtual void initCostFun(const unsigned int& nbEquations, const unsigned int& nbVariables);
    virtual void computeFunValue(const Vector& x) = 0;
    // Forward differences through getFunValue, step |x_i| * 2^-26 (2^-26 at 0).
    virtual void computeNumJacValue(const Vector& x);
    // Raises "Not yet implemented".
    virtual void computeAnaJacValue(const Vector& x);
    // See getNormalEquations; false by default.
    virtual bool computeNormalEquations(const Vector& x, const double* f, double* A, int lda,
                                        double* g);
    virtual double computeRMS(const Vector& x);
    virtual double computeSEUW(const Vector& x);

    // For computeFunValue: the sum of the squares of the residuals it wrote,
    // in index order (see lastSumOfSquares).
    void setSumOfSquares(double squares)
    {
        _dSquares = squares;
        _bSquaresKnown = true;
    }

    void checkInit() const;
    // "Invalid parameter size" unless x holds getNbVariables() values.
    void checkParamSize(const Vector& x) const;

    Vector _vFunValue;
    Matrix _mJacValue;

private:
    bool _bInit = false;
    bool _bAnaDer = true;
    bool _bWritesEvery = false;
    bool _bRmsOfResiduals = false;
    bool _bSquaresKnown = false;
    double _dSquares = 0.0;
};
