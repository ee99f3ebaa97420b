/*
 * Estimates a fundamental matrix non-linearly from point pairs, solving in normalised coordinates
 * and reporting in pixels. The observations are kept in both forms: normalised for the cost
 * function and the bucketed sampling, pixel for the residuals and the rigid transform.
 * Pre-processing normalises the start and post-processing reverses this on the result, both with
 * the centre and scale saved by setObsColl().
 */
#include "vision/sightkit/NLMFundamental.h"

#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/CFMFundamental.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/LMFundamental.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

NLMFundamental::NLMFundamental()
    : _pCostFun(new CFMFundamental), _mMatFund(3, 3), _vCenter(4), _vScale(2)
{
    // Nine matrix entries as parameters, eight pairs as the minimum.
    init(9, 8, _pCostFun);
}

NLMFundamental::~NLMFundamental() = default;

void NLMFundamental::setObsColl(const std::vector<Vector>& points0,
                                const std::vector<Vector>& points1)
{
    std::vector<Vector> pixels, normalised;
    Vector center, scale;
    detail::buildStereoData(points0, points1, pixels, normalised, center, scale);
    Buckets buckets;
    buckets.init(4);
    // Each of the four coordinates of a pair is divided into 8 buckets.
    for (unsigned int k = 0; k < 4; ++k) buckets.setNbBuckets(k, 8);
    buckets.setDataColl(normalised);
    setDataColl(normalised);
    // The members change only after setDataColl() has returned, so an exception before this point
    // leaves the previous buckets, pixel data and normalisation in place.
    _buckets = buckets;
    _pixelData.swap(pixels);
    _vCenter = center;
    _vScale = scale;
}

void NLMFundamental::setInitParams(const Vector& initParams)
{
    NLEstimator::setInitParams(initParams);
    // This copy stays in pixel space, while preProcessing() overwrites the base's start with the
    // normalised form.
    _vPixelInitParams.initVector(initParams);
}

const Matrix& NLMFundamental::getMatFund() const
{
    if (!_bEstimated) SIGHTKIT_THROW("Call estim before use");
    return _mMatFund;
}

bool NLMFundamental::getRigidTx(const Vector& camParams0, const Vector& camParams1,
                                MatrixTH& rigidTx) const
{
    return matFundToRigidTx(camParams0, camParams1, _pixelData, getMatFund(), rigidTx);
}

bool NLMFundamental::preProcessing(const std::vector<Vector>&)
{
    // Without a start the base reports it; with one, the solver starts from
    // its normalised form (computed from the pixel-space start every time,
    // so that repeated estimations do not normalise twice).
    if (_vPixelInitParams.getSize() != 9) return true;
    Matrix f(_vPixelInitParams.data(), 3, 3);
    normalizeStereoMatrix(_vCenter, _vScale, f);
    NLEstimator::setInitParams(Vector(f.data(), 9));
    return true;
}

void NLMFundamental::initCostFun(const std::vector<Vector>& data)
{
    _pCostFun->setDataColl(data);
}

bool NLMFundamental::postProcessing(const std::vector<Vector>&)
{
    Matrix f(_vEstimParams.data(), 3, 3);
    unNormalizeStereoMatrix(_vCenter, _vScale, f);
    _mMatFund = f;
    // The parameters are rewritten too, so that they agree with the matrix and with the pixel data
    // used by computeResiduals().
    _vEstimParams = Vector(f.data(), 9);
    return true;
}

void NLMFundamental::computeDataRandomSample(std::vector<Vector>& sample) const
{
    _buckets.getDataRandomSample(sample, getNbMinData());
}

void NLMFundamental::computeResiduals(const Vector& params, Vector& residuals) const
{
    detail::epipolarResiduals(_pixelData, params, residuals);
}

}  // namespace vis
