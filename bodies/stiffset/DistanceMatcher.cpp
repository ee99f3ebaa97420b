/*
 * Matches estimated points to nominal points by comparing pair distances. The nominal distances
 * are sorted once at construction. Each match() then builds the same table for the estimated
 * points, and run() looks up the nominal pairs of like length for every estimated pair. triangle()
 * joins those pairs into candidate triangles, and vote() discards weak candidates until the rest
 * agree. The steps pass data through workspace members, so run() must fill _estimated,
 * _nbEstimated and _pairRanges before it calls triangle(), and all triangles must be done before
 * vote().
 */
#include "bodies/stiffset/DistanceMatcher.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "bodies/stiffset/DistanceMatcherImpl.h"

namespace {

// Orders distances with not-a-number last, so that sorting and searching stay
// defined whatever the points hold.
bool before(float a, float b)
{
    // Two not-a-numbers compare as equal, which keeps this a strict weak order as the standard
    // algorithms require.
    return a < b || (!std::isnan(a) && std::isnan(b));
}

std::vector<MatcherPoint> copyPoints(int count, const float* coords)
{
    // A zero or negative count gives an empty set and coords is not read.
    std::vector<MatcherPoint> points(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]};
    return points;
}

// Votes that each point of an exact match of s points receives:
// (s-1)(s-2)/2 triangles, each found from its three corners.
int64_t votesOfMatch(int64_t s)
{
    // For s = 4 this is 3 * 3 * 2 / 2 = 9 votes, for s = 3 it is 3.
    return 3 * (s - 1) * (s - 2) / 2;
}

}  // namespace

void DistanceTable::build(const std::vector<MatcherPoint>& points)
{
    _n = points.size();
    _entries.clear();
    // The diagonal stays -1; distance() answers 0 for a point and itself before it would use that
    // cell.
    _cells.assign(_n * _n, -1);
    for (std::size_t a = 0; a < _n; ++a)
        for (std::size_t b = a + 1; b < _n; ++b) {
            const double dx = static_cast<double>(points[a].x) - points[b].x;
            const double dy = static_cast<double>(points[a].y) - points[b].y;
            const double dz = static_cast<double>(points[a].z) - points[b].z;
            const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
            _entries.push_back({d, static_cast<int32_t>((a << 16) + b)});
        }
    // Equal distances keep their insertion (pair) order.
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const Entry& l, const Entry& r) { return before(l.distance, r.distance); });
    for (std::size_t e = 0; e < _entries.size(); ++e) {
        // Filled after the sort, because the cells hold positions in the sorted list. Both halves
        // are written so that distance() takes a pair in either order.
        const std::size_t a = first(_entries[e].code), b = second(_entries[e].code);
        _cells[a * _n + b] = _cells[b * _n + a] = static_cast<int32_t>(e);
    }
}

std::pair<int, int> DistanceTable::range(float lo, float hi) const
{
    // With distances 3, 4, 5 and bounds 3.5 and 4.5 the result is {1, 2}, the entry 4 alone.
    // Not-a-number bounds select just the not-a-number entries, which check() refuses later.
    const auto begin =
        std::lower_bound(_entries.begin(), _entries.end(), lo,
                         [](const Entry& e, float v) { return before(e.distance, v); });
    const auto end = std::upper_bound(
        begin, _entries.end(), hi, [](float v, const Entry& e) { return before(v, e.distance); });
    return {static_cast<int>(begin - _entries.begin()), static_cast<int>(end - _entries.begin())};
}

DistanceMatcherImpl::DistanceMatcherImpl(int count, const float* coords, unsigned int minimum)
    : _nMinimum(static_cast<int32_t>(minimum))
{
    // Above the limit the nominal set stays empty, so no point can match.
    if (count <= kMaxPoints) _nominal = copyPoints(count, coords);
    _nominalTable.build(_nominal);
    for (auto& lists : _edges) lists.resize(_nominal.size());
    setTolerance(_fTolerance);
}

