#pragma once

#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

class MatrixTH;

namespace vis {

// Two-view geometry of the head. Points are undistorted pixel positions unless
// said otherwise. The rigid transform T = (R, t) maps camera-0 coordinates
// into camera-1 coordinates. F relates homogeneous pixel points of the same
// 3D point: p1^T F p0 = 0; E = K1^T F K0 does the same in unit coordinates.
// A stereo datum is (u0, v0, u1, v1).

// Intrinsic matrix [[fu, 0, uc], [0, fv, vc], [0, 0, 1]] of a camera vector.
void getMatK(const Vector& camParams, Matrix& K);

// Cross-product matrix [w]x of a 3-vector.
void getMatProdVect(const Vector& w, Matrix& M);

void rigidTxToMatFund(const Vector& camParams0, const Vector& camParams1, const MatrixTH& rigidTx,
                      Matrix& matFund);
void matFundToMatEss(const Vector& camParams0, const Vector& camParams1, const Matrix& matFund,
                     Matrix& matEss);

// Epipolar line F (u, v, 1) of an image-0 point (a third value is ignored).
void getEpipolarLine(const Matrix& matFund, const Vector& pt, Vector& line);
// Epipole of image 0: the right null vector of F (homogeneous, not scaled).
void getEpipol(const Matrix& matFund, Vector& epipole);

// Signed distance of pt1 to the epipolar line of pt0, in pixels; false (and
// dist = -1) when the line is degenerate.
bool pointToLineEpipolarDist(const Matrix& matFund, const Vector& pt0, const Vector& pt1,
                             double& dist);
// The same from the camera geometry instead of F.
bool pointToLineEpipolarDist(const Vector& camParams0, const Vector& camParams1,
                             const MatrixTH& rigidTx, const Vector& pt0, const Vector& pt1,
                             double& dist);

// Sets the smallest singular value of F to 0.
void forceRank2Matrix(Matrix& matFund);

// Centres each image's points and scales them to an RMS distance of sqrt(2)
// from their centroid. center: 4 values (mean u0, v0, u1, v1); scale: 2.
void normalizeStereoData(std::vector<Vector>& data, Vector& center, Vector& scale);
// F of pixel data -> F of the normalised data, and back.
void normalizeStereoMatrix(const Vector& center, const Vector& scale, Matrix& matFund);
void unNormalizeStereoMatrix(const Vector& center, const Vector& scale, Matrix& matFund);

// Rigid transform (unit translation) from E and pairs in unit coordinates:
// the first of the four decompositions that puts every pair in front of both
// cameras. False, with rigidTx the identity, when there is none.
bool matEssToRigidTx(const Matrix& matEss, const std::vector<Vector>& pairs, MatrixTH& rigidTx);
// The same from F and pairs in pixels.
bool matFundToRigidTx(const Vector& camParams0, const Vector& camParams1,
                      const std::vector<Vector>& pairs, const Matrix& matFund, MatrixTH& rigidTx);

}  // namespace vis
