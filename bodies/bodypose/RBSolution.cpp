/*
 * Holds the state of one rigid body's positioning in a frame: which estimated target each body
 * target is matched with, what the filters said about it, and the pose with its RMS and status
 * bits. setRB creates one RBTarget per body target, and these read the same estimated list as the
 * solution. setTarget3DIdx makes a target identified, applyFilter then records verdicts, and a
 * single failure takes it out of the pose computation. Reading the pose needs a body, enough
 * usable targets and a stored pose. Copies get their own targets and list but share the body and
 * the 3D target objects.
 */
#include "bodies/bodypose/RBSolution.h"

#include <list>

#include "bodies/bodypose/BodyPoseError.h"
#include "bodies/stiffset/Stiffset.h"
#include "targets/triangulation/Blob2D.h"
#include "targets/triangulation/Target3DHistory.h"

namespace RbP {

namespace {

// getAngle looks for this name among the recorded verdicts, so it must stay equal to the name
// under which the orientation filter calls applyFilter.
const char* const kOrientationFilter = "RBSolOrientationFilter";

}  // namespace

// ---------------------------------------------------------------- RBTarget

RBTarget::RBTarget(boost::shared_ptr<Rb::Stiffset> pRB,
                   boost::shared_ptr<Target3DList> pEstmTargets, int nRBTargetId)
{
    // The arguments are checked before any member is stored. The scan covers the whole list, so
    // one empty pointer anywhere in it prevents the creation of a target, even if that entry would
    // not be matched with it.
    if (!pRB) BODYPOSE_ERROR("rigid body is not initialized");
    if (!pEstmTargets) BODYPOSE_ERROR("3D estimated targets collection is not initialized");
    for (const auto& p : *pEstmTargets)
        if (!p) BODYPOSE_ERROR("one of the estimated 3D targets is not initialized");
    if (!pRB->testTargetExistence(nRBTargetId))
        BODYPOSE_ERROR("no target found in rb with id passed as argument");
    _pRB = std::move(pRB);
    _pEstmTargets = std::move(pEstmTargets);
    _nRBTargetId = nRBTargetId;
}

// A plain copy still points to the same estimated list as its source; RBSolution::copyFrom
// redirects that pointer afterwards.
RBTarget::RBTarget(const RBTarget& other) = default;
RBTarget& RBTarget::operator=(const RBTarget& other) = default;
RBTarget::~RBTarget() = default;

boost::shared_ptr<Rb::Stiffset> RBTarget::getRB()
{
    return _pRB;
}

int RBTarget::getRBTarget() const
{
    return _nRBTargetId;
}

void RBTarget::setTarget3DIdx(unsigned int nIdx)
{
    // Valid indices run from 0 to size - 1: with 5 estimated targets, 4 is accepted and 5 is
    // refused.
    if (nIdx >= _pEstmTargets->size())
        BODYPOSE_ERROR("target 3D idx passed as argument ("
                       << nIdx << ") is invalid (" << _pEstmTargets->size()
                       << " elements in 3D targets collection)");
    _bIdentified = true;
    // Verdicts belong to one identification, so the record starts empty for the new match.
    _appliedFilters.clear();
    _nTarget3DIdx = nIdx;
}

void RBTarget::setNotIdentified()
{
    // The index, angles and errors keep their old values here. The index and angles cannot be read
    // while the target is unidentified, because their getters check the flag first; the error
    // getters do not check it.
    _bIdentified = false;
    _appliedFilters.clear();
    _bFiltered = false;
    _sRejectingFilter.clear();
}

bool RBTarget::isIdentified() const
{
    return _bIdentified;
}

bool RBTarget::isOKForPoseComputation() const
{
    // Being identified is not enough: a target that failed one filter stays identified but no
    // longer counts for the pose.
    return _bIdentified && !_bFiltered;
}

void RBTarget::checkIdentified(const char* message) const
{
    if (!_bIdentified) BODYPOSE_ERROR(message);
}

unsigned int RBTarget::getTarget3DIdx() const
{
    checkIdentified("target identification failed");
    return _nTarget3DIdx;
}

boost::shared_ptr<ocip::Target3DHistory> RBTarget::getTarget3D() const
{
    // The flag alone does not prove that the index still fits the shared list, hence the second
    // test on the size.
    checkIdentified("target identification failed");
    // The list may have been emptied since the identification.
    if (_nTarget3DIdx >= _pEstmTargets->size()) BODYPOSE_ERROR("target identification failed");
    return (*_pEstmTargets)[_nTarget3DIdx];
}

bool RBTarget::isInLimitPlans() const
{
    // Reads the status of the matched 3D target, not the verdicts recorded here, and refuses an
    // unidentified target through getTarget3D.
    return !getTarget3D()->getTargetStatus().test(ocip::Rejected3DFilter);
}

void RBTarget::applyFilter(const std::string& sFilter, bool bPassed)
{
    checkIdentified("cannot apply a filter if target is not identified");
    // Each call adds an entry, even for a filter that already ran, so one name can appear several
    // times in the record.
    _appliedFilters.emplace_back(sFilter, bPassed);
    // Only the first failure names the rejecting filter. If A passes, B fails and C fails, the
    // record has three entries and the rejecting filter stays B. A later pass does not lift the
    // rejection.
    if (!_bFiltered && !bPassed) {
        _bFiltered = true;
        _sRejectingFilter = sFilter;
    }
}

bool RBTarget::isFilterApplied(const std::string& sFilter) const
{
    checkIdentified("target is not identified");
    for (const auto& f : _appliedFilters)
        if (f.first == sFilter) return true;
    return false;
}

std::pair<bool, std::string> RBTarget::isFilteredAfterIdentification() const
{
    checkIdentified("target is not identified");
    // The name is meaningful only when the first value is true.
    return {_bFiltered, _sRejectingFilter};
}

std::vector<std::pair<std::string, bool>> RBTarget::getAppliedFilters() const
{
    checkIdentified("target is not identified");
    return _appliedFilters;
}

std::vector<bool> RBTarget::getFilteringResult(const std::string& sFilter) const
{
    checkIdentified("target is not identified");
    // Verdicts come out in the order of application: a filter that passed and later failed gives
    // true, then false. A filter that never ran is refused, so the result is never empty.
    std::vector<bool> results;
    for (const auto& f : _appliedFilters)
        if (f.first == sFilter) results.push_back(f.second);
    if (results.empty())
        BODYPOSE_ERROR("filter \"" << sFilter << "\" has not been applied to the target");
    return results;
}

void RBTarget::setAngle(unsigned int nCam, double dAngle)
{
    // The bound matches the two-element arrays of per-camera values, so only cameras 0 and 1 are
    // accepted.
    if (nCam >= _nNbCams) BODYPOSE_ERROR("invalid camera id");
    checkIdentified("this target is not identified");
    _angle[nCam] = dAngle;
}

double RBTarget::getAngle(unsigned int nCam) const
{
    if (nCam >= _nNbCams) BODYPOSE_ERROR("invalid camera id");
    checkIdentified("this target is not identified");
    // The angles are initialised to -1 and survive a loss of identification. Asking for a verdict
    // of the current identification prevents an unset or older angle from being returned.
    if (!isFilterApplied(kOrientationFilter))
        BODYPOSE_ERROR("orientation filter has not been applied to this target");
    return _angle[nCam];
}

void RBTarget::setError2D(unsigned int nCam, double dError)
{
    if (nCam >= _nNbCams) BODYPOSE_ERROR("Invalid cam Id");
    // Unlike the angles, the errors can be stored and read without an identification; -1 means
    // that nothing was stored yet.
    _error2D[nCam] = dError;
}

double RBTarget::getError2D(unsigned int nCam)
{
    if (nCam >= _nNbCams) BODYPOSE_ERROR("Invalid cam Id");
    return _error2D[nCam];
}

void RBTarget::setError3D(double dError)
{
    _dError3D = dError;
}

double RBTarget::getError3D()
{
    return _dError3D;
}

// ---------------------------------------------------------------- RBSolution

RBSolution::RBSolution() : _pEstmTargets(new Target3DList) {}

RBSolution::RBSolution(const RBSolution& other)
{
    copyFrom(other);
}

RBSolution& RBSolution::operator=(const RBSolution& other)
{
    // Assigning a solution to itself must do nothing: copyFrom would replace the target objects,
    // and pointers obtained earlier from getRBTarget would no longer refer to this solution's
    // targets.
    if (this != &other) copyFrom(other);
    return *this;
}

RBSolution::~RBSolution() = default;

// The copy's targets refer to the copy's own list (same pointers), so that
// reading through a target and through the solution agree on the copy.
void RBSolution::copyFrom(const RBSolution& other)
{
    // The new list and targets are built in local variables first, so the current ones stay in
    // place while these allocations can still fail.
    boost::shared_ptr<Target3DList> list(new Target3DList(*other._pEstmTargets));
    std::map<int, boost::shared_ptr<RBTarget>> targets;
    for (const auto& t : other._targets) {
        boost::shared_ptr<RBTarget> copy(new RBTarget(*t.second));
        // Without this redirection, clearing the source's list would also empty the one that the
        // copied targets read.
        copy->_pEstmTargets = list;
        targets.emplace(t.first, copy);
    }
    _pRB = other._pRB;
    _pEstmTargets = list;
    _opticalCenters = other._opticalCenters;
    _targets.swap(targets);
    _pose = other._pose;
    _bPoseInitialized = other._bPoseInitialized;
    _dBestFitRMS = other._dBestFitRMS;
    _statusItems = other._statusItems;
}

void RBSolution::checkRB() const
{
    // Guards the methods that depend on the body or its targets. Estimated targets, optical
    // centres and status items can be handled before a body is set.
    if (!_pRB) BODYPOSE_ERROR("rigid body was not initialized!");
}

const boost::shared_ptr<RBTarget>& RBSolution::targetOf(int nTargetId, const char* message) const
{
    const auto it = _targets.find(nTargetId);
    if (it == _targets.end()) BODYPOSE_ERROR(message);
    // The reference points into the map, so it is valid only until that entry is removed or the
    // map is replaced by setRB or an assignment.
    return it->second;
}

void RBSolution::setRB(boost::shared_ptr<Rb::Stiffset> pRB)
{
    if (!pRB) BODYPOSE_ERROR("invalid rigid body");
    std::list<int> ids;
    pRB->getTargetsList(ids);
    // Setting a body, even the same one again, replaces all targets and so drops identifications
    // and verdicts. The swap comes last, so a refusal while building a target leaves the former
    // body and targets in place.
    std::map<int, boost::shared_ptr<RBTarget>> targets;
    for (int id : ids)
        targets.emplace(id, boost::shared_ptr<RBTarget>(new RBTarget(pRB, _pEstmTargets, id)));
    // Moved only after the loop, which still passes pRB to each new target.
    _pRB = std::move(pRB);
    _targets.swap(targets);
}

boost::shared_ptr<Rb::Stiffset> RBSolution::getRB() const
{
    return _pRB;
}

unsigned int RBSolution::addOpticalCenter(double x, double y, double z)
{
    Vector c(3);
    c[0] = x;
    c[1] = y;
    c[2] = z;
    _opticalCenters.push_back(c);
    return static_cast<unsigned int>(_opticalCenters.size() - 1);
}

unsigned int RBSolution::getNbOpticalCenters() const
{
    return static_cast<unsigned int>(_opticalCenters.size());
}

void RBSolution::getOpticalCenter(unsigned int nIdx, double& x, double& y, double& z) const
{
    if (nIdx >= _opticalCenters.size()) BODYPOSE_ERROR("invalid optical center index");
    const Vector& c = _opticalCenters[nIdx];
    x = c[0];
    y = c[1];
    z = c[2];
}

unsigned int RBSolution::add3DTarget(boost::shared_ptr<ocip::Target3DHistory> pTarget)
{
    if (!pTarget) BODYPOSE_ERROR("target 3D is not initialized");
    // Adding at the end keeps the indices of existing matches valid.
    _pEstmTargets->push_back(std::move(pTarget));
    return static_cast<unsigned int>(_pEstmTargets->size() - 1);
}

void RBSolution::clear3DTargets()
{
    // Matches are dropped along with the list; otherwise targets would stay identified with
    // indices that no longer exist, or that later name other estimated targets.
    for (auto& t : _targets) t.second->setNotIdentified();
    _pEstmTargets->clear();
}

unsigned int RBSolution::getNbEstmTargets() const
{
    return static_cast<unsigned int>(_pEstmTargets->size());
}

boost::shared_ptr<ocip::Target3DHistory> RBSolution::getEstmTarget(unsigned int nIdx) const
{
    if (nIdx >= _pEstmTargets->size()) BODYPOSE_ERROR("invalid estm target idx");
    return (*_pEstmTargets)[nIdx];
}

Target3DList RBSolution::getEstm3DTargetsList() const
{
    return *_pEstmTargets;
}

void RBSolution::setCorrespEstmTarget(int nTargetId, unsigned int nEstmIdx)
{
    checkRB();
    if (nEstmIdx >= _pEstmTargets->size()) BODYPOSE_ERROR("invalid estimated target idx!");
    const auto& target =
        targetOf(nTargetId, "RBSolution::setCorrespEstmTarget: invalid RB target id");
    // An estimated target that reports itself invalid is skipped without an error, and the body
    // target keeps its former match, if it had one. A caller can check the outcome with
    // hasCorrespEstmTarget.
    if ((*_pEstmTargets)[nEstmIdx]->isValid()) target->setTarget3DIdx(nEstmIdx);
}

void RBSolution::resetCorrespEstmTarget(int nTargetId)
{
    checkRB();
    targetOf(nTargetId, "RBSolution::resetCorrespEstmTarget: invalid RB target id")
        ->setNotIdentified();
}

void RBSolution::resetCorrespEstmTargets()
{
    checkRB();
    for (auto& t : _targets) t.second->setNotIdentified();
}

bool RBSolution::hasCorrespEstmTarget(int nTargetId) const
{
    checkRB();
    return targetOf(nTargetId, "RBSolution::hasCorrespEstmTarget: invalid RB target id")
        ->isIdentified();
}

unsigned int RBSolution::getCorrespEstmTargetIdx(int nTargetId) const
{
    checkRB();
    // The body is asked for its present targets, while the map dates from setRB. Both must know
    // the id, so a target added to the body since then is refused by the lookup that follows.
    if (!_pRB->testTargetExistence(nTargetId))
        BODYPOSE_ERROR("RBSolution::getCorrespEstmTargetIdx: invalid target id");
    const auto& target =
        targetOf(nTargetId, "RBSolution::getCorrespEstmTargetIdx: invalid RB target id");
    if (!target->isIdentified()) BODYPOSE_ERROR("target not identified");
    return target->getTarget3DIdx();
}

boost::shared_ptr<ocip::Target3DHistory> RBSolution::getCorrespEstmTarget(int nTargetId) const
{
    const unsigned int idx = getCorrespEstmTargetIdx(nTargetId);
    if (idx >= _pEstmTargets->size()) BODYPOSE_ERROR("target not identified");
    // Reads the solution's own list, which is the same object as the target's list, so both ways
    // of reading give the same 3D target.
    return (*_pEstmTargets)[idx];
}

boost::shared_ptr<RBTarget> RBSolution::getRBTarget(int nTargetId) const
{
    checkRB();
    // The caller receives the solution's own target object, so a verdict applied through it takes
    // effect in this solution.
    return targetOf(nTargetId, "invalid RB target idx");
}

std::vector<boost::shared_ptr<RBTarget>> RBSolution::getRBTargets() const
{
    checkRB();
    std::vector<boost::shared_ptr<RBTarget>> out;
    // The map is ordered by key, so targets come out in ascending id.
    for (const auto& t : _targets) out.push_back(t.second);
    return out;
}

unsigned int RBSolution::getNbIdentifiedTargets() const
{
    checkRB();
    unsigned int n = 0;
    // Filtered targets are counted here too: with 5 matched and 2 of them failed, this gives 5 and
    // getNbTargetsOKForPoseComputation gives 3.
    for (const auto& t : _targets) n += t.second->isIdentified();
    return n;
}

unsigned int RBSolution::getNbTargetsOKForPoseComputation() const
{
    checkRB();
    unsigned int n = 0;
    for (const auto& t : _targets) n += t.second->isOKForPoseComputation();
    return n;
}

bool RBSolution::computable(unsigned int& nCount) const
{
    checkRB();
    nCount = 0;
    // A target of the body's to-detect list must be usable, whatever the others give. With ids 1
    // to 4 and a minimum of 3, if 3 is on that list and was filtered, the result is false although
    // three are usable. The count then stops at 2, so it is a full total only if no such target is
    // missing.
    for (const auto& t : _targets) {
        if (t.second->isOKForPoseComputation())
            ++nCount;
        else if (_pRB->belongsToListTargetsToDetect(t.first))
            return false;
    }
    return nCount >= _pRB->getNbMinTargets();
}

bool RBSolution::isPoseComputable() const
{
    unsigned int n = 0;
    return computable(n);
}

bool RBSolution::isPoseComputable(unsigned int& nCount)
{
    checkRB();
    return computable(nCount);
}

void RBSolution::setPose(const MatrixTH& pose)
{
    checkRB();
    // Storing does not require a computable pose; getPose makes that test when reading.
    _pose = pose;
    _bPoseInitialized = true;
}

void RBSolution::resetPose()
{
    checkRB();
    // The matrix and RMS keep their values, but the flag makes their getters refuse.
    _bPoseInitialized = false;
}

bool RBSolution::isPoseInitialized() const
{
    checkRB();
    return _bPoseInitialized;
}

const MatrixTH& RBSolution::getPose() const
{
    checkRB();
    // Tested again at each read because a filter may have failed targets since the pose was
    // stored. With a minimum of 3 and exactly 3 usable, one later failure blocks the pose even
    // though isPoseInitialized is still true.
    if (!isPoseComputable()) BODYPOSE_ERROR("unable to get pose on an invalid solution!");
    if (!_bPoseInitialized) BODYPOSE_ERROR("pose was not computed");
    return _pose;
}

void RBSolution::setBestFitRMS(double dRMS)
{
    checkRB();
    // The RMS describes a stored pose, so setPose must come first.
    if (!_bPoseInitialized) BODYPOSE_ERROR("pose was not computed");
    _dBestFitRMS = dRMS;
}

double RBSolution::getBestFitRMS() const
{
    checkRB();
    if (!_bPoseInitialized) BODYPOSE_ERROR("pose was not computed");
    return _dBestFitRMS;
}

bool RBSolution::isPoseAvailableAndValid() const
{
    return isPoseComputable() && _bPoseInitialized && !_statusItems.test(BestFitRMSTooHigh);
}

void RBSolution::setStatusItem(RbStatusItem item, bool bOn)
{
    // The cast turns a negative value into a very large one, so this single test refuses both ends
    // of the range.
    if (static_cast<unsigned int>(item) >= _statusItems.size())
        BODYPOSE_ERROR("invalid rb status item");
    _statusItems.set(static_cast<std::size_t>(item), bOn);
}

bool RBSolution::getStatusItem(RbStatusItem item) const
{
    if (static_cast<unsigned int>(item) >= _statusItems.size())
        BODYPOSE_ERROR("invalid rb status item");
    return _statusItems.test(static_cast<std::size_t>(item));
}

std::bitset<7> RBSolution::getStatusItems() const
{
    return _statusItems;
}

void RBSolution::updateStatusItems()
{
    checkRB();
    // Read every estimated target first, so that a refusal changes nothing.
    std::vector<std::bitset<6>> usableStatus;
    for (const auto& t : _targets)
        if (t.second->isOKForPoseComputation())
            usableStatus.push_back(getCorrespEstmTarget(t.first)->getTargetStatus());

    // Flags are worked out on copies and stored together at the end. The reset leaves out
    // BestFitRMSTooHigh, which comes from the RMS filter and cannot be recomputed here.
    std::bitset<7> items = _statusItems;
    bool poseInitialized = _bPoseInitialized;
    for (RbStatusItem i :
         {NotEnoughIdentifiedTargets, TargetToDetectNotIdentified, NotEnoughTargetsForPose,
          TargetToDetectFiltered, TargetRejectedBy3DQuality, TargetOutOfLimitPlans})
        items.reset(i);
    unsigned int identified = 0, usable = 0;
    for (const auto& t : _targets) {
        const RBTarget& target = *t.second;
        if (target.isOKForPoseComputation()) {
            // The statuses were gathered by walking the same map with the same test, so the
            // running usable count is the index of this target's entry.
            const std::bitset<6>& status = usableStatus[usable];
            ++identified;
            ++usable;
            // These two flags only cast doubt on the solution: the pose is kept, unlike when a
            // target to detect is missing or filtered.
            if (status.test(ocip::Rejected3DQualityFilter)) items.set(TargetRejectedBy3DQuality);
            if (status.test(ocip::Rejected3DFilter)) items.set(TargetOutOfLimitPlans);
        } else if (target.isIdentified()) {
            ++identified;
            if (_pRB->belongsToListTargetsToDetect(t.first)) {
                items.set(TargetToDetectFiltered);
                poseInitialized = false;
            }
        } else if (_pRB->belongsToListTargetsToDetect(t.first)) {
            items.set(TargetToDetectNotIdentified);
            poseInitialized = false;
        }
    }
    // At most one of the two count flags is set. Two identified targets give
    // NotEnoughIdentifiedTargets; four identified with two usable give NotEnoughTargetsForPose.
    if (identified < 3) {
        items.set(NotEnoughIdentifiedTargets);
        poseInitialized = false;
    } else if (usable < 3) {
        items.set(NotEnoughTargetsForPose);
        poseInitialized = false;
    }
    // Without a pose its RMS verdict has no meaning, so the flag goes with it.
    if (!poseInitialized) items.reset(BestFitRMSTooHigh);
    _statusItems = items;
    _bPoseInitialized = poseInitialized;
}

void RBSolution::getRbMeanGreyLevel(unsigned int& nCam0, unsigned int& nCam1)
{
    checkRB();
    if (!isPoseComputable()) BODYPOSE_ERROR("rb solution is not valid");
    double sum0 = 0.0, sum1 = 0.0;
    unsigned int n = 0;
    for (const auto& t : _targets) {
        if (!t.second->isOKForPoseComputation()) continue;
        const boost::shared_ptr<ocip::Target3DHistory> target = t.second->getTarget3D();
        const boost::shared_ptr<ocip::Blob2D> blob0 = target->getBlob(CamIdx0);
        const boost::shared_ptr<ocip::Blob2D> blob1 = target->getBlob(CamIdx1);
        // One missing blob refuses the whole result rather than averaging fewer targets, and the
        // outputs are left untouched.
        if (!blob0 || !blob1) BODYPOSE_ERROR("getRbMeanGreyLevel: target without 2D blob");
        sum0 += blob0->getMaxGreyLevel();
        sum1 += blob1->getMaxGreyLevel();
        ++n;
    }
    nCam0 = 0;
    nCam1 = 0;
    // Guards the division when a body's minimum allows no usable target. Each result is the mean
    // of the blobs' maximum levels, cut down to an integer: 100, 101 and 101 give 100.67, stored
    // as 100.
    if (n > 0) {
        nCam0 = static_cast<unsigned int>(sum0 * (1.0 / n));
        nCam1 = static_cast<unsigned int>(sum1 * (1.0 / n));
    }
}

}  // namespace RbP