void DistanceMatcherImpl::setTolerance(float tolerance)
{
    _fTolerance = tolerance;
    // The same float value widened, so that the range lookup in float and the checks in double
    // work with one tolerance.
    _dTolerance = tolerance;
}

int DistanceMatcherImpl::match(int count, const float* coords, int* result)
{
    if (count > kMaxPoints) {
        std::fill(result, result + count, -1);
        return 1;
    }
    const std::vector<MatcherPoint> points = copyPoints(count, coords);
    DistanceTable table;
    table.build(points);
    std::vector<int> found;
    run(points, table, found);
    std::copy(found.begin(), found.end(), result);
    const auto matched = std::count_if(found.begin(), found.end(), [](int n) { return n != -1; });
    // The table is local to this call, so the pointer to it must not outlive it.
    _estimated = nullptr;
    return matched < _nMinimum ? 1 : 0;
}

void DistanceMatcherImpl::run(const std::vector<MatcherPoint>& points, const DistanceTable& table,
                              std::vector<int>& result)
{
    const std::size_t M = points.size();
    const std::size_t N = _nominal.size();
    result.assign(M, -1);
    _candidates.clear();
    _votes.assign(M * N, 0);
    // Too few points to reach the minimum: the result is already all -1 and the votes are zero.
    if (static_cast<long long>(M) < _nMinimum) return;
    _estimated = &table;
    _nbEstimated = M;

    // Nominal pairs whose length lies in [d - tolerance, d + tolerance] of each
    // estimated pair, in float as the tables hold them.
    _pairRanges.resize(M * (M - (M > 0)) / 2);
    // Counts the pairs in the order that estimatedPair() computes, so triangle() can find a range
    // again from i and j.
    std::size_t pair = 0;
    for (std::size_t i = 0; i < M; ++i)
        for (std::size_t j = i + 1; j < M; ++j) {
            const float d = table.distance(static_cast<int>(i), static_cast<int>(j));
            const float lo = d - _fTolerance;
            const float hi = d + _fTolerance;
            _pairRanges[pair++] = _nominalTable.range(lo, hi);
        }

    for (std::size_t i = 0; i < M; ++i)
        for (std::size_t j = i + 1; j < M; ++j)
            for (std::size_t k = j + 1; k < M; ++k)
                triangle(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k));
    vote(M, result);
}

// Index of the estimated pair i < j among M points, lexicographic order.
static std::size_t estimatedPair(std::size_t i, std::size_t j, std::size_t M)
{
    // With M = 4 the pair (1, 2) gives 6 - 3 + 2 - 1 - 1 = 3, after (0,1), (0,2) and (0,3).
    return M * (M - 1) / 2 - (M - i) * (M - i - 1) / 2 + j - i - 1;
}

