#include "bundle/adjustsolve/SparseBundleSolver.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bundle/adjustsolve/BlockProducts.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/SymmetricInverse.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opt {

namespace {

// acc (np x NQ, leading dimension ld) += y w for y np x NK, w NK x NQ: each
// element adds y(a, i) w(i, c) in increasing i, zero elements of y skipped.
template <unsigned int NK, unsigned int NQ>
void schurRows(const double* py, const double* pw, unsigned int np, double* acc, unsigned int ld)
{
    static_assert(NQ % 2 == 0, "pairs of columns");
    using blocks::load;
    using blocks::Pair;
    using blocks::store;
    Pair w[NK][NQ / 2];
    for (unsigned int i = 0; i < NK; ++i)
        for (unsigned int c = 0; c < NQ / 2; ++c) w[i][c] = load(pw + i * NQ + 2 * c);
    for (unsigned int a = 0; a < np; ++a) {
        double* row = acc + std::size_t(a) * ld;
        Pair r[NQ / 2];
        for (unsigned int c = 0; c < NQ / 2; ++c) r[c] = load(row + 2 * c);
        for (unsigned int i = 0; i < NK; ++i) {
            const double x = py[a * NK + i];
            if (x == 0.0) continue;
            const Pair xx = {x, x};
            for (unsigned int c = 0; c < NQ / 2; ++c) r[c] += xx * w[i][c];
        }
        for (unsigned int c = 0; c < NQ / 2; ++c) store(row + 2 * c, r[c]);
    }
}

typedef double Quad __attribute__((vector_size(32)));

// acc (np x 6, leading dimension ld) += y w for y np x 3 and w 3 x 6: the
// operations of schurRows<3, 6>, four columns in one 256-bit register and
// two in a 128-bit one.
__attribute__((target("avx2"))) void schurRows36Avx2(const double* py, const double* pw,
                                                     unsigned int np, double* acc, unsigned int ld)
{
    using blocks::load;
    using blocks::Pair;
    using blocks::store;
    Quad lo[3];
    Pair hi[3];
    for (unsigned int i = 0; i < 3; ++i) {
        std::memcpy(&lo[i], pw + 6 * i, sizeof(Quad));
        hi[i] = load(pw + 6 * i + 4);
    }
    for (unsigned int a = 0; a < np; ++a) {
        double* row = acc + std::size_t(a) * ld;
        Quad r0;
        std::memcpy(&r0, row, sizeof r0);
        Pair r1 = load(row + 4);
        for (unsigned int i = 0; i < 3; ++i) {
            const double x = py[a * 3 + i];
            if (x == 0.0) continue;
            const Quad xq = {x, x, x, x};
            const Pair xp = {x, x};
            r0 += xq * lo[i];
            r1 += xp * hi[i];
        }
        std::memcpy(row, &r0, sizeof r0);
        store(row + 4, r1);
    }
}

// py (NJ x NK) = w^T u for w NK x NJ and u NK x NK: each element sums
// w(i, a) u(i, c) from 0.0 in increasing i.
template <unsigned int NK, unsigned int NJ>
void yBlock(const double* pw, const double* pu, double* py)
{
    for (unsigned int a = 0; a < NJ; ++a)
        for (unsigned int c = 0; c < NK; ++c) {
            double t = 0.0;
            for (unsigned int i = 0; i < NK; ++i) t += pw[i * NJ + a] * pu[i * NK + c];
            py[a * NK + c] = t;
        }
}

// v (pointer, position) in increasing pointer, equal pointers in their
// order in v: a stable least-significant-digit radix sort of the addresses,
// 11 bits a pass, a pass whose digit is the same everywhere skipped.
template <class T>
void radixSortByAddress(std::vector<std::pair<T*, unsigned int>>& v)
{
    using Item = std::pair<T*, unsigned int>;
    if (v.size() < 2) return;
    constexpr unsigned int kBits = 11, kBuckets = 1u << kBits;
    std::vector<Item> tmp(v.size());
    std::vector<std::size_t> count(kBuckets);
    const auto key = [](const Item& x) { return reinterpret_cast<std::uintptr_t>(x.first); };
    for (unsigned int shift = 0; shift < 8 * sizeof(std::uintptr_t); shift += kBits) {
        std::fill(count.begin(), count.end(), 0);
        for (const Item& x : v) ++count[(key(x) >> shift) & (kBuckets - 1)];
        if (count[(key(v[0]) >> shift) & (kBuckets - 1)] == v.size()) continue;
        std::size_t total = 0;
        for (std::size_t& c : count) {
            const std::size_t n = c;
            c = total;
            total += n;
        }
        for (const Item& x : v) tmp[count[(key(x) >> shift) & (kBuckets - 1)]++] = x;
        v.swap(tmp);
    }
}

// v in increasing (first, second), every first below n: counted by first,
// then each first's entries sorted.
void sortPairs(std::vector<std::pair<unsigned int, unsigned int>>& v, std::size_t n)
{
    std::vector<std::size_t> at(n + 1, 0);
    for (const auto& x : v) ++at[x.first + 1];
    for (std::size_t k = 0; k < n; ++k) at[k + 1] += at[k];
    std::vector<std::pair<unsigned int, unsigned int>> sorted(v.size());
    std::vector<std::size_t> next(at.begin(), at.end() - 1);
    for (const auto& x : v) sorted[next[x.first]++] = x;
    for (std::size_t k = 0; k < n; ++k)
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(at[k]),
                  sorted.begin() + static_cast<std::ptrdiff_t>(at[k + 1]));
    v.swap(sorted);
}

unsigned int nbEstimableParams(const bdl::VarColl& sets)
{
    unsigned int n = 0;
    for (const bdl::VariableSet* set : sets)
        if (set->getBoolEstimable()) n += set->getNbEstimParams();
    return n;
}

// Reciprocal condition (1-norm estimate) from which S is solved and inverted
// by Cholesky: 4.5e6 times DBL_EPSILON, so that even an estimate that far off
// leaves every singular value above the ratio cut.
constexpr double kCholeskyMinRcond = 1e-9;

constexpr double kInitialLambda = 0.001;

double squaredLength(const Vector& v)
{
    return v.dot(v);
}

}  // namespace

