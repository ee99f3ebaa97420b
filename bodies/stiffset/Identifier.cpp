/*
 * Matches estimated 3D points to the nominal targets of rigid bodies by growing, one body at a
 * time, a tree of partial assignments that must agree in distance. The two loads fill per-body
 * lists and distance tables laid out in pairIndex order; doIt narrows them to candidate pairs,
 * searches each body depth first and keeps its longest assignments in _vSolutions. Both loads must
 * come before doIt, and the getters read what the last doIt left until bodies are loaded again.
 * The tree, path and stack are members shared by successive searches, and lists emptied by a load
 * or a new frame are set aside in _spare so that their room serves again.
 */
#include "bodies/stiffset/Identifier.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "bodies/stiffset/DistinctIds.h"
#include "bodies/stiffset/Loggers.h"
#include "bodies/stiffset/SolutionsText.h"
#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "bodies/stiffset/Tree.h"
#include "library/processing/math/KeptNodes.h"

namespace Rb {

namespace {

// Estimated indices live in 16-bit tree nodes.
constexpr std::size_t kMaxEstmTargets = 32768;

// Index of the pair of items i < j among N: pairs ordered (0,1), (0,2), ...,
// (0,N-1), (1,2), ..., (N-2,N-1).
inline std::size_t pairIndex(std::size_t i, std::size_t j, std::size_t N)
{
    // Callers may give the pair in either order, but i and j must differ: with N = 4, (1,1) would
    // give 2, the entry of (0,3).
    if (i > j) std::swap(i, j);
    // With N = 4, (0,1), (0,2), (0,3) give 0, 1, 2 and (1,2) gives 3 - 1 + 2 - 1 = 3. Each
    // distance table must be filled in this same order.
    return i * (N - 1) - i * (i + 1) / 2 + j - 1;
}

double pointDistance(const std::array<double, 3>& p, const std::array<double, 3>& q)
{
    const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool debugEnabled()
{
    // Asked before a text is built, so that frames cost no formatting when debug output is off.
    return detail::g_identifierLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
}

void logDebug(const std::ostringstream& text)
{
    // forcedLog does not check the level again; callers must have asked debugEnabled first.
    detail::g_identifierLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str(), __FILE__,
                                         __LINE__);
}

}  // namespace

Identifier::Identifier() : _pTree(new Tree) {}

// Defined here, where Tree is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
Identifier::~Identifier()
{
    freeEstmTargetsParams();
    freeNominTargetsParams();
}

void Identifier::setDistThreshold(double threshold)
{
    // Written as a negation because a not-a-number value fails every comparison; testing threshold
    // < 0 would let it through.
    if (!(threshold >= 0)) IDENTIFIER_THROW(" DistThreshold < 0 !");
    _dDistThreshold = threshold;
}

void Identifier::freeEstmTargetsParams()
{
    _vEstmTargets.clear();
}

namespace {

// Empties `lists`, their emptied elements kept in `spare` with their room.
template <class List>
void emptyInto(std::vector<List>& lists, std::vector<List>& spare)
{
    // Each list is cleared before it is moved, so what growFrom later hands out is empty and can
    // be filled with push_back.
    for (auto& list : lists) {
        list.clear();
        spare.push_back(std::move(list));
    }
    lists.clear();
}

// The same for lists that are overwritten whole when taken again: their
// nodes go to `spare` with them (a list's clear would free them).
template <class List>
void keepInto(std::vector<List>& lists, std::vector<List>& spare)
{
    for (auto& list : lists) spare.push_back(std::move(list));
    lists.clear();
}

// `lists` grown to n empty ones, taken from `spare` first.
template <class List>
void growFrom(std::vector<List>& lists, std::size_t n, std::vector<List>& spare)
{
    // Only grows: lists already present stay as they are, so callers empty the vector first when
    // they want n fresh ones.
    while (lists.size() < n) {
        if (spare.empty()) {
            lists.emplace_back();
        } else {
            lists.push_back(std::move(spare.back()));
            spare.pop_back();
        }
    }
}

}  // namespace

void Identifier::freeNominTargetsParams()
{
    emptyInto(_vNominTargets, _spare.nominal);
}

void Identifier::initFromNominalTargets(std::vector<boost::shared_ptr<Stiffset>>* rigidBodies)
{
    if (!rigidBodies) IDENTIFIER_THROW(" Nominal database empty!");
    // The lists of solutions keep their room (emptied here).
    clearIdentifiedTargets();
    // The bodies of the last load, each in the state it was read in: their
    // lists stand (and they passed the checks below).
    if (sameNominal(*rigidBodies)) {
        // The bodies' own lists stay; only what the last frame derived from them goes. The
        // solutions were already dropped above.
        for (auto& lists : _vCandidates)
            for (auto& list : lists) list.clear();
        return;
    }
    // Cleared before any check can throw; otherwise a refused load could leave stamps that
    // sameNominal would match against lists already emptied.
    _nominalStamps.clear();
    freeNominTargetsParams();
    _vNbMinTargets.clear();
    keepInto(_vTargetsToDetect, _spare.toDetect);
    emptyInto(_vNominTargetsId, _spare.ids);
    emptyInto(_vNominTargetsDist, _spare.distances);
    // The candidate lists keep their room: findCandidates empties them.
    for (auto& lists : _vCandidates)
        for (auto& list : lists) list.clear();
    emptyInto(_vMustDetect, _spare.mustDetect);
    // With no body counted, checkBody refuses every index until the load has completed.
    _nbRb = 0;

    // Every body is checked before any is loaded: a refused load leaves none.
    detail::DistinctIds& ids = detail::DistinctIds::fresh();
    for (const auto& body : *rigidBodies) {
        // A null body is refused with the same message as one with too few targets.
        if (!body) IDENTIFIER_THROW(" Less than 3 nominal targets!");
        if (!ids.add(body->getId())) IDENTIFIER_THROW("Id Rigid Body is not unique!");
        if (body->getNbTargets() < 3) IDENTIFIER_THROW(" Less than 3 nominal targets!");
    }

    const std::size_t nbRb = rigidBodies->size();
    if (nbRb == 0) return;
    _vNbMinTargets.assign(nbRb, 0);
    // Each assigned below from its body, in place.
    growFrom(_vTargetsToDetect, nbRb, _spare.toDetect);
    growFrom(_vNominTargetsId, nbRb, _spare.ids);
    growFrom(_vNominTargets, nbRb, _spare.nominal);
    growFrom(_vNominTargetsDist, nbRb, _spare.distances);
    growFrom(_vMustDetect, nbRb, _spare.mustDetect);
    for (std::size_t r = 0; r < nbRb; ++r) {
        // Ids, positions and must-detect flags are appended together, so entry k of the three
        // lists describes the same target.
        const Stiffset& body = *(*rigidBodies)[r];
        body.getListTargetsToDetect(_vTargetsToDetect[r]);
        _vNbMinTargets[r] = body.getNbMinTargets();
        body.everyTargetId([&](int id) {
            Point p;
            body.getTargetPosition(id, p[0], p[1], p[2]);
            _vNominTargetsId[r].push_back(id);
            _vNominTargets[r].push_back(p);
            // The list search is done once per target here, so that the tree search only looks up
            // a flag by position.
            _vMustDetect[r].push_back(std::find(_vTargetsToDetect[r].begin(),
                                                _vTargetsToDetect[r].end(),
                                                id) != _vTargetsToDetect[r].end());
            return true;
        });
        const auto& nominal = _vNominTargets[r];
        // Same order as pairIndex: 4 targets give 6 distances, the one between positions 1 and 2
        // at index 3.
        for (std::size_t p = 0; p < nominal.size(); ++p)
            for (std::size_t q = p + 1; q < nominal.size(); ++q)
                _vNominTargetsDist[r].push_back(pointDistance(nominal[p], nominal[q]));
    }
    _vSolutions.resize(nbRb);
    // Set only when every list is filled, since it is what makes the bodies visible to doIt and
    // the getters.
    _nbRb = static_cast<uint32_t>(nbRb);
    // Stamps come last, so that only a completed load can be recognised as unchanged next time.
    for (const auto& body : *rigidBodies) _nominalStamps.push_back(body->getChangeStamp());
}

bool Identifier::sameNominal(const std::vector<boost::shared_ptr<Stiffset>>& rigidBodies) const
{
    // After a refused load the stamps are empty, so any non-empty request fails on size and loads
    // again.
    if (rigidBodies.empty() || rigidBodies.size() != _nominalStamps.size()) return false;
    // Compared in order: the same bodies in another order do not match, because the index r is
    // what names a body in the results.
    for (std::size_t r = 0; r < rigidBodies.size(); ++r)
        if (!rigidBodies[r] || rigidBodies[r]->getChangeStamp() != _nominalStamps[r]) return false;
    return true;
}

void Identifier::initFromEstmTargets(const std::vector<double*>& targets)
{
    if (targets.size() < 3) IDENTIFIER_THROW(" Detected targets database empty!");
    // Indices are cast to short when they become tree nodes; with 32768 points the highest is
    // 32767, the largest value a 16-bit short holds.
    if (targets.size() > kMaxEstmTargets)
        IDENTIFIER_THROW(" Too many detected targets (more than 32768)!");
    const std::size_t m = targets.size();
    _vEstmTargetsId.clear();
    freeEstmTargetsParams();
    // One entry per unordered pair: 4 points give 4 * 3 / 2 = 6.
    _vectEstmTargetsDist.assign(m * (m - 1) / 2, 0.0);
    _vEstmTargets.reserve(m);
    std::size_t pair = 0;
    for (std::size_t i = 0; i < m; ++i) {
        _vEstmTargetsId.push_back(static_cast<int>(i));
        _vEstmTargets.push_back({targets[i][0], targets[i][1], targets[i][2]});
    }
    // Runs over the pairs in pairIndex order, which estmDistance relies on.
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = i + 1; j < m; ++j)
            _vectEstmTargetsDist[pair++] = pointDistance(_vEstmTargets[i], _vEstmTargets[j]);
}

