#include "library/processing/math/LinearAlgebra.h"

#include <lapack.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double kEpsilon = 2.220446049250313e-16;  // 2^-52

[[noreturn]] void linearAlgebraLapackInvalidParameter()
{
    MATH_THROW("Internal error, Lapack report invalid parameter value");
}

// Layout between the row-major Matrix and LAPACK's column-major arrays. The
// row-major array of an m x n matrix, read column-major with leading dimension
// n, is its n x m transpose. General routines get a column-major copy of A;
// square routines (LU, symmetric, Cholesky) get a plain copy of A's array and
// so work on A^T, which the callers use on purpose.
namespace layout {

// A in column-major order, leading dimension rows(A).
std::vector<double> toColumnMajor(const Matrix& A)
{
    const int m = A.getRow(), n = A.getCol();
    std::vector<double> a(static_cast<std::size_t>(m) * n);
    const double* p = A.data();
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            a[i + static_cast<std::size_t>(j) * m] = p[static_cast<std::size_t>(i) * n + j];
    return a;
}

// New rows x cols matrix from column-major p with leading dimension ld.
Matrix fromColumnMajor(const double* p, int ld, int rows, int cols)
{
    Matrix M(rows, cols, Matrix::NO_INIT);
    double* q = M.data();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            q[static_cast<std::size_t>(i) * cols + j] = p[i + static_cast<std::size_t>(j) * ld];
    return M;
}

// Turns the column-major rows x cols array p (leading dimension rows) into the
// row-major array of the same matrix, in place; square arrays without a
// temporary.
void toRowMajorInPlace(double* p, int rows, int cols)
{
    if (rows == cols) {
        for (int i = 0; i < rows; ++i)
            for (int j = i + 1; j < cols; ++j)
                std::swap(p[i + static_cast<std::size_t>(j) * rows],
                          p[j + static_cast<std::size_t>(i) * rows]);
        return;
    }
    const std::vector<double> c(p, p + static_cast<std::size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            p[static_cast<std::size_t>(i) * cols + j] = c[i + static_cast<std::size_t>(j) * rows];
}

// Copy of A's own array (LAPACK sees A^T).
std::vector<double> ownArray(const Matrix& A)
{
    return std::vector<double>(A.data(), A.data() + A.size());
}

}  // namespace layout

// Runs call(work, lwork, info) as a workspace query, then with a zero-filled
// work array of the optimal size. A non-zero query status or a negative status
// of the computing call raises; a positive one is returned.
template <class Call>
lapack_int withWorkspace(Call call)
{
    lapack_int info = 0;
    lapack_int lwork = -1;
    double query = 0.0;
    call(&query, &lwork, &info);
    if (info != 0) linearAlgebraLapackInvalidParameter();
    lwork = std::max<lapack_int>(1, static_cast<lapack_int>(query));
    std::vector<double> work(lwork, 0.0);
    call(work.data(), &lwork, &info);
    if (info < 0) linearAlgebraLapackInvalidParameter();
    return info;
}

// The same for a call whose optimal workspace depends on its shape key only:
// the query runs once per key and thread (for small matrices it costs about
// as much as the computation).
struct WorkspaceKey {
    char job;
    lapack_int m, n, extra;
    bool operator==(const WorkspaceKey& o) const
    {
        return job == o.job && m == o.m && n == o.n && extra == o.extra;
    }
};

template <class Call>
lapack_int withKnownWorkspace(const WorkspaceKey& key, Call call)
{
    struct Known {
        WorkspaceKey key;
        lapack_int lwork;
    };
    thread_local std::vector<Known> known;
    lapack_int lwork = -1;
    const auto hit =
        std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.key == key; });
    if (hit != known.end()) {
        lwork = hit->lwork;
    } else {
        lapack_int info = 0;
        double query = 0.0;
        call(&query, &lwork, &info);
        if (info != 0) linearAlgebraLapackInvalidParameter();
        lwork = std::max<lapack_int>(1, static_cast<lapack_int>(query));
        if (known.size() >= 16) known.erase(known.begin());
        known.push_back(Known{key, lwork});
    }
    std::vector<double> work(lwork, 0.0);
    lapack_int info = 0;
    call(work.data(), &lwork, &info);
    if (info < 0) linearAlgebraLapackInvalidParameter();
    return info;
}