// The blocks of the major and minor Jacobians as flat lists in walk order,
// and the products between them laid out once per structure: W block (k, j)
// for every major set k and minor set j that share a model (Y block (j, k) is
// made when needed, all blocks of one k at a time), and the pairs of Jacobian blocks each product sums, in the order
// the dense products sum them (increasing model creation rank within the row set).
struct SparseBundleSolver::Reduced {
    struct BlockRef {
        const bdl::VariableSet* set;
        const bdl::Model* model;
        const double* values;  // in the working Jacobian
        unsigned int rows, cols;
        const double* data() const { return values; }
        bool operator==(const BlockRef& o) const
        {
            return set == o.set && model == o.model && rows == o.rows && cols == o.cols;
        }
    };
    struct WBlock {
        unsigned int j;   // minor set
        std::size_t val;  // values of W (n_k x n_j) in w
        std::size_t termBegin, termEnd;
    };
    std::vector<BlockRef> major, minor, fresh, freshMinor;
    std::unordered_map<const bdl::VariableSet*, bool> group;  // true: major
    bdl::VarColl majorSets, minorSets;                        // in walk order
    std::vector<unsigned int> majorRes, minorRes;             // residual positions
    std::vector<unsigned int> majorSetOf, minorSetOf;         // set index of each block
    std::vector<unsigned int> majorOff, majorN, minorOff, minorN;
    std::vector<std::size_t> wBegin;  // W blocks of major set k: wBegin[k] .. wBegin[k + 1]
    std::vector<WBlock> wBlocks;
    std::vector<std::pair<unsigned int, unsigned int>> wTerms;  // (major block, minor block)
    std::vector<std::pair<unsigned int, unsigned int>> vTerms;  // (minor block, minor block)
    std::vector<std::size_t> byMinorBegin;  // W blocks of minor set j, increasing k
    std::vector<std::pair<unsigned int, unsigned int>> byMinor;  // (k, W block)
    // V kept as its non-zero blocks, one per pair of minor sets (a, b) that
    // share a model, by increasing a then b: n_a x n_b values at val in v.
    struct VBlock {
        unsigned int a, b;
        std::size_t val;
    };
    std::vector<VBlock> vBlocks;
    std::vector<std::size_t> vBlocksBegin;  // blocks of minor set a: [a] .. [a + 1]
    std::vector<std::size_t> vTermAt;       // values of each V term's block in v
    std::vector<std::size_t> vDiagAt;       // each diagonal element of V in v
    std::vector<double> v;
    std::vector<double> w, y, tmp;  // y: the Y blocks of one major set
    unsigned int nbMajorValues = 0, nbMinorValues = 0;
    bool valid = false;
    bool hintMajorRes = false;  // majorRes to be taken from the minor blocks' (layOut)

    // The blocks of the working Jacobian's sets of either group, in walk order.
    void gather(const SparseJacobian& jacobian)
    {
        fresh.clear();
        freshMinor.clear();
        std::size_t nbMajor = 0, nbMinor = 0;
        for (const auto& entry : jacobian._sets) {
            const auto g = group.find(entry.first);
            if (g != group.end()) (g->second ? nbMajor : nbMinor) += entry.second.size();
        }
        fresh.reserve(nbMajor);
        freshMinor.reserve(nbMinor);
        for (const auto& entry : jacobian._sets) {
            const auto g = group.find(entry.first);
            if (g == group.end()) continue;
            std::vector<BlockRef>& out = g->second ? fresh : freshMinor;
            for (const auto& b : entry.second)
                out.push_back({entry.first, b.first, jacobian.values(b), b.rows, b.cols});
        }
    }

