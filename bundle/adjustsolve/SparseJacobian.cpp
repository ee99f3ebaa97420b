/*
 * Builds and multiplies a weighted Jacobian held as small dense blocks, one per pair of variable
 * set and linked model. All values lie in one buffer; an ordered map gives each set its blocks,
 * sorted by model creation rank, and each block its offset in the buffer. computeJacobian goes
 * through JacobianFill, which rewrites the blocks in place while the structure is unchanged and
 * lays them out anew otherwise. The products take their column positions from the order of the
 * sets in the map, so results made from the same Jacobian line up. getMatrix hands out cached
 * copies, which are dropped when the values change.
 */
#include "bundle/adjustsolve/SparseJacobian.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "bundle/adjustsolve/BlockProducts.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/LinkIndex.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/SparseDiagBloc.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/WeightProduct.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opt {

namespace {

using blocks::prefetchObject;

// Binary search, so the blocks must be in model creation order. lower_bound stops at the first
// block not before the model, which may belong to another model; hence the second test, and end()
// on a miss.
template <class Block>
typename std::vector<Block>::const_iterator findBlock(const std::vector<Block>& blocks,
                                                      const bdl::Model* model)
{
    const auto it = std::lower_bound(blocks.begin(), blocks.end(), model,
                                     [](const Block& b, const bdl::Model* m) {
                                         return bdl::CreationOrder()(b.first, m);
                                     });
    return (it != blocks.end() && it->first == model) ? it : blocks.end();
}

// Look-ahead distance in blocks: data is asked for this many steps ahead, and what has to arrive
// before it at twice that.
constexpr std::ptrdiff_t kSparseJacobianAhead = 4;

}  // namespace

// What the fill reads of model i, from the model itself.
struct ModelsAsTheyStand {
    const std::vector<bdl::Model*>& models;
    bool used(unsigned int i) const { return models[i]->getBoolUsedInBundle(); }
    unsigned int rows(unsigned int i) const { return models[i]->getNbParams(); }
    // Reading the address of the weights already reads the model object. The far model is
    // therefore fetched first, and its weights follow some steps later, when it has become the
    // near one.
    void prefetch(unsigned int near, unsigned int far) const
    {
        prefetchObject(models[far]);
        __builtin_prefetch(models[near]->getWeightMatrix().data());
    }
};

// The same from the data set's copy of the models' values.
struct ModelsAsRead {
    // Held by reference: the table must outlive the fill, and i is a position in the same model
    // list that the link index uses.
    const DataSet::ModelRows& t;
    bool used(unsigned int i) const { return t.used[i] != 0; }
    unsigned int rows(unsigned int i) const { return t.rows[i]; }
    void prefetch(unsigned int near, unsigned int) const
    {
        // The marker is no offset into weights, so it must be tested before the address is formed.
        if (t.weightAt[near] != DataSet::ModelRows::kNoWeights)
            __builtin_prefetch(t.weights.data() + t.weightAt[near]);
    }
};

// Fills a Jacobian from sets and models given as vectors with their link
// index; info tells whether model i is used and its equations;
// weightedBloc(link, set, model, i, values, rows, cols) writes W B over the
// whole of the block's values.
struct JacobianFill {
    using Block = SparseJacobian::Block;

