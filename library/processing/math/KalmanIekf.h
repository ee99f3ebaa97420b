#pragma once

#include "library/processing/math/Kalman.h"

// Iterated extended Kalman filter: prediction through the state function,
// and an update that re-linearises the observation function around each new
// iterate until the state stops moving. Applications derive from it and give
// the model.
class KalmanIekf : public Kalman {
public:
    KalmanIekf();
    KalmanIekf(int dimParams, int dimObs, int dimCtrl, int dimObsFct);
    KalmanIekf(const KalmanIekf& other);
    KalmanIekf& operator=(const KalmanIekf& other);
    ~KalmanIekf() override;

    // x- := f(x, u), P- := F P F^T + G Qu G^T. Does nothing while the status
    // is not OK (the status is not reset here).
    void predict() override;
    // Iterates x := x- - K (h(xi, z) + H (x- - xi)) until the relative change
    // (dx . dx) / (xp . xp) is at most the tolerance (the absolute dx . dx when
    // the previous iterate is zero); then P := P- - K H P-. An innovation
    // covariance singular even after adding 0.001 to its diagonal gives status
    // KL_MATRIX_INVERSION and raises the inversion error.
    void update() override;
};
