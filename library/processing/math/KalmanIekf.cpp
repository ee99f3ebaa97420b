/*
 * Runs the two steps of an iterated extended Kalman filter on the inherited members. Prediction
 * carries _x and _P into _xPred and _Ppred; the update starts from those and writes _x and _P. Of
 * the two, only the update sets the status back to OK.
 */
#include "library/processing/math/KalmanIekf.h"

#include <cmath>

#include "library/processing/math/MathError.h"

namespace {

// Copies each element above the diagonal onto its mirror below.
void mirrorUpper(Matrix& m)
{
    // Rounding can leave the halves of a symmetric product slightly different; the copy makes them
    // equal. The matrix has to be square.
    const int n = m.getRow();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            m.at(j, i) = m.at(i, j);
        }
    }
}

}  // namespace

KalmanIekf::KalmanIekf() = default;

KalmanIekf::KalmanIekf(int dimParams, int dimObs, int dimCtrl, int dimObsFct)
    : Kalman(dimParams, dimObs, dimCtrl, dimObsFct)
{
}

KalmanIekf::KalmanIekf(const KalmanIekf& other) = default;

KalmanIekf& KalmanIekf::operator=(const KalmanIekf& other) = default;

KalmanIekf::~KalmanIekf() = default;

void KalmanIekf::predict()
{
    if (_dimParams <= 0 || _dimObs <= 0 || _dimCtrl <= 0) {
        _status = KL_BAD_ARGUMENT;
    }
    if (_status != KL_OK) {
        return;
    }
    jacStateFctParams(_x, _u, _F);
    jacStateFctCtrl(_x, _u, _G);

    Matrix T = _G * _Qu * _G.transpose();
    mirrorUpper(T);
    Matrix Ppred = _F * _P * _F.transpose() + T;
    mirrorUpper(Ppred);

    // Results are built in locals and stored last, so an exception from the model leaves the
    // previous prediction in place.
    Vector xPred(_dimParams);
    stateFct(_x, _u, xPred);
    _Ppred = Ppred;
    _xPred = xPred;
}

void KalmanIekf::update()
{
    _status = KL_OK;
    if (_dimParams < 1 || _dimObs < 1 || _dimObsFct < 1) {
        _status = KL_BAD_ARGUMENT;
        return;
    }

    _nbIter = 0;
    Vector xi = _xPred;
    Vector xp(_dimParams);
    bool converged = false;
    bool passDone = false;
    Matrix HP;  // H P- of the last complete pass

    for (;;) {
        jacObsFctParams(xi, _z, _H);
        jacObsFctObs(xi, _z, _J);
        if (_H.size() == 0 || _J.size() == 0) {
            _status = KL_MEMORY_ALLOCATION;
            break;
        }

        Matrix JRJt = _J * _R * _J.transpose();
        mirrorUpper(JRJt);
        const Matrix passHP = _H * _Ppred;
        Matrix S = passHP * _H.transpose() + JRJt;
        mirrorUpper(S);

        Matrix Sinv;
        try {
            Sinv = S.inverse();
        } catch (const MathError&) {
            for (int i = 0; i < S.getRow(); ++i) {
                S.at(i, i) += 0.001;
            }
            try {
                Sinv = S.inverse();
            } catch (const MathError&) {
                // _P is still the one from before this update, while _x may already hold an
                // earlier pass's iterate.
                _status = KL_MATRIX_INVERSION;
                throw;
            }
        }

        // The transpose of H P- stands for P- H^T, which holds only while _Ppred is symmetric.
        _K = passHP.transpose() * Sinv;
        HP = passHP;
        passDone = true;

        // Observation function linearised around xi, evaluated at x-.
        obsFct(xi, _z, _obsFctValue);
        // On the first pass xi equals x-, so this term is zero and the pass is a plain extended
        // Kalman update.
        _obsFctValue += _H * (_xPred - xi);
        _x = _xPred - _K * _obsFctValue;

        // The first pass has no earlier iterate to compare with. Later, xp = (3, 4) and dx =
        // (0.003, 0.004) give 2.5e-5 / 25 = 1e-6, above the default tolerance, so another pass
        // follows.
        if (_nbIter > 0) {
            const Vector dx = xp - _x;
            const double change = dx.dot(dx);
            const double previous = xp.dot(xp);
            // A zero previous iterate leaves no scale: compare absolutely.
            converged =
                previous != 0.0 ? std::fabs(change / previous) <= _tolerance : change <= _tolerance;
        }
        xp = _x;
        xi = _x;
        ++_nbIter;

        if (_nbIter >= _nbIterMax) {
            // Convergence on the last allowed pass still counts as success. With a limit of 1
            // nothing has been compared, so the status is KL_NB_ITERATIONS.
            if (!converged) {
                _status = KL_NB_ITERATIONS;
            }
            break;
        }
        if (converged) {
            break;
        }
    }

    // _K and HP come from the same pass: a pass that stops on an empty Jacobian changes neither.
    Matrix P = passDone ? _Ppred - _K * HP : _Ppred;
    mirrorUpper(P);
    _P = P;
}
