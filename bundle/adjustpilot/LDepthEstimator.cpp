/*
 * Solves a camera pose in closed form, in two stages. The known distances between points give
 * linear equations in the products of the unknown depths, and two singular value decompositions
 * recover the depths from them; a rigid best fit then aligns the known points with the points
 * rebuilt along the rays. The estimator base class drives this through computeEstimation on a
 * sample and computeResiduals on the whole collection. Data of the second camera are brought into
 * the camera-0 frame for the estimation and projected into their own camera for the residuals.
 */
#include "bundle/adjustpilot/LDepthEstimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MatrixR.h"

namespace bctrl {

namespace {

double rowDot(const Matrix& m, unsigned int row, const Vector& x)
{
    const double* p = m[row];
    double s = 0.0;
    for (int k = 0; k < x.getSize(); ++k) s += p[k] * x[k];
    return s;
}

Vector vec3(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

}  // namespace

LDepthEstimator::LDepthEstimator()
{
    // The known distances already fix the scale of the depths, and the result has only six
    // parameters, so the fit must stay rigid.
    _bestFit.setBoolEstimScale(false);
    init(6, 4);
}

LDepthEstimator::~LDepthEstimator() = default;

unsigned int LDepthEstimator::packedIndex(unsigned int i, unsigned int j, unsigned int n)
{
    // The squares take 0 to n-1 and the pairs follow row by row, in either argument order. With n
    // = 4, (1,3) gives 4 + 4 - 2 + 3 - 1 = 8, after (0,1), (0,2), (0,3) and (1,2) at 4 to 7.
    if (i == j) return i;
    const unsigned int a = i < j ? i : j;
    const unsigned int b = i < j ? j : i;
    return n + a * n - a * (a + 3) / 2 + b - 1;
}

void LDepthEstimator::setRigidTx(const MatrixTH& rigidTx)
{
    _rigidTx = rigidTx;
    // Kept beside the original because the estimation maps into camera 0 while the residuals map
    // out of it.
    _invRigidTx = MatrixTH(rigidTx.inverse());
    _bRigidTxSet = true;
}

void LDepthEstimator::setDataColl(const std::vector<Vector>& pt2DColl,
                                  const std::vector<Vector>& pt3DColl,
                                  const std::vector<bool>& rigidTxFlags)
{
    if (pt2DColl.size() != pt3DColl.size()) BCTRL_THROW("pt2DColl and pt3DColl sizes don't match");
    if (rigidTxFlags.size() != pt2DColl.size())
        BCTRL_THROW("Pt2DColl and rigidTxFlags don't match");
    // Entry i belongs to datum i of the collection built below; isFlagged relies on this shared
    // order.
    _rigidTxFlags = rigidTxFlags;
    std::vector<Vector> data;
    data.reserve(pt2DColl.size());
    for (std::size_t i = 0; i < pt2DColl.size(); ++i) {
        if (pt3DColl[i].getSize() != 3) BCTRL_THROW("Invalid pt3D vector size");
        if (pt2DColl[i].getSize() != 2) BCTRL_THROW("Invalid pt2D vector size");
        Vector item(5);
        item[0] = pt2DColl[i][0];
        item[1] = pt2DColl[i][1];
        item[2] = pt3DColl[i][0];
        item[3] = pt3DColl[i][1];
        item[4] = pt3DColl[i][2];
        data.push_back(item);
    }
    Estimator::setDataColl(data);
}

const std::vector<Vector>& LDepthEstimator::getCamPoints3DColl() const
{
    if (!_bEstimated) BCTRL_THROW("Call estim before use");
    return _camPoints;
}

// A sample arrives as bare vectors without their indices, so the flag is found again by comparing
// values, in time linear in the collection. An item that is not in the collection counts as
// unflagged.
bool LDepthEstimator::isFlagged(const Vector& item) const
{
    const std::vector<Vector>& data = getDataColl();
    for (std::size_t i = 0; i < data.size(); ++i)
        if (data[i] == item) return _rigidTxFlags[i];
    return false;
}

bool LDepthEstimator::computeEstimation(const std::vector<Vector>& sample)
{
    // Cleared first, so that a sample rejected before its depths are known leaves no points of an
    // earlier one behind.
    _camPoints.clear();
    const unsigned int n = static_cast<unsigned int>(sample.size());

    // Rays and known points; flagged rays are turned into the camera-0 frame
    // and their points shifted by the other camera's centre, which cancels in
    // the distances as long as a sample is not mixed.
    std::vector<bool> flags(n);
    std::vector<Vector> rays(n), points(n);
    const MatrixR rotS = _invRigidTx.getMatrixRot();
    const Vector posS = _invRigidTx.getVectorPos();
    for (unsigned int i = 0; i < n; ++i) {
        const Vector& d = sample[i];
        flags[i] = isFlagged(d);
        rays[i] = vec3(d[0], d[1], 1.0);
        points[i] = vec3(d[2], d[3], d[4]);
        if (flags[i]) {
            if (!_bRigidTxSet) BCTRL_THROW("Set rigidTx before use");
            rays[i] = rotS * rays[i];
            points[i] = points[i] - posS;
        }
    }

    // Distance system A y = 0, y = (lambda_i lambda_j packed, 1).
    const unsigned int nbProducts = n * (n + 1) / 2;
    // One equation per pair of points. With n = 4 the matrix has 6 rows and 11 columns: 10
    // products and the constant.
    const unsigned int nbRowsA = n * (n - 1) / 2;
    Matrix a(nbRowsA, nbProducts + 1, Matrix::ZERO);
    unsigned int row = 0;
    for (unsigned int i = 0; i + 1 < n; ++i) {
        for (unsigned int j = i + 1; j < n; ++j, ++row) {
            double* r = a[row];
            r[packedIndex(i, i, n)] = rays[i].dot(rays[i]);
            r[packedIndex(j, j, n)] = rays[j].dot(rays[j]);
            // Law of cosines for one pair. Rays (0,0,1) and (1,0,1) give the coefficients 1, 2 and
            // -2; with both depths 2 the sum is 4 + 8 - 8 = 4, the square of the distance 2
            // between (0,0,2) and (2,0,2).
            r[packedIndex(i, j, n)] = -2.0 * rays[i].dot(rays[j]);
            const Vector diff = points[i] - points[j];
            r[nbProducts] = -diff.dot(diff);
        }
    }

    Matrix u(nbRowsA, nbRowsA, Matrix::NO_INIT), v(nbProducts + 1, nbProducts + 1, Matrix::NO_INIT);
    Vector s(std::min(nbRowsA, nbProducts + 1), Vector::NO_INIT);
    if (!fullSvd(a, u, s, v)) return false;
    // Written so that a NaN ratio fails too.
    if (!(s[s.getSize() - 1] / s[0] >= std::numeric_limits<double>::epsilon())) return false;
    // Null space: the last n + 1 columns of V.
    const unsigned int m = n + 1;
    const Matrix nullSpace = v(0u, nbRowsA, nbProducts + 1, m);

    // Rank-one condition on the products: G_aa G_bc - G_ab G_ac = 0, linear in
    // z_kl = x_k x_l.
    const unsigned int nbZ = m * (m + 1) / 2;
    // For each ia there are n(n-1)/2 unordered pairs (ib, ic), ib = ic included, that avoid ia.
    // With n = 4 this makes 24 rows for 15 unknowns.
    Matrix b(n * n * (n - 1) / 2, nbZ, Matrix::ZERO);
    row = 0;
    for (unsigned int ia = 0; ia < n; ++ia) {
        for (unsigned int ib = 0; ib < n; ++ib) {
            if (ib == ia) continue;
            for (unsigned int ic = ib; ic < n; ++ic) {
                if (ic == ia) continue;
                // Rows of the null space for the four products in lambda_a^2 * lambda_b lambda_c =
                // lambda_a lambda_b * lambda_a lambda_c, which true depth products satisfy.
                const double* al = nullSpace[packedIndex(ia, ia, n)];
                const double* be = nullSpace[packedIndex(ib, ic, n)];
                const double* ga = nullSpace[packedIndex(ia, ib, n)];
                const double* de = nullSpace[packedIndex(ia, ic, n)];
                double* r = b[row++];
                for (unsigned int k = 0; k < m; ++k) {
                    r[packedIndex(k, k, m)] = al[k] * be[k] - ga[k] * de[k];
                    // The mixed term x_k x_l stands for both orders of k and l, hence four
                    // products instead of two.
                    for (unsigned int l = k + 1; l < m; ++l)
                        r[packedIndex(k, l, m)] =
                            al[k] * be[l] + be[k] * al[l] - ga[k] * de[l] - de[k] * ga[l];
                }
            }
        }
    }

    const unsigned int nbRowsB = b.getNbRow(), kb = std::min(nbRowsB, nbZ);
    Matrix ub(nbRowsB, kb, Matrix::NO_INIT), vb(nbZ, kb, Matrix::NO_INIT);
    Vector sb(kb, Vector::NO_INIT);
    if (!svd(b, ub, sb, vb)) return false;
    // The column of the smallest singular value solves B z = 0 in the least-squares sense; its
    // sign and scale are arbitrary.
    Vector z = vb.getColVector(sb.minPos());

    // x from the products: the dominant square fixes the sign of z and the
    // signs of its row give the signs of x.
    unsigned int kStar = 0;
    for (unsigned int k = 1; k < m; ++k)
        if (std::fabs(z[k]) > std::fabs(z[kStar])) kStar = k;
    if (z[kStar] < 0.0) z = -z;
    Vector x(m);
    for (unsigned int k = 0; k < m; ++k) {
        // A square that noise has made slightly negative is taken as zero, to keep the root real.
        x[k] = std::sqrt(std::max(z[k], 0.0));
        if (z[packedIndex(kStar, k, m)] < 0.0) x[k] = -x[k];
    }

    // The constant entry of y must be 1.
    const double w = rowDot(nullSpace, nbProducts, x);
    // Dividing by a zero or non-finite constant would spoil every depth, so such a sample is
    // rejected. The division also settles the overall sign of x, which the products leave open.
    if (!(std::fabs(w) > 0.0) || !std::isfinite(w)) return false;
    x = x / w;
    const Vector y = nullSpace * x;

    std::vector<Vector> objectPoints;
    objectPoints.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
        const Vector& d = sample[i];
        // The diagonal products are the squared depths. The positive root puts the point in front
        // of its camera, and since the ray is (u, v, 1), lambda is also the z coordinate.
        const double lambda = std::sqrt(std::fabs(y[packedIndex(i, i, n)]));
        Vector q = vec3(lambda * d[0], lambda * d[1], lambda);
        // Back from the other camera's frame to camera 0, this time with the translation, as the
        // best fit needs true positions and not just differences.
        if (flags[i]) q = rotS * q + posS;
        _camPoints.push_back(q);
        objectPoints.push_back(vec3(d[2], d[3], d[4]));
    }