void DistanceMatcherImpl::triangle(int i, int j, int k)
{
    const std::size_t M = _nbEstimated;
    const std::pair<int, int> ranges[3] = {_pairRanges[estimatedPair(i, j, M)],
                                           _pairRanges[estimatedPair(i, k, M)],
                                           _pairRanges[estimatedPair(j, k, M)]};
    // A candidate needs two sides with nominal pairs.
    int sidesWithPairs = 0;
    for (const auto& r : ranges) sidesWithPairs += r.first < r.second;
    if (sidesWithPairs < 2) return;

    _sides[IJ] = _estimated->distance(i, j);
    _sides[IK] = _estimated->distance(i, k);
    _sides[JK] = _estimated->distance(j, k);
    const std::size_t N = _nominal.size();
    // Only the inner lists are emptied, so they keep their room for the next triangle.
    for (auto& lists : _edges)
        for (std::size_t c = 0; c < N; ++c) lists[c].clear();
    for (int side = 0; side < 3; ++side)
        for (int e = ranges[side].first; e < ranges[side].second; ++e) {
            const int32_t code = _nominalTable.entry(e).code;
            const int a = DistanceTable::first(code), b = DistanceTable::second(code);
            // Stored from both ends, since either nominal point may play either end of the
            // estimated side.
            _edges[side][a].push_back(b);
            _edges[side][b].push_back(a);
        }

    // Removing an edge can leave another point without a possible triangle, so passes repeat until
    // one removes nothing. Edges are only ever removed here, so this ends.
    do {
        _removed = false;
        for (std::size_t c = 0; c < N; ++c)
            if (hasEdges(static_cast<int>(c))) prune(static_cast<int>(c), -1);
    } while (_removed);

    for (std::size_t c = 0; c < N; ++c) {
        const auto& ij = _edges[IJ][c];
        const auto& ik = _edges[IK][c];
        const auto& jk = _edges[JK][c];
        if ((!ij.empty()) + (!ik.empty()) + (!jk.empty()) < 2) continue;
        const int corner = static_cast<int>(c);
        // Here c plays k: its partners over IK play i and those over JK play j. The next two loops
        // let c play j and then i, so a triangle with all its edges listed is found three times,
        // as votesOfMatch() counts.
        for (int p : ik)
            for (int q : jk) check(i, j, k, p, q, corner);
        for (int p : ij)
            for (int r : jk) check(i, j, k, p, corner, r);
        for (int q : ij)
            for (int r : ik) check(i, j, k, corner, q, r);
    }
}

bool DistanceMatcherImpl::hasEdges(int c) const
{
    return !_edges[IJ][c].empty() || !_edges[IK][c].empty() || !_edges[JK][c].empty();
}

// Drops the edges of c that can belong to no agreeing triangle, and on the
// partners' side the mirror edges, possibly on behalf of partner.
void DistanceMatcherImpl::prune(int c, int partner)
{
    // The partner has already given up its edges to c, so the mirror entries go from all three
    // sides.
    if (partner >= 0)
        for (auto& lists : _edges) {
            auto& list = lists[c];
            const auto it = std::find(list.begin(), list.end(), partner);
            if (it != list.end()) {
                list.erase(it);
                _removed = true;
            }
        }
    int filled[3];
    int nbFilled = 0;
    for (int side = 0; side < 3; ++side)
        if (!_edges[side][c].empty()) filled[nbFilled++] = side;

    if (nbFilled == 1) {
        // One side only: c is the corner of no triangle.
        auto& list = _edges[filled[0]][c];
        // The recursion may come back to c and shorten this same list, so its end is read anew on
        // each turn and the edge is popped before the call.
        while (!list.empty()) {
            const int y = list.back();
            list.pop_back();
            _removed = true;
            prune(y, c);
        }
    } else if (nbFilled == 2) {
        auto& first = _edges[filled[0]][c];
        auto& second = _edges[filled[1]][c];
        // With several partners on a side, one failing pair would not rule out the others, so c is
        // left to check().
        if (first.size() != 1 || second.size() != 1) return;
        // c can only be the corner between these two sides: the third side,
        // between its two partners, must agree too.
        const int missing = 3 - filled[0] - filled[1];
        // Copied before the lists are cleared. The side numbers add up to 3, so with IJ (0) and JK
        // (2) filled the missing one is IK (1).
        const int x = first.front(), y = second.front();
        const double gap = static_cast<double>(_nominalTable.distance(x, y)) - _sides[missing];
        if (std::fabs(gap) > _dTolerance) {
            first.clear();
            second.clear();
            _removed = true;
            prune(x, c);
            prune(y, c);
        }
    }
}

// Nominal triangle (p, q, r) against the estimated one (i, j, k), in double.
void DistanceMatcherImpl::check(int i, int j, int k, int p, int q, int r)
{
    const double dpq = _nominalTable.distance(p, q);
    const double dpr = _nominalTable.distance(p, r);
    const double dqr = _nominalTable.distance(q, r);
    // A not-a-number distance fails these comparisons, so it yields no candidate.
    if (std::fabs(dpq - _sides[IJ]) <= _dTolerance && std::fabs(dpr - _sides[IK]) <= _dTolerance &&
        std::fabs(dqr - _sides[JK]) <= _dTolerance)
        _candidates.push_back({1, i, j, k, p, q, r});
}