void Identifier::clearIdentifiedTargets()
{
    for (auto& solutions : _vSolutions) dropSolutions(solutions);
}

void Identifier::dropSolutions(std::vector<std::vector<int>>& solutions)
{
    // The contents are left in place: keepSolution overwrites the whole list when it takes one
    // back.
    for (auto& solution : solutions) _spare.solutions.push_back(std::move(solution));
    solutions.clear();
}

void Identifier::keepSolution(unsigned int r, const std::vector<int>& solution)
{
    if (_spare.solutions.empty()) {
        _vSolutions[r].push_back(solution);
        return;
    }
    _vSolutions[r].push_back(std::move(_spare.solutions.back()));
    _spare.solutions.pop_back();
    // Copy assignment reuses the room the spare list already has when it is large enough, so a
    // steady run of frames needs few allocations.
    _vSolutions[r].back() = solution;
}

void Identifier::doIt()
{
    // The order matters: findCandidates also sets _nbEstmTargets, which the search and both
    // distance displays use, and the nominal display prints the candidate counts.
    clearIdentifiedTargets();
    findCandidates();
    displayVectEstmDist();
    displayVectNominDist();
    for (unsigned int r = 0; r < _nbRb; ++r) findSolutions(r);
    displayResult();
}

double Identifier::estmDistance(int a, int b) const
{
    // a and b must be different points; findChildren tests for equality before it calls this.
    return _vectEstmTargetsDist[pairIndex(a, b, _nbEstmTargets)];
}