double conditionOf(const Vector& S)
{
    const double* s = S.data();
    const double last = s[S.size() - 1];
    return last == 0.0 ? -1.0 : s[0] / last;
}

// 1 / s, or 0 for a zero value.
std::vector<double> pseudoInverted(const Vector& S)
{
    std::vector<double> r(S.size());
    const double* s = S.data();
    for (std::size_t l = 0; l < r.size(); ++l) r[l] = s[l] != 0.0 ? 1.0 / s[l] : 0.0;
    return r;
}

void checkSquare(const Matrix& A)
{
    if (A.getRow() != A.getCol()) MATH_THROW("Invalid matrix size, need square matrix");
}

bool hasShape(const Matrix& M, int rows, int cols)
{
    return M.getRow() == rows && M.getCol() == cols;
}

// Pseudo-inverse from a column-major copy a (m x n, leading dimension m) of A
// whose first k rows hold V^T, the column-major U (m x k) and the cut S:
// invA = V diag(S+) U^T. Each element sums its k products in increasing l
// from zero, as the matrix product V * (diag(S+) U^T) does.
Matrix pseudoInverse(const std::vector<double>& a, const std::vector<double>& u, const Vector& S,
                     int m, int n)
{
    const int k = S.getSize();
    const std::vector<double> sp = pseudoInverted(S);
    // w(l, j) = S+[l] U(j, l): U column l is contiguous in u.
    std::vector<double> w(static_cast<std::size_t>(k) * m);
    for (int l = 0; l < k; ++l)
        for (int j = 0; j < m; ++j)
            w[static_cast<std::size_t>(l) * m + j] = sp[l] * u[j + static_cast<std::size_t>(l) * m];
    Matrix r(n, m, Matrix::NO_INIT);
    double* pr = r.data();
    for (int i = 0; i < n; ++i) {
        // V(i, l) = V^T(l, i), at a[l + i * m].
        const double* vi = a.data() + static_cast<std::size_t>(i) * m;
        for (int j = 0; j < m; ++j) {
            double t = 0.0;
            for (int l = 0; l < k; ++l) t += vi[l] * w[static_cast<std::size_t>(l) * m + j];
            pr[static_cast<std::size_t>(i) * m + j] = t;
        }
    }
    return r;
}

// The SVD steps shared by both svdInverse: S and U of A, V^T over the copy.
lapack_int svdForInverse(const Matrix& A, std::vector<double>& a, std::vector<double>& u, Vector& S)
{
    const lapack_int m = A.getRow(), n = A.getCol(), k = std::min(m, n);
    a = layout::toColumnMajor(A);
    S = Vector(k, Vector::ZERO);
    u.assign(static_cast<std::size_t>(m) * k, 0.0);
    double* s = S.data();
    double vt = 0.0;
    return withKnownWorkspace(WorkspaceKey{'I', m, n, 0}, [&](double* work, const lapack_int* lwork,
                                                              lapack_int* info) {
        LAPACK_dgesvd("S", "O", &m, &n, a.data(), &m, s, u.data(), &m, &vt, &k, work, lwork, info);
    });
}

}  // namespace

