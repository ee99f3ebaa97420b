#include "bundle/adjustsolve/SparseDiagBloc.h"

#include <algorithm>

#include "bundle/adjustsolve/OptimError.h"
#include "library/processing/math/LinearAlgebra.h"

namespace opt {

const Matrix& SparseDiagBloc::getBloc(unsigned int idx) const
{
    if (idx >= _blocs.size()) OPT_THROW("Invalid bloc idx");
    return _blocs[idx];
}

unsigned int SparseDiagBloc::getNbRow() const
{
    unsigned int n = 0;
    for (const Matrix& b : _blocs) n += b.getNbRow();
    return n;
}

unsigned int SparseDiagBloc::getNbCol() const
{
    unsigned int n = 0;
    for (const Matrix& b : _blocs) n += b.getNbCol();
    return n;
}

Vector SparseDiagBloc::getDiagVector() const
{
    unsigned int n = 0;
    for (const Matrix& b : _blocs) n += std::min(b.getNbRow(), b.getNbCol());
    Vector diag(n, Vector::NO_INIT);
    double* out = diag.data();
    for (const Matrix& b : _blocs) {
        const unsigned int k = std::min(b.getNbRow(), b.getNbCol());
        const double* p = b.data();
        for (unsigned int i = 0; i < k; ++i) *out++ = p[i * b.getNbCol() + i];
    }
    return diag;
}

void SparseDiagBloc::setDiagVector(const Vector& diag)
{
    unsigned int n = 0;
    for (const Matrix& b : _blocs) n += std::min(b.getNbRow(), b.getNbCol());
    if (diag.size() != n) OPT_THROW("Invalid diagonal vector size");
    const double* in = diag.data();
    for (Matrix& b : _blocs) {
        const unsigned int k = std::min(b.getNbRow(), b.getNbCol());
        const unsigned int cols = b.getNbCol();
        double* p = b.data();
        for (unsigned int i = 0; i < k; ++i) p[i * cols + i] = *in++;
    }
}

SparseDiagBloc SparseDiagBloc::svdInverse() const
{
    SparseDiagBloc inv;
    inv._blocs.reserve(_blocs.size());
    for (const Matrix& b : _blocs) {
        Matrix bi(b.getNbCol(), b.getNbRow(), Matrix::ZERO);
        unsigned int rank = 0;
        double cond = 0.0;
        if (!::svdInverse(b, bi, rank, cond, -1.0)) OPT_THROW("SVDInverse failed");
        inv._blocs.push_back(bi);
    }
    return inv;
}

Vector operator*(const SparseDiagBloc& d, const Vector& v)
{
    if (v.size() != d.getNbCol()) OPT_THROW("Invalid size for matrix/vector product");
    Vector out(d.getNbRow(), Vector::ZERO);
    const double* pv = v.data();
    double* po = out.data();
    unsigned int row = 0, col = 0;
    for (const Matrix& b : d._blocs) {
        const unsigned int r = b.getNbRow(), c = b.getNbCol();
        const double* pb = b.data();
        for (unsigned int i = 0; i < r; ++i) {
            double s = 0.0;
            for (unsigned int k = 0; k < c; ++k) s += pb[i * c + k] * pv[col + k];
            po[row + i] = s;
        }
        row += r;
        col += c;
    }
    return out;
}

Matrix operator*(const Matrix& m, const SparseDiagBloc& d)
{
    if (m.getNbCol() != d.getNbRow()) OPT_THROW("Invalid size for matrix product");
    const unsigned int rows = m.getNbRow();
    const unsigned int mc = m.getNbCol();
    const unsigned int oc = d.getNbCol();
    Matrix out(rows, oc, Matrix::ZERO);
    const double* pm = m.data();
    double* po = out.data();
    unsigned int off = 0, ooff = 0;
    for (const Matrix& b : d._blocs) {
        const unsigned int r = b.getNbRow(), c = b.getNbCol();
        const double* pb = b.data();
        for (unsigned int i = 0; i < rows; ++i)
            for (unsigned int j = 0; j < c; ++j) {
                double s = 0.0;
                for (unsigned int k = 0; k < r; ++k) s += pm[i * mc + off + k] * pb[k * c + j];
                po[i * oc + ooff + j] = s;
            }
        off += r;
        ooff += c;
    }
    return out;
}

Matrix operator*(const SparseDiagBloc& d, const Matrix& m)
{
    if (m.getNbRow() != d.getNbCol()) OPT_THROW("Invalid size for matrix product");
    const unsigned int cols = m.getNbCol();
    Matrix out(d.getNbRow(), cols, Matrix::ZERO);
    const double* pm = m.data();
    double* po = out.data();
    unsigned int off = 0, ooff = 0;
    for (const Matrix& b : d._blocs) {
        const unsigned int r = b.getNbRow(), c = b.getNbCol();
        const double* pb = b.data();
        for (unsigned int i = 0; i < r; ++i)
            for (unsigned int j = 0; j < cols; ++j) {
                double s = 0.0;
                for (unsigned int k = 0; k < c; ++k) s += pb[i * c + k] * pm[(off + k) * cols + j];
                po[(ooff + i) * cols + j] = s;
            }
        off += c;
        ooff += r;
    }
    return out;
}

}  // namespace opt