    template <class Info, class WeightedBloc>
    static void fill(const std::vector<bdl::VariableSet*>& sets,
                     const std::vector<bdl::Model*>& models, const LinkIndex& links,
                     const Info& info, const WeightedBloc& weightedBloc, SparseJacobian& out)
    {
        // The cached matrices are copies of the old values, so they go before any block is
        // rewritten.
        out._matrices.clear();
        try {
            // On false some blocks may already hold new values. That does no harm, as everything
            // below writes into a fresh buffer and out takes it over at the end.
            if (rewrite(sets, models, links, info, weightedBloc, out)) return;
        } catch (...) {
            // A throw midway leaves old and new values mixed, so the Jacobian is emptied rather
            // than kept.
            out.clear();
            throw;
        }
        // The blocks laid out again, one after another in set and model order.
        SparseJacobian::SetMap fresh;
        std::vector<double> values;
        // First pass, sizes only. It chooses blocks with blockModel just as the second pass does,
        // so the two agree. A set of 3 values linked to two used models of 2 equations each counts
        // 2 * (2 * 3) = 12 values, and the blocks then get offsets 0 and 6.
        std::size_t count = 0;
        for (std::size_t j = 0; j < sets.size(); ++j) {
            const unsigned int n = columnsOf(sets[j]);
            if (n == 0) continue;
            const auto range = links.linksInCreationOrder(j);
            for (const std::size_t* link = range.first; link != range.second; ++link) {
                unsigned int i = 0;
                if (blockModel(models, links, info, link, range.second, i))
                    count += std::size_t(info.rows(i)) * n;
            }
        }
        // Sized once and not grown afterwards, so the pointers given to weightedBloc stay good.
        values.assign(count, 0.0);
        std::size_t offset = 0;
        try {
            for (std::size_t j = 0; j < sets.size(); ++j) {
                bdl::VariableSet* set = sets[j];
                const unsigned int n = columnsOf(set);
                if (n == 0) continue;
                std::vector<Block> blocks;
                const auto range = links.linksInCreationOrder(j);
                blocks.reserve(static_cast<std::size_t>(range.second - range.first));
                for (const std::size_t* link = range.first; link != range.second; ++link) {
                    unsigned int i = 0;
                    bdl::Model* model = blockModel(models, links, info, link, range.second, i);
                    if (!model) continue;
                    const unsigned int rows = info.rows(i);
                    weightedBloc(*link, set, model, i, values.data() + offset, rows, n);
                    blocks.push_back(Block{model, offset, rows, n});
                    offset += std::size_t(rows) * n;
                }
                // A set without any block gets no entry, and so no columns in the products, even
                // when it is estimable.
                if (!blocks.empty()) fresh[set] = std::move(blocks);
            }
        } catch (...) {
            out.clear();
            throw;
        }
        // Block list and values are exchanged together and last, because the offsets in one mean
        // something only in the other.
        out._sets.swap(fresh);
        out._values.swap(values);
    }

private:
    // The estimated values of an estimable set, else 0.
    static unsigned int columnsOf(const bdl::VariableSet* set)
    {
        // Both callers skip a set with 0 columns, so a fixed set and an estimable one without
        // estimated values are treated alike.
        return set->getBoolEstimable() ? set->getNbEstimParams() : 0u;
    }

    // The model of a link that gives a block (its index in i), or null.
    template <class Info>
    static bdl::Model* blockModel(const std::vector<bdl::Model*>& models, const LinkIndex& links,
                                  const Info& info, const std::size_t* link,
                                  const std::size_t* end, unsigned int& i)
    {
        // Creation order puts the links of a model listed twice side by side, so looking at the
        // next link is enough to spot them.
        i = links.modelAt(*link);
        bdl::Model* model = models[i];
        // A model listed twice keeps the block of its last position.
        if (link + 1 != end && models[links.modelAt(*(link + 1))] == model) return nullptr;
        return info.used(i) ? model : nullptr;
    }

    // The same sets, models and block sizes as out holds (the usual case
    // between iterations): every block is rewritten where it is. False on the
    // first difference.
    template <class Info, class WeightedBloc>
    static bool rewrite(const std::vector<bdl::VariableSet*>& sets,
                        const std::vector<bdl::Model*>& models, const LinkIndex& links,
                        const Info& info, const WeightedBloc& weightedBloc, SparseJacobian& out)
    {
        if (out._sets.empty()) return false;
        // Counts the stored sets met again. Without it a set that has dropped out would go
        // unnoticed: with 5 sets stored and one now fixed, the other 4 match block by block, and
        // only 4 != 5 forces the new layout.
        std::size_t matched = 0;
        for (std::size_t j = 0; j < sets.size(); ++j) {
            bdl::VariableSet* set = sets[j];
            const unsigned int n = columnsOf(set);
            if (n == 0) continue;
            const auto range = links.linksInCreationOrder(j);
            const auto prev = out._sets.find(set);
            const std::vector<Block>* previous = prev == out._sets.end() ? nullptr : &prev->second;
            std::size_t p = 0;
            for (const std::size_t* link = range.first; link != range.second; ++link) {
                // The models of a 3D point lie far apart: the next ones, and the
                // weights of nearer ones, are asked for ahead.
                if (range.second - link > 2 * kSparseJacobianAhead)
                    info.prefetch(links.modelAt(link[kSparseJacobianAhead]),
                                  links.modelAt(link[2 * kSparseJacobianAhead]));
                unsigned int i = 0;
                bdl::Model* model = blockModel(models, links, info, link, range.second, i);
                if (!model) continue;
                // There are now more blocks than stored, or blocks for a set that had none.
                if (!previous || p >= previous->size()) return false;
                const Block& b = (*previous)[p++];
                // The offsets were laid out for these very sizes, so a change in either one would
                // write over the neighbouring block.
                if (b.first != model || b.rows != info.rows(i) || b.cols != n) return false;
                weightedBloc(*link, set, model, i, out._values.data() + b.offset, b.rows, n);
            }
            if (previous) {
                // Stored blocks are left over, for instance because a model is no longer used.
                if (p != previous->size()) return false;
                ++matched;
            }
        }
        return matched == out._sets.size();
    }
};

