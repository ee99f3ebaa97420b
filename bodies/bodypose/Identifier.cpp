/*
 * Works out which estimated target is which target of a rigid body by comparing distances between
 * targets. setRB and add3DTarget fill two distance tables, and doIt compares them to build a tree
 * with one level per nominal target, where each node below the root picks an estimated target or
 * none. Complete branches are grouped by their number of matches and tried on copies of the
 * solution, largest first. Tree levels follow the keys of _nominalIds, and estimated targets keep
 * the index order in which they were added. doIt needs a body to be set first, and its outcome is
 * read through getSolution().
 */
#include "bodies/bodypose/Identifier.h"

#include <array>
#include <cmath>
#include <iomanip>
#include <list>
#include <utility>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/bodypose/PoseComputer.h"
#include "bodies/bodypose/RBSolModifiers.h"
#include "bodies/bodypose/RBSolution.h"
#include "bodies/stiffset/AssignmentCheck.h"
#include "bodies/stiffset/Stiffset.h"
#include "targets/triangulation/Target3DHistory.h"

namespace RbP {

// ---------------------------------------------------------------- Tree

Tree::Tree() : elements(1, TreeElement(-1)) {}

// Only the root's links are cut. Older nodes stay in the vector unreachable until addChild()
// overwrites them.
void Tree::reset()
{
    BODYPOSE_TRACE("Tree::reset()");
    last = 0;
    elements[0].firstChild = -1;
    elements[0].lastChild = -1;
}

void Tree::addChild(int curElt, int childId)
{
    BODYPOSE_TRACE("Tree::addChild(curElt=" << curElt << ", childId=" << childId << ")");
    ++last;
    // Storage grows only when no slot from earlier use is left. A reused slot gets a fresh
    // TreeElement, so no stale links survive.
    if (static_cast<std::size_t>(last) == elements.size())
        elements.emplace_back(childId);
    else
        elements[last] = TreeElement(childId);
    // Taken after the possible emplace_back, which may reallocate the vector and leave an earlier
    // reference dangling.
    TreeElement& parent = elements[curElt];
    if (parent.firstChild == -1)
        parent.firstChild = last;
    else
        elements[parent.lastChild].nextSibling = last;
    parent.lastChild = last;
}

// ---------------------------------------------------------------- Identifier

Identifier::Identifier() : _pSolution(new RBSolution)
{
    BODYPOSE_TRACE("Identifier::Identifier()");
}

// Defined here because the header only forward-declares RBSolution, and unique_ptr needs the
// complete type to delete it.
Identifier::~Identifier()
{
    BODYPOSE_TRACE("Identifier::~Identifier()");
}

unsigned int Identifier::addOpticalCenter(double x, double y, double z)
{
    BODYPOSE_TRACE("Identifier::addOpticalCenter(x=" << x << ", y=" << y << ", z=" << z << ")");
    return _pSolution->addOpticalCenter(x, y, z);
}

unsigned int Identifier::getNbOpticalCenters() const
{
    return _pSolution->getNbOpticalCenters();
}

void Identifier::getOpticalCenter(unsigned int index, double& x, double& y, double& z) const
{
    _pSolution->getOpticalCenter(index, x, y, z);
}

void Identifier::setDistThreshold(double threshold)
{
    BODYPOSE_TRACE("Identifier::setDistThreshold(distThreshold=" << threshold << ")");
    // Zero is accepted and then only equal distances match. The value is read during doIt(), so
    // changing it needs no new setRB().
    if (threshold < 0) BODYPOSE_THROW(" DistThreshold < 0 !");
    _dDistThreshold = threshold;
}

double Identifier::getDistThreshold() const
{
    BODYPOSE_TRACE("Identifier::getDistThreshold()");
    return _dDistThreshold;
}

void Identifier::setRB(boost::shared_ptr<Rb::Stiffset> pRB)
{
    BODYPOSE_TRACE("Identifier::setRB(...)");
    if (!pRB) BODYPOSE_THROW("invalid rigid body");
    std::list<int> ids;
    pRB->getTargetsList(ids);
    if (ids.size() < pRB->getNbMinTargets()) BODYPOSE_THROW(" Less than 3 nominal targets!");
    // Positions are collected before any member changes, so a throw while reading them leaves the
    // former body in place.
    std::vector<Vector> positions;
    for (int id : ids) {
        Vector p(3);
        pRB->getTargetPosition(id, p[0], p[1], p[2]);
        positions.push_back(p);
    }
    _pSolution->setRB(pRB);
    _pRB = std::move(pRB);
    _nominalIds.clear();
    // One slot per unordered pair: 4 targets need 4 * 3 / 2 = 6 distances.
    _vectNominDist.assign(ids.size() * (ids.size() > 0 ? ids.size() - 1 : 0) / 2, 0.0);
    std::size_t k = 0, i = 0;
    // The key i is the target's place in the body's list and later its tree level. Distances are
    // stored as (0,1), (0,2) and so on, then (1,2), which is the order nominalPair() computes.
    for (int id : ids) {
        _nominalIds[static_cast<int>(i)] = id;
        for (std::size_t j = i + 1; j < positions.size(); ++j)
            _vectNominDist[k++] = (positions[i] - positions[j]).length();
        ++i;
    }
}

boost::shared_ptr<Rb::Stiffset> Identifier::getRB() const
{
    return _pRB;
}

// Extends the triangular table read by estmDist(): target 3 appends its distances to targets 0, 1
// and 2 at slots 3, 4 and 5. The returned index is the one tree nodes carry.
unsigned int Identifier::add3DTarget(boost::shared_ptr<ocip::Target3DHistory> pTarget)
{
    BODYPOSE_TRACE("Identifier::add3DTarget(...)");
    _pSolution->add3DTarget(pTarget);
    Vector p(3);
    p[0] = pTarget->x();
    p[1] = pTarget->y();
    p[2] = pTarget->z();
    for (const Vector& q : _vectEstmPos) {
        const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        _vectEstmDist.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    _vectEstmPos.push_back(p);
    return static_cast<unsigned int>(_vectEstmPos.size() - 1);
}

// Positions, distances and the solution's list are emptied together because they share indices.
// Swapping with empty vectors also gives up their storage, which clear() would keep.
void Identifier::clear3DTargets()
{
    BODYPOSE_TRACE("Identifier::clear3DTargets()");
    _pSolution->clear3DTargets();
    std::vector<Vector>().swap(_vectEstmPos);
    std::vector<double>().swap(_vectEstmDist);
}

unsigned int Identifier::getNb3DTargets() const
{
    return static_cast<unsigned int>(_pSolution->getEstm3DTargetsList().size());
}

boost::shared_ptr<ocip::Target3DHistory> Identifier::get3DTarget(unsigned int index) const
{
    const Target3DList list = _pSolution->getEstm3DTargetsList();
    if (index >= list.size()) BODYPOSE_THROW("invalid 3D target idx!");
    return list[index];
}

const RBSolution& Identifier::getSolution() const
{
    BODYPOSE_TRACE("Identifier::getSolution() const");
    return *_pSolution;
}

RBSolution& Identifier::getSolution()
{
    BODYPOSE_TRACE("Identifier::getSolution()");
    return *_pSolution;
}

// Inclusive at the limit, like the window in findCandidates(): 50 and 51 agree with a threshold of
// 1.
bool Identifier::compare(double d1, double d2, double threshold) const
{
    BODYPOSE_TRACE("Identifier::compare(d1=" << d1 << ", d2=" << d2 << ", threshold=" << threshold
                                              << ")");
    return std::fabs(d1 - d2) <= threshold;
}

// Requires i < j. With 4 nominal targets, (0,1) gives 0, (1,2) gives 3 - 1 + 2 - 1 = 3 and (2,3)
// gives 6 - 3 + 3 - 1 = 5, the last slot.
std::size_t Identifier::nominalPair(unsigned int i, unsigned int j) const
{
    const std::size_t n = _nominalIds.size();
    return i * (n - 1) - i * (i + 1) / 2 + j - 1;
}

// Takes the indices in either order, but they must differ, as the table has no diagonal. For (1,3)
// the swap leads to slot 3 * 2 / 2 + 1 = 4.
double Identifier::estmDist(int a, int b) const
{
    if (a < b) std::swap(a, b);
    return _vectEstmDist[static_cast<std::size_t>(a) * (a - 1) / 2 + b];
}

// Lists, for each nominal pair, the estimated pairs whose distance fits. A couple is stored once,
// larger index first, so a reader has to look for a target on both sides.
void Identifier::findCandidates()
{
    BODYPOSE_TRACE("Identifier::findCandidates()");
    _nearCouples.assign(_vectNominDist.size(), {});
    const int m = static_cast<int>(_vectEstmPos.size());
    for (std::size_t k = 0; k < _vectNominDist.size(); ++k) {
        const double lo = _vectNominDist[k] - _dDistThreshold;
        const double hi = _vectNominDist[k] + _dDistThreshold;
        for (int a = m - 1; a >= 1; --a)
            for (int b = a - 1; b >= 0; --b) {
                const double d = estmDist(a, b);
                if (lo <= d && d <= hi) _nearCouples[k].emplace_back(a, b);
            }
    }
}

// Builds the tree depth first with a stack of (level, element) pairs. While a node is expanded,
// _branchLevels holds the elements on its path, which findChildren() reads to test a new target
// against the earlier choices.
void Identifier::initTree()
{
    BODYPOSE_TRACE("Identifier::initTree()");
    _tree.reset();
    const unsigned int n = static_cast<unsigned int>(_nominalIds.size());
    _branchLevels.assign(n, {0u, 0});
    // Without this exit, the unsigned n - 1 below would wrap and _branchLevels would have no entry
    // 0.
    if (n == 0) return;
    const int m = static_cast<int>(_vectEstmPos.size());
    for (int a = 0; a < m; ++a) _tree.addChild(0, a);
    _tree.addChild(0, -1);
    // Element 1 is the root's first child. It exists even without estimated targets, thanks to the
    // none child just added.
    std::vector<std::pair<unsigned int, int>> stack{{0u, 1}};
    while (!stack.empty()) {
        const auto [d, e] = stack.back();
        stack.pop_back();
        // Nodes on level n - 1 get no children and so end the branches; an element of -1 is the
        // end of a sibling chain.
        if (d >= n - 1 || e == -1) continue;
        _branchLevels[d].second = e;
        updateDepth(d);
        findChildren(e, d + 1);
        // The child is pushed last and so popped first: its whole subtree is finished before the
        // sibling replaces the path entry of level d.
        stack.emplace_back(d, _tree.elements[e].nextSibling);
        stack.emplace_back(d + 1, _tree.elements[e].firstChild);
    }
}

// Keeps a running count of matches along the path: target, none, target gives 1, 1, 2. The entry
// of the level above must already be current.
void Identifier::updateDepth(unsigned int idx)
{
    BODYPOSE_TRACE("Identifier::updateDepth(idx=" << idx << ")");
    const unsigned int below = idx == 0 ? 0u : _branchLevels[idx - 1].first;
    const bool matched = _tree.elements[_branchLevels[idx].second].id != -1;
    _branchLevels[idx].first = below + (matched ? 1u : 0u);
}

// Gives curElt one child for each estimated target that can stand for the nominal target of level
// range, given the choices on the levels above, and then a none child.
void Identifier::findChildren(int curElt, unsigned int range)
{
    BODYPOSE_TRACE("Identifier::findChildren(curElt=" << curElt << ", range=" << range << ")");
    auto chosen = [this](unsigned int level) {
        return _tree.elements[_branchLevels[level].second].id;
    };
    unsigned int k = 0;
    while (k < range && chosen(k) == -1) ++k;
    // Nothing is chosen yet, so no distance can exclude a target.
    if (k == range) {
        for (int a = 0; a < static_cast<int>(_vectEstmPos.size()); ++a) _tree.addChild(curElt, a);
    } else {
        const int anchor = chosen(k);
        // The first chosen target is the anchor, and only couples containing it can supply a
        // candidate. With anchor 2, the couples (4,2) and (2,0) give 4 and 0, while (3,1) is
        // skipped.
        for (const auto& couple : _nearCouples[nominalPair(k, range)]) {
            int candidate;
            if (couple.second == anchor)
                candidate = couple.first;
            else if (couple.first == anchor)
                candidate = couple.second;
            else
                continue;
            bool ok = true;
            // The couple already proves the distance to the anchor. The other choices are tested
            // here for reuse of the same target and for distance; a none level imposes nothing.
            for (unsigned int j = k + 1; j < range && ok; ++j) {
                const int t = chosen(j);
                if (t == candidate)
                    ok = false;
                else if (t != -1)
                    ok = compare(estmDist(t, candidate), _vectNominDist[nominalPair(j, range)],
                                 _dDistThreshold);
            }
            if (ok) _tree.addChild(curElt, candidate);
        }
    }
    // Added on every call, so each branch reaches the last level and has exactly n entries, which
    // findLongestBranch() relies on when it indexes them.
    _tree.addChild(curElt, -1);
}

void Identifier::sortTreeBranches()
{
    const std::size_t n = _nominalIds.size();
    _sortedBranches.assign(n, {});
    std::list<int> toDetect;
    _pRB->getListTargetsToDetect(toDetect);
    const long required =
        static_cast<long>(std::max<std::size_t>(_pRB->getNbMinTargets(), toDetect.size()));
    // Zero or below means that the branch can still qualify. With 5 nominal targets and 3 required
    // it starts at -2, so two none choices are allowed and a third raises it to 1.
    int missing = static_cast<int>(required - static_cast<long>(n));
    std::vector<int> branch;
    sortTreeBranches(0, branch, missing);
}

// Visits elt and its siblings and recurses into their children. All calls share branch and
// missing, so each pass must undo its own changes before the next sibling.
void Identifier::sortTreeBranches(int elt, std::vector<int>& branch, int& missing)
{
    for (int e = elt; e != -1; e = _tree.elements[e].nextSibling) {
        const TreeElement& element = _tree.elements[e];
        if (e != 0) {
            branch.push_back(element.id);
            if (element.id == -1) ++missing;
        }
        // Too many none choices drop the node with everything below it, since missing cannot fall
        // again further down.
        if (missing <= 0) {
            if (element.firstChild != -1) {
                sortTreeBranches(element.firstChild, branch, missing);
            } else {
                // Slot c - 1 collects the branches with c matches: {4, -1, 0} goes to slot 1. A
                // branch without a match is not kept.
                std::size_t c = 0;
                for (int id : branch)
                    if (id != -1) ++c;
                if (c >= 1 && c <= _sortedBranches.size()) _sortedBranches[c - 1].push_back(branch);
            }
        }
        if (e != 0) {
            if (branch.back() == -1) --missing;
            branch.pop_back();
        }
        if (e == 0) break;
    }
}

// Tries the groups from the largest size down and stops at the first size with a surviving
// candidate. The correspondences in _pSolution are written only on success, so the other exits
// leave them as doIt() reset them.
void Identifier::findLongestBranch()
{
    RBSolPoseComputer poseModifier;
    poseModifier.setPoseComputer(boost::shared_ptr<PoseComputer>(new SimplePoseComputer));
    RBSolDotProductFilter filter;
    const unsigned int n = static_cast<unsigned int>(_nominalIds.size());
    for (unsigned int c = n; c > 0; --c) {
        const auto& group = _sortedBranches[c - 1];
        if (group.empty()) {
            // sortTreeBranches() keeps no branch below the minimum, so there is nothing smaller to
            // try.
            if (c == _pRB->getNbMinTargets()) return;
            continue;
        }
        boost::shared_ptr<RBSolution> good;
        const std::vector<int>* goodBranch = nullptr;
        for (const std::vector<int>& branch : group) {
            // Each branch starts from a new copy and sets or resets every nominal target, so no
            // choice of an earlier trial carries over.
            boost::shared_ptr<RBSolution> candidate(new RBSolution(*_pSolution));
            for (unsigned int i = 0; i < n; ++i) {
                const int id = _nominalIds[static_cast<int>(i)];
                if (branch[i] == -1)
                    candidate->resetCorrespEstmTarget(id);
                else
                    candidate->setCorrespEstmTarget(id, static_cast<unsigned int>(branch[i]));
            }
            unsigned int count = 0;
            if (!candidate->isPoseComputable(count)) continue;
            poseModifier.setRBSolution(candidate);
            poseModifier.update();
            filter.setRBSolution(candidate);
            filter.update();
            // A candidate that no longer counts all c targets after the pose and filter steps is
            // rejected, not taken as a smaller match.
            if (!candidate->isPoseComputable(count) || count != c) continue;
            // Smaller sizes are not tried either, so the result stays empty.
            if (good) return;  // ambiguous
            good = candidate;
            goodBranch = &branch;
        }
        if (good) {
            // Refused when another consistent assignment, even a shorter
            // one, gives a point another target or a target another point.
            if (isUnambiguous(*goodBranch)) *_pSolution = *good;
            return;
        }
    }
}

// Nominal positions are gathered in key order and points in index order, so an entry branch[i]
// other than -1 pairs nominal[i] with points[branch[i]].
bool Identifier::isUnambiguous(const std::vector<int>& branch) const
{
    std::vector<std::array<double, 3>> nominal, points;
    for (const auto& n : _nominalIds) {
        std::array<double, 3> p;
        _pRB->getTargetPosition(n.second, p[0], p[1], p[2]);
        nominal.push_back(p);
    }
    for (const Vector& q : _vectEstmPos) points.push_back({q[0], q[1], q[2]});
    return Rb::isUnambiguousAssignment(nominal, points, branch, _dDistThreshold,
                                       _pRB->getNbMinTargets());
}

void Identifier::doIt()
{
    BODYPOSE_TRACE("Identifier::doIt()");
    if (!_pRB) BODYPOSE_THROW("no rigid body specified");
    // Reset first, so a run that finds nothing does not keep the assignments of an earlier one.
    _pSolution->resetCorrespEstmTargets();
    // Must precede initTree(), which picks children from these couples, and
    // displayVectNominDist(), which prints their number.
    findCandidates();
    displayVectEstmDist();
    displayVectNominDist();
    initTree();
    sortTreeBranches();
    findLongestBranch();
}

// ---------------------------------------------------------------- debug output

void Identifier::displayVectEstmDist() const
{
    BODYPOSE_TRACE("Identifier::displayVectEstmDist()");
    // Tested before the text is built, because forcedLog() writes without checking the level.
    if (!g_bodyPoseLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) return;
    std::ostringstream text;
    text << " estimated targets distances: \r\n";
    const int m = static_cast<int>(_vectEstmPos.size());
    for (int a = m - 1; a >= 1; --a)
        for (int b = a - 1; b >= 0; --b)
            text << " " << a << " - " << b << " distance: " << estmDist(a, b) << "\n";
    g_bodyPoseLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str());
}

void Identifier::displayVectNominDist() const
{
    BODYPOSE_TRACE("Identifier::displayVectNominDist()");
    if (!g_bodyPoseLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) return;
    std::ostringstream text;
    text << std::fixed << std::setprecision(3) << " Nominal targets distances: \n"
         << "Rigid Body: " << (_pRB ? _pRB->getId() : std::string()) << "\n";
    const unsigned int n = static_cast<unsigned int>(_nominalIds.size());
    // Written as i + 1 < n because n - 1 would wrap when there are no nominal targets.
    for (unsigned int i = 0; i + 1 < n; ++i) {
        for (unsigned int j = i + 1; j < n; ++j) {
            const std::size_t k = nominalPair(i, j);
            text << i << " - " << j << " distance: " << _vectNominDist[k]
                 << "\t nb near couples: " << (k < _nearCouples.size() ? _nearCouples[k].size() : 0)
                 << "\n";
        }
        text << "\n";
    }
    g_bodyPoseLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str());
}

