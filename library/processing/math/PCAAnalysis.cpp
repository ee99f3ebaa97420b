/*
 * Computes mean, covariance and principal axes in one call and keeps them for the getters, which
 * hand out references to members that the next computeAnalysis overwrites. Two flags guard them:
 * _bComputed for a finished run, _bSuccess for the decomposition. The samples (0, 0) and (2, 4)
 * give mean (1, 2), covariance rows (1, 2) and (2, 4), and principal values 0 and 5.
 */
#include "library/processing/math/PCAAnalysis.h"

#include "library/processing/math/LinearAlgebra.h"

PCAAnalysis::PCAAnalysis() = default;

PCAAnalysis::~PCAAnalysis() = default;

void PCAAnalysis::computeAnalysis(unsigned int spaceSize, const std::vector<Vector>& samples)
{
    // Cleared first, so that a size error raised below leaves the getters raising instead of
    // serving half-reset results.
    _bComputed = false;
    _nSpaceSize = spaceSize;
    _vMean = Vector(spaceSize, Vector::ZERO);
    _mCovariance = Matrix(spaceSize, spaceSize, Matrix::ZERO);
    _vPrincipalValues = Vector(spaceSize, Vector::ZERO);
    _mPrincipalVectors = Matrix(spaceSize, spaceSize, Matrix::ZERO);
    // An empty sample set counts as success: the results stay zero, at the requested size.
    _bSuccess = true;
    if (!samples.empty()) {
        for (const Vector& x : samples)
            if (x.size() != spaceSize) MATH_THROW("Invalid Vector size, mismatched with spaceSize");
        const int d = static_cast<int>(spaceSize);
        const double count = static_cast<double>(samples.size());
        Vector sum(d, Vector::ZERO);
        for (const Vector& x : samples) sum += x;
        _vMean = sum / count;
        // Upper triangle accumulated, then mirrored; divided by N.
        double* c = _mCovariance.data();
        const double* mean = static_cast<const Vector&>(_vMean).data();
        for (const Vector& x : samples) {
            const double* px = x.data();
            for (int j = 0; j < d; ++j)
                for (int k = j; k < d; ++k) c[j * d + k] += (px[j] - mean[j]) * (px[k] - mean[k]);
        }
        for (int j = 0; j < d; ++j)
            for (int k = j + 1; k < d; ++k) c[k * d + j] = c[j * d + k];
        _mCovariance /= count;
        _bSuccess = eigenValuesVectors(_mCovariance, _vPrincipalValues, _mPrincipalVectors);
    }
    // Set even when the decomposition failed: mean and covariance stay readable, and just the
    // principal values and vectors are refused.
    _bComputed = true;
}

void PCAAnalysis::checkComputed() const
{
    if (!_bComputed) MATH_THROW("Call computeAnalysis before use");
}

void PCAAnalysis::checkSuccess() const
{
    checkComputed();
    if (!_bSuccess) MATH_THROW("Analysis failed, can't get results");
}

unsigned int PCAAnalysis::getSpaceSize() const
{
    checkComputed();
    return _nSpaceSize;
}

bool PCAAnalysis::getBoolAnalysisSuccess() const
{
    checkComputed();
    return _bSuccess;
}

const Vector& PCAAnalysis::getMean() const
{
    checkComputed();
    return _vMean;
}

const Matrix& PCAAnalysis::getCov() const
{
    checkComputed();
    return _mCovariance;
}

const Vector& PCAAnalysis::getPrincipalValues() const
{
    checkSuccess();
    return _vPrincipalValues;
}

const Matrix& PCAAnalysis::getPrincipalVectors() const
{
    checkSuccess();
    return _mPrincipalVectors;
}