void DistanceMatcherImpl::vote(std::size_t M, std::vector<int>& result)
{
    const std::size_t N = _nominal.size();
    _colMax.resize(N);
    const auto cell = [N](int m, int n) { return static_cast<std::size_t>(m) * N + n; };
    const int64_t first = std::max<int64_t>(_nMinimum, 0);
    for (;;) {
        // Counted afresh each round from the candidates still active.
        std::fill(_votes.begin(), _votes.end(), 0);
        for (const auto& t : _candidates)
            if (t.active) {
                ++_votes[cell(t.i, t.p)];
                ++_votes[cell(t.j, t.q)];
                ++_votes[cell(t.k, t.r)];
            }
        std::fill(_colMax.begin(), _colMax.end(), 0);
        for (std::size_t m = 0; m < M; ++m)
            for (std::size_t n = 0; n < N; ++n)
                _colMax[n] = std::max(_colMax[n], _votes[m * N + n]);

        // The largest s whose match would give at least s correspondences
        // their T(s) votes.
        int64_t best = 0;
        // Four points matched exactly give four cells of 9 votes, so s = 4 is reached; s = 5 would
        // need five cells of 18.
        for (int64_t s = first; s <= static_cast<int64_t>(M); ++s) {
            const int64_t needed = votesOfMatch(s);
            int64_t reached = 0;
            for (int32_t v : _votes) reached += v >= needed;
            if (reached >= s) best = s;
        }
        // When no size is reached, the votes for the minimum size still apply, so smaller matches
        // are dropped.
        const int64_t threshold = votesOfMatch(best != 0 ? best : _nMinimum);
        if (_candidates.empty()) break;

        bool changed = false;
        for (auto& t : _candidates) {
            if (!t.active) continue;
            const std::size_t cells[3] = {cell(t.i, t.p), cell(t.j, t.q), cell(t.k, t.r)};
            const int nominal[3] = {t.p, t.q, t.r};
            bool drop = false;
            for (int c = 0; c < 3 && !drop; ++c) {
                const int32_t v = _votes[cells[c]];
                // A correspondence also falls when another estimated point has more votes for the
                // same nominal point.
                drop = v < threshold || (v > 0 && v < _colMax[nominal[c]]);
            }
            if (drop) {
                // The votes stay as counted until the next round, so the order of the candidates
                // does not affect which ones drop.
                t.active = 0;
                changed = true;
            }
        }
        // Nothing was dropped, so the votes still describe the surviving candidates when they are
        // read below.
        if (!changed) break;
    }

    for (std::size_t m = 0; m < M; ++m) {
        int chosen = -1;
        int positives = 0;
        for (std::size_t n = 0; n < N; ++n)
            if (_votes[m * N + n] > 0) {
                chosen = static_cast<int>(n);
                ++positives;
            }
        // One estimated point with two nominal points left voids the whole result, including the
        // rows already written.
        if (positives >= 2) {
            std::cout << "Ambiguous." << std::endl;
            std::fill(result.begin(), result.end(), -1);
            return;
        }
        result[m] = chosen;
    }
}

DistanceMatcher::DistanceMatcher(int count, const float* coords, unsigned int minimum)
    : _pImpl(new DistanceMatcherImpl(count, coords, minimum))
{
}

DistanceMatcher::~DistanceMatcher()
{
    delete _pImpl;
}

void DistanceMatcher::setTolerance(float tolerance)
{
    _pImpl->setTolerance(tolerance);
}

int DistanceMatcher::match(int count, const float* coords, int* result)
{
    return _pImpl->match(count, coords, result);
}
