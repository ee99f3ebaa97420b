/*
 * Estimates the fixed transform X in A X = X B from paired motions, either in closed form or by
 * iterative refinement. Both estimators pack the motions into 12-value data with buildData and
 * report residuals through rotationResiduals. The linear one solves the rotation first, because
 * the translation equations contain it; its parameters have the layout that the non-linear one
 * starts from. The resulting transform can be read only after a successful estimation.
 */
#include "vision/sightkit/HandEyeCali.h"

#include <cmath>

#include "library/processing/math/MatrixR.h"
#include "library/processing/math/SVDSolver.h"
#include "library/processing/math/VectorR.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

// The four parts of a datum; sub-vector reads refuse a short datum.
struct MotionPair {
    explicit MotionPair(const Vector& d) : a(d(0, 3)), tA(d(3, 3)), b(d(6, 3)), tB(d(9, 3)) {}
    Vector a, tA, b, tB;
};

std::vector<Vector> buildData(const std::vector<MatrixTH>& motionsA,
                              const std::vector<MatrixTH>& motionsB)
{
    if (motionsA.size() != motionsB.size()) SIGHTKIT_THROW("Uncompatible data colls, sizes differ");
    std::vector<Vector> data;
    data.reserve(motionsA.size());
    for (size_t k = 0; k < motionsA.size(); ++k) {
        Vector d(12);
        d(0, motionsA[k].getVectorR());
        d(3, motionsA[k].getVectorPos());
        d(6, motionsB[k].getVectorR());
        d(9, motionsB[k].getVectorPos());
        data.push_back(d);
    }
    return data;
}

MatrixR rotation(const Vector& rotVec)
{
    return MatrixR(VectorR(rotVec));
}

// Uses only the rotation half of params. residuals is not resized here, so it must already hold
// one slot per datum.
void rotationResiduals(const Vector& params, const std::vector<Vector>& data, Vector& residuals)
{
    const MatrixR rX = rotation(params(0, 3));
    for (size_t k = 0; k < data.size(); ++k) {
        const MotionPair m(data[k]);
        residuals[static_cast<unsigned int>(k)] = (m.a - rX * m.b).length();
    }
}

// Solves m x = c in least squares; false when m has rank below 3.
bool solveFullRank(const Matrix& m, const Vector& c, Vector& x)
{
    SVDSolver solver;
    solver.solve(m, c);
    // Below rank 3 some direction of x is free, and the least-squares answer would be an arbitrary
    // pick; x is left untouched then.
    if (solver.getMatRank() < 3) return false;
    x = solver.getVecSol();
    return true;
}

}  // namespace

LHandEyeCali::LHandEyeCali()
{
    init(6, 2);
}

LHandEyeCali::~LHandEyeCali() = default;

void LHandEyeCali::setMatrixTHColls(const std::vector<MatrixTH>& motionsA,
                                    const std::vector<MatrixTH>& motionsB)
{
    setDataColl(buildData(motionsA, motionsB));
}

const MatrixTH& LHandEyeCali::getEstimMatrixTH() const
{
    if (!_bEstimated) SIGHTKIT_THROW("Call estim before use");
    return _mX;
}

bool LHandEyeCali::computeVecR(const std::vector<Vector>& data, Vector& rotVec) const
{
    // a - b = x × (a + b), written as [a + b]x x = b - a. The third row of
    // the cross-product matrix is kept: without it, motions whose sums a + b
    // lie in the plane z = 0 would leave x_x and x_y undetermined.
    const int n = static_cast<int>(data.size());
    Matrix m(3 * n, 3, Matrix::ZERO);
    Vector c(3 * n);
    for (int k = 0; k < n; ++k) {
        const MotionPair p(data[static_cast<size_t>(k)]);
        const Vector s = p.a + p.b, r = p.b - p.a;
        double* row0 = m[3 * k];
        double* row1 = m[3 * k + 1];
        double* row2 = m[3 * k + 2];
        row0[1] = -s[2];
        row0[2] = s[1];
        row1[0] = s[2];
        row1[2] = -s[0];
        row2[0] = -s[1];
        row2[1] = s[0];
        c[3 * k] = r[0];
        c[3 * k + 1] = r[1];
        c[3 * k + 2] = r[2];
    }
    Vector x;
    if (!solveFullRank(m, c, x)) return false;
    const double len = x.length();
    // The length of x is tan(theta / 2), so a length of 1 gives 2 atan(1) = pi / 2. The angle runs
    // from 0 up to pi.
    const double angle = 2.0 * std::atan(len);
    // A zero x means no rotation and has no axis to scale, so the division is avoided.
    rotVec = len != 0.0 ? x * (angle / len) : Vector(3);
    return true;
}

