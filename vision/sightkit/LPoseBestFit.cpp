/*
 * Finds the rigid transform that carries one set of poses onto its matched set. The rotation is
 * solved first from the averaged products R1 R2^T, and the translation then follows from the mean
 * positions and that rotation. The fit is judged on three points along the axes of each pose, so
 * that angle and position errors combine into one length. The RMS and the residuals share this
 * measure but average it differently.
 */
#include "vision/sightkit/LPoseBestFit.h"

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/Quatern.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

constexpr double kAxisLength = 1000.0;

// Distances |q - (R p + t)| of the three axis points of pose pair `datum`.
void axisGaps(const Matrix& rot, const Vector& t, const Vector& datum, double* gaps)
{
    const MatrixR r1(Euler(datum[0], datum[1], datum[2]));
    const MatrixR r2(Euler(datum[6], datum[7], datum[8]));
    for (int axis = 0; axis < 3; ++axis) {
        double p[3], q[3];
        for (int i = 0; i < 3; ++i) {
            // Column `axis` of the rotation is the direction of that axis, so no full matrix
            // product is needed. An unrotated pose at (10, 20, 30) has its first axis point at
            // (1010, 20, 30).
            p[i] = r1[i][axis] * kAxisLength + datum[3 + i];
            q[i] = r2[i][axis] * kAxisLength + datum[9 + i];
        }
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = q[i] - (rot[i][0] * p[0] + rot[i][1] * p[1] + rot[i][2] * p[2] + t[i]);
            sum += d * d;
        }
        gaps[axis] = std::sqrt(sum);
    }
}

}  // namespace

LPoseBestFit::LPoseBestFit()
{
    // One pair already fixes all six parameters: R = R2 R1^T and t = p2 - R p1.
    init(6, 1);
}

LPoseBestFit::~LPoseBestFit() = default;

void LPoseBestFit::setPoseColl(const std::vector<Vector>& poses1, const std::vector<Vector>& poses2)
{
    if (poses1.size() != poses2.size()) SIGHTKIT_THROW("Uncompatible data colls, sizes differ");
    std::vector<Vector> data;
    data.reserve(poses1.size());
    for (std::size_t i = 0; i < poses1.size(); ++i) {
        // Every pair is checked before setDataColl is called, so a bad pose leaves the earlier
        // collection in place.
        if (poses1[i].getSize() != 6 || poses2[i].getSize() != 6)
            SIGHTKIT_THROW("Invalid pose params size");
        Vector datum(12);
        datum(0, poses1[i]);
        datum(6, poses2[i]);
        data.push_back(datum);
    }
    setDataColl(data);
}

void LPoseBestFit::checkEstimated() const
{
    if (!_bEstimated) SIGHTKIT_THROW("Call estim before use");
}

const MatrixTH& LPoseBestFit::getEstimMatrixTH() const
{
    checkEstimated();
    return _mTH;
}

double LPoseBestFit::getRms3D() const
{
    checkEstimated();
    return _dRms3D;
}

bool LPoseBestFit::computeEstimation(const std::vector<Vector>& data)
{
    std::vector<MatrixR> rots1, rots2;
    std::vector<Vector> pos1, pos2;
    for (const Vector& d : data) {
        // A datum holds the first pose's angles at 0 to 2 and position at 3 to 5, then the second
        // pose's angles at 6 to 8 and position at 9 to 11.
        rots1.emplace_back(Euler(d[0], d[1], d[2]));
        pos1.push_back(d(3, 3));
        rots2.emplace_back(Euler(d[6], d[7], d[8]));
        pos2.push_back(d(9, 3));
    }
    // The rotation must come first, since computeVectorPos reads it from _mTH. On failure _mTH,
    // the parameters and the RMS keep their previous values.
    if (!computeMatrixR(rots1, rots2)) return false;
    computeVectorPos(pos1, pos2);

    Vector params(6);
    params(0, _mTH.getEuler());
    params(3, _mTH.getVectorPos());
    _vEstimParams = params;
    computeRms3D(data);
    return true;
}

