#pragma once

#include <cstddef>
#include <vector>

#include "library/processing/math/Matrix.h"

namespace rbL {

// A list of small matrices emptied and refilled pair after pair: emptied, its
// matrices stay with their storage, and an added one is copied by value into
// the next of them (no storage shared with the caller's, none released).
class KeptMatrices {
public:
    void clear() { _count = 0; }
    std::size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    void push_back(const Matrix& m)
    {
        if (_count == _matrices.size()) _matrices.emplace_back();
        _matrices[_count++].initMatrix(m);
    }
    const Matrix& operator[](std::size_t i) const { return _matrices[i]; }

private:
    std::vector<Matrix> _matrices;
    std::size_t _count = 0;
};

}  // namespace rbL
