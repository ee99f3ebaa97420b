#include "library/processing/math/Buckets.h"

#include <algorithm>
#include <set>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Random.h"

Buckets::Buckets() = default;

Buckets::~Buckets() = default;

void Buckets::init(unsigned int nbDims)
{
    _nbDims = nbDims;
    _nbBucketsPerDim.assign(nbDims, 8u);
    _state = Initialised;
}

void Buckets::setNbBuckets(unsigned int dimIdx, unsigned int nbBuckets)
{
    if (_state == Created) MATH_THROW("Call init before use");
    if (dimIdx >= _nbDims) MATH_THROW("Invalid dimension idx");
    if (nbBuckets == 0) MATH_THROW("Invalid number of buckets, should not be null");
    _nbBucketsPerDim[dimIdx] = nbBuckets;
    _state = Initialised;
}

void Buckets::setDataColl(const std::vector<Vector>& data)
{
    if (_state == Created) MATH_THROW("Call init before use");
    if (data.empty()) MATH_THROW("Empty dataColl, can't proceed");
    for (const auto& datum : data)
        if (datum.size() != _nbDims) MATH_THROW("Invalid data vector size");
    _dataColl = data;
    makeBuckets();
    _state = Distributed;
}

void Buckets::makeBuckets()
{
    const size_t count = _dataColl.size();
    const unsigned int dims = _nbDims;

    std::vector<double> lo(dims), hi(dims), size(dims);
    for (unsigned int i = 0; i < dims; ++i) {
        lo[i] = hi[i] = _dataColl[0][i];
        for (const auto& p : _dataColl) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
        size[i] = (hi[i] - lo[i]) / _nbBucketsPerDim[i];
        if (size[i] == 0.0) size[i] = -1.0;  // no extent: every datum in the last cell
    }
    if (size.empty() || *std::max_element(size.begin(), size.end()) == -1.0)
        MATH_THROW("Invalid dataColl, null bucket size throught all directions");

    // Built aside, so that a failure leaves the previous distribution usable.
    std::map<CellIndex, std::vector<Vector>> buckets;
    CellIndex index(dims);
    for (const auto& p : _dataColl) {
        for (unsigned int i = 0; i < dims; ++i) {
            const unsigned int last = _nbBucketsPerDim[i] - 1;
            if (p[i] == hi[i]) {
                index[i] = last;
            } else {
                // Truncation; kept inside the grid against rounding near the top.
                const double cell = (p[i] - lo[i]) / size[i];
                index[i] =
                    cell >= last ? last : (cell > 0.0 ? static_cast<unsigned int>(cell) : 0u);
            }
        }
        buckets[index].push_back(p);
    }

    std::map<CellIndex, double> cumul;
    const double share = 1.0 / static_cast<double>(count);
    double total = 0.0;
    for (const auto& bucket : buckets) {
        total += static_cast<double>(bucket.second.size()) * share;
        cumul.emplace_hint(cumul.end(), bucket.first, total);
    }
    cumul.rbegin()->second = 1.0;

    _buckets.swap(buckets);
    _cumulDistrib.swap(cumul);
}

unsigned int Buckets::getNbValidBuckets() const
{
    if (_state != Distributed) MATH_THROW("Call init and setDataColl before use");
    return static_cast<unsigned int>(_buckets.size());
}

void Buckets::getDataRandomSample(std::vector<Vector>& sample, unsigned int n) const
{
    if (_state != Distributed) MATH_THROW("Call init and setDataColl before use");
    if (n > _buckets.size())
        MATH_THROW("Not enought valid buckets to ensure requested number of samples");
    sample.clear();
    std::set<CellIndex> used;
    while (used.size() < n) {
        const double g = randGene();
        auto cell = _cumulDistrib.begin();
        while (cell != _cumulDistrib.end() && cell->second < g) ++cell;
        if (cell == _cumulDistrib.end()) --cell;
        if (!used.insert(cell->first).second) continue;
        const std::vector<Vector>& content = _buckets.at(cell->first);
        sample.push_back(content[rand(0u, static_cast<unsigned int>(content.size()))]);
    }
}