bool svdSolve(const Matrix& A, const Vector& B, Vector& X, unsigned int& rank, double& cond,
              double rcond)
{
    const lapack_int m = A.getRow(), n = A.getCol();
    if (m < n) MATH_THROW("Invalid matrix size, need m >= n");
    if (B.getSize() != m) MATH_THROW("Invalid vector B size");
    if (X.getSize() != n) MATH_THROW("Invalid vector X size");
    rank = 0;
    cond = 1.0;
    if (m == 0 || n == 0) return true;
    std::vector<double> a = layout::toColumnMajor(A);
    if (rcond < 0.0) rcond = kEpsilon;
    std::vector<double> b(B.data(), B.data() + m);
    Vector S(n, Vector::ZERO);
    double* s = S.data();
    const lapack_int nrhs = 1;
    lapack_int r = 0;
    const lapack_int info = withWorkspace([&](double* work, const lapack_int* lwork,
                                              lapack_int* info) {
        LAPACK_dgelss(&m, &n, &nrhs, a.data(), &m, b.data(), &m, s, &rcond, &r, work, lwork, info);
    });
    if (info > 0) return false;
    X = Vector(b.data(), n);
    rank = static_cast<unsigned int>(r);
    cond = conditionOf(S);
    return true;
}

bool svdSolve(const Matrix& A, Vector& X, unsigned int& rank, double& cond, double rcond)
{
    const lapack_int m = A.getRow(), n = A.getCol();
    if (m < n) MATH_THROW("Invalid matrix size, need m >= n");
    if (X.getSize() != n) MATH_THROW("Invalid vector X size");
    rank = 0;
    cond = 1.0;
    if (m == 0 || n == 0) return true;
    std::vector<double> a = layout::toColumnMajor(A);
    if (rcond < 0.0) rcond = kEpsilon;
    Vector S(n, Vector::ZERO);
    double* s = S.data();
    double u = 0.0, vt = 0.0;
    const lapack_int info =
        withWorkspace([&](double* work, const lapack_int* lwork, lapack_int* info) {
            LAPACK_dgesvd("N", "O", &m, &n, a.data(), &m, s, &u, &m, &vt, &n, work, lwork, info);
        });
    if (info > 0) {
        X = Vector(n, Vector::ZERO);
        return false;
    }
    // The last row of V^T, row n - 1 of the column-major array.
    Vector x(n, Vector::NO_INIT);
    double* px = x.data();
    for (lapack_int c = 0; c < n; ++c) px[c] = a[(n - 1) + static_cast<std::size_t>(c) * m];
    X = x;
    if (s[0] != 0.0) {
        const double t = std::max(rcond, rcond * s[0]);
        lapack_int r = n;
        while (r > 0 && s[r - 1] <= t) --r;
        rank = static_cast<unsigned int>(r);
    }
    cond = conditionOf(S);
    return true;
}

namespace {

// Both SVDs, written into the callers' storage (private copies made only when
// shared): U (m x ucols) comes column-major and is turned row-major in place;
// V^T (vrows x n) written column-major with leading dimension vrows into V's
// row-major n x vrows array is V itself.
bool svdInto(const char* job, const Matrix& A, int ucols, int vrows, Matrix& U, Vector& S,
             Matrix& V)
{
    const lapack_int m = A.getRow(), n = A.getCol();
    std::vector<double> a = layout::toColumnMajor(A);
    double* pu = U.data();
    double* ps = S.data();
    double* pv = V.data();
    const lapack_int ldvt = vrows;
    const lapack_int info = withKnownWorkspace(
        WorkspaceKey{job[0], m, n, ldvt},
        [&](double* work, const lapack_int* lwork, lapack_int* info) {
            LAPACK_dgesvd(job, job, &m, &n, a.data(), &m, ps, pu, &m, pv, &ldvt, work, lwork, info);
        });
    if (info > 0) {
        U.zeroed();
        S.zeroed();
        V.zeroed();
        return false;
    }
    layout::toRowMajorInPlace(pu, m, ucols);
    return true;
}

}  // namespace

bool svd(const Matrix& A, Matrix& U, Vector& S, Matrix& V)
{
    const int m = A.getRow(), n = A.getCol(), k = std::min(m, n);
    if (!hasShape(U, m, k)) MATH_THROW("Invalid matrix U size");
    if (!hasShape(V, n, k)) MATH_THROW("Invalid matrix V size");
    if (S.getSize() != k) MATH_THROW("Invalid vector S size");
    if (m == 0 || n == 0) return true;
    return svdInto("S", A, k, k, U, S, V);
}