void Identifier::findCandidates()
{
    // The lists of the last frame are emptied, their room kept.
    _vCandidates.resize(_nbRb);
    // Taken here and not when the points are loaded, so the getters check an estimated index
    // against the count their solutions were found with.
    _nbEstmTargets = static_cast<uint32_t>(_vEstmTargetsId.size());
    const std::size_t m = _nbEstmTargets;
    for (unsigned int r = 0; r < _nbRb; ++r) {
        const auto& nominal = _vNominTargetsDist[r];
        auto& lists = _vCandidates[r];
        lists.resize(nominal.size());
        for (auto& list : lists) list.clear();
        for (std::size_t q = 0; q < nominal.size(); ++q) {
            // The window is inclusive: a nominal distance of 100 with a threshold of 1 accepts
            // estimated distances from 99 to 101.
            const double low = nominal[q] - _dDistThreshold;
            const double high = nominal[q] + _dDistThreshold;
            std::size_t pair = 0;
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = i + 1; j < m; ++j, ++pair) {
                    const double d = _vectEstmTargetsDist[pair];
                    // Each estimated pair is stored once, smaller index first, so a reader must
                    // look for a point on both sides of the pair.
                    if (low <= d && d <= high)
                        lists[q].emplace_back(static_cast<int>(i), static_cast<int>(j));
                }
        }
    }
}

