/*
 * Multiplies, inverts and edits the diagonal of a matrix of which only the diagonal blocks are
 * stored. Block positions are not kept: each operation walks the blocks in order and adds up their
 * sizes, with separate row and column offsets because a block need not be square. Inversion goes
 * block by block, through a Jacobi eigen-decomposition for symmetric 3 x 3 blocks and through the
 * general SVD for the others. The products with a dense matrix or a vector touch only the entries
 * that face a block.
 */
#include "bundle/adjustsolve/SparseDiagBloc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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

// A block that is not square gives min(rows, columns) values: a 3 x 3 block followed by a 2 x 4
// one gives 3 + 2 = 5.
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
    // Checked before the first write, so a wrong length leaves the blocks as they were.
    if (diag.size() != n) OPT_THROW("Invalid diagonal vector size");
    const double* in = diag.data();
    for (Matrix& b : _blocs) {
        const unsigned int k = std::min(b.getNbRow(), b.getNbCol());
        const unsigned int cols = b.getNbCol();
        double* p = b.data();
        for (unsigned int i = 0; i < k; ++i) p[i * cols + i] = *in++;
    }
}

namespace {

// Eigen-decomposition of the symmetric 3 x 3 a by cyclic Jacobi rotations: a
// ends diagonal (the eigenvalues), the columns of v are the eigenvectors. An
// off-diagonal element is dropped once it is below DBL_EPSILON times the
// geometric mean of its two diagonal elements, which keeps the small
// eigenvalues of a semi-definite block to relative accuracy. False when the
// rotations do not settle.
bool jacobiEigen3(double a[3][3], double v[3][3])
{
    // v starts as the identity and takes every rotation that a takes, which is what makes its
    // columns the eigenvectors at the end.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0 : 0.0;
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 32; ++sweep) {
        bool rotated = false;
        for (const auto& pq : pairs) {
            // The index left over: for the pair (0, 2), r = 3 - 0 - 2 = 1. Its row and column are
            // the only other elements the rotation changes.
            const int p = pq[0], q = pq[1], r = 3 - p - q;
            const double apq = a[p][q];
            if (apq == 0.0) continue;
            const double app = a[p][p], aqq = a[q][q];
            // A relative test, so a tiny diagonal element still gets its rotation: with a zero on
            // the diagonal the bound is 0 and any nonzero apq is rotated away.
            if (std::fabs(apq) <= DBL_EPSILON * std::sqrt(std::fabs(app * aqq))) {
                a[p][q] = a[q][p] = 0.0;
                continue;
            }
            rotated = true;
            // Rotation by the smaller angle that zeroes a(p, q).
            const double theta = (aqq - app) / (2.0 * apq);
            // t is the root of smaller size of t^2 + 2 theta t - 1 = 0. For a huge theta the
            // square would overflow and give t = 0, so its limit 1 / (2 theta) is used. Example:
            // app = aqq = 2 and apq = 1 give theta = 0 and t = 1, and the diagonal becomes 1 and
            // 3.
            const double t = std::fabs(theta) > 1e150
                                 ? 0.5 / theta
                                 : (theta >= 0.0 ? 1.0 : -1.0) /
                                       (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
            const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
            a[p][p] = app - t * apq;
            a[q][q] = aqq + t * apq;
            a[p][q] = a[q][p] = 0.0;
            const double arp = a[r][p], arq = a[r][q];
            a[r][p] = a[p][r] = c * arp - s * arq;
            a[r][q] = a[q][r] = s * arp + c * arq;
            for (int k = 0; k < 3; ++k) {
                const double vkp = v[k][p], vkq = v[k][q];
                v[k][p] = c * vkp - s * vkq;
                v[k][q] = s * vkp + c * vkq;
            }
        }
        // A later rotation of a sweep can refill an element zeroed earlier in it, so only a whole
        // sweep without a rotation proves that a is diagonal.
        if (!rotated) return true;
    }
    return false;
}

// Pseudo-inverse of a finite, exactly symmetric 3 x 3 block from its
// eigen-decomposition: its singular values are the absolute eigenvalues, cut
// as the SVD path cuts them (not above DBL_EPSILON times the largest). False
// for any other block, which takes the SVD path.
bool symmetric3Inverse(const Matrix& b, Matrix& inv)
{
    // Each return of false comes before inv is touched, so the caller can still hand the same
    // zeroed matrix to the SVD. inv must already be 3 x 3.
    if (b.getNbRow() != 3 || b.getNbCol() != 3) return false;
    const double* pb = b.data();
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a[i][j] = pb[3 * i + j];
            if (!std::isfinite(a[i][j])) return false;
        }
    // Compared exactly, because the rotations treat a(i, j) and a(j, i) as one value and would
    // silently lose a difference.
    if (a[0][1] != a[1][0] || a[0][2] != a[2][0] || a[1][2] != a[2][1]) return false;
    double v[3][3];
    if (!jacobiEigen3(a, v)) return false;
    double largest = 0.0;
    for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(a[k][k]));
    const double threshold = DBL_EPSILON * largest;
    double w[3];
    // Eigenvalues 4, 2 and 0 give the weights 0.25, 0.5 and 0. The strict comparison matters for a
    // zero block: the threshold is then 0 too, every weight is 0 and the inverse is the zero
    // block, without a division by zero. A negative eigenvalue keeps its sign in the reciprocal.
    for (int k = 0; k < 3; ++k) w[k] = std::fabs(a[k][k]) > threshold ? 1.0 / a[k][k] : 0.0;
    double* pi = inv.data();
    // Only the upper triangle is summed and then mirrored, so the inverse is exactly symmetric.
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += v[i][k] * w[k] * v[j][k];
            pi[3 * i + j] = pi[3 * j + i] = s;
        }
    return true;
}

}  // namespace