    _bestFit.setPoints3DColl(objectPoints, _camPoints);
    if (!_bestFit.estim()) return false;
    const Vector& fit = _bestFit.getEstimParams();
    for (int k = 0; k < 6; ++k) _vEstimParams[k] = fit[k];
    return true;
}

// Writes the distance between observed and projected point, in unit image coordinates and not
// pixels, for every datum of the collection and not just the sample. The residual vector must
// already have one entry per datum.
void LDepthEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    const MatrixTH pose(params[0], params[1], params[2], params[3], params[4], params[5]);
    const MatrixR rot = pose.getMatrixRot();
    const Vector pos = pose.getVectorPos();
    const MatrixR rotT = _rigidTx.getMatrixRot();
    const Vector posT = _rigidTx.getVectorPos();
    const std::vector<Vector>& data = getDataColl();
    for (std::size_t i = 0; i < data.size(); ++i) {
        const Vector& d = data[i];
        Vector p = rot * vec3(d[2], d[3], d[4]) + pos;
        if (isFlagged(d)) {
            if (!_bRigidTxSet) BCTRL_THROW("Set rigidTx before use");
            // The pose leads to camera 0; a flagged datum was measured in the other camera, so the
            // point goes on through T before projection.
            p = rotT * p + posT;
        }
        const double du = d[0] - p[0] / p[2];
        const double dv = d[1] - p[1] / p[2];
        residuals[static_cast<int>(i)] = std::sqrt(du * du + dv * dv);
    }
}

}  // namespace bctrl
