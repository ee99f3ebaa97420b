#include "bodies/stiffset/AssignmentCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>

#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace Rb {

namespace {

using Point = std::array<double, 3>;

double distance(const Point& a, const Point& b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class Search {
public:
    Search(const std::vector<Point>& nominal, const std::vector<Point>& points, double tolerance,
           const std::vector<std::vector<int>>& others)
        : _nominal(nominal), _points(points), _tolerance(tolerance), _others(others)
    {
        // The distances between targets and between points, each computed
        // once for the search's many checks of a pair.
        tabulate(nominal, _nominalDistance);
        tabulate(points, _pointDistance);
    }

    // Assignment by nominal position to point index or -1: every point near
    // its target under the pose fitted to all, and, from 4 points on, under
    // the pose fitted to the others.
    bool fitsPose(const std::vector<int>& assignment) const
    {
        // Kept per thread for their room.
        static thread_local std::vector<Vector> a, b;
        assigned(assignment, a, b);
        if (a.size() < 3) return false;
        static thread_local std::vector<bool> use;
        use.assign(a.size(), true);
        if (!fitsWith(a, b, use, -1)) return false;
        if (a.size() < 4) return true;
        for (std::size_t k = 0; k < a.size(); ++k) {
            use[k] = false;
            const bool fits = fitsWith(a, b, use, static_cast<int>(k));
            use[k] = true;
            if (!fits) return false;
        }
        return true;
    }

    // The one assigned target (by position) whose point the pose fitted to
    // the other points does not place within half the tolerance, when every
    // distance agrees, the pose fitted to all carries every point and exactly
    // one point fails so; else -1.
    int onlyPoorlyPlaced(const std::vector<int>& assignment) const
    {
        if (!distancesAgree(assignment)) return -1;
        std::vector<Vector> a, b;
        std::vector<int> target;
        for (std::size_t k = 0; k < assignment.size(); ++k) {
            if (assignment[k] < 0) continue;
            a.emplace_back(_nominal[k].data(), 3);
            b.emplace_back(_points[assignment[k]].data(), 3);
            target.push_back(static_cast<int>(k));
        }
        if (a.size() < 4) return -1;
        std::vector<bool> use(a.size(), true);
        if (!fitsWith(a, b, use, -1)) return -1;
        int poor = -1;
        for (std::size_t k = 0; k < a.size(); ++k) {
            use[k] = false;
            const bool fits = fitsWith(a, b, use, static_cast<int>(k));
            use[k] = true;
            if (fits) continue;
            if (poor != -1) return -1;
            poor = target[k];
        }
        return poor;
    }

    bool distancesAgree(const std::vector<int>& assignment) const
    {
        for (std::size_t i = 0; i < assignment.size(); ++i)
            for (std::size_t j = i + 1; j < assignment.size(); ++j)
                if (assignment[i] >= 0 && assignment[j] >= 0 && !agrees(assignment, i, j))
                    return false;
        return true;
    }

    // Whether a consistent assignment of `required` targets or more conflicts
    // with `chosen`.
    bool findConflict(const std::vector<int>& chosen, unsigned int required)
    {
        const std::size_t n = _nominal.size();
        _chosen = chosen;
        _owner.assign(_points.size(), -1);
        for (std::size_t k = 0; k < chosen.size(); ++k)
            if (chosen[k] >= 0) _owner[chosen[k]] = static_cast<int>(k);
        _required = required;
        extended(chosen, _whole);
        _longest = std::max(required, counted(_whole));
        _current.assign(n, -1);
        _assigned.assign(n, 0);
        const std::size_t m = _points.size();
        if (m <= 64 && n * n * m <= kMaxRows) {
            // Up to 64 points, the free points that agree with the path are
            // one mask: each row of agreeing points is made when first needed.
            _rows.resize(n * n * m);
            _rowMade.assign(n * n * m, 0);
            return descendMasked(0, 0, 0, 0);
        }
        _used.assign(m, false);
        return descend(0, 0, 0);
    }

private:
    // The pose fitted to the pairs in use carries a[only] (every a when -1)
    // within half the tolerance of its point: the fit's own error must not
    // let a point farther than the tolerance pass.
    bool fitsWith(const std::vector<Vector>& a, const std::vector<Vector>& b,
                  const std::vector<bool>& use, int only) const
    {
        // Kept per thread for its room.
        static thread_local std::unique_ptr<bool[]> flags;
        static thread_local std::size_t room = 0;
        if (room < a.size()) {
            flags.reset(new bool[a.size()]);
            room = a.size();
        }
        for (std::size_t k = 0; k < a.size(); ++k) flags[k] = use[k];
        static thread_local MatrixTH pose;
        pose.initForCheck(a.data(), b.data(), static_cast<int>(a.size()), flags.get(), true);
        const double* m = static_cast<const MatrixTH&>(pose).data();
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (only >= 0 && static_cast<int>(k) != only) continue;
            double moved[3];
            movedBy(m, a[k].data(), moved);
            double d2 = 0;
            for (int i = 0; i < 3; ++i) {
                const double d = moved[i] + m[4 * i + 3] - b[k][i];
                d2 += d * d;
            }
            if (!(std::sqrt(d2) <= _tolerance / 2)) return false;
        }
        return true;
    }

    // The rotation of the pose m (4 x 4, row major) applied to p, summed as
    // the matrix-vector product does.
    static void movedBy(const double* m, const double* p, double* out)
    {
        for (int i = 0; i < 3; ++i) {
            double s = 0.0;
            for (int j = 0; j < 3; ++j) s += m[4 * i + j] * p[j];
            out[i] = s;
        }
    }

    // a and b hold the nominal and estimated positions of the assigned
    // targets; their elements are written over in place.
    void assigned(const std::vector<int>& assignment, std::vector<Vector>& a,
                  std::vector<Vector>& b) const
    {
        std::size_t n = 0;
        for (std::size_t k = 0; k < assignment.size(); ++k) {
            if (assignment[k] < 0) continue;
            if (a.size() <= n) {
                a.emplace_back(3);
                b.emplace_back(3);
            }
            double* pa = a[n].data();
            double* pb = b[n].data();
            for (int i = 0; i < 3; ++i) {
                pa[i] = _nominal[k][i];
                pb[i] = _points[assignment[k]][i];
            }
            ++n;
        }
        a.resize(n);
        b.resize(n);
    }

    bool isPartOfOther(const std::vector<int>& assignment) const
    {
        for (const auto& other : _others) {
            bool part = other.size() == assignment.size();
            for (std::size_t k = 0; k < assignment.size() && part; ++k)
                part = assignment[k] < 0 || other[k] == assignment[k];
            if (part) return true;
        }
        return false;
    }

    static unsigned int counted(const std::vector<int>& assignment)
    {
        return static_cast<unsigned int>(
            std::count_if(assignment.begin(), assignment.end(), [](int p) { return p >= 0; }));
    }

    // The assignment with every free target given the nearest free point
    // within half the tolerance of its image under the assignment's pose,
    // into whole.
    void extended(const std::vector<int>& assignment, std::vector<int>& whole) const
    {
        // Kept per thread for their room.
        static thread_local std::vector<Vector> a, b;
        static thread_local std::vector<bool> used;
        assigned(assignment, a, b);
        used.assign(_points.size(), false);
        for (int p : assignment)
            if (p >= 0) used[p] = true;
        static thread_local MatrixTH pose;
        pose.initForCheck(a.data(), b.data(), static_cast<int>(a.size()), nullptr, true);
        const double* m = static_cast<const MatrixTH&>(pose).data();
        whole = assignment;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            if (whole[k] >= 0) continue;
            double moved[3];
            movedBy(m, _nominal[k].data(), moved);
            const Point image = {moved[0] + m[3], moved[1] + m[7], moved[2] + m[11]};
            double best = _tolerance / 2;
            for (std::size_t p = 0; p < _points.size(); ++p) {
                const double d = distance(image, _points[p]);
                if (!used[p] && d <= best) {
                    best = d;
                    whole[k] = static_cast<int>(p);
                }
            }
            if (whole[k] >= 0) used[whole[k]] = true;
        }
    }