SparseDiagBloc SparseDiagBloc::svdInverse() const
{
    SparseDiagBloc inv;
    svdInverse(inv);
    return inv;
}

void SparseDiagBloc::svdInverse(SparseDiagBloc& out) const
{
    // Writing in place would zero a block before it has been read, so the result is built apart
    // and moved in.
    if (&out == this) {
        SparseDiagBloc inv;
        svdInverse(inv);
        out = std::move(inv);
        return;
    }
    bool same = out._blocs.size() == _blocs.size();
    // Sizes are compared crosswise, since the pseudo-inverse of an r x c block is c x r.
    for (std::size_t k = 0; same && k < _blocs.size(); ++k)
        same = out._blocs[k].getNbRow() == _blocs[k].getNbCol() &&
               out._blocs[k].getNbCol() == _blocs[k].getNbRow();
    if (!same) {
        out._blocs.clear();
        out._blocs.reserve(_blocs.size());
    }
    for (std::size_t k = 0; k < _blocs.size(); ++k) {
        const Matrix& b = _blocs[k];
        if (same)
            out._blocs[k].zeroed();
        else
            out._blocs.emplace_back(b.getNbCol(), b.getNbRow(), Matrix::ZERO);
        Matrix& bi = out._blocs[k];
        if (!symmetric3Inverse(b, bi)) {
            unsigned int rank = 0;
            double cond = 0.0;
            // The leading :: is needed: inside the class the plain name finds only the members. A
            // throw here leaves out partly rewritten.
            if (!::svdInverse(b, bi, rank, cond, -1.0)) OPT_THROW("SVDInverse failed");
        }
    }
}

Vector operator*(const SparseDiagBloc& d, const Vector& v)
{
    if (v.size() != d.getNbCol()) OPT_THROW("Invalid size for matrix/vector product");
    Vector out(d.getNbRow(), Vector::ZERO);
    const double* pv = v.data();
    double* po = out.data();
    // The start of the current block in the result and in v; after a 2 x 3 block they stand at 2
    // and 3.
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
    Matrix out;
    multiply(m, d, out);
    return out;
}

void multiply(const Matrix& m, const SparseDiagBloc& d, Matrix& out)
{
    // The product is formed apart, because the sums still read m while out is being written.
    if (&out == &m) {
        Matrix product;
        multiply(m, d, product);
        out = product;
        return;
    }
    if (m.getNbCol() != d.getNbRow()) OPT_THROW("Invalid size for matrix product");
    const unsigned int rows = m.getNbRow();
    const unsigned int mc = m.getNbCol();
    const unsigned int oc = d.getNbCol();
    if (out.getNbRow() == rows && out.getNbCol() == oc)
        out.zeroed();  // a shared buffer is not written: zeroed gives a new one
    else
        out = Matrix(rows, oc, Matrix::ZERO);
    // Taken only now that out has its final buffer, since the lines above may have replaced it.
    const double* pm = m.data();
    double* po = out.data();
    unsigned int off = 0, ooff = 0;
    for (const Matrix& b : d._blocs) {
        const unsigned int r = b.getNbRow(), c = b.getNbCol();
        const double* pb = b.data();
        if (r == 3 && c == 3) {  // 3D points; the same sums as below
            for (unsigned int i = 0; i < rows; ++i) {
                const double* x = pm + i * mc + off;
                double* y = po + i * oc + ooff;
                for (unsigned int j = 0; j < 3; ++j) {
                    // Starting at zero and adding in the order of the general loop keeps the
                    // result identical to it, down to rounding.
                    double s = 0.0;
                    s += x[0] * pb[j];
                    s += x[1] * pb[3 + j];
                    s += x[2] * pb[6 + j];
                    y[j] = s;
                }
            }
            off += r;
            ooff += c;
            continue;
        }
        for (unsigned int i = 0; i < rows; ++i)
            for (unsigned int j = 0; j < c; ++j) {
                double s = 0.0;
                for (unsigned int k = 0; k < r; ++k) s += pm[i * mc + off + k] * pb[k * c + j];
                po[i * oc + ooff + j] = s;
            }
        off += r;
        ooff += c;
    }
}

Matrix operator*(const SparseDiagBloc& d, const Matrix& m)
{
    if (m.getNbRow() != d.getNbCol()) OPT_THROW("Invalid size for matrix product");
    const unsigned int cols = m.getNbCol();
    Matrix out(d.getNbRow(), cols, Matrix::ZERO);
    const double* pm = m.data();
    double* po = out.data();
    // Here off counts block columns, which face the rows of m, and ooff counts block rows, which
    // are the rows of the result.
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