    static void number(const std::vector<BlockRef>& blocks, std::vector<unsigned int>& setOf,
                       std::vector<unsigned int>& off, std::vector<unsigned int>& n,
                       unsigned int& total)
    {
        setOf.resize(blocks.size());
        off.clear();
        n.clear();
        total = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            if (b == 0 || blocks[b].set != blocks[b - 1].set) {
                off.push_back(total);
                n.push_back(blocks[b].cols);
                total += blocks[b].cols;
            }
            setOf[b] = static_cast<unsigned int>(off.size() - 1);
        }
    }

    // Brings the lists up to the working Jacobian; lays the products out
    // again when their structure changed.
    void update(const SparseJacobian& jacobian, const bdl::VarColl& majorSets,
                const bdl::VarColl& minorSets)
    {
        if (group.size() != majorSets.size() + minorSets.size()) {
            group.clear();
            for (const bdl::VariableSet* set : minorSets) group[set] = false;
            for (const bdl::VariableSet* set : majorSets) group[set] = true;
            valid = false;
        }
        gather(jacobian);
        const bool same = valid && fresh == major && freshMinor == minor;
        major.swap(fresh);
        minor.swap(freshMinor);
        if (!same) layOut();
    }

    void listSets(const std::vector<BlockRef>& blocks, bdl::VarColl& sets)
    {
        sets.clear();
        for (std::size_t b = 0; b < blocks.size(); ++b)
            if (b == 0 || blocks[b].set != blocks[b - 1].set)
                sets.push_back(const_cast<bdl::VariableSet*>(blocks[b].set));
    }

    // A major block's residual is its model's, which a minor block of W's
    // terms of the same model has found already (minorRes).
    void hintMajorResiduals(const SparseResiduals& r)
    {
        const auto& entries = r._entries;
        majorRes.resize(major.size(), UINT_MAX);
        for (const auto& t : wTerms) {
            const unsigned int i = minorRes[t.second];
            if (i < entries.size() && entries[i].first == major[t.first].model)
                majorRes[t.first] = i;
        }
    }

    // Position of each block's residual vector among the entries of r (kept
    // from the last call while it still holds).
    const double* residualOf(const SparseResiduals& r, std::vector<unsigned int>& index,
                             const std::vector<BlockRef>& blocks, std::size_t b)
    {
        const auto& entries = r._entries;
        const bdl::Model* model = blocks[b].model;
        unsigned int& i = index[b];
        if (i < entries.size() && entries[i].first == model) return r.values(entries[i]);
        const auto before = [](const auto& e, const bdl::Model* m) {
            return bdl::CreationOrder()(e.first, m);
        };
        // The blocks of one set follow their models' creation rank, and so
        // their entries: the search starts after the previous block's, a
        // few steps ahead first.
        auto from = entries.begin();
        if (b > 0 && blocks[b - 1].set == blocks[b].set && index[b - 1] < entries.size() &&
            entries[index[b - 1]].first == blocks[b - 1].model) {
            from += index[b - 1] + 1;
            for (std::ptrdiff_t step = 1; step <= 8 && entries.end() - from > step; step *= 2) {
                if (!before(from[step], model)) {
                    const auto it = std::lower_bound(from, from + step, model, before);
                    if (it->first != model) break;
                    i = static_cast<unsigned int>(it - entries.begin());
                    return r.values(*it);
                }
                from += step + 1;
            }
        }
        const auto it = std::lower_bound(from, entries.end(), model, before);
        if (it == entries.end() || it->first != model) return r.getVector(model).data();
        i = static_cast<unsigned int>(it - entries.begin());
        return r.values(*it);
    }

    // out += B^T v for B 2 x C: the sums of the loop of gradient.
    template <unsigned int C>
    static void addBtr2(const double* pb, const double* pv, double* out)
    {
        const double v0 = pv[0], v1 = pv[1];
        for (unsigned int col = 0; col < C; ++col) {
            double t = 0.0;
            t += pb[col] * v0;
            t += pb[C + col] * v1;
            out[col] += t;
        }
    }

    // g = -(J^T r) over the blocks of one group: each element sums its
    // block's products from 0.0 and adds the sums in block order to 0.0.
    void gradient(const SparseResiduals& r, const std::vector<BlockRef>& blocks,
                  std::vector<unsigned int>& index, unsigned int values, Vector& g)
    {
        index.resize(blocks.size(), UINT_MAX);
        g = Vector(values, Vector::ZERO);
        double* po = g.data();
        unsigned int off = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            if (b > 0 && blocks[b].set != blocks[b - 1].set) off += blocks[b - 1].cols;
            const double* pv = residualOf(r, index, blocks, b);
            const unsigned int k = blocks[b].rows, c = blocks[b].cols;
            const double* pb = blocks[b].data();
            if (k == 2 && c == 3) {  // image observations: 3D points and poses
                addBtr2<3>(pb, pv, po + off);
                continue;
            }
            if (k == 2 && c == 6) {
                addBtr2<6>(pb, pv, po + off);
                continue;
            }
            for (unsigned int col = 0; col < c; ++col) {
                double t = 0.0;
                for (unsigned int i = 0; i < k; ++i) t += pb[i * c + col] * pv[i];
                po[off + col] += t;
            }
        }
        for (unsigned int i = 0; i < values; ++i) po[i] = -po[i];
    }

    // The Y blocks of major set k into y, each at its W block's offset from
    // the set's first: Y block (j, k) = W_kj^T U_k^-1, each element summed
    // from 0.0 in increasing row of U_k^-1.
    void yOf(std::size_t k, const double* pu)
    {
        const unsigned int nk = majorN[k];
        if (wBegin[k] == wBegin[k + 1]) return;
        const std::size_t base = wBlocks[wBegin[k]].val;
        for (std::size_t q = wBegin[k]; q < wBegin[k + 1]; ++q) {
            const WBlock& wb = wBlocks[q];
            const unsigned int nj = minorN[wb.j];
            const double* pw = w.data() + wb.val;
            double* py = y.data() + (wb.val - base);
            if (nk == 3 && nj == 6) {  // 3D points and poses
                yBlock<3, 6>(pw, pu, py);
                continue;
            }
            for (unsigned int a = 0; a < nj; ++a)
                for (unsigned int c = 0; c < nk; ++c) {
                    double t = 0.0;
                    for (unsigned int i = 0; i < nk; ++i) t += pw[i * nj + a] * pu[i * nk + c];
                    py[a * nk + c] = t;
                }
        }
    }

    // t += Y_k gmaj_k for the Y blocks of major set k in y: each element of t
    // adds its products in increasing row of gmaj_k.
    void addYg(std::size_t k, const double* g, double* t) const
    {
        const unsigned int nk = majorN[k], ok = majorOff[k];
        if (wBegin[k] == wBegin[k + 1]) return;
        const std::size_t base = wBlocks[wBegin[k]].val;
        for (std::size_t q = wBegin[k]; q < wBegin[k + 1]; ++q) {
            const WBlock& wb = wBlocks[q];
            const unsigned int nj = minorN[wb.j], oj = minorOff[wb.j];
            const double* py = y.data() + (wb.val - base);
            for (unsigned int a = 0; a < nj; ++a) {
                double s = t[oj + a];
                for (unsigned int i = 0; i < nk; ++i) s += py[a * nk + i] * g[ok + i];
                t[oj + a] = s;
            }
        }
    }

    // The blocks of V its terms add to, and where its diagonal lies.
    void layOutV()
    {
        std::vector<std::pair<unsigned int, unsigned int>> pairs;
        pairs.reserve(vTerms.size());
        for (const auto& t : vTerms) {
            const std::pair<unsigned int, unsigned int> p(minorSetOf[t.first],
                                                         minorSetOf[t.second]);
            if (pairs.empty() || pairs.back() != p) pairs.push_back(p);
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        const std::size_t nbMinor = minorOff.size();
        vBlocks.clear();
        vBlocksBegin.assign(nbMinor + 1, 0);
        std::size_t val = 0;
        for (const auto& p : pairs) {
            vBlocks.push_back({p.first, p.second, val});
            val += std::size_t(minorN[p.first]) * minorN[p.second];
            ++vBlocksBegin[p.first + 1];
        }
        for (std::size_t a = 0; a < nbMinor; ++a) vBlocksBegin[a + 1] += vBlocksBegin[a];
        v.assign(val, 0.0);
        const auto blockOf = [&](unsigned int a, unsigned int b) {
            const auto it = std::lower_bound(
                vBlocks.begin() + static_cast<std::ptrdiff_t>(vBlocksBegin[a]),
                vBlocks.begin() + static_cast<std::ptrdiff_t>(vBlocksBegin[a + 1]), b,
                [](const VBlock& x, unsigned int y) { return x.b < y; });
            return it->val;
        };
        vTermAt.resize(vTerms.size());
        for (std::size_t t = 0; t < vTerms.size(); ++t) {
            const unsigned int a = minorSetOf[vTerms[t].first], b = minorSetOf[vTerms[t].second];
            vTermAt[t] = t > 0 && minorSetOf[vTerms[t - 1].first] == a &&
                                 minorSetOf[vTerms[t - 1].second] == b
                             ? vTermAt[t - 1]
                             : blockOf(a, b);
        }
        // Every minor set has a block, so its diagonal block (a, a) exists.
        vDiagAt.resize(nbMinorValues);
        for (unsigned int a = 0; a < nbMinor; ++a) {
            const std::size_t at = blockOf(a, a);
            for (unsigned int i = 0; i < minorN[a]; ++i)
                vDiagAt[minorOff[a] + i] = at + std::size_t(i) * minorN[a] + i;
        }
    }

    void layOut()
    {
        number(major, majorSetOf, majorOff, majorN, nbMajorValues);
        number(minor, minorSetOf, minorOff, minorN, nbMinorValues);
        listSets(major, majorSets);
        listSets(minor, minorSets);
        majorRes.clear();
        minorRes.clear();
        // The blocks of either group sorted by model (and by position for one
        // model), merged to find the pairs of blocks of one model.
        using Keyed = std::pair<const bdl::Model*, unsigned int>;
        // By model address, one model's blocks in increasing position: a
        // stable radix sort of the positions by address.
        const auto byModel = [&](const std::vector<BlockRef>& blocks) {
            std::vector<Keyed> out(blocks.size());
            for (std::size_t b = 0; b < blocks.size(); ++b)
                out[b] = {blocks[b].model, static_cast<unsigned int>(b)};
            radixSortByAddress(out);
            return out;
        };
        const std::vector<Keyed> minorByModel = byModel(minor);
        const std::vector<Keyed> majorByModel = byModel(major);

        // V: for each minor block, the minor blocks of its model in walk
        // order, the order in which the dense product met them.
        vTerms.clear();
        for (std::size_t g = 0; g < minorByModel.size();) {
            std::size_t e = g;
            while (e < minorByModel.size() && minorByModel[e].first == minorByModel[g].first) ++e;
            for (std::size_t x = g; x < e; ++x)
                for (std::size_t y = g; y < e; ++y)
                    vTerms.emplace_back(minorByModel[x].second, minorByModel[y].second);
            g = e;
        }
        sortPairs(vTerms, minor.size());
        layOutV();

        // W: the pairs (major block, minor block) of one model, ordered by
        // major set, minor set, then major block (increasing model creation rank).
        struct Term {
            unsigned int k, j, mb, nb;
        };
        std::vector<Term> terms;
        terms.reserve(major.size());
        for (std::size_t a = 0, c = 0; a < majorByModel.size() && c < minorByModel.size();) {
            const bdl::Model* model = majorByModel[a].first;
            if (std::less<const bdl::Model*>()(model, minorByModel[c].first)) {
                ++a;
                continue;
            }
            if (model != minorByModel[c].first) {
                ++c;
                continue;
            }
            std::size_t ae = a, ce = c;
            while (ae < majorByModel.size() && majorByModel[ae].first == model) ++ae;
            while (ce < minorByModel.size() && minorByModel[ce].first == model) ++ce;
            for (std::size_t x = a; x < ae; ++x)
                for (std::size_t y = c; y < ce; ++y) {
                    const unsigned int mb = majorByModel[x].second, nb = minorByModel[y].second;
                    terms.push_back({majorSetOf[mb], minorSetOf[nb], mb, nb});
                }
            a = ae;
            c = ce;
        }
        {
            // By major set (counted), then within one by minor set and block.
            std::vector<std::size_t> at(majorOff.size() + 1, 0);
            for (const Term& x : terms) ++at[x.k + 1];
            for (std::size_t k = 0; k + 1 < at.size(); ++k) at[k + 1] += at[k];
            std::vector<Term> sorted(terms.size());
            std::vector<std::size_t> next(at.begin(), at.end() - 1);
            for (const Term& x : terms) sorted[next[x.k]++] = x;
            for (std::size_t k = 0; k + 1 < at.size(); ++k)
                std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(at[k]),
                          sorted.begin() + static_cast<std::ptrdiff_t>(at[k + 1]),
                          [](const Term& x, const Term& y) {
                              return x.j != y.j ? x.j < y.j : x.mb < y.mb;
                          });
            terms.swap(sorted);
        }

        const std::size_t nbMajor = majorOff.size();
        wBegin.assign(1, 0);
        wBlocks.clear();
        wTerms.clear();
        std::size_t val = 0;
        std::size_t t = 0;
        for (std::size_t k = 0; k < nbMajor; ++k) {
            while (t < terms.size() && terms[t].k == k) {
                const unsigned int j = terms[t].j;
                WBlock block{j, val, wTerms.size(), 0};
                for (; t < terms.size() && terms[t].k == k && terms[t].j == j; ++t)
                    wTerms.emplace_back(terms[t].mb, terms[t].nb);
                block.termEnd = wTerms.size();
                wBlocks.push_back(block);
                val += std::size_t(majorN[k]) * minorN[j];
            }
            wBegin.push_back(wBlocks.size());
        }
        w.assign(val, 0.0);
        std::size_t yMax = 0;
        for (std::size_t k = 0; k < nbMajor; ++k)
            if (wBegin[k + 1] > wBegin[k])
                yMax = std::max(yMax, (wBegin[k + 1] < wBlocks.size() ? wBlocks[wBegin[k + 1]].val
                                                                      : val) -
                                          wBlocks[wBegin[k]].val);
        y.assign(yMax, 0.0);

        const std::size_t nbMinor = minorOff.size();
        byMinorBegin.assign(nbMinor + 1, 0);
        for (const WBlock& wb : wBlocks) ++byMinorBegin[wb.j + 1];
        for (std::size_t j = 0; j < nbMinor; ++j) byMinorBegin[j + 1] += byMinorBegin[j];
        byMinor.assign(wBlocks.size(), {0u, 0u});
        std::vector<std::size_t> fill(byMinorBegin.begin(), byMinorBegin.end() - 1);
        for (std::size_t k = 0; k < nbMajor; ++k)
            for (std::size_t q = wBegin[k]; q < wBegin[k + 1]; ++q)
                byMinor[fill[wBlocks[q].j]++] = {static_cast<unsigned int>(k),
                                                 static_cast<unsigned int>(q)};
        valid = true;
        hintMajorRes = true;
    }
};