    bool agrees(const std::vector<int>& assignment, std::size_t i, std::size_t j) const
    {
        const std::size_t n = _nominal.size(), m = _points.size();
        return std::fabs(_pointDistance[static_cast<std::size_t>(assignment[i]) * m +
                                        static_cast<std::size_t>(assignment[j])] -
                         _nominalDistance[i * n + j]) <= _tolerance;
    }

    // Every ordered pair's distance, row major (kept per thread for its room:
    // one search at a time on a thread).
    static void tabulate(const std::vector<Point>& p, std::vector<double>& out)
    {
        const std::size_t n = p.size();
        out.resize(n * n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) out[i * n + j] = distance(p[i], p[j]);
    }
    // A search's table `Tag`, its room kept per thread.
    template <class T, int Tag>
    static std::vector<T>& room()
    {
        static thread_local std::vector<T> kept;
        return kept;
    }

    // The points p that agree with target j on point pj when target k takes
    // p (j < k), one bit each.
    std::uint64_t agreeing(std::size_t j, std::size_t pj, std::size_t k)
    {
        const std::size_t n = _nominal.size(), m = _points.size();
        const std::size_t row = (j * n + k) * m + pj;
        if (_rowMade[row]) return _rows[row];
        const double nominal = _nominalDistance[j * n + k];
        const double* distance = &_pointDistance[pj * m];
        std::uint64_t bits = 0;
        for (std::size_t p = 0; p < m; ++p)
            bits |= std::uint64_t(std::fabs(distance[p] - nominal) <= _tolerance) << p;
        _rows[row] = bits;
        _rowMade[row] = 1;
        return bits;
    }