bool fullSvd(const Matrix& A, Matrix& U, Vector& S, Matrix& V)
{
    const int m = A.getRow(), n = A.getCol(), k = std::min(m, n);
    if (!hasShape(U, m, m)) MATH_THROW("Invalid matrix U size");
    if (!hasShape(V, n, n)) MATH_THROW("Invalid matrix V size");
    if (S.getSize() != k) MATH_THROW("Invalid vector S size");
    if (m == 0 || n == 0) return true;
    return svdInto("A", A, m, n, U, S, V);
}

void singularValuesThreshold(Vector& S, unsigned int& rank, double& cond, double ratio)
{
    rank = 0;
    cond = 1.0;
    const int size = S.getSize();
    if (size == 0) return;
    if (ratio < 0.0) ratio = kEpsilon;
    const double* s = static_cast<const Vector&>(S).data();
    const double t = ratio * s[0];
    int r = size;
    while (r > 0 && s[r - 1] <= t) --r;
    if (r < size)  // written only when a value is cut
        std::fill(S.data() + r, S.data() + size, 0.0);
    rank = static_cast<unsigned int>(r);
    cond = conditionOf(S);
}

void singularValuesThreshold(Vector& S, unsigned int& rank, double& cond,
                             unsigned int nbThresholdedValues)
{
    const unsigned int size = S.size();
    if (nbThresholdedValues > size)
        MATH_THROW("Invalid nbThresholdedValues, value greater than vector s size");
    rank = size - nbThresholdedValues;
    if (nbThresholdedValues > 0) std::fill(S.data() + rank, S.data() + size, 0.0);
    cond = size == 0 ? 1.0 : conditionOf(S);
}

void qrSolve(const Matrix& A, const Vector& B, Vector& X)
{
    const lapack_int m = A.getRow(), n = A.getCol();
    if (m < n) MATH_THROW("Invalid matrix size, need m >= n");
    if (B.getSize() != m) MATH_THROW("Invalid vector B size");
    if (X.getSize() != n) MATH_THROW("Invalid vector X size");
    if (m == 0 || n == 0) return;
    std::vector<double> a = layout::toColumnMajor(A);
    std::vector<double> b(B.data(), B.data() + m);
    const lapack_int nrhs = 1;
    if (withWorkspace([&](double* work, const lapack_int* lwork, lapack_int* info) {
            LAPACK_dgels("N", &m, &n, &nrhs, a.data(), &m, b.data(), &m, work, lwork, info);
        }) != 0)
        linearAlgebraLapackInvalidParameter();
    X = Vector(b.data(), n);
}

void qr(const Matrix& A, Matrix& Q, Matrix& R)
{
    const lapack_int m = A.getRow(), n = A.getCol(), k = std::min(m, n);
    if (!hasShape(Q, m, k)) MATH_THROW("Invalid matrix Q size");
    if (!hasShape(R, k, n)) MATH_THROW("Invalid matrix R size");
    if (m == 0 || n == 0) return;
    std::vector<double> a = layout::toColumnMajor(A);
    std::vector<double> tau(k, 0.0);
    if (withWorkspace([&](double* work, const lapack_int* lwork, lapack_int* info) {
            LAPACK_dgeqrf(&m, &n, a.data(), &m, tau.data(), work, lwork, info);
        }) != 0)
        linearAlgebraLapackInvalidParameter();
    Matrix r(k, n, Matrix::ZERO);
    double* pr = r.data();
    for (lapack_int i = 0; i < k; ++i)
        for (lapack_int j = i; j < n; ++j)
            pr[static_cast<std::size_t>(i) * n + j] = a[i + static_cast<std::size_t>(j) * m];
    if (withWorkspace([&](double* work, const lapack_int* lwork, lapack_int* info) {
            LAPACK_dorgqr(&m, &k, &k, a.data(), &m, tau.data(), work, lwork, info);
        }) != 0)
        linearAlgebraLapackInvalidParameter();
    Q = layout::fromColumnMajor(a.data(), m, m, k);
    R = r;
}