SparseBundleSolver::SparseBundleSolver()
    : _pReduced(std::make_unique<Reduced>()), _pTrial(std::make_unique<SparseResiduals>())
{
}

SparseBundleSolver::~SparseBundleSolver() = default;

void SparseBundleSolver::checkCostFunSet() const
{
    if (!_pCostFun) OPT_THROW("Set cost fun before use");
}

const bdl::VarColl& SparseBundleSolver::getMajorVarColl() const
{
    checkCostFunSet();
    return _majorVarColl;
}

bdl::VarColl& SparseBundleSolver::getMajorVarColl()
{
    checkCostFunSet();
    return _majorVarColl;
}

const bdl::VarColl& SparseBundleSolver::getMinorVarColl() const
{
    checkCostFunSet();
    return _minorVarColl;
}

bdl::VarColl& SparseBundleSolver::getMinorVarColl()
{
    checkCostFunSet();
    return _minorVarColl;
}

unsigned int SparseBundleSolver::getNbMajorVariables() const
{
    checkCostFunSet();
    return nbEstimableParams(_majorVarColl);
}

unsigned int SparseBundleSolver::getNbMinorVariables() const
{
    checkCostFunSet();
    return nbEstimableParams(_minorVarColl);
}

void SparseBundleSolver::initSolverData()
{
    LOG4CPLUS_INFO(g_AdjustSolveLogger, "Starting sparse solver initialisation...");
    const DataSet& dataSet = _pCostFun->getDataSet();

    bdl::VarColl objects;
    for (bdl::VariableSet* set : dataSet.getVarColl())
        if (dynamic_cast<const bdl::Object3D*>(set)) objects.push_back(set);

    std::set<std::string> classes;
    dataSet.getVarClassNames(classes);
    bdl::VarColl poses;
    if (classes.count("SensorTx")) poses = dataSet.getVarColl("SensorTx");
    if (classes.count("FrameTx")) {
        const bdl::VarColl& frames = dataSet.getVarColl("FrameTx");
        poses.insert(poses.begin(), frames.begin(), frames.end());
    }

    const unsigned int h = bdl::getNbEstimParams(objects);
    const unsigned int l = bdl::getNbEstimParams(poses);
    _majorVarColl.clear();
    if (h > l) {
        _majorVarColl = objects;
        LOG4CPLUS_INFO(g_AdjustSolveLogger, "Objects 3D used as major jacobian bloc");
    } else if (h != 0 || l != 0) {
        _majorVarColl = poses;
        LOG4CPLUS_INFO(g_AdjustSolveLogger, "Poses used as major jacobian bloc");
    } else {
        LOG4CPLUS_INFO(g_AdjustSolveLogger,
                       "No objects 3D nor poses found to build major jacobian bloc");
    }

    const std::unordered_set<const bdl::VariableSet*> major(_majorVarColl.begin(),
                                                            _majorVarColl.end());
    _minorVarColl = dataSet.getVarColl();
    _minorVarColl.remove_if([&](const bdl::VariableSet* set) { return major.count(set) != 0; });

    // A single minor set: the smallest non-empty major set joins it.
    if (_minorVarColl.size() == 1 && !_majorVarColl.empty()) {
        auto best = _majorVarColl.begin();
        unsigned int bestCount = (*best)->getNbEstimParams();
        if (bestCount == 0) bestCount = UINT_MAX;
        for (auto it = std::next(_majorVarColl.begin()); it != _majorVarColl.end(); ++it) {
            const unsigned int count = (*it)->getNbEstimParams();
            if (count != 0 && count < bestCount) {
                best = it;
                bestCount = count;
            }
        }
        _minorVarColl.push_back(*best);
        _majorVarColl.erase(best);
    }

    _dLambda = kInitialLambda;
    _pReduced = std::make_unique<Reduced>();
    LOG4CPLUS_INFO(g_AdjustSolveLogger, "End of sparse solver initialisation.");
}