bool LPoseBestFit::computeMatrixR(const std::vector<MatrixR>& rots1,
                                  const std::vector<MatrixR>& rots2)
{
    // M = mean of R1 R2^T: the columns (axes) of R1 matched with those of R2.
    Matrix m(3, 3);
    for (std::size_t k = 0; k < rots1.size(); ++k) m += rots1[k] * rots2[k].transpose();
    // Scaling does not change the eigenvectors; it only keeps the eigenvalues independent of the
    // number of pairs, which must not be zero.
    m *= 1.0 / static_cast<double>(rots1.size());
    const double sxx = m[0][0], sxy = m[0][1], sxz = m[0][2];
    const double syx = m[1][0], syy = m[1][1], syz = m[1][2];
    const double szx = m[2][0], szy = m[2][1], szz = m[2][2];
    // The unit quaternion, scalar part first, that maximises q^T N q is the best rotation. If both
    // sets have equal rotations, M is the identity, N is diag(3, -1, -1, -1), and the solution (1,
    // 0, 0, 0) is no rotation.
    const double n[16] = {sxx + syy + szz, syz - szy,       szx - sxz,       sxy - syx,
                          syz - szy,       sxx - syy - szz, sxy + syx,       szx + sxz,
                          szx - sxz,       sxy + syx,       syy - sxx - szz, syz + szy,
                          sxy - syx,       szx + sxz,       syz + szy,       szz - sxx - syy};
    Vector values(4);
    Matrix vectors(4, 4);
    if (!eigenValuesVectors(Matrix(n, 4, 4), values, vectors)) return false;
    // The method needs the eigenvector of the largest eigenvalue, so taking column 3 relies on
    // eigenValuesVectors sorting the eigenvalues in ascending order.
    _mTH.setMatrixRot(MatrixR(Quaternion(vectors.getColVector(3))));
    return true;
}

void LPoseBestFit::computeVectorPos(const std::vector<Vector>& pos1,
                                    const std::vector<Vector>& pos2)
{
    Vector c1(3), c2(3);
    for (std::size_t k = 0; k < pos1.size(); ++k) {
        c1 += pos1[k];
        c2 += pos2[k];
    }
    const double n = static_cast<double>(pos1.size());
    c1 /= n;
    c2 /= n;
    // The rotated mean of the first positions has to land on the mean of the second. For a quarter
    // turn about z, c1 = (1, 0, 0) and c2 = (5, 5, 0), R c1 is (0, 1, 0) and t is (5, 4, 0).
    _mTH.setVectorPos(c2 - _mTH.getMatrixRot() * c1);
}

double LPoseBestFit::computeRms3D(const std::vector<Vector>& data)
{
    const MatrixR rot = _mTH.getMatrixRot();
    const Vector t = _mTH.getVectorPos();
    double sum = 0.0;
    for (const Vector& d : data) {
        double gaps[3];
        axisGaps(rot, t, d, gaps);
        for (double g : gaps) sum += g * g;
    }
    // Each pair contributes three gaps, hence the factor 3. A single pair with gaps 1, 2 and 2
    // gives sqrt(9 / 3) = 1.732.
    _dRms3D = std::sqrt(sum / (3.0 * static_cast<double>(data.size())));
    return _dRms3D;
}

void LPoseBestFit::computeResiduals(const Vector& params, Vector& residuals) const
{
    const MatrixR rot(Euler(params[0], params[1], params[2]));
    const Vector t = params(3, 3);
    const std::vector<Vector>& data = getDataColl();
    for (std::size_t k = 0; k < data.size(); ++k) {
        double gaps[3];
        axisGaps(rot, t, data[k], gaps);
        // This is the plain mean of the gaps, so gaps of 1, 2 and 2 give 1.667 here but 1.732 in
        // the RMS. A limit on residuals is therefore not directly comparable with getRms3D.
        residuals[static_cast<int>(k)] = (gaps[0] + gaps[1] + gaps[2]) / 3.0;
    }
}

}  // namespace vis
