/*
 * Keeps the data collection, the fitted parameters and the estimated flag for derived fits, and
 * runs their estimation steps in order. A call to init must come first, then the collection is
 * stored, then estim fills the results. Getters raise an error when their stage has not been
 * reached. Random samples are drawn from the stored collection, whereas the protected estim works
 * on whatever data it receives and overwrites the shared results.
 */
#include "library/processing/math/Estimator.h"

#include <algorithm>
#include <cstdint>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Random.h"

namespace {

// Uniform index below count from the 15-bit generator: one draw reduced
// modulo count while count fits the generator's range; above it, draws are
// combined into a wider number (rejecting the uneven top) so that every index
// can come out.
size_t drawIndex(size_t count)
{
    constexpr uint64_t kRange = uint64_t(kRandMax) + 1;
    if (count <= kRange) return static_cast<unsigned int>(randDraw()) % count;
    uint64_t range = kRange;
    int draws = 1;
    // Each further draw adds one base-kRange digit. For a count of 40000 and a range of 32768, two
    // draws give 1073741824 possible values.
    while (range < count) {
        range *= kRange;
        ++draws;
    }
    // Largest multiple of count within range, 1073720000 in that example. Values from there up
    // would favour the low indices, so they are drawn again.
    const uint64_t limit = range - range % count;
    for (;;) {
        uint64_t r = 0;
        for (int i = 0; i < draws; ++i) r = r * kRange + static_cast<uint64_t>(randDraw());
        if (r < limit) return static_cast<size_t>(r % count);
    }
}

}  // namespace

Estimator::Estimator() = default;

Estimator::~Estimator() = default;

void Estimator::checkInit() const
{
    if (_nbMinData == kNotInitialised) MATH_THROW("Init estimator before use");
}

void Estimator::init(unsigned int nbParams, unsigned int nbMinData)
{
    if (nbParams == 0) MATH_THROW("NbParams should not be null");
    if (nbMinData == 0) MATH_THROW("NbMinData should not be null");
    _vEstimParams = Vector(nbParams);
    _mEstimCov = Matrix(nbParams, nbParams, Matrix::IDENTITY);
    _nbMinData = nbMinData;
}

void Estimator::setDataColl(const std::vector<Vector>& data)
{
    // Needed before the size test: the uninitialised minimum is the largest unsigned value, and
    // would be reported as a lack of data.
    checkInit();
    // Tested before the copy, so a refused collection leaves the previous one and its estimate in
    // place.
    if (data.size() < _nbMinData) MATH_THROW("Not enough data to ensure nbMinData");
    _dataColl = data;
    _bEstimated = false;
}

bool Estimator::estim()
{
    if (_dataColl.empty()) MATH_THROW("Set DataColl before use");
    return estim(_dataColl);
}

bool Estimator::estim(const std::vector<Vector>& data)
{
    checkInit();
    if (data.size() < _nbMinData) MATH_THROW("Not enough data to ensure nbMinData");
    // Cleared first, so that an exception in one of the steps cannot leave the previous fit marked
    // as valid.
    _bEstimated = false;
    _bEstimated = preProcessing(data) && computeEstimation(data) && postProcessing(data);
    return _bEstimated;
}

unsigned int Estimator::getNbMinData() const
{
    checkInit();
    return _nbMinData;
}

unsigned int Estimator::getNbParams() const
{
    // An empty vector can stand for "not initialised" because init refuses zero parameters.
    if (_vEstimParams.size() == 0) MATH_THROW("Init estimator before use");
    return _vEstimParams.size();
}

unsigned int Estimator::getNbData() const
{
    if (_dataColl.empty()) MATH_THROW("Set DataColl before use");
    return static_cast<unsigned int>(_dataColl.size());
}

const Vector& Estimator::getEstimParams() const
{
    if (!_bEstimated) MATH_THROW("Call estim before use");
    return _vEstimParams;
}

const Matrix& Estimator::getEstimCov() const
{
    if (!_bEstimated) MATH_THROW("Call estim before use");
    return _mEstimCov;
}

const std::vector<Vector>& Estimator::getDataColl() const
{
    // Emptiness means "never set": init refuses a zero minimum, so setDataColl cannot store an
    // empty collection.
    if (_dataColl.empty()) MATH_THROW("Set DataColl before use");
    return _dataColl;
}

void Estimator::getResiduals(const Vector& params, Vector& residuals) const
{
    if (residuals.size() != getNbData()) MATH_THROW("Invalid residuals vector size");
    if (params.size() != _vEstimParams.size()) MATH_THROW("Invalid params vector size");
    computeResiduals(params, residuals);
}

void Estimator::getDataRandomSample(std::vector<Vector>& sample) const
{
    checkInit();
    if (_dataColl.empty()) MATH_THROW("Set DataColl before use");
    // The default drawing loop counts what sample already holds, so leftovers would shorten the
    // new sample.
    sample.clear();
    computeDataRandomSample(sample);
}

void Estimator::computeDataRandomSample(std::vector<Vector>& sample) const
{
    const size_t count = _dataColl.size();
    // A later init may have raised the minimum above the stored collection:
    // distinct draws could then never complete.
    if (count < _nbMinData) MATH_THROW("Not enough data to ensure nbMinData");
    std::vector<size_t> drawn;
    drawn.reserve(_nbMinData);
    while (sample.size() < _nbMinData) {
        const size_t k = drawIndex(count);
        // A repeated index is drawn again: with a minimum of 3, draws 7, 2, 7, 5 give data 7, 2,
        // 5. The search is linear in the sample size, not in the collection size.
        if (std::find(drawn.begin(), drawn.end(), k) != drawn.end()) continue;
        drawn.push_back(k);
        sample.push_back(_dataColl[k]);
    }
}

// Accepts any data by default. An override that returns false stops estim before
// computeEstimation.
bool Estimator::preProcessing(const std::vector<Vector>&)
{
    return true;
}

// Runs after the parameters have been written. An override that returns false leaves them stored
// but not marked as estimated.
bool Estimator::postProcessing(const std::vector<Vector>&)
{
    return true;
}