void SparseBundleSolver::startRun()
{
    _dLambda = kInitialLambda;
}

void SparseBundleSolver::computeHessian()
{
    Reduced& r = *_pReduced;
    // U: the diagonal blocks of Jmaj^T Jmaj, rewritten where they are when
    // the sizes match.
    const std::size_t nbMajor = r.majorOff.size();
    bool same = _u.getNbBlocs() == nbMajor;
    for (std::size_t k = 0; same && k < nbMajor; ++k) {
        const Matrix& d = _u.getBloc(static_cast<unsigned int>(k));
        same = d.getNbRow() == r.majorN[k] && d.getNbCol() == r.majorN[k];
    }
    if (!same) {
        _u.clear();
        for (std::size_t k = 0; k < nbMajor; ++k)
            _u.push_back(Matrix(r.majorN[k], r.majorN[k], Matrix::ZERO));
    } else {
        for (std::size_t k = 0; k < nbMajor; ++k) _u.bloc(static_cast<unsigned int>(k)).zeroed();
    }
    for (std::size_t b = 0, k = 0; b < r.major.size(); ++b) {
        if (b > 0 && r.major[b].set != r.major[b - 1].set) ++k;
        const Reduced::BlockRef& a = r.major[b];
        blocks::addAtB(a.data(), a.rows, a.cols, a.data(), a.cols,
                       _u.bloc(static_cast<unsigned int>(k)).data(), a.cols);
    }

    // V = Jmin^T Jmin, its non-zero blocks: each element sums its row set's
    // blocks in increasing model creation rank into a zero accumulator.
    std::fill(r.v.begin(), r.v.end(), 0.0);
    for (std::size_t t = 0; t < r.vTerms.size(); ++t) {
        const Reduced::BlockRef& a = r.minor[r.vTerms[t].first];
        const Reduced::BlockRef& b = r.minor[r.vTerms[t].second];
        blocks::addAtB(a.data(), a.rows, a.cols, b.data(), b.cols, r.v.data() + r.vTermAt[t],
                       b.cols);
    }

    // W = Jmaj^T Jmin, block by block, the same sums.
    std::fill(r.w.begin(), r.w.end(), 0.0);
    for (std::size_t k = 0; k + 1 < r.wBegin.size(); ++k)
        for (std::size_t q = r.wBegin[k]; q < r.wBegin[k + 1]; ++q) {
            const Reduced::WBlock& wb = r.wBlocks[q];
            const unsigned int nj = r.minorN[wb.j];
            double* out = r.w.data() + wb.val;
            for (std::size_t t = wb.termBegin; t < wb.termEnd; ++t) {
                const Reduced::BlockRef& a = r.major[r.wTerms[t].first];
                const Reduced::BlockRef& b = r.minor[r.wTerms[t].second];
                blocks::addAtB(a.data(), a.rows, a.cols, b.data(), nj, out, nj);
            }
        }
}