bool SparseJacobian::SetOrder::operator()(const bdl::VariableSet* a,
                                          const bdl::VariableSet* b) const
{
    // This order is also the column order of the products. Ordering by pointer would let it change
    // with memory addresses.
    return bdl::CreationOrder()(a, b);
}

void SparseJacobian::insert(bdl::VariableSet* set, bdl::Model* model, const Matrix& block)
{
    if (block.getNbCol() != set->getNbEstimParams())
        OPT_THROW("Invalid matrix size for VariableSet/Matrix pair");
    if (block.getNbRow() != model->getNbParams())
        OPT_THROW("Invalid matrix size for Model/Matrix pair");
    // Reached only after both size checks. If the pair turns out to be a duplicate, the set
    // already had its entry, so the throw below changes nothing.
    Blocks& blocks = _sets[set];
    const auto it = std::lower_bound(blocks.begin(), blocks.end(), model,
                                     [](const Block& b, const bdl::Model* m) {
                                         return bdl::CreationOrder()(b.first, m);
                                     });
    if (it != blocks.end() && it->first == model)
        OPT_THROW("Can't insert pair (" + set->getIdentity() + ", " + model->getIdentity() +
                  ") already inserted");
    _matrices.clear();
    // The values go to the end of the buffer whatever the rank of the model; only the block list
    // is kept sorted. Blocks hold offsets, not pointers, because this growth may move the buffer.
    const std::size_t offset = _values.size();
    _values.insert(_values.end(), block.data(), block.data() + block.size());
    blocks.insert(it, Block{model, offset, block.getNbRow(), block.getNbCol()});
}

bool SparseJacobian::find(const bdl::VariableSet* set, const bdl::Model* model) const
{
    // The cast only matches the key type of the map; the set is compared, not changed.
    const auto it = _sets.find(const_cast<bdl::VariableSet*>(set));
    return it != _sets.end() && findBlock(it->second, model) != it->second.end();
}

const Matrix& SparseJacobian::getMatrix(const bdl::VariableSet* set, const bdl::Model* model) const
{
    const auto it = _sets.find(const_cast<bdl::VariableSet*>(set));
    if (it == _sets.end()) OPT_THROW("Can't find row " + set->getIdentity());
    const auto b = findBlock(it->second, model);
    if (b == it->second.end()) OPT_THROW("Can't find col " + model->getIdentity());
    // Filled on first request and returned again afterwards. The reference lasts until the cache
    // is emptied, as insert and the fill do.
    Matrix& m = _matrices[{set, model}];
    if (m.getNbRow() != b->rows || m.getNbCol() != b->cols)
        m = Matrix(values(*b), b->rows, b->cols);
    return m;
}

void SparseJacobian::getVarColl(bdl::VarColl& sets) const
{
    sets.clear();
    for (const auto& entry : _sets) sets.push_back(entry.first);
}

void SparseJacobian::getMdlColl(bdl::MdlColl& models) const
{
    models.clear();
    // A model linked to several sets has a block under each of them but must be listed once. The
    // list follows the first meeting, set by set, not the creation order of the models.
    std::unordered_set<const bdl::Model*> seen;
    for (const auto& entry : _sets)
        for (const Block& b : entry.second)
            if (seen.insert(b.first).second) models.push_back(b.first);
}