// Tells whether the next nominal target, at position depth, must be identified, so that no -1
// child may be added. Signed arithmetic keeps the sum valid when it drops below zero.
bool Identifier::isChildCriticalTarget(unsigned int r, Node* node, unsigned int nbMin)
{
    const long long n = static_cast<long long>(_vNominTargetsId[r].size());
    const long long depth = node->depth();
    // The most targets still reachable if this one is skipped: those left, plus those identified
    // on the path, minus one. With n = 5, depth 3, 2 identified and a minimum of 4, 2 + 2 - 1 = 3
    // is too few, so the target is critical; with 3 identified the sum is 4 and it may be skipped.
    if ((n - depth) + static_cast<long long>(node->extDepth()) - 1 < static_cast<long long>(nbMin))
        return true;
    return depth < n && _vMustDetect[r][depth];
}

// Adds under node the possible choices for nominal target t = depth. When none fits and the target
// is critical, no child is added and the branch ends there.
void Identifier::findChildren(unsigned int r, Node* node, unsigned int nbMin)
{
    const std::size_t n = _vNominTargetsId[r].size();
    const unsigned int t = node->depth();

    // Identified nodes from this one up to the root, with their nominal
    // positions; the last is the reference.
    std::vector<Assigned>& path = _path;
    path.clear();
    // A node at depth d holds the choice for position d - 1, hence the decrement before use.
    // Values 4, -1, 7 from the root down give the path {7, 2}, {4, 0}, and {4, 0} becomes the
    // reference.
    unsigned int position = t;
    for (Node* p = node; p->parent(); p = p->parent()) {
        --position;
        if (p->value() >= 0) path.push_back({p->value(), position});
    }

    // Nothing is identified yet, so no distance can rule a point out.
    if (path.empty()) {
        for (uint32_t e = 0; e < _nbEstmTargets; ++e) _pTree->addChild(node, static_cast<short>(e));
    } else {
        // Removed from the path because the candidate list of the pair (reference, t) already
        // guarantees its distance; only the other identified targets remain to be tested.
        const Assigned reference = path.back();
        path.pop_back();
        const auto& nominalDist = _vNominTargetsDist[r];
        // A listed pair holds two different points, so e can never be the reference's own point.
        for (const auto& pair : _vCandidates[r][pairIndex(reference.position, t, n)]) {
            int e;
            if (pair.first == reference.estimated)
                e = pair.second;
            else if (pair.second == reference.estimated)
                e = pair.first;
            else
                continue;
            bool agrees = true;
            for (const Assigned& w : path) {
                // Equality comes first: it keeps a point from being used twice and keeps
                // estmDistance from being asked for a pair that has no entry.
                if (e == w.estimated ||
                    std::fabs(estmDistance(e, w.estimated) -
                              nominalDist[pairIndex(w.position, t, n)]) > _dDistThreshold) {
                    agrees = false;
                    break;
                }
            }
            if (agrees) _pTree->addChild(node, static_cast<short>(e));
        }
    }
    // The value -1 leaves target t unidentified, allowed only while the minimum can still be
    // reached and t need not be detected.
    if (!isChildCriticalTarget(r, node, nbMin)) _pTree->addChild(node, -1);
}