void SparseBundleSolver::computeGradient(const SparseResiduals& residuals)
{
    Reduced& r = *_pReduced;
    // The minor blocks first: after a new layout they find the residuals of
    // the major ones.
    r.gradient(residuals, r.minor, r.minorRes, r.nbMinorValues, _minorGrad);
    if (r.hintMajorRes) {
        r.hintMajorResiduals(residuals);
        r.hintMajorRes = false;
    }
    r.gradient(residuals, r.major, r.majorRes, r.nbMajorValues, _majorGrad);
}

unsigned int SparseBundleSolver::computeMinorCov()
{
    formReducedSystem(false);
    // Where no singular value of S would be cut, S^+ = S^-1 at full rank.
    const RankDeficiencyPolicy policy = getRankDeficiencyPolicy();
    const unsigned int m = _pReduced->nbMinorValues;
    if (m > 0 && (policy == AUTO_RANK || policy == FULL_RANK)) {
        Matrix inv(m, m, Matrix::NO_INIT);
        if (_cholesky.invert(_schur, inv, kCholeskyMinRcond)) {
            _minorCov = inv;
            return _uInv.getNbCol() + m;
        }
    }
    return pseudoInverseOfSchur();
}

void SparseBundleSolver::formReducedSystem(bool withRhs)
{
    _u.svdInverse(_uInv);
    Reduced& r = *_pReduced;
    const unsigned int m = r.nbMinorValues;
    std::vector<double>& sum = r.tmp;
    if (withRhs) sum.assign(m, 0.0);

    // S = V - Y W. Each element sums its products in increasing major index
    // into a zero accumulator (S's own storage) before the subtraction,
    // skipping the zero elements of Y; the upper triangle is computed and
    // mirrored.
    if (_schur.getNbRow() != m || _schur.getNbCol() != m) _schur = Matrix(m, m, Matrix::NO_INIT);
    double* acc = _schur.data();
    // Zero from each row's diagonal block on: the strict lower triangle is
    // mirrored below, and only the diagonal blocks' products reach into it.
    for (std::size_t sa = 0; sa < r.minorOff.size(); ++sa)
        for (unsigned int k = 0; k < r.minorN[sa]; ++k) {
            double* row = acc + std::size_t(r.minorOff[sa] + k) * m;
            std::fill(row + r.minorOff[sa], row + m, 0.0);
        }
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // Major set by major set: its Y blocks, its terms of S, and with the
    // right-hand side its terms of Y gmaj (summed in increasing major index).
    for (std::size_t k = 0; k + 1 < r.wBegin.size(); ++k) {
        const unsigned int nk = r.majorN[k];
        if (r.wBegin[k] == r.wBegin[k + 1]) continue;
        r.yOf(k, _uInv.getBloc(static_cast<unsigned int>(k)).data());
        if (withRhs) r.addYg(k, _majorGrad.data(), sum.data());
        const std::size_t base = r.wBlocks[r.wBegin[k]].val;
        for (std::size_t p = r.wBegin[k]; p < r.wBegin[k + 1]; ++p) {
            const Reduced::WBlock& bp = r.wBlocks[p];
            const unsigned int np = r.minorN[bp.j], op = r.minorOff[bp.j];
            const double* py = r.y.data() + (bp.val - base);
            for (std::size_t q = p; q < r.wBegin[k + 1]; ++q) {
                const Reduced::WBlock& bq = r.wBlocks[q];
                const unsigned int nq = r.minorN[bq.j], oq = r.minorOff[bq.j];
                const double* pw = r.w.data() + bq.val;
                if (nk == 3 && nq == 6) {  // 3D points and poses
                    if (avx2)
                        schurRows36Avx2(py, pw, np, acc + std::size_t(op) * m + oq, m);
                    else
                        schurRows<3, 6>(py, pw, np, acc + std::size_t(op) * m + oq, m);
                    continue;
                }
                for (unsigned int a = 0; a < np; ++a) {
                    // Columns from the diagonal on within the diagonal block.
                    const unsigned int c0 = q == p ? a : 0;
                    double* row = acc + std::size_t(op + a) * m + oq;
                    for (unsigned int i = 0; i < nk; ++i) {
                        const double x = py[a * nk + i];
                        if (x == 0.0) continue;
                        const double* wi = pw + i * nq;
                        for (unsigned int c = c0; c < nq; ++c) row[c] += x * wi[c];
                    }
                }
            }
        }
    }
    // V is zero outside its blocks: 0.0 - acc there.
    double* ps = acc;
    for (std::size_t sa = 0; sa + 1 < r.vBlocksBegin.size(); ++sa)
        for (unsigned int k = 0; k < r.minorN[sa]; ++k) {
            const unsigned int a = r.minorOff[sa] + k;
            double* row = ps + std::size_t(a) * m;
            unsigned int i = a;
            for (std::size_t q = r.vBlocksBegin[sa]; q < r.vBlocksBegin[sa + 1]; ++q) {
                const Reduced::VBlock& vb = r.vBlocks[q];
                const unsigned int c0 = r.minorOff[vb.b], nb = r.minorN[vb.b];
                if (c0 + nb <= i) continue;
                for (; i < c0; ++i) row[i] = 0.0 - row[i];
                const double* pv = r.v.data() + vb.val + std::size_t(k) * nb;
                for (; i < c0 + nb; ++i) row[i] = pv[i - c0] - row[i];
            }
            for (; i < m; ++i) row[i] = 0.0 - row[i];
        }
    // The lower triangle from the upper one, tile by tile.
    constexpr unsigned int kTile = 16;
    for (unsigned int a0 = 0; a0 < m; a0 += kTile)
        for (unsigned int i0 = a0; i0 < m; i0 += kTile) {
            const unsigned int a1 = std::min(m, a0 + kTile), i1 = std::min(m, i0 + kTile);
            for (unsigned int i = i0; i < i1; ++i)
                for (unsigned int a = a0; a < std::min(a1, i); ++a)
                    ps[std::size_t(i) * m + a] = ps[std::size_t(a) * m + i];
        }
    if (withRhs) {
        // c = gmin - Y gmaj.
        if (_minorRhs.size() != m) _minorRhs = Vector(m, Vector::NO_INIT);
        for (unsigned int a = 0; a < m; ++a) _minorRhs[a] = _minorGrad[a] - sum[a];
    }
}