    // descend with the points in use as a mask (64 points at most).
    bool descendMasked(std::size_t k, unsigned int count, unsigned int conflicts,
                       std::uint64_t used)
    {
        const std::size_t n = _nominal.size(), m = _points.size();
        if (count == _required) {
            if (conflicts == 0 || !fitsPose(_current)) return false;
            extended(_current, _whole);
            return counted(_whole) >= _longest && !isPartOfOther(_whole) && fitsPose(_whole);
        }
        if (count + (n - k) < _required) return false;
        std::uint64_t free = ~used & (m == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << m) - 1);
        for (unsigned int a = 0; a < count && free; ++a) {
            const std::size_t j = _assigned[a];
            free &= agreeing(j, static_cast<std::size_t>(_current[j]), k);
        }
        while (free) {
            const int p = __builtin_ctzll(free);
            const std::uint64_t bit = std::uint64_t(1) << p;
            free &= free - 1;
            _current[k] = p;
            const bool conflict = (_chosen[k] >= 0 && _chosen[k] != p) ||
                                  (_owner[p] >= 0 && _owner[p] != static_cast<int>(k));
            // The last target of an assignment without conflict must bring one.
            if (!conflict && conflicts == 0 && count + 1 == _required) continue;
            _assigned[count] = k;
            if (descendMasked(k + 1, count + 1, conflicts + (conflict ? 1 : 0), used | bit))
                return true;
        }
        _current[k] = -1;
        return descendMasked(k + 1, count, conflicts, used);
    }

    bool descend(std::size_t k, unsigned int count, unsigned int conflicts)
    {
        const std::size_t n = _nominal.size();
        // Any larger conflicting assignment holds one of `required` targets
        // with the same conflict: the search goes no deeper and extends it
        // under its own pose instead.
        if (count == _required) {
            if (conflicts == 0 || !fitsPose(_current)) return false;
            extended(_current, _whole);
            return counted(_whole) >= _longest && !isPartOfOther(_whole) && fitsPose(_whole);
        }
        if (count + (n - k) < _required) return false;
        const std::size_t m = _points.size();
        const double* nominalToK = &_nominalDistance[k];
        for (std::size_t p = 0; p < m; ++p) {
            if (_used[p]) continue;
            _current[k] = static_cast<int>(p);
            bool ok = true;
            for (unsigned int a = 0; a < count && ok; ++a) {
                const std::size_t j = _assigned[a];
                ok = std::fabs(_pointDistance[static_cast<std::size_t>(_current[j]) * m + p] -
                               nominalToK[j * n]) <= _tolerance;
            }
            if (ok) {
                const bool conflict = (_chosen[k] >= 0 && _chosen[k] != static_cast<int>(p)) ||
                                      (_owner[p] >= 0 && _owner[p] != static_cast<int>(k));
                // The last target of an assignment without conflict must bring one.
                if (!conflict && conflicts == 0 && count + 1 == _required) continue;
                _used[p] = true;
                _assigned[count] = k;
                const bool found = descend(k + 1, count + 1, conflicts + (conflict ? 1 : 0));
                _used[p] = false;
                if (found) return true;
            }
        }
        _current[k] = -1;
        return descend(k + 1, count, conflicts);
    }

    const std::vector<Point>& _nominal;
    const std::vector<Point>& _points;
    const double _tolerance;
    const std::vector<std::vector<int>>& _others;
    std::vector<double>& _nominalDistance = room<double, 0>();
    std::vector<double>& _pointDistance = room<double, 1>();
    // The lists below are kept per thread for their room.
    std::vector<int>& _chosen = room<int, 4>();
    std::vector<int>& _owner = room<int, 5>();
    std::vector<int>& _current = room<int, 6>();
    std::vector<int>& _whole = room<int, 7>();  // an assignment extended
    // The targets given a point on the path, in order.
    std::vector<std::size_t>& _assigned = room<std::size_t, 8>();
    static constexpr std::size_t kMaxRows = 1 << 16;
    std::vector<std::uint64_t>& _rows = room<std::uint64_t, 2>();
    std::vector<unsigned char>& _rowMade = room<unsigned char, 3>();
    std::vector<bool>& _used = room<bool, 9>();
    unsigned int _required = 3, _longest = 3;
};

}  // namespace