// Prints the nominal ids and, below them in the same order, the address of each assigned target or
// a dash.
void Identifier::displayResult() const
{
    BODYPOSE_TRACE("Identifier::displayResult()");
    if (!g_bodyPoseLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL) || !_pRB) return;
    std::ostringstream text;
    if (!_pSolution->isPoseComputable()) {
        text << "no valid identification solution for rigid body \"" << _pRB->getId() << "\"";
    } else {
        text << "valid identification solution for rigid body \"" << _pRB->getId() << "\":\r\n";
        for (const auto& n : _nominalIds) text << n.second << "\t";
        text << "\r\n";
        for (const auto& n : _nominalIds) {
            if (_pSolution->hasCorrespEstmTarget(n.second))
                text << static_cast<const void*>(_pSolution->getCorrespEstmTarget(n.second).get())
                     << "\t";
            else
                text << "-\t";
        }
    }
    g_bodyPoseLogger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str());
}

void Identifier::displayTree()
{
    std::vector<int> branch;
    displayTreeElt(0, branch);
}

// Logs one line per complete branch. Unlike sortTreeBranches(), it puts the root on the path too,
// so printing starts at entry 1 and a lone root prints nothing.
void Identifier::displayTreeElt(int elt, std::vector<int>& branch)
{
    for (int e = elt; e != -1; e = _tree.elements[e].nextSibling) {
        const TreeElement& element = _tree.elements[e];
        branch.push_back(element.id);
        if (element.firstChild != -1) {
            displayTreeElt(element.firstChild, branch);
        } else if (branch.size() > 1 && g_bodyPoseLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
            std::ostringstream text;
            for (std::size_t i = 1; i < branch.size(); ++i) {
                if (branch[i] == -1)
                    text << "-";
                else
                    text << branch[i];
                text << ", ";
            }
            g_bodyPoseLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str());
        }
        branch.pop_back();
        if (e == 0) break;
    }
}

// Collects a chain of siblings into one block. Children are logged while the block is still being
// composed, so deeper levels appear first.
void Identifier::displayTreeElt(int curElt, unsigned int range)
{
    // Writes at info level only: nothing to build below it (trace is lower).
    if (!g_bodyPoseLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    BODYPOSE_TRACE("Identifier::displayTreeElt(curElt=" << curElt << ", range=" << range << ")");
    const unsigned int n = static_cast<unsigned int>(_nominalIds.size());
    std::ostringstream text;
    text << "\n";
    for (int e = curElt; e != -1; e = _tree.elements[e].nextSibling) {
        const TreeElement& element = _tree.elements[e];
        if (range + 1 < n && element.firstChild != -1) displayTreeElt(element.firstChild, range + 1);
        text << " range: " << range << "xx";
        for (unsigned int r = 0; r < range; ++r) text << "xx";
        if (element.id == -1)
            text << " noTarget";
        else
            text << " " << element.id;
        text << "\r\n";
    }
    g_bodyPoseLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str());
}

}  // namespace RbP
