#pragma once

// Inside of DistanceMatcher (not part of the library's interface).

#include <cstdint>
#include <utility>
#include <vector>

struct MatcherPoint {
    float x, y, z;
};

// Pair distances of a point set: entries sorted by distance (equal distances
// in pair order (0,1), (0,2), ..., (1,2), ...), each with its pair code
// (a << 16) + b, a < b; and the n x n table of each pair's entry.
class DistanceTable {
public:
    struct Entry {
        float distance;
        int32_t code;
    };

    void build(const std::vector<MatcherPoint>& points);
    // 0 for a point and itself.
    float distance(int a, int b) const
    {
        return a == b ? 0.0f : _entries[_cells[static_cast<std::size_t>(a) * _n + b]].distance;
    }
    // Entries [first, last) with lo <= distance <= hi.
    std::pair<int, int> range(float lo, float hi) const;
    const Entry& entry(int index) const { return _entries[index]; }
    static int first(int32_t code) { return code >> 16; }
    static int second(int32_t code) { return code & 0xFFFF; }

private:
    std::size_t _n = 0;
    std::vector<Entry> _entries;
    std::vector<int32_t> _cells;
};

// Seven 32-bit integers: active flag, estimated i < j < k, nominal p, q, r
// (p plays i, q plays j, r plays k).
struct TriangleCandidate {
    int32_t active, i, j, k, p, q, r;
};

class DistanceMatcherImpl {
public:
    // Point sets are limited by the 16-bit halves of the pair codes.
    static constexpr int kMaxPoints = 32767;

    DistanceMatcherImpl(int count, const float* coords, unsigned int minimum);
    void setTolerance(float tolerance);
    int match(int count, const float* coords, int* result);

    // State of the last match, for tests.
    int votes(int estimated, int nominal) const
    {
        return _votes[static_cast<std::size_t>(estimated) * _nominal.size() + nominal];
    }
    const std::vector<TriangleCandidate>& candidates() const { return _candidates; }

private:
    enum Side { IJ = 0, IK = 1, JK = 2 };

    void run(const std::vector<MatcherPoint>& points, const DistanceTable& table,
             std::vector<int>& result);
    void triangle(int i, int j, int k);
    bool hasEdges(int c) const;
    void prune(int c, int partner);
    void check(int i, int j, int k, int p, int q, int r);
    void vote(std::size_t M, std::vector<int>& result);

    float _fTolerance = 0.5f;
    int32_t _nMinimum = 4;
    std::vector<MatcherPoint> _nominal;
    DistanceTable _nominalTable;

    // Workspace, kept between calls so that similar calls allocate nothing.
    double _dTolerance = 0.5;
    const DistanceTable* _estimated = nullptr;
    std::size_t _nbEstimated = 0;
    std::vector<std::pair<int, int>> _pairRanges;
    std::vector<std::vector<int32_t>> _edges[3];
    std::vector<int32_t> _votes;
    std::vector<int32_t> _colMax;
    float _sides[3] = {0, 0, 0};
    std::vector<TriangleCandidate> _candidates;
    bool _removed = false;
};