// Treats firstLeaf and all its next brothers in one call. nbMin is the caller's variable: raising
// it makes the rest of the search drop branches that cannot equal the best found so far.
void Identifier::validateSolution(unsigned int r, Node* firstLeaf, unsigned int& nbMin)
{
    const std::size_t n = _vNominTargetsId[r].size();
    std::vector<int>& solution = _solutionScratch;
    solution.assign(n, -1);
    // Writes the path from leaf to root backwards into solution. Every position is overwritten,
    // because a leaf lies at depth n.
    const auto fill = [&](Node* leaf, bool prune) {
        std::size_t position = leaf->depth();
        for (Node* p = leaf; p->parent(); p = p->parent()) {
            solution[--position] = p->value();
            // The subtrees beside the path are searched already.
            if (prune)
                while (p->prevBrother()) _pTree->remove(p->prevBrother());
        }
    };
    for (Node* leaf = firstLeaf; leaf; leaf = leaf->nextBrother()) {
        const unsigned int x = leaf->extDepth();
        if (x < nbMin) continue;
        // With nbMin 3 and leaves identifying 4, 4 and 3 targets, the first drops the earlier
        // solutions and raises nbMin to 4, the second is added beside it and the third is skipped.
        if (x > nbMin) {
            dropSolutions(_vSolutions[r]);
            nbMin = x;
            fill(leaf, true);
        } else {
            fill(leaf, false);
        }
        keepSolution(r, solution);
    }
}

// Depth-first search with an explicit stack. Children are created only when a node is popped, so
// they are judged against the current nbMin and not the one at the start.
void Identifier::findSolutions(unsigned int r)
{
    const std::size_t n = _vNominTargetsId[r].size();
    // A working copy: it rises with the solutions found, while the body's own minimum stays for
    // the next frame.
    unsigned int nbMin = _vNbMinTargets[r];
    _pTree->reset();
    Node* root = _pTree->root();
    for (uint32_t e = 0; e < _nbEstmTargets; ++e) _pTree->addChild(root, static_cast<short>(e));
    if (!isChildCriticalTarget(r, root, nbMin)) _pTree->addChild(root, -1);

    std::vector<Node*>& stack = _stack;
    stack.assign(1, root->firstChild());
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        if (node->depth() >= n) {
            // The leaf's brothers are handled inside the call, so none is pushed here. Nor may
            // node be read afterwards, since pruning can have removed it.
            validateSolution(r, node, nbMin);
        } else {
            findChildren(r, node, nbMin);
            // Pushed before the first child so that the child is popped first: a subtree is
            // finished before its next brother starts, which the pruning in validateSolution
            // depends on.
            stack.push_back(node->nextBrother());
            stack.push_back(node->firstChild());
        }
    }
}

