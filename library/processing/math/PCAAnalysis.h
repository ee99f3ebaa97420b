#pragma once

#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Principal components of a set of vectors of one size: mean, covariance
// (divided by N) and its eigen-decomposition, principal values increasing.
class PCAAnalysis {
public:
    PCAAnalysis();
    ~PCAAnalysis();

    // Raises "Invalid Vector size, mismatched with spaceSize" before any
    // arithmetic when a sample has another size.
    void computeAnalysis(unsigned int spaceSize, const std::vector<Vector>& samples);

    // These raise "Call computeAnalysis before use" until an analysis ran.
    unsigned int getSpaceSize() const;
    bool getBoolAnalysisSuccess() const;
    const Vector& getMean() const;
    const Matrix& getCov() const;
    // These also raise "Analysis failed, can't get results" after a failed one.
    const Vector& getPrincipalValues() const;
    const Matrix& getPrincipalVectors() const;

private:
    void checkComputed() const;
    void checkSuccess() const;

    bool _bComputed = false;
    bool _bSuccess = false;
    unsigned int _nSpaceSize = 0;
    Vector _vMean;
    Matrix _mCovariance;
    Vector _vPrincipalValues;
    Matrix _mPrincipalVectors;
};
