// Fitting of a BSpline to target points matched near its samples.
#include <cmath>

#include "library/processing/math/BSpline.h"
#include "library/processing/math/LinearAlgebra.h"

void BSpline::initMatchedPoints(std::vector<MatchedPointInfo>& points) const
{
    points.clear();
    const double step = _discreteStep;
    if (_maxS / step > 0.0) {
        points.reserve(static_cast<std::size_t>(_maxS / step));
    }
    int c = -1;
    Matrix Mt;
    Vector x, y;
    Vector P(_order);
    Vector dP(_order);
    for (double s = 0.0; s < _maxS - eps; s += step) {
        int span = c < 0 ? 0 : c;
        while (span + 1 < _nbSpans && s >= _breakPoints[span + 1]) {
            ++span;
        }
        if (span != c) {
            c = span;
            Mt = _spanMatrices[c].transpose();
            localControls(firstSplineIndex(c), x, y);
        }
        const double u = s - _breakPoints[c];
        computeParamPowers(u, P);
        computeDerivatedParamPowers(u, dP);
        const Vector N = Mt * P;
        const Vector dN = Mt * dP;

        MatchedPointInfo info;
        info.param = s;
        info.curvePoint[0] = N.dot(x);
        info.curvePoint[1] = N.dot(y);
        const double tx = dN.dot(x);
        const double ty = dN.dot(y);
        const double length = std::sqrt(tx * tx + ty * ty);
        // Where the derivative vanishes the normal is (0, 0), as from
        // computeNormalToCurve.
        if (length != 0.0) {
            info.normal[0] = -ty / length;
            info.normal[1] = tx / length;
        }
        points.push_back(info);
    }
}

double BSpline::refinement(const std::vector<MatchedPointInfo>& points,
                           std::vector<Vector>& newControlPoints) const
{
    const int k = _order;
    const int nB = _nbBSplines;
    Matrix A(nB, nB);  // data term of the normal equations
    Matrix R(nB, nB);  // smoothing term: squared (k-1)-th derivative where unmatched
    Vector bx(nB);
    Vector by(nB);

    // Each matched record weighs the parameter interval up to the next one;
    // its term is held until that interval is known.
    Matrix Sp(k, k);
    Vector Dx(k);
    Vector Dy(k);
    int fp = 0;
    double sp = 0.0;
    double s1 = 0.0;
    bool first = true;

    auto addPending = [&](double w) {
        for (int i = 0; i < k; ++i) {
            const int row = basisIndex(fp, i);
            for (int j = 0; j < k; ++j) {
                A.at(row, basisIndex(fp, j)) += w * Sp.at(i, j);
            }
            bx[row] += w * Dx[i];
            by[row] += w * Dy[i];
        }
    };

    int c = -1;
    int f = 0;
    Matrix Mt;
    Vector D;
    Vector P(k);
    Vector Q(k);
    for (const MatchedPointInfo& record : points) {
        const double s = record.param;
        int span = c < 0 ? 0 : c;
        while (span + 1 < _nbSpans && s >= _breakPoints[span + 1]) {
            ++span;
        }
        if (span != c) {
            c = span;
            Mt = _spanMatrices[c].transpose();
            f = firstSplineIndex(c);
            computeDerivParamPowers(0.0, k - 1, Q);  // constant on a span
            D = Mt * Q;
        }
        computeParamPowers(s - _breakPoints[c], P);
        const Vector N = Mt * P;

        if (record.matched) {
            const double X = record.matchedPoint[0];
            const double Y = record.matchedPoint[1];
            if (first) {
                s1 = s;
                if (_open) {  // the interval from 0 to the first target
                    for (int i = 0; i < k; ++i) {
                        for (int j = 0; j < k; ++j) {
                            A.at(f + i, f + j) += s * N[i] * N[j];
                        }
                        bx[f + i] += s * N[i] * X;
                        by[f + i] += s * N[i] * Y;
                    }
                }
                first = false;
            } else {
                addPending(s - sp);
            }
            fp = f;
            sp = s;
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j) {
                    Sp.at(i, j) = N[i] * N[j];
                }
                Dx[i] = N[i] * X;
                Dy[i] = N[i] * Y;
            }
        } else {
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j) {
                    R.at(basisIndex(f, i), basisIndex(f, j)) += D[i] * D[j];
                }
            }
        }
    }
    // The last target weighs the interval to the end (open) or around the
    // end to the first target (closed).
    addPending((_open ? _maxS : s1 + _maxS) - sp);

    const Matrix K = A + (_smoothParam * _smoothParam) * R;
    Vector x(nB);
    Vector y(nB);
    unsigned int rank = 0;
    double cond = 0.0;
    svdSolve(K, bx, x, rank, cond, -1.0);
    svdSolve(K, by, y, rank, cond, -1.0);

    for (int i = 0; i < nB; ++i) {
        Vector p(2);
        p[0] = x[i];
        p[1] = y[i];
        newControlPoints.at(static_cast<std::size_t>(i)) = p;
    }

    // Mean squared displacement over the samples of the metric matrix.
    const Vector dx = x - _xControlPoints;
    const Vector dy = y - _yControlPoints;
    const double E = dx.dot(_metricMatrix * dx) + dy.dot(_metricMatrix * dy);
    const double step = _discreteStep;
    if (!_open) {
        return E / _maxS;
    }
    // An open curve's end point is a sample too.
    const int last = _nbSpans - 1;
    computeParamPowers(_maxS - _breakPoints[last], P);
    const Vector N = _spanMatrices[last].transpose() * P;
    const int fl = firstSplineIndex(last);
    double ex = 0.0;
    double ey = 0.0;
    for (int i = 0; i < k; ++i) {
        ex += N[i] * dx[fl + i];
        ey += N[i] * dy[fl + i];
    }
    return (E / step + ex * ex + ey * ey) / (_maxS / step + 1.0);
}
