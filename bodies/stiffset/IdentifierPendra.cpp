/*
 * Gives the points to one matcher per body and inverts its point-to-target answer into
 * target-to-point lists, which the queries read. Bodies and points may be loaded in either order,
 * but doIt needs both, and queries are refused until doIt has sized _vResults. The per-body
 * vectors run in parallel: position r is the same body in each, and position k within it is the
 * same nominal target in the ids, the detection flags and the solutions. In a solution, -1 marks a
 * target without a point.
 */
#include "bodies/stiffset/IdentifierPendra.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <list>
#include <set>
#include <sstream>
#include <string>

#include "bodies/stiffset/DistanceMatcher.h"
#include "bodies/stiffset/Loggers.h"
#include "bodies/stiffset/SolutionsText.h"
#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"

namespace Rb {

IdentifierPendra::IdentifierPendra() = default;

IdentifierPendra::~IdentifierPendra() = default;

// The whole list is checked before anything is replaced, so a refusal leaves the bodies loaded
// earlier in place. An empty list is accepted here and refused later by doIt.
void IdentifierPendra::initFromNominalTargets(std::vector<boost::shared_ptr<Stiffset>>* rigidBodies)
{
    if (!rigidBodies) IDENTIFIER_THROW("Nominal database empty!");
    std::set<std::string> ids;
    for (const auto& body : *rigidBodies) {
        if (!body) IDENTIFIER_THROW("found 1 RB with less than 3 targets");
        if (!ids.insert(body->getId()).second) IDENTIFIER_THROW("same id used for at least 2 RBs!");
        if (body->getNbTargets() < 3) IDENTIFIER_THROW("found 1 RB with less than 3 targets");
    }

    const std::size_t nbRb = rigidBodies->size();
    _vNominalIds.assign(nbRb, {});
    _vNominalCoords.assign(nbRb, {});
    _vMatchers.assign(nbRb, {});
    _vTargetsToDetect.assign(nbRb, {});
    // With no results, checkBody refuses every index until the next doIt.
    _vResults.clear();
    for (std::size_t r = 0; r < nbRb; ++r) {
        const Stiffset& body = *(*rigidBodies)[r];
        std::list<int> targets;
        body.getTargetsList(targets);
        // Flat x, y, z triples: target k fills 3k to 3k + 2, so target 2 sits at 6, 7 and 8.
        // _vNominalCoords keeps the buffer alive after this loop, as the matcher is built from a
        // raw pointer to it.
        boost::shared_array<float> coords(new float[3 * targets.size()]);
        std::size_t k = 0;
        for (int id : targets) {
            double x, y, z;
            body.getTargetPosition(id, x, y, z);
            coords[3 * k] = static_cast<float>(x);
            coords[3 * k + 1] = static_cast<float>(y);
            coords[3 * k + 2] = static_cast<float>(z);
            _vNominalIds[r].push_back(id);
            _vTargetsToDetect[r].push_back(body.belongsToListTargetsToDetect(id));
            ++k;
        }
        _vNominalCoords[r] = coords;
        _vMatchers[r].reset(new DistanceMatcher(static_cast<int>(targets.size()), coords.get(),
                                                body.getNbMinTargets()));
        // A new matcher needs the current threshold here, because setDistThreshold reaches only
        // the matchers that exist when it is called.
        _vMatchers[r]->setTolerance(static_cast<float>(_dDistThreshold));
    }
}

// The coordinates are copied, so the caller's points are read only during this call. Results of an
// earlier doIt stay until the next one.
void IdentifierPendra::initFromEstmTargets(const std::vector<double*>& targets)
{
    if (targets.size() < 3) IDENTIFIER_THROW("vTargets size is lower than 3!");
    std::vector<float> coords(3 * targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (int c = 0; c < 3; ++c) coords[3 * i + c] = static_cast<float>(targets[i][c]);
    _vEstmCoords.swap(coords);
    _nbEstm = static_cast<uint32_t>(targets.size());
}

// Zero is accepted, a negative value is refused before anything changes. Loaded matchers get the
// new tolerance at once, but solutions already found are not recomputed.
void IdentifierPendra::setDistThreshold(double threshold)
{
    if (threshold < 0) IDENTIFIER_THROW("DistThreshold < 0 !");
    _dDistThreshold = threshold;
    for (auto& matcher : _vMatchers) matcher->setTolerance(static_cast<float>(threshold));
}

void IdentifierPendra::doIt()
{
    if (_vMatchers.empty()) IDENTIFIER_THROW("please specify at least one RB");
    if (_nbEstm < 3) IDENTIFIER_THROW("please specify at least 3 estimated targets");
    _vResults.assign(_vMatchers.size(), {});
    for (std::size_t r = 0; r < _vMatchers.size(); ++r) {
        // matches[e] is the nominal target index for point e, or -1. For three targets, {2, -1, 0,
        // 1} inverts to the solution {2, 3, 0}: target 0 has point 2, target 1 has point 3 and
        // target 2 has point 0.
        std::vector<int> matches(_nbEstm, -1);
        // A non-zero return leaves this body with an empty solution list, and the next body is
        // still tried.
        if (_vMatchers[r]->match(static_cast<int>(_nbEstm), _vEstmCoords.data(), matches.data()))
            continue;
        std::vector<int> solution(_vNominalIds[r].size(), -1);
        bool doubled = false;
        for (uint32_t e = 0; e < _nbEstm; ++e) {
            const int n = matches[e];
            if (n == -1) continue;
            if (solution[n] == -1) {
                solution[n] = static_cast<int>(e);
                continue;
            }
            // The scan goes on after a clash so that later ones are logged too. The first point
            // stays in solution, but the whole solution is dropped after the loop.
            doubled = true;
            LOG4CPLUS_ERROR(g_stiffsetLogger, "DistanceMatcher created double for RB id "
                                                  << n << " with estimated " << solution[n]
                                                  << " and " << e);
        }
        if (doubled) continue;
        // A solution is also dropped when a target flagged for detection has no point; unflagged
        // targets may stay at -1.
        bool missing = false;
        for (std::size_t k = 0; k < solution.size() && !missing; ++k)
            missing = _vTargetsToDetect[r][k] && solution[k] == -1;
        if (missing) continue;
        _vResults[r].push_back(solution);
    }
    displayResult();
}

void IdentifierPendra::displayResult()
{
    log4cplus::Logger& logger = detail::g_identifierLogger;
    // Tested first so that no text is built when debug output is off; forcedLog then writes
    // without testing the level again.
    if (!logger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) return;
    std::ostringstream text;
    text << " Pendra Identification for Dist Threshold : " << _dDistThreshold << "\r\n";
    detail::writeSolutions(text, "Pendra ", _vResults.size(), _vNominalIds, _vResults);
    logger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text.str(), __FILE__, __LINE__);
}

// The bound is the size of _vResults, which is 0 between a load and the next doIt. Once doIt has
// run it equals the number of bodies, so the other checks and the queries can index _vNominalIds
// and _vResults with rb.
void IdentifierPendra::checkBody(unsigned int rb) const
{
    if (rb >= _vResults.size()) IDENTIFIER_THROW("invalid rigid body index!");
}

// Indexes _vResults with rb, so checkBody must come first. A body without a solution refuses even
// sol 0.
void IdentifierPendra::checkSolution(unsigned int rb, unsigned int sol, const char* message) const
{
    if (sol >= _vResults[rb].size()) IDENTIFIER_THROW(message);
}

void IdentifierPendra::checkEstimated(unsigned int estm) const
{
    if (estm >= _nbEstm) IDENTIFIER_THROW("invalid estimated target index!");
}

void IdentifierPendra::checkTarget(unsigned int rb, unsigned int target) const
{
    if (target >= _vNominalIds[rb].size()) IDENTIFIER_THROW("invalid rigid body target idx!");
}

unsigned int IdentifierPendra::getNbSolutions(unsigned int rb) const
{
    checkBody(rb);
    return static_cast<unsigned int>(_vResults[rb].size());
}

void IdentifierPendra::getIdentifiedTargets(unsigned int rb, unsigned int sol,
                                            std::vector<int>& out) const
{
    checkBody(rb);
    checkSolution(rb, sol, "invalid solution index!");
    out = _vResults[rb][sol];
}

void IdentifierPendra::getIdentifiedTargets(unsigned int rb,
                                            std::vector<std::vector<int>>& out) const
{
    checkBody(rb);
    out = _vResults[rb];
}

void IdentifierPendra::getIdentifiedCouples(unsigned int rb, unsigned int sol,
                                            std::map<int, int>& out) const
{
    checkBody(rb);
    // Cleared before the solution check, so a wrong sol leaves out empty, while a wrong rb leaves
    // it as it was.
    out.clear();
    checkSolution(rb, sol, "invalid solution index!");
    const auto& solution = _vResults[rb][sol];
    // Keys are target ids, not indexes k, and unmatched targets stay in the map: ids {3, 7} with
    // solution {5, -1} give {3:5, 7:-1}.
    for (std::size_t k = 0; k < solution.size(); ++k) out[_vNominalIds[rb][k]] = solution[k];
}

void IdentifierPendra::getIdentifiedCouples(unsigned int rb,
                                            std::vector<std::map<int, int>>& out) const
{
    checkBody(rb);
    out.clear();
    // At least one map is returned, left empty when the body has no solution. The size of out
    // therefore does not tell the number of solutions; getNbSolutions does.
    out.resize(std::max<std::size_t>(1, _vResults[rb].size()));
    for (unsigned int s = 0; s < _vResults[rb].size(); ++s) getIdentifiedCouples(rb, s, out[s]);
}

// Searches the solution for the point and returns the target's id, or -1 if no target uses it.
// estm must have passed checkEstimated: an unsigned value that converts to -1 would match a target
// without a point.
int IdentifierPendra::nominalOf(unsigned int rb, unsigned int sol, unsigned int estm) const
{
    const auto& solution = _vResults[rb][sol];
    for (std::size_t k = 0; k < solution.size(); ++k)
        if (solution[k] == static_cast<int>(estm)) return _vNominalIds[rb][k];
    return -1;
}

int IdentifierPendra::getCorrespNominTarget(unsigned int rb, unsigned int sol,
                                            unsigned int estm) const
{
    checkBody(rb);
    checkEstimated(estm);
    checkSolution(rb, sol, "invalid solution idx");
    return nominalOf(rb, sol, estm);
}

void IdentifierPendra::getCorrespNominTarget(unsigned int rb, unsigned int sol, unsigned int estm,
                                             int& out) const
{
    out = getCorrespNominTarget(rb, sol, estm);
}

void IdentifierPendra::getCorrespNominTarget(unsigned int rb, unsigned int estm,
                                             std::vector<int>& out) const
{
    checkBody(rb);
    checkEstimated(estm);
    out.clear();
    for (unsigned int s = 0; s < _vResults[rb].size(); ++s) out.push_back(nominalOf(rb, s, estm));
}

// target is the index k, not the target's id, so the answer is a direct read: a point index, or -1
// for an unmatched target.
int IdentifierPendra::getCorrespEstmTarget(unsigned int rb, unsigned int sol,
                                           unsigned int target) const
{
    checkBody(rb);
    checkTarget(rb, target);
    checkSolution(rb, sol, "invalid solution index!");
    return _vResults[rb][sol][target];
}

void IdentifierPendra::getCorrespEstmTarget(unsigned int rb, unsigned int sol, unsigned int target,
                                            int& out) const
{
    out = getCorrespEstmTarget(rb, sol, target);
}

void IdentifierPendra::getCorrespEstmTarget(unsigned int rb, unsigned int target,
                                            std::vector<int>& out) const
{
    checkBody(rb);
    checkTarget(rb, target);
    // One entry is added per solution, so out ends up empty when the body has none.
    out.clear();
    for (const auto& solution : _vResults[rb]) out.push_back(solution[target]);
}

void IdentifierPendra::getNbIdentifiedTargets(unsigned int rb, std::vector<unsigned int>& out) const
{
    checkBody(rb);
    out.clear();
    // Each count leaves out the -1 entries: {2, -1, 0} counts 2, as point 0 is a real match.
    for (const auto& solution : _vResults[rb])
        out.push_back(static_cast<unsigned int>(
            std::count_if(solution.begin(), solution.end(), [](int e) { return e != -1; })));
}

}  // namespace Rb