unsigned int SparseJacobian::getNbColValues() const
{
    unsigned int n = 0;
    // Read from the sets as they stand now, not from the stored blocks. The number of estimated
    // values of a set must therefore not change between filling the Jacobian and using it.
    for (const auto& entry : _sets) n += entry.first->getNbEstimParams();
    return n;
}

unsigned int SparseJacobian::getNbRowElements() const
{
    // Two models that are both linked to the same two sets make four blocks but count as 2.
    std::unordered_set<const bdl::Model*> seen;
    for (const auto& entry : _sets)
        for (const Block& b : entry.second) seen.insert(b.first);
    return static_cast<unsigned int>(seen.size());
}

unsigned int SparseJacobian::getNbRowValues() const
{
    bdl::MdlColl models;
    getMdlColl(models);
    return bdl::countNbEquations(models);
}

void SparseJacobian::extract(const bdl::VarColl& sets, SparseJacobian& out) const
{
    // out is cleared before copying, which would destroy the source if both were the same object.
    if (&out == this) {
        SparseJacobian copy;
        extract(sets, copy);
        out = std::move(copy);
        return;
    }
    out.clear();
    for (bdl::VariableSet* set : sets) {
        const auto it = _sets.find(set);
        // A set without blocks here is left out. The result is ordered by its own map, not by the
        // order of the given list.
        if (it == _sets.end()) continue;
        Blocks& blocks = out._sets[set];
        blocks.clear();  // a set listed twice keeps one copy
        for (const Block& b : it->second) {
            // Each block gets a new offset in the buffer of out, so the extract shares no values
            // with this Jacobian.
            const std::size_t offset = out._values.size();
            const double* v = values(b);
            out._values.insert(out._values.end(), v, v + std::size_t(b.rows) * b.cols);
            blocks.push_back(Block{b.first, offset, b.rows, b.cols});
        }
    }
}

void SparseJacobian::computeJtJDiag(SparseDiagBloc& out) const
{
    // The blocks of out are rewritten where they are when the sizes match.
    bool same = out.getNbBlocs() == _sets.size();
    unsigned int k = 0;
    // Block k belongs to the k-th set of the map. Equal counts were tested first, so getBloc is
    // not asked for an index out of range.
    for (auto it = _sets.begin(); same && it != _sets.end(); ++it, ++k) {
        const unsigned int n = it->first->getNbEstimParams();
        const Matrix& d = out.getBloc(k);
        same = d.getNbRow() == n && d.getNbCol() == n;
    }
    if (!same) out.clear();
    k = 0;
    for (const auto& entry : _sets) {
        const unsigned int n = entry.first->getNbEstimParams();
        Matrix fresh;
        if (!same) fresh = Matrix(n, n, Matrix::ZERO);
        Matrix& d = same ? out.bloc(k++) : fresh;
        // addAtB adds to what is there, so a reused block must lose its old sums first.
        if (same) d.zeroed();
        double* pd = d.data();
        for (const Block& b : entry.second)
            blocks::addAtB(values(b), b.rows, b.cols, values(b), b.cols, pd, n);
        if (!same) out.push_back(d);
    }
}