unsigned int SparseBundleSolver::pseudoInverseOfSchur()
{
    const unsigned int m = _pReduced->nbMinorValues;
    const Matrix& s = _schur;
    _minorCov = Matrix(m, m, Matrix::ZERO);
    unsigned int rank = 0;
    bool ok = true;
    switch (getRankDeficiencyPolicy()) {
        case AUTO_RANK:
            ok = symmetricPseudoInverse(s, _minorCov, rank, -1.0, 0u);
            break;
        case FULL_RANK:
            ok = symmetricPseudoInverse(s, _minorCov, rank, 0.0, 0u);
            break;
        case RANK_DEFECT_6:
            ok = symmetricPseudoInverse(s, _minorCov, rank, 0.0, 6u);
            break;
        case RANK_DEFECT_7:
            ok = symmetricPseudoInverse(s, _minorCov, rank, 0.0, 7u);
            break;
        default:
            OPT_THROW("Invalid rankDeficiencyPolicy, can't process");
    }
    if (!ok) OPT_THROW("Svd decomp failed");
    return _uInv.getNbCol() + (m > 0 ? rank : 0);
}

void SparseBundleSolver::computeMajorStep()
{
    Reduced& r = *_pReduced;
    const double* g = _majorGrad.data();

    // gmaj - W dmin, each element summed from 0.0 in increasing minor index.
    const double* x = _minorStep.data();
    Vector t(r.nbMajorValues, Vector::NO_INIT);
    for (std::size_t k = 0; k + 1 < r.wBegin.size(); ++k) {
        const unsigned int nk = r.majorN[k], ok = r.majorOff[k];
        for (unsigned int row = 0; row < nk; ++row) {
            double sum = 0.0;
            for (std::size_t q = r.wBegin[k]; q < r.wBegin[k + 1]; ++q) {
                const Reduced::WBlock& wb = r.wBlocks[q];
                const unsigned int nj = r.minorN[wb.j], oj = r.minorOff[wb.j];
                const double* pw = r.w.data() + wb.val + row * nj;
                for (unsigned int col = 0; col < nj; ++col) sum += pw[col] * x[oj + col];
            }
            t[ok + row] = g[ok + row] - sum;
        }
    }
    _majorStep = _uInv * t;
}

void SparseBundleSolver::saveEstimParams(Vector& major, Vector& minor) const
{
    const Reduced& r = *_pReduced;
    major = Vector(bdl::getNbEstimParams(r.majorSets), Vector::ZERO);
    bdl::getEstimParams(r.majorSets, major);
    minor = Vector(bdl::getNbEstimParams(r.minorSets), Vector::ZERO);
    bdl::getEstimParams(r.minorSets, minor);
}

void SparseBundleSolver::restoreEstimParams(const Vector& major, const Vector& minor)
{
    const Reduced& r = *_pReduced;
    bdl::setEstimParams(r.majorSets, major);
    bdl::setEstimParams(r.minorSets, minor);
    bdl::updateParams(_pCostFun->getDataSet().getUpdateVarColl());
}

void SparseBundleSolver::updateEstimParams(const Vector& majorStep, const Vector& minorStep)
{
    const Reduced& r = *_pReduced;
    Vector x(bdl::getNbEstimParams(r.majorSets), Vector::ZERO);
    bdl::getEstimParams(r.majorSets, x);
    x += majorStep;
    bdl::setEstimParams(r.majorSets, x);

    x = Vector(bdl::getNbEstimParams(r.minorSets), Vector::ZERO);
    bdl::getEstimParams(r.minorSets, x);
    x += minorStep;
    bdl::setEstimParams(r.minorSets, x);

    bdl::updateParams(_pCostFun->getDataSet().getUpdateVarColl());
}

void SparseBundleSolver::computeTrialSteps()
{
    formReducedSystem(true);
    // A trial needs S^+ c only. Where no singular value of S would be cut,
    // S^+ = S^-1 and the Cholesky solve gives the same step at a fraction of
    // the eigen-decomposition's cost; a singular or ill-conditioned S, or a
    // policy that cuts a fixed count, takes the pseudo-inverse. The factor
    // is made in S's storage (S stays when it fails; the next trial forms S
    // again).
    const RankDeficiencyPolicy policy = getRankDeficiencyPolicy();
    if ((policy == AUTO_RANK || policy == FULL_RANK) &&
        _cholesky.solveInPlace(_schur, _minorRhs, _minorStep, kCholeskyMinRcond)) {
        computeMajorStep();
        return;
    }
    pseudoInverseOfSchur();
    _minorStep = _minorCov * _minorRhs;
    computeMajorStep();
}