void lq(const Matrix& A, Matrix& L, Matrix& Q)
{
    const lapack_int m = A.getRow(), n = A.getCol(), k = std::min(m, n);
    if (!hasShape(L, m, k)) MATH_THROW("Invalid matrix L size");
    if (!hasShape(Q, k, n)) MATH_THROW("Invalid matrix Q size");
    if (m == 0 || n == 0) return;
    std::vector<double> a = layout::toColumnMajor(A);
    std::vector<double> tau(k, 0.0);
    if (withWorkspace([&](double* work, const lapack_int* lwork, lapack_int* info) {
            LAPACK_dgelqf(&m, &n, a.data(), &m, tau.data(), work, lwork, info);
        }) != 0)
        linearAlgebraLapackInvalidParameter();
    Matrix l(m, k, Matrix::ZERO);
    double* pl = l.data();
    for (lapack_int c = 0; c < k; ++c)
        for (lapack_int r = c; r < m; ++r)
            pl[static_cast<std::size_t>(r) * k + c] = a[r + static_cast<std::size_t>(c) * m];
    if (withWorkspace([&](double* work, const lapack_int* lwork, lapack_int* info) {
            LAPACK_dorglq(&k, &n, &k, a.data(), &m, tau.data(), work, lwork, info);
        }) != 0)
        linearAlgebraLapackInvalidParameter();
    Q = layout::fromColumnMajor(a.data(), m, k, n);
    L = l;
}

namespace {

void checkSquareSystem(const Matrix& A, const Vector& B, const Vector& X)
{
    checkSquare(A);
    if (B.getSize() != A.getRow()) MATH_THROW("Invalid vector B size");
    if (X.getSize() != A.getRow()) MATH_THROW("Invalid vector X size");
}

}  // namespace

bool luSolve(const Matrix& A, const Vector& B, Vector& X)
{
    checkSquareSystem(A, B, X);
    const lapack_int n = A.getRow();
    if (n == 0) return true;
    std::vector<double> a = layout::ownArray(A);
    std::vector<lapack_int> ipiv(n);
    lapack_int info = 0;
    LAPACK_dgetrf(&n, &n, a.data(), &n, ipiv.data(), &info);
    if (info < 0) linearAlgebraLapackInvalidParameter();
    if (info > 0) {
        X.zeroed();
        return false;
    }
    // LAPACK holds the factors of A^T: solve with the transpose.
    Vector x(B.data(), n);
    const lapack_int nrhs = 1;
    LAPACK_dgetrs("T", &n, &nrhs, a.data(), &n, ipiv.data(), x.data(), &n, &info);
    if (info != 0) linearAlgebraLapackInvalidParameter();
    X = x;
    return true;
}