Vector operator*(const SparseJacobian& j, const SparseResiduals& r)
{
    Vector out(j.getNbColValues(), Vector::ZERO);
    double* po = out.data();
    unsigned int off = 0;
    const auto& entries = r._entries;
    for (const auto& entry : j._sets) {
        const unsigned int n = entry.first->getNbEstimParams();
        // A set with many models walks the residuals alongside its blocks
        // (both in increasing model creation rank); the others look theirs up.
        const bool walk = entry.second.size() * 16 > entries.size();
        std::size_t cursor = 0;
        for (const auto& b : entry.second) {
            const double* found = nullptr;
            if (walk) {
                // Galloping search forward from the last position.
                const auto before = [&](std::size_t k) {
                    return bdl::CreationOrder()(entries[k].first, b.first);
                };
                // Steps double until an entry not before the model is met, then the gap is halved.
                // From cursor 10 to an entry at 15, positions 10, 11, 12 and 14 are passed and 18
                // stops the search; the binary search over 15 to 18 then ends at 15.
                std::size_t lo = cursor, hi = cursor, step = 1;
                while (hi < entries.size() && before(hi)) {
                    lo = hi + 1;
                    hi = cursor + step;
                    step *= 2;
                }
                hi = std::min(hi, entries.size());
                while (lo < hi) {
                    const std::size_t mid = lo + (hi - lo) / 2;
                    if (before(mid))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                cursor = lo;
                if (cursor < entries.size() && entries[cursor].first == b.first)
                    found = r.values(entries[cursor]);
            }
            // Also reached when the walk finds nothing, so only a failed lookup counts as a
            // missing residual.
            if (!found) {
                const auto* e = r.lookup(b.first);
                if (!e) OPT_THROW("Can't find " + b.first->getIdentity());
                found = r.values(*e);
            }
            const unsigned int k = b.rows;
            const unsigned int c = b.cols;
            const double* pb = j.values(b);
            const double* pv = found;
            for (unsigned int col = 0; col < c; ++col) {
                double s = 0.0;
                for (unsigned int i = 0; i < k; ++i) s += pb[i * c + col] * pv[i];
                // Adds up over all models of the set; off is the set's first column.
                po[off + col] += s;
            }
        }
        off += n;
    }
    return out;
}

Matrix operator*(const SparseJacobian& j1, const SparseJacobian& j2)
{
    Matrix out;
    multiply(j1, j2, out);
    return out;
}

void multiply(const SparseJacobian& j1, const SparseJacobian& j2, Matrix& out)
{
    const unsigned int rows = j1.getNbColValues();
    const unsigned int cols = j2.getNbColValues();
    if (out.getNbRow() == rows && out.getNbCol() == cols)
        out.zeroed();  // a shared buffer is not written: zeroed gives a new one
    else
        out = Matrix(rows, cols, Matrix::ZERO);
    // out already has its proper empty shape at this point.
    if (rows == 0 || cols == 0) return;

    // Where every model of J2 stands: its sets' column offsets and block
    // values, found through an open-addressing table whose slot holds the
    // model's first block; further blocks of a model are chained apart.
    constexpr std::uint32_t kNone = UINT32_MAX;
    struct Place {
        const double* data;
        std::uint32_t col, cols, next;
    };
    struct Slot {
        const bdl::Model* key;
        const double* data;
        std::uint32_t col, cols, next, tail;
    };
    // Counts blocks, not distinct models, so it can only overestimate the number of slots in use.
    std::size_t count = 0;
    for (const auto& entry : j2._sets) count += entry.second.size();
    // Keeps each index into extra below the end marker, so 32 bits are enough.
    if (count >= kNone) OPT_THROW("Invalid matrix size for matrix product");
    std::vector<Place> extra;
    // A power of two, so that masking with slots - 1 wraps an index round. 12 blocks fit in 16
    // slots (48 < 48 is false), while 13 need 32 (48 < 52).
    std::size_t slots = 16;
    while (slots * 3 < count * 4) slots *= 2;  // load at most 3/4
    std::vector<Slot> table(slots, Slot{nullptr, nullptr, 0, 0, kNone, kNone});
    // The lowest address bits tend to be equal through alignment, so they are shifted out before
    // mixing. Addresses decide only where a slot lies; the sums follow the order of the blocks of
    // J1, so the hash does not affect the result.
    const auto homeOf = [&](const bdl::Model* model) {
        const std::size_t h =
            (reinterpret_cast<std::uintptr_t>(model) >> 4) * 0x9E3779B97F4A7C15ull;
        return (h >> 17) & (slots - 1);
    };
    // Returns the slot of the model, or the empty slot where it would go. The probing ends because
    // at least a quarter of the slots stay empty. A null key marks an empty slot.
    const auto slotOf = [&](const bdl::Model* model) {
        std::size_t h = homeOf(model);
        while (table[h].key && table[h].key != model) h = (h + 1) & (slots - 1);
        return h;
    };
    unsigned int off = 0;
    for (const auto& entry : j2._sets) {
        const std::uint32_t n = entry.first->getNbEstimParams();
        for (const auto& b : entry.second) {
            // This reference stays good because the table does not grow after its creation. extra
            // does grow and may move, which is why the chains use indices instead of pointers.
            Slot& slot = table[slotOf(b.first)];
            if (!slot.key) {
                slot = Slot{b.first, j2.values(b), off, n, kNone, kNone};
                continue;
            }
            const std::uint32_t i = static_cast<std::uint32_t>(extra.size());
            extra.push_back({j2.values(b), off, n, kNone});
            // For a model shared by sets A, B and C, A stays in the slot, B becomes extra[0] and C
            // extra[1]; next is then 0, tail is 1 and extra[0].next is 1. The tail lets a block be
            // appended without walking the chain.
            if (slot.tail == kNone)
                slot.next = i;
            else
                extra[slot.tail].next = i;
            slot.tail = i;
        }
        off += n;
    }

    // Block (S1, S2) sums B1^T B2 over their common models in increasing
    // model creation rank (the order of S1's blocks).
    double* po = out.data();
    unsigned int row = 0;
    for (const auto& entry : j1._sets) {
        const auto& blocks = entry.second;
        // Widened before multiplying, so a large matrix does not overflow 32 bits. With 10
        // columns, a set starting at row 6 and a partner at column 4 begin their block at 6 * 10 +
        // 4 = 64.
        double* rowOut = po + std::size_t(row) * cols;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            // Table slots lie far apart: the coming ones are asked for ahead.
            if (k + 2 * kSparseJacobianAhead < blocks.size())
                __builtin_prefetch(&table[homeOf(blocks[k + 2 * kSparseJacobianAhead].first)]);
            const auto& b = blocks[k];
            const Slot& slot = table[slotOf(b.first)];
            // A model without a block in J2 adds nothing to the product.
            if (!slot.key) continue;
            const double* pb = j1.values(b);
            blocks::addAtB(pb, b.rows, b.cols, slot.data, slot.cols, rowOut + slot.col, cols);
            // The first block came straight from the slot; the chain adds the other sets of J2
            // that share this model, each at its own column offset.
            for (std::uint32_t i = slot.next; i != kNone; i = extra[i].next)
                blocks::addAtB(pb, b.rows, b.cols, extra[i].data, extra[i].cols,
                               rowOut + extra[i].col, cols);
        }
        row += entry.first->getNbEstimParams();
    }
}