bool LHandEyeCali::computeVecPos(const std::vector<Vector>& data, const Vector& rotVec,
                                 Vector& pos) const
{
    const MatrixR rX = rotation(rotVec);
    const int n = static_cast<int>(data.size());
    Matrix m(3 * n, 3, Matrix::ZERO);
    Vector c(3 * n);
    const Matrix identity(3, 3, Matrix::IDENTITY);
    for (int k = 0; k < n; ++k) {
        const MotionPair p(data[static_cast<size_t>(k)]);
        m(3 * k, 0, rotation(p.a) - identity);
        c(3 * k, rX * p.tB - p.tA);
    }
    return solveFullRank(m, c, pos);
}

bool LHandEyeCali::computeEstimation(const std::vector<Vector>& data)
{
    Vector rotVec, pos;
    // The order matters, as computeVecPos needs rotVec. Members are written only after both solves
    // succeed, so a failure keeps the earlier values.
    if (!computeVecR(data, rotVec) || !computeVecPos(data, rotVec, pos)) return false;
    Vector params(6);
    params(0, rotVec);
    params(3, pos);
    MatrixTH x;
    x.setMatrixRot(VectorR(rotVec));
    x.setVectorPos(pos);
    _vEstimParams = params;
    _mX = x;
    return true;
}

void LHandEyeCali::computeResiduals(const Vector& params, Vector& residuals) const
{
    rotationResiduals(params, getDataColl(), residuals);
}

CFHandEyeCali::CFHandEyeCali()
{
    setBoolAnaDer(false);
}

CFHandEyeCali::~CFHandEyeCali() = default;

void CFHandEyeCali::setDataColl(const std::vector<Vector>& data)
{
    // The cost is sized from the data, so this must run before an evaluation: 2 data give 12
    // equations for 6 unknowns.
    initCostFun(static_cast<unsigned int>(6 * data.size()), 6u);
    _dataColl = data;
}

void CFHandEyeCali::computeFunValue(const Vector& x)
{
    const MatrixR rX = rotation(x(0, 3));
    const Vector tX = x(3, 3);
    const Matrix identity(3, 3, Matrix::IDENTITY);
    for (size_t k = 0; k < _dataColl.size(); ++k) {
        const MotionPair p(_dataColl[k]);
        const int i = static_cast<int>(6 * k);
        _vFunValue(i, p.a - rX * p.b);
        // Datum k fills rows 6k to 6k + 5, rotation first. Radians and translation units are
        // summed in one cost, so the unit chosen for translations sets their weight against the
        // rotation.
        _vFunValue(i + 3, (rotation(p.a) - identity) * tX - rX * p.tB + p.tA);
    }
}

NLHandEyeCali::NLHandEyeCali() : _pCostFun(new CFHandEyeCali)
{
    // The base takes ownership of the cost function; the pointer kept here is only for passing it
    // data and must not be deleted.
    init(6, 2, _pCostFun);
}

NLHandEyeCali::~NLHandEyeCali() = default;

void NLHandEyeCali::setMatrixTHColls(const std::vector<MatrixTH>& motionsA,
                                     const std::vector<MatrixTH>& motionsB)
{
    setDataColl(buildData(motionsA, motionsB));
}

const MatrixTH& NLHandEyeCali::getEstimMatrixTH() const
{
    if (!_bEstimated) SIGHTKIT_THROW("Call estim before use");
    return _mX;
}

void NLHandEyeCali::computeResiduals(const Vector& params, Vector& residuals) const
{
    rotationResiduals(params, getDataColl(), residuals);
}

// Rebuilds the transform from the fitted parameters, so that getEstimMatrixTH agrees with them.
bool NLHandEyeCali::postProcessing(const std::vector<Vector>&)
{
    MatrixTH x;
    x.setMatrixRot(VectorR(_vEstimParams(0, 3)));
    x.setVectorPos(_vEstimParams(3, 3));
    _mX = x;
    return true;
}

void NLHandEyeCali::initCostFun(const std::vector<Vector>& data)
{
    _pCostFun->setDataColl(data);
}

}  // namespace vis