// A square A is required: the decomposition would read outside a wider one.
bool eigenValuesVectors(const Matrix& A, Vector& eigenValues, Matrix& eigenVectors)
{
    const lapack_int n = A.getRow();
    if (eigenValues.getSize() != n) MATH_THROW("Invalid eigenValues vector size");
    if (!hasShape(eigenVectors, n, n)) MATH_THROW("Invalid eigenVectors matrix size");
    checkSquare(A);
    if (n == 0) return true;
    // The arrays of the thread's last call, filled as new ones would be: the
    // pose of each frame takes no heap block here.
    struct Scratch {
        std::vector<double> a, work;
        std::vector<lapack_int> isuppz, iwork;
        // The workspace sizes LAPACK asked for at the last order queried.
        lapack_int queriedN = -1, lwork = 0, liwork = 0;
    };
    thread_local Scratch scratch;
    // Lower triangle of A^T: the upper triangle of A.
    std::vector<double>& a = scratch.a;
    a.assign(A.data(), A.data() + A.size());
    std::vector<lapack_int>& isuppz = scratch.isuppz;
    isuppz.assign(2 * static_cast<std::size_t>(n), 0);
    const double vl = 0.0, vu = 0.0, abstol = -1.0;
    const lapack_int il = 0, iu = 0;
    lapack_int found = 0;
    double* pw = eigenValues.data();
    double* pz = eigenVectors.data();
    lapack_int info = 0;
    // The sizes depend on the order only: asked once per order.
    if (scratch.queriedN != n) {
        lapack_int qwork = -1, qiwork = -1;
        double query = 0.0;
        lapack_int iquery = 0;
        LAPACK_dsyevr("V", "A", "L", &n, a.data(), &n, &vl, &vu, &il, &iu, &abstol, &found, pw, pz,
                      &n, isuppz.data(), &query, &qwork, &iquery, &qiwork, &info);
        if (info != 0) linearAlgebraLapackInvalidParameter();
        scratch.lwork = std::max<lapack_int>(1, static_cast<lapack_int>(query));
        scratch.liwork = std::max<lapack_int>(1, iquery);
        scratch.queriedN = n;
    }
    lapack_int lwork = scratch.lwork, liwork = scratch.liwork;
    std::vector<double>& work = scratch.work;
    work.assign(static_cast<std::size_t>(lwork), 0.0);
    std::vector<lapack_int>& iwork = scratch.iwork;
    iwork.assign(static_cast<std::size_t>(liwork), 0);
    LAPACK_dsyevr("V", "A", "L", &n, a.data(), &n, &vl, &vu, &il, &iu, &abstol, &found, pw, pz, &n,
                  isuppz.data(), work.data(), &lwork, iwork.data(), &liwork, &info);
    if (info < 0) linearAlgebraLapackInvalidParameter();
    if (info > 0) {
        eigenValues.zeroed();
        eigenVectors.zeroed();
        return false;
    }
    layout::toRowMajorInPlace(pz, n, n);
    return true;
}

namespace {

// Cholesky in place of the row-major array of a symmetric matrix, of which it
// reads the upper triangle (the lower one of A^T): the factor U, A = U^T U,
// lands in the upper triangle.
lapack_int cholesky(double* a, lapack_int n)
{
    lapack_int info = 0;
    LAPACK_dpotrf("L", &n, a, &n, &info);
    if (info < 0) linearAlgebraLapackInvalidParameter();
    return info;
}

}  // namespace

bool posDefSolve(const Matrix& A, const Vector& B, Vector& X)
{
    checkSquareSystem(A, B, X);
    const lapack_int n = A.getRow();
    if (n == 0) return true;
    std::vector<double> a = layout::ownArray(A);
    if (cholesky(a.data(), n) > 0) {
        X.zeroed();
        return false;
    }
    X.initVector(B);
    const lapack_int nrhs = 1;
    lapack_int info = 0;
    LAPACK_dpotrs("L", &n, &nrhs, a.data(), &n, X.data(), &n, &info);
    if (info != 0) linearAlgebraLapackInvalidParameter();
    return true;
}

bool posDefDecomp(const Matrix& A, Matrix& U)
{
    checkSquare(A);
    const lapack_int n = A.getRow();
    if (!hasShape(U, n, n)) MATH_THROW("Invalid U matrix size");
    if (n == 0) return true;
    U.initMatrix(A);  // value copy into U's own buffer
    double* u = U.data();
    if (cholesky(u, n) > 0) {
        U.zeroed();
        return false;
    }
    for (lapack_int i = 1; i < n; ++i)
        std::fill(u + static_cast<std::size_t>(i) * n, u + static_cast<std::size_t>(i) * n + i,
                  0.0);
    return true;
}

bool posDefInverse(const Matrix& A, Matrix& invA)
{
    checkSquare(A);
    const lapack_int n = A.getRow();
    if (!hasShape(invA, n, n)) MATH_THROW("Invalid invA matrix size");
    if (n == 0) return true;
    invA.initMatrix(A);
    double* p = invA.data();
    if (cholesky(p, n) > 0) {
        invA.zeroed();
        return false;
    }
    lapack_int info = 0;
    LAPACK_dpotri("L", &n, p, &n, &info);
    if (info != 0) linearAlgebraLapackInvalidParameter();
    // The inverse is in the upper triangle; mirror it.
    for (lapack_int i = 1; i < n; ++i)
        for (lapack_int j = 0; j < i; ++j)
            p[static_cast<std::size_t>(i) * n + j] = p[static_cast<std::size_t>(j) * n + i];
    return true;
}