void computeJacobian(const bdl::VarColl& sets, const bdl::MdlColl& models, SparseJacobian& out)
{
    const std::vector<bdl::VariableSet*> setVector(sets.begin(), sets.end());
    const std::vector<bdl::Model*> mdlVector(models.begin(), models.end());
    // The index speaks in positions, so it must be built over the same two vectors that are passed
    // to the fill.
    const LinkIndex links(setVector, mdlVector);
    Matrix block;
    const auto weightedBloc = [&block](std::size_t, const bdl::VariableSet* set,
                                       const bdl::Model* model, unsigned int, double* values,
                                       unsigned int rows, unsigned int cols) {
        // One scratch block serves all pairs: it is remade only when the size changes and is zero
        // before each getJacBloc.
        if (block.getNbRow() != rows || block.getNbCol() != cols)
            block = Matrix(rows, cols, Matrix::ZERO);
        else
            block.zeroed();
        set->getJacBloc(model, block);
        weightMatrix(model->getWeightMatrix(), block.data(), values, rows, cols);
    };
    JacobianFill::fill(setVector, mdlVector, links, ModelsAsTheyStand{mdlVector}, weightedBloc,
                       out);
}

void computeJacobian(const DataSet& dataSet, SparseJacobian& out)
{
    // The models' flags, sizes and weights read once, in model order.
    const DataSet::ModelRows& t = dataSet.readModelRows();
    // The link number is what this version needs beyond the set and the model: it tells the data
    // set which block values are wanted. The captured references are used only during the fill
    // below.
    const auto weightedBloc = [&dataSet, &t](std::size_t link, const bdl::VariableSet* set,
                                             const bdl::Model* model, unsigned int i,
                                             double* values, unsigned int rows,
                                             unsigned int cols) {
        const double* block = dataSet.getJacBlocValues(link, set, model, rows, cols);
        const std::size_t at = t.weightAt[i];
        if (at == DataSet::ModelRows::kNoWeights)  // a weight matrix of another size
            weightMatrix(model->getWeightMatrix(), block, values, rows, cols);
        else
            weightValues(t.weights.data() + at, block, values, rows, cols);
    };
    JacobianFill::fill(dataSet.getVarVector(), dataSet.getMdlVector(), dataSet.getLinkIndex(),
                       ModelsAsRead{t}, weightedBloc, out);
}

}  // namespace opt