double Identifier::computeAngle(const double* a, const double* b, const double* c) const
{
    const double u[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double w[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const double uw = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    // acos gives radians; the factor turns them into degrees, the unit of the angle threshold.
    return std::acos(uw / std::sqrt(uu * ww)) * 57.29577951308232;
}

double Identifier::computeEstmAngle(int i, int j, int k) const
{
    return computeAngle(_vEstmTargets[i].data(), _vEstmTargets[j].data(), _vEstmTargets[k].data());
}

double Identifier::computeNominAngle(unsigned int r, int i, int j, int k) const
{
    const auto& p = _vNominTargets[r];
    return computeAngle(p[i].data(), p[j].data(), p[k].data());
}

bool Identifier::compare(double a, double b, double threshold) const
{
    // Inclusive at the threshold, and false when either value is not a number.
    return std::fabs(a - b) <= threshold;
}

void Identifier::checkAngles()
{
    for (unsigned int r = 0; r < _nbRb; ++r) {
        auto& solutions = _vSolutions[r];
        // A lone solution is left untested; a body with several may lose them all.
        if (solutions.size() <= 1) continue;
        const int n = static_cast<int>(_vNominTargetsId[r].size());
        std::vector<std::vector<int>> kept;
        for (const auto& s : solutions) {
            bool good = true;
            // b is the vertex and a stays below it. For positions 0, 1 and 2 this compares the
            // angle at 1 once and the angle at 2 twice; the angle at 0 follows from the sum of 180
            // degrees.
            for (int a = 0; a < n && good; ++a)
                for (int b = a + 1; b < n && good; ++b)
                    for (int c = 0; c < n && good; ++c) {
                        // An angle needs three distinct identified targets, and -1 must not reach
                        // computeEstmAngle as an index.
                        if (c == a || c == b || s[a] < 0 || s[b] < 0 || s[c] < 0) continue;
                        good = compare(computeEstmAngle(s[a], s[b], s[c]),
                                       computeNominAngle(r, a, b, c), _dAngleThreshold);
                    }
            if (good) kept.push_back(s);
        }
        solutions.swap(kept);
    }
}

void Identifier::displayVectEstmDist()
{
    if (!debugEnabled()) return;
    std::ostringstream text;
    text << " Content of _vectEstmTargetsDist: "
         << "\r\n";
    // Advances in step with the loops, which visit the pairs in the table's own order.
    std::size_t pair = 0;
    for (uint32_t i = 0; i < _nbEstmTargets; ++i)
        for (uint32_t j = i + 1; j < _nbEstmTargets; ++j)
            text << " " << i << " - " << j << " distance: " << _vectEstmTargetsDist[pair++] << "\n";
    logDebug(text);
}

void Identifier::displayVectNominDist()
{
    if (!debugEnabled()) return;
    std::ostringstream text;
    text << " Content of _vNominTargetsDist: "
         << "\n";
    // Reads _vCandidates, so findCandidates must have run for the bodies now loaded.
    for (unsigned int r = 0; r < _nbRb; ++r) {
        text << "Rigid Body: " << r << "\n";
        const std::size_t n = _vNominTargetsId[r].size();
        std::size_t pair = 0;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q, ++pair)
                text << p << " - " << q << " distance: " << _vNominTargetsDist[r][pair]
                     << " nb near couples: " << _vCandidates[r][pair].size() << "\n";
        text << "\n";
    }
    logDebug(text);
}

void Identifier::displayResult()
{
    if (!debugEnabled()) return;
    std::ostringstream text;
    detail::writeSolutions(text, "", _nbRb, _vNominTargetsId, _vSolutions);
    logDebug(text);
}

void Identifier::checkBody(unsigned int r) const
{
    if (r >= _nbRb) IDENTIFIER_THROW(std::to_string(r) + " wrong rigid body id.!");
}

void Identifier::checkSolution(unsigned int r, unsigned int s) const
{
    // The body comes first, since r indexes _vSolutions on the next line.
    checkBody(r);
    if (s >= _vSolutions[r].size()) IDENTIFIER_THROW(std::to_string(s) + " wrong solution id.!");
}

unsigned int Identifier::getNbSolutions(unsigned int r) const
{
    checkBody(r);
    return static_cast<unsigned int>(_vSolutions[r].size());
}

void Identifier::getIdentifiedTargets(unsigned int r, unsigned int s, std::vector<int>& out) const
{
    checkSolution(r, s);
    out = _vSolutions[r][s];
}

void Identifier::getIdentifiedTargets(unsigned int r, std::vector<std::vector<int>>& out) const
{
    checkBody(r);
    out = _vSolutions[r];
}

void Identifier::getIdentifiedCouples(unsigned int r, unsigned int s, std::map<int, int>& out) const
{
    checkSolution(r, s);
    keptClear(out);
    const auto& solution = _vSolutions[r][s];
    for (std::size_t k = 0; k < solution.size(); ++k)
        keptPut(out, _vNominTargetsId[r][k], solution[k]);
}

void Identifier::getIdentifiedCouples(unsigned int r, std::vector<std::map<int, int>>& out) const
{
    checkBody(r);
    // Emptied before the resize: with no solution the loop below does not run, and the one map
    // left must not show an earlier result.
    for (auto& m : out) keptClear(m);
    out.resize(std::max<std::size_t>(1, _vSolutions[r].size()));
    for (unsigned int s = 0; s < _vSolutions[r].size(); ++s) getIdentifiedCouples(r, s, out[s]);
}

void Identifier::getCorrespEstmTarget(unsigned int r, unsigned int s, unsigned int k, int& e) const
{
    // A refusal leaves e as the caller had it, because the assignment happens only after the
    // checks have passed.
    e = getCorrespEstmTarget(r, s, k);
}

int Identifier::getCorrespEstmTarget(unsigned int r, unsigned int s, unsigned int k) const
{
    checkSolution(r, s);
    if (k >= _vNominTargetsId[r].size())
        IDENTIFIER_THROW(std::to_string(k) + " wrong nominal target id.!");
    return _vSolutions[r][s][k];
}

void Identifier::getCorrespEstmTarget(unsigned int r, unsigned int k, std::vector<int>& out) const
{
    checkBody(r);
    if (k >= _vNominTargetsId[r].size())
        IDENTIFIER_THROW(std::to_string(k) + "wrong nominal target id.!");
    out.clear();
    for (const auto& solution : _vSolutions[r]) out.push_back(solution[k]);
}

void Identifier::getCorrespNominTarget(unsigned int r, unsigned int s, unsigned int e,
                                       int& id) const
{
    // Unlike the estimated lookup, a refused call leaves -1 in id and not the caller's old value.
    id = -1;
    id = getCorrespNominTarget(r, s, e);
}

int Identifier::getCorrespNominTarget(unsigned int r, unsigned int s, unsigned int e) const
{
    checkSolution(r, s);
    if (e >= _nbEstmTargets) IDENTIFIER_THROW(std::to_string(e) + " invalid target id.!");
    const auto& solution = _vSolutions[r][s];
    // The first match is the only one, since findChildren never gives one estimated point to two
    // targets of a solution.
    for (std::size_t k = 0; k < solution.size(); ++k)
        if (solution[k] == static_cast<int>(e)) return _vNominTargetsId[r][k];
    return -1;
}

void Identifier::getCorrespNominTarget(unsigned int r, unsigned int e, std::vector<int>& out) const
{
    checkBody(r);
    if (e >= _nbEstmTargets) IDENTIFIER_THROW(std::to_string(e) + " invalid target id.!");
    out.clear();
    for (unsigned int s = 0; s < _vSolutions[r].size(); ++s)
        out.push_back(getCorrespNominTarget(r, s, e));
}

void Identifier::getNbIdentifiedTargets(unsigned int r, std::vector<unsigned int>& out) const
{
    checkBody(r);
    out.clear();
    // After doIt the counts of one body are all equal, because validateSolution keeps only
    // solutions of the greatest length; the list is empty when there is none.
    for (const auto& solution : _vSolutions[r])
        out.push_back(static_cast<unsigned int>(
            std::count_if(solution.begin(), solution.end(), [](int e) { return e != -1; })));
}

}  // namespace Rb