bool svdInverse(const Matrix& A, Matrix& invA, unsigned int& rank, double& cond, double ratio)
{
    const int m = A.getRow(), n = A.getCol();
    if (!hasShape(invA, n, m)) MATH_THROW("Invalid matrix invA size");
    if (m == 0 || n == 0) return true;
    std::vector<double> a, u;
    Vector S;
    if (svdForInverse(A, a, u, S) > 0) {
        invA = Matrix(n, m, Matrix::ZERO);
        return false;
    }
    singularValuesThreshold(S, rank, cond, ratio);
    invA = pseudoInverse(a, u, S, m, n);
    return true;
}

bool svdInverse(const Matrix& A, Matrix& invA, unsigned int& rank, double& cond,
                unsigned int nbThresholdedValues)
{
    const int m = A.getRow(), n = A.getCol();
    if (!hasShape(invA, n, m)) MATH_THROW("Invalid matrix invA size");
    if (m == 0 || n == 0) return true;
    // Checked before the decomposition, which would be wasted.
    if (nbThresholdedValues > static_cast<unsigned int>(std::min(m, n)))
        MATH_THROW("Invalid nbThresholdedValues, value greater than vector s size");
    std::vector<double> a, u;
    Vector S;
    if (svdForInverse(A, a, u, S) > 0) {
        invA = Matrix(n, m, Matrix::ZERO);
        return false;
    }
    singularValuesThreshold(S, rank, cond, nbThresholdedValues);
    invA = pseudoInverse(a, u, S, m, n);
    return true;
}

void svdInverse(const Matrix& U, const Vector& S, const Matrix& V, Matrix& invA)
{
    const int k = S.getSize();
    if (k != std::min(V.getRow(), U.getRow())) MATH_THROW("Invalid vector S size");
    if (U.getCol() != k) MATH_THROW("Invalid matrix U size");
    if (V.getCol() != k) MATH_THROW("Invalid matrix V size");
    if (!hasShape(invA, V.getRow(), U.getRow())) MATH_THROW("Invalid matrix invA size");
    // invA(i, j) = sum over l of V(i, l) * S+[l] * U(j, l).
    const std::vector<double> sp = pseudoInverted(S);
    Matrix vs(V.getRow(), k, Matrix::NO_INIT);
    double* pvs = vs.data();
    const double* pv = V.data();
    for (std::size_t i = 0, n = vs.size(); i < n; ++i) pvs[i] = pv[i] * sp[i % k];
    invA = vs * U.transpose();
}

void svdCovariance(const Vector& S, const Matrix& V, Matrix& Cov)
{
    const int k = S.getSize();
    if (!hasShape(V, k, k)) MATH_THROW("Invalid matrix V size");
    if (!hasShape(Cov, k, k)) MATH_THROW("Invalid matrix Cov size");
    const double* s = S.data();
    std::vector<double> w(k);
    for (int l = 0; l < k; ++l) w[l] = s[l] != 0.0 ? 1.0 / (s[l] * s[l]) : 0.0;
    Matrix cov(k, k, Matrix::NO_INIT);
    double* c = cov.data();
    const double* v = V.data();
    for (int i = 0; i < k; ++i) {
        const double* vi = v + static_cast<std::size_t>(i) * k;
        for (int j = 0; j <= i; ++j) {
            const double* vj = v + static_cast<std::size_t>(j) * k;
            double sum = 0.0;
            for (int l = 0; l < k; ++l) sum += vi[l] * w[l] * vj[l];
            c[static_cast<std::size_t>(i) * k + j] = sum;
            c[static_cast<std::size_t>(j) * k + i] = sum;
        }
    }
    Cov = cov;
}