bool SparseBundleSolver::computeIteration(const SparseResiduals& residuals,
                                          const SparseJacobian& jacobian, double& stepNorm,
                                          double& gradNorm)
{
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Entering current iteration processing...");
    _pReduced->update(jacobian, _majorVarColl, _minorVarColl);
    computeHessian();
    computeGradient(residuals);

    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Entering internal Levenberg-Marquardt Loop...");
    bool accepted = false;
    const double oldNorm = residuals.getLength();
    const Vector uDiag = _u.getDiagVector();
    Reduced& red = *_pReduced;
    Vector vDiag(red.nbMinorValues, Vector::NO_INIT);
    for (unsigned int a = 0; a < red.nbMinorValues; ++a) vDiag[a] = red.v[red.vDiagAt[a]];
    Vector savedMajor, savedMinor;
    SparseResiduals& trial = *_pTrial;
    _trialState = TrialState::None;

    for (int i = 0; i < 10 && !accepted; ++i) {
        // The diagonals hold their undamped values times (1 + lambda).
        _u.setDiagVector(uDiag * (1.0 + _dLambda));
        const Vector damped = vDiag * (1.0 + _dLambda);
        for (unsigned int a = 0; a < red.nbMinorValues; ++a) red.v[red.vDiagAt[a]] = damped[a];

        computeTrialSteps();
        stepNorm = std::sqrt(squaredLength(_majorStep) + squaredLength(_minorStep));

        // A step that is not finite is not tried: it counts as worse.
        double newNorm = HUGE_VAL;
        if (std::isfinite(stepNorm)) {
            saveEstimParams(savedMajor, savedMinor);
            updateEstimParams(_majorStep, _minorStep);
            _pCostFun->computeResiduals(trial);
            newNorm = trial.getLength();
        }

        _dLambda = newNorm < oldNorm ? _dLambda * 0.1 : _dLambda * 10.0;
        if (!std::isfinite(stepNorm)) {
            // nothing to undo
        } else if (newNorm > oldNorm || !std::isfinite(newNorm)) {
            restoreEstimParams(savedMajor, savedMinor);
        } else {
            accepted = true;  // an unchanged norm is accepted too
        }
        _trialState = accepted ? TrialState::Accepted : TrialState::Undone;
        LOG4CPLUS_TRACE(g_AdjustSolveLogger, "Iteration number "
                                                 << i << " Lambda = " << _dLambda
                                                 << ", old fun norm (with weights) " << oldNorm
                                                 << ", new fun norm (with weights) " << newNorm);
    }
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "End of internal Levenberg-Marquardt Loop");
    gradNorm = std::sqrt(squaredLength(_majorGrad) + squaredLength(_minorGrad));
    LOG4CPLUS_TRACE(g_AdjustSolveLogger, "End of iteration processing...");
    return accepted;
}

bool SparseBundleSolver::takeIterationResiduals(SparseResiduals& residuals)
{
    const TrialState state = _trialState;
    _trialState = TrialState::None;
    if (state == TrialState::Accepted) {
        std::swap(residuals, *_pTrial);
        return true;
    }
    // Every trial undone: the parameters are back bit for bit.
    return state == TrialState::Undone;
}

unsigned int SparseBundleSolver::updateCov(const SparseJacobian& jacobian)
{
    _pReduced->update(jacobian, _majorVarColl, _minorVarColl);
    computeHessian();
    const unsigned int rank = computeMinorCov();

    // The cost function's SEUW at the final values, computed by solve.
    const double s = getRunSEUWAfter();
    const double s2 = s * s;

    // Major covariance, diagonal blocks only: for the block k of the major
    // sets, C_k = U_k^-1 (I + W_k Cmin Y_k), W_k the rows of W and Y_k the
    // columns of Y of block k, both over the minor sets block k shares models
    // with (the other elements are zero).
    Reduced& r = *_pReduced;
    const unsigned int m = _minorCov.getNbRow();
    const double* pc = _minorCov.data();
    std::vector<double> wc, inner;
    unsigned int k = 0;
    for (bdl::VariableSet* set : r.majorSets) {
        const Matrix& uInv = _uInv.getBloc(k);
        const unsigned int n = uInv.getNbRow();
        const std::size_t q0 = r.wBegin[k], q1 = r.wBegin[k + 1];
        r.yOf(k, uInv.data());
        const std::size_t base = q0 < q1 ? r.wBlocks[q0].val : 0;
        // wc = W_k Cmin, each element summed from 0.0 in increasing minor index.
        wc.assign(std::size_t(n) * m, 0.0);
        for (unsigned int row = 0; row < n; ++row) {
            double* out = wc.data() + std::size_t(row) * m;
            for (std::size_t q = q0; q < q1; ++q) {
                const Reduced::WBlock& wb = r.wBlocks[q];
                const unsigned int nj = r.minorN[wb.j], oj = r.minorOff[wb.j];
                const double* pw = r.w.data() + wb.val + row * nj;
                for (unsigned int col = 0; col < nj; ++col) {
                    const double x = pw[col];
                    const double* ci = pc + std::size_t(oj + col) * m;
                    for (unsigned int i = 0; i < m; ++i) out[i] += x * ci[i];
                }
            }
        }
        // inner = I + wc Y_k, each element summed in increasing minor index.
        inner.assign(std::size_t(n) * n, 0.0);
        for (unsigned int row = 0; row < n; ++row)
            for (unsigned int c = 0; c < n; ++c) {
                double t = 0.0;
                const double* a = wc.data() + std::size_t(row) * m;
                for (std::size_t q = q0; q < q1; ++q) {
                    const Reduced::WBlock& wb = r.wBlocks[q];
                    const unsigned int nj = r.minorN[wb.j], oj = r.minorOff[wb.j];
                    const double* py = r.y.data() + (wb.val - base) + c;
                    for (unsigned int i = 0; i < nj; ++i) t += a[oj + i] * py[i * n];
                }
                inner[std::size_t(row) * n + c] = t + (row == c ? 1.0 : 0.0);
            }
        Matrix cov(n, n, Matrix::NO_INIT);
        const double* pu = uInv.data();
        double* pcov = cov.data();
        for (unsigned int row = 0; row < n; ++row)
            for (unsigned int c = 0; c < n; ++c) {
                double t = 0.0;
                for (unsigned int i = 0; i < n; ++i)
                    t += pu[row * n + i] * inner[std::size_t(i) * n + c];
                pcov[row * n + c] = t * s2;
            }
        set->setEstimCov(cov);
        ++k;
    }

    Matrix minor = _minorCov;
    minor *= s2;
    bdl::setEstimCov(r.minorSets, minor);
    return rank;
}

}  // namespace opt
