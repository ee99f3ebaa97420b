#pragma once

#include <map>
#include <vector>

#include "library/processing/math/Vector.h"

// Random samples spread over the space of the data: the bounding box of a
// collection of equal-size vectors is cut into a regular grid (8 cells per
// dimension unless set otherwise), each datum is filed under its cell, and a
// sample takes at most one datum from any cell, choosing cells with
// probability proportional to the number of data they hold.
class Buckets {
public:
    using CellIndex = std::vector<unsigned int>;  // one index per dimension

    Buckets();
    virtual ~Buckets();

    // nbDims values per datum, 8 cells along each; the data must be set again.
    void init(unsigned int nbDims);
    void setNbBuckets(unsigned int dimIdx, unsigned int nbBuckets);
    void setDataColl(const std::vector<Vector>& data);
    // Cells holding at least one datum.
    unsigned int getNbValidBuckets() const;
    // n data from n different cells, in the order the cells were drawn.
    void getDataRandomSample(std::vector<Vector>& sample, unsigned int n) const;

protected:
    // Files _dataColl into the cells and builds the cumulative distribution.
    void makeBuckets();

private:
    enum State { Created = 0, Initialised = 1, Distributed = 2 };

    std::vector<Vector> _dataColl;
    unsigned int _nbDims = 0;
    // Cell indices compare lexicographically, first dimension first.
    std::map<CellIndex, std::vector<Vector>> _buckets;
    // Per valid cell, in map order: the summed shares of the cells up to it;
    // the last is exactly 1.
    std::map<CellIndex, double> _cumulDistrib;
    std::vector<unsigned int> _nbBucketsPerDim;
    int _state = Created;
};