bool isUnambiguousAssignment(const std::vector<Point>& nominal, const std::vector<Point>& points,
                             const std::vector<int>& chosen, double tolerance,
                             unsigned int required, const std::vector<std::vector<int>>& others)
{
    if (chosen.size() != nominal.size()) return false;
    for (int p : chosen)
        if (p >= static_cast<int>(points.size()) || p < -1) return false;
    Search search(nominal, points, tolerance, others);
    if (!search.distancesAgree(chosen) || !search.fitsPose(chosen)) return false;
    return !search.findConflict(chosen, std::max(required, 3u));
}

bool isUnambiguousAssignment(const Stiffset& body, const std::vector<Point>& points,
                             const std::map<int, int>& chosen, double tolerance,
                             unsigned int required, const std::vector<std::map<int, int>>& others)
{
    // Kept per thread for their room.
    static thread_local std::vector<Point> nominal;
    static thread_local std::vector<int> assignment;
    static thread_local std::vector<std::vector<int>> weighed;
    nominal.clear();
    body.everyTargetId([&](int id) {
        Point p;
        body.getTargetPosition(id, p[0], p[1], p[2]);
        nominal.push_back(p);
        return true;
    });
    const auto byPosition = [&body](const std::map<int, int>& couples, std::vector<int>& out) {
        out.clear();
        body.everyTargetId([&](int id) {
            const auto it = couples.find(id);
            out.push_back(it == couples.end() || it->second < 0 ? -1 : it->second);
            return true;
        });
    };
    weighed.resize(others.size());
    std::size_t n = 0;
    for (const auto& other : others) byPosition(other, weighed[n++]);
    byPosition(chosen, assignment);
    return isUnambiguousAssignment(nominal, points, assignment, tolerance, required, weighed);
}

int poorlyPlacedTarget(const Stiffset& body, const std::vector<Point>& points,
                       const std::map<int, int>& chosen, double tolerance)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    std::vector<Point> nominal;
    std::vector<int> assignment, idOf;
    for (int id : ids) {
        Point p;
        body.getTargetPosition(id, p[0], p[1], p[2]);
        nominal.push_back(p);
        const auto it = chosen.find(id);
        const int v = it == chosen.end() ? -1 : it->second;
        if (v < -1 || v >= static_cast<int>(points.size())) return -1;
        assignment.push_back(v);
        idOf.push_back(id);
    }
    const std::vector<std::vector<int>> none;
    const int k = Search(nominal, points, tolerance, none).onlyPoorlyPlaced(assignment);
    return k < 0 ? -1 : idOf[static_cast<std::size_t>(k)];
}

}  // namespace Rb
