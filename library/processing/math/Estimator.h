#pragma once

#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

class RobustCtrl;

// Fits a parameter vector to a collection of data vectors. A derived class
// calls init (number of parameters, minimal sample size) in its constructor,
// implements computeEstimation (writing _vEstimParams and, where it has one,
// _mEstimCov) and computeResiduals (one residual per stored datum, in
// collection order). States: initialised -> collection set (setDataColl) ->
// estimated (estim returned true). The robust drivers run the protected estim
// on random minimal samples (getDataRandomSample) and on inlier sets.
class Estimator {
    friend class RobustCtrl;

public:
    Estimator();
    virtual ~Estimator();

    // Copies the collection (at least getNbMinData() data).
    virtual void setDataColl(const std::vector<Vector>& data);
    // Estimation on the stored collection.
    bool estim();

    unsigned int getNbMinData() const;
    unsigned int getNbParams() const;
    unsigned int getNbData() const;
    const Vector& getEstimParams() const;
    const Matrix& getEstimCov() const;
    // residuals must already hold getNbData() values; it is not resized.
    void getResiduals(const Vector& params, Vector& residuals) const;

protected:
    virtual bool computeEstimation(const std::vector<Vector>& data) = 0;
    // Default: getNbMinData() distinct data drawn uniformly, in drawing order.
    virtual void computeDataRandomSample(std::vector<Vector>& sample) const;
    virtual void computeResiduals(const Vector& params, Vector& residuals) const = 0;
    virtual bool preProcessing(const std::vector<Vector>& data);
    virtual bool postProcessing(const std::vector<Vector>& data);

    // Parameters nbParams zeros, covariance identity; the collection is kept.
    void init(unsigned int nbParams, unsigned int nbMinData);
    // preProcessing, computeEstimation, postProcessing on data, each only if
    // the previous one succeeded; estimated only if all three did.
    bool estim(const std::vector<Vector>& data);
    const std::vector<Vector>& getDataColl() const;
    void getDataRandomSample(std::vector<Vector>& sample) const;

    void checkInit() const;

    Vector _vEstimParams;
    Matrix _mEstimCov;
    bool _bEstimated = false;

private:
    static constexpr unsigned int kNotInitialised = ~0u;

    std::vector<Vector> _dataColl;
    unsigned int _nbMinData = kNotInitialised;
};
