#include "library/processing/math/LUInverse.h"

#include <lapack.h>

#include <algorithm>
#include <vector>

namespace {

[[noreturn]] void lapackInvalidParameter()
{
    MATH_THROW("Internal error, Lapack report invalid parameter value");
}

}  // namespace

// LAPACK reads the row-major array of A as A^T; the inverse of A^T read back
// row-major is A^-1, so no transposition is needed.
bool luInverse(Matrix& A)
{
    if (A.getRow() != A.getCol()) MATH_THROW("Invalid matrix size, need square matrix");
    const lapack_int n = A.getRow();
    if (n == 0) return true;
    double* a = A.data();  // private copy if shared
    std::vector<lapack_int> ipiv(n);
    lapack_int info = 0;
    LAPACK_dgetrf(&n, &n, a, &n, ipiv.data(), &info);
    if (info < 0) lapackInvalidParameter();
    if (info > 0) {
        A.zeroed();
        return false;
    }
    double query = 0.0;
    lapack_int lwork = -1;
    LAPACK_dgetri(&n, a, &n, ipiv.data(), &query, &lwork, &info);
    if (info != 0) lapackInvalidParameter();
    lwork = std::max<lapack_int>(1, static_cast<lapack_int>(query));
    std::vector<double> work(lwork, 0.0);
    LAPACK_dgetri(&n, a, &n, ipiv.data(), work.data(), &lwork, &info);
    if (info != 0) lapackInvalidParameter();
    return true;
}

bool luInverse(const Matrix& A, Matrix& invA)
{
    if (invA.getRow() != A.getRow() || invA.getCol() != A.getRow())
        MATH_THROW("Invalid invA matrix size");
    if (A.getRow() != A.getCol())
        MATH_THROW("Invalid matrix size, need square matrix");  // before invA is touched
    invA = A;                                                   // shares until luInverse writes
    return luInverse(invA);
}
