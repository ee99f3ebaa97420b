// Dense linear algebra of Math against direct LAPACK/BLAS calls on the same
// data in the same run. Each pair runs both calls in one loop, alternating
// their order; counters give the mean CPU time of each and ratio = wrapper /
// direct. The reported time is that of one loop pass (both sides, a batch of
// calls each); read the counters. The direct call is given its best case: column-major
// input ready, workspace queried once outside the loop, outputs preallocated; it only copies the
// input that LAPACK overwrites.
#include <benchmark/benchmark.h>
#include <lapack.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// The two trailing size_t parameters are the lengths of the two character arguments, which Fortran
// compilers pass at the end of the list. Calls therefore end in 1, 1.
extern "C" void dgemm_(const char* transa, const char* transb, const lapack_int* m,
                       const lapack_int* n, const lapack_int* k, const double* alpha,
                       const double* a, const lapack_int* lda, const double* b,
                       const lapack_int* ldb, const double* beta, double* c, const lapack_int* ldc,
                       size_t, size_t);

namespace {

// Gives the same matrix for the same seed on every run. The i * j term matters: without it the
// phase would be a sum of a row part and a column part, and such a sine matrix has rank 2 at most.
// The last factor scales the rows by 1, 2 and 3 in turn.
Matrix sampleMatrix(int rows, int cols, double seed)
{
    // The storage starts unfilled, so the loops below must write every element.
    Matrix m(rows, cols, Matrix::NO_INIT);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            m.at(i, j) = std::sin(seed + 0.9 * i * j + 0.3 * j * j + 1.1 * i) * (1 + i % 3);
    return m;
}

// Symmetric positive definite: S^T S + n I.
Matrix spdMatrix(int n)
{
    const Matrix s = sampleMatrix(n, n, 0.4);
    Matrix p = s.transpose() * s;
    // S^T S alone has eigenvalues of zero or more; adding n to the diagonal lifts them all to at
    // least n, which the Cholesky factorization relies on.
    for (int i = 0; i < n; ++i) p.at(i, i) += n;
    return p;
}

// Reorders the elements for LAPACK: element (i, j) goes to i + j * rows. In a 6 x 3 matrix,
// element (1, 2) moves from row-major position 5 to position 13.
std::vector<double> columnMajor(const Matrix& a)
{
    std::vector<double> c(a.size());
    for (int i = 0; i < a.getRow(); ++i)
        for (int j = 0; j < a.getCol(); ++j)
            c[i + static_cast<std::size_t>(j) * a.getRow()] = a.at(i, j);
    return c;
}

// Keeps the matrix's own row-major order, which LAPACK reads as the transpose. That is enough for
// symmetric input, and for the product and the inverse, where a transposed input only gives a
// transposed result.
std::vector<double> ownArray(const Matrix& a)
{
    return std::vector<double>(a.data(), a.data() + a.size());
}

// CPU time of this thread, in seconds: other load on the machine does not
// count against either side.
double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Reads the clock once before and once after the whole batch, so its cost is spread over all the
// calls. The callable is taken by reference, so no copy of it is timed.
template <class Call>
double timeBatch(Call& call, int batch)
{
    const double t0 = threadSeconds();
    for (int b = 0; b < batch; ++b) call();
    return threadSeconds() - t0;
}

// Runs both sides in the same loop, in alternating order, each in batches long
// enough for the clock's cost to vanish at small sizes.
template <class Wrapper, class Direct>
void runPair(benchmark::State& state, Wrapper wrapper, Direct direct)
{
    const int n = static_cast<int>(state.range(0));
    // With the registered sizes this gives 100 calls for n = 3 and 6, 4 for 50 and 1 for 200.
    const int batch = n <= 6 ? 100 : (n <= 50 ? 4 : 1);
    double tw = 0.0, td = 0.0;
    bool wrapperFirst = true;
    for (auto _ : state) {
        double w, d;
        if (wrapperFirst) {
            w = timeBatch(wrapper, batch);
            d = timeBatch(direct, batch);
        } else {
            d = timeBatch(direct, batch);
            w = timeBatch(wrapper, batch);
        }
        // Swapping the order each pass spreads effects such as a warm cache or a changing clock
        // rate evenly over both sides.
        wrapperFirst = !wrapperFirst;
        tw += w;
        td += d;
        // Required in every pass, because sizes() registers these benchmarks with manual time.
        state.SetIterationTime(w + d);  // pacing only; the counters are per call
    }
    // Calls per side: 1000 passes at n = 50 make 4000 calls, so a total of 0.008 s is reported as
    // 2 us. The ratio needs no such division, as both sides make equally many calls.
    const double calls = static_cast<double>(state.iterations()) * batch;
    state.counters["wrapper_us"] = tw / calls * 1e6;
    state.counters["direct_us"] = td / calls * 1e6;
    state.counters["ratio"] = tw / td;
}

void BM_svd(benchmark::State& state)
{
    const lapack_int n = static_cast<lapack_int>(state.range(0));
    const Matrix A = sampleMatrix(n, n, 0.2);
    Matrix U(n, n), V(n, n);
    Vector S(n);

    // The untouched input. dgesvd destroys the array it is given, so each direct call first
    // restores a from here.
    const std::vector<double> acm = columnMajor(A);
    std::vector<double> a(acm.size()), u(acm.size()), vt(acm.size()), s(n);
    // A workspace length of -1 turns the next call into a query: it computes nothing and writes
    // the best length into query, from which work is then sized.
    lapack_int info = 0, lwork = -1;
    double query = 0.0;
    LAPACK_dgesvd("S", "S", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &query,
                  &lwork, &info);
    lwork = static_cast<lapack_int>(query);
    std::vector<double> work(lwork);

    runPair(
        state, [&] { benchmark::DoNotOptimize(svd(A, U, S, V)); },
        [&] {
            std::memcpy(a.data(), acm.data(), acm.size() * sizeof(double));
            LAPACK_dgesvd("S", "S", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n,
                          work.data(), &lwork, &info);
            benchmark::DoNotOptimize(info);
        });
}

void BM_svdSolve(benchmark::State& state)
{
    const lapack_int n = static_cast<lapack_int>(state.range(0));
    const lapack_int m = 2 * n;  // overdetermined, as the fits use it
    const Matrix A = sampleMatrix(m, n, 0.5);
    Vector B(m);
    for (int i = 0; i < m; ++i) B[i] = std::cos(0.7 * i);
    Vector X(n);
    unsigned int rank = 0;
    double cond = 0.0;

    const std::vector<double> acm = columnMajor(A);
    // b has m elements rather than n, as dgelss takes the right-hand side in it and overwrites it
    // with the solution.
    std::vector<double> a(acm.size()), b(m), s(n);
    // dgelss treats singular values at or below rcond times the largest as zero when it determines
    // the rank.
    const double rcond = 2.220446049250313e-16;
    const lapack_int nrhs = 1;
    lapack_int r = 0, info = 0, lwork = -1;
    double query = 0.0;
    LAPACK_dgelss(&m, &n, &nrhs, a.data(), &m, b.data(), &m, s.data(), &rcond, &r, &query, &lwork,
                  &info);
    lwork = static_cast<lapack_int>(query);
    std::vector<double> work(lwork);

    runPair(
        state, [&] { benchmark::DoNotOptimize(svdSolve(A, B, X, rank, cond, -1.0)); },
        [&] {
            std::memcpy(a.data(), acm.data(), acm.size() * sizeof(double));
            // The right-hand side has to be restored as well as the matrix; otherwise the second
            // call would solve for the first one's output. The cast selects the const data(), a
            // plain read.
            std::memcpy(b.data(), static_cast<const Vector&>(B).data(), m * sizeof(double));
            LAPACK_dgelss(&m, &n, &nrhs, a.data(), &m, b.data(), &m, s.data(), &rcond, &r,
                          work.data(), &lwork, &info);
            benchmark::DoNotOptimize(info);
        });
}

void BM_eigenValuesVectors(benchmark::State& state)
{
    const lapack_int n = static_cast<lapack_int>(state.range(0));
    const Matrix A = spdMatrix(n);
    Vector w(n);
    Matrix E(n, n);

    const std::vector<double> own = ownArray(A);
    std::vector<double> a(own.size()), z(own.size()), ev(n);
    // dsyevr stores two indices per eigenvector here, hence 2 * n.
    std::vector<lapack_int> isuppz(2 * n);
    // With range "A" all eigenvalues are wanted and vl, vu, il and iu are not used. An abstol of
    // zero or less selects LAPACK's default tolerance.
    const double vl = 0, vu = 0, abstol = -1.0;
    const lapack_int il = 0, iu = 0;
    // dsyevr needs a real and an integer workspace; both lengths are -1, so a single query answers
    // both, in query and iquery.
    lapack_int found = 0, info = 0, lwork = -1, liwork = -1, iquery = 0;
    double query = 0.0;
    LAPACK_dsyevr("V", "A", "L", &n, a.data(), &n, &vl, &vu, &il, &iu, &abstol, &found, ev.data(),
                  z.data(), &n, isuppz.data(), &query, &lwork, &iquery, &liwork, &info);
    lwork = static_cast<lapack_int>(query);
    liwork = iquery;
    std::vector<double> work(lwork);
    std::vector<lapack_int> iwork(liwork);

    runPair(
        state, [&] { benchmark::DoNotOptimize(eigenValuesVectors(A, w, E)); },
        [&] {
            std::memcpy(a.data(), own.data(), own.size() * sizeof(double));
            LAPACK_dsyevr("V", "A", "L", &n, a.data(), &n, &vl, &vu, &il, &iu, &abstol, &found,
                          ev.data(), z.data(), &n, isuppz.data(), work.data(), &lwork, iwork.data(),
                          &liwork, &info);
            benchmark::DoNotOptimize(info);
        });
}

void BM_posDefDecomp(benchmark::State& state)
{
    const lapack_int n = static_cast<lapack_int>(state.range(0));
    const Matrix A = spdMatrix(n);
    Matrix U(n, n);

    const std::vector<double> own = ownArray(A);
    std::vector<double> a(own.size());
    lapack_int info = 0;

    runPair(
        state, [&] { benchmark::DoNotOptimize(posDefDecomp(A, U)); },
        [&] {
            std::memcpy(a.data(), own.data(), own.size() * sizeof(double));
            // The lower triangle in column-major order is the upper one in row-major order, so a
            // holds an upper factor when read the way Matrix stores it.
            LAPACK_dpotrf("L", &n, a.data(), &n, &info);
            benchmark::DoNotOptimize(info);
        });
}

void BM_product(benchmark::State& state)
{
    const lapack_int n = static_cast<lapack_int>(state.range(0));
    const Matrix A = sampleMatrix(n, n, 0.1);
    const Matrix B = sampleMatrix(n, n, 2.3);
    Matrix C;

    // Row-major C = A B is column-major C^T = B^T A^T: swap the operands.
    const std::vector<double> a = ownArray(A), b = ownArray(B);
    std::vector<double> c(a.size());
    // With beta at zero, dgemm ignores the previous contents of c, so c needs no reset between
    // calls.
    const double one = 1.0, zero = 0.0;

    runPair(
        state,
        [&] {
            C = A * B;
            benchmark::DoNotOptimize(static_cast<const Matrix&>(C).data());
        },
        [&] {
            dgemm_("N", "N", &n, &n, &n, &one, b.data(), &n, a.data(), &n, &zero, c.data(), &n, 1,
                   1);
            benchmark::DoNotOptimize(c.data());
        });
}

void BM_invert(benchmark::State& state)
{
    const lapack_int n = static_cast<lapack_int>(state.range(0));
    // The shift makes the diagonal dominate at larger sizes: for n = 200 it lies between 197 and
    // 203, while the other entries stay within -3 and 3.
    const Matrix A = sampleMatrix(n, n, 0.6) + Matrix(n, n, Matrix::IDENTITY) * double(n);
    Matrix inv;

    const std::vector<double> own = ownArray(A);
    std::vector<double> a(own.size());
    std::vector<lapack_int> ipiv(n);
    lapack_int info = 0, lwork = -1;
    double query = 0.0;
    // The query needs only n, so it can run before any factorization has filled a and ipiv.
    LAPACK_dgetri(&n, a.data(), &n, ipiv.data(), &query, &lwork, &info);
    lwork = static_cast<lapack_int>(query);
    std::vector<double> work(lwork);

    runPair(
        state,
        [&] {
            // invert() works in place, so each call starts again from A, just as the direct side
            // starts with its memcpy.
            inv = A;
            inv.invert();
            benchmark::DoNotOptimize(static_cast<const Matrix&>(inv).data());
        },
        [&] {
            std::memcpy(a.data(), own.data(), own.size() * sizeof(double));
            // The order is fixed: dgetri builds the inverse from the factors and pivots that
            // dgetrf leaves in a and ipiv.
            LAPACK_dgetrf(&n, &n, a.data(), &n, ipiv.data(), &info);
            LAPACK_dgetri(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
            benchmark::DoNotOptimize(info);
        });
}

// Copy, pass and return: one count increment and decrement whatever the size.
// elements_copied counts the elements a copy duplicated (0 when shared).
Matrix passThrough(Matrix m)
{
    return m;
}

void BM_MatrixCopyPassReturn(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix A = sampleMatrix(n, n, 0.3);
    double copied = 0.0;
    for (auto _ : state) {
        const Matrix B = passThrough(A);
        const Matrix C(B);
        // An equal data pointer means that B and C still share A's buffer. Otherwise the full size
        // is added, 40000 per pass for n = 200, so the counter is a total over all passes.
        copied += static_cast<const Matrix&>(C).data() == A.data() ? 0.0 : C.size();
        benchmark::DoNotOptimize(C.data());
    }
    state.counters["elements_copied"] = copied;
}

// For scale: a value copy of the same matrix.
void BM_MatrixValueCopy(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Matrix A = sampleMatrix(n, n, 0.3);
    Matrix B;
    for (auto _ : state) {
        B.initMatrix(A.data(), n, n);  // same shape: the buffer is reused
        benchmark::DoNotOptimize(static_cast<const Matrix&>(B).data());
    }
}

void BM_VectorCopyAndSoleWrite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Vector v(n, Vector::ZERO);
    double copied = 0.0;
    for (auto _ : state) {
        const double* before = static_cast<const Vector&>(v).data();
        v[0] += 1.0;  // sole holder: writes in place
        copied += static_cast<const Vector&>(v).data() == before ? 0.0 : n;
        // Made after the write and destroyed at the end of the pass, so v is the sole holder again
        // when the next pass writes. If w lived longer, that write would have to duplicate the
        // buffer.
        const Vector w(v);
        benchmark::DoNotOptimize(w.data());
    }
    state.counters["elements_copied"] = copied;
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {3, 6, 50, 200}) b->Arg(n);
    // Manual time goes with the SetIterationTime call in runPair, so only benchmarks that use
    // runPair should be registered through this function.
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_svd)->Apply(sizes);
BENCHMARK(BM_svdSolve)->Apply(sizes);
BENCHMARK(BM_eigenValuesVectors)->Apply(sizes);
BENCHMARK(BM_posDefDecomp)->Apply(sizes);
BENCHMARK(BM_product)->Apply(sizes);
BENCHMARK(BM_invert)->Apply(sizes);
// These three time their loops in the ordinary way and therefore list their sizes directly.
BENCHMARK(BM_MatrixCopyPassReturn)->Arg(3)->Arg(200)->Arg(1000);
BENCHMARK(BM_MatrixValueCopy)->Arg(3)->Arg(200)->Arg(1000);
BENCHMARK(BM_VectorCopyAndSoleWrite)->Arg(3)->Arg(1000);
