// Rigid-body and target statuses of a detection pass, the search lists and
// their queries, and the exposure regulation of the pass.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <list>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/RBEval.h"
#include "cameras/ImageSample.h"
#include "detection/AnalyzerLogger.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/KeptNodes.h"

namespace {

boost::array<double, 3> odsArray(const Vector& v)
{
    boost::array<double, 3> a;
    for (int i = 0; i < 3; ++i) a[i] = v[i];
    return a;
}

Vector odsVector(const boost::array<double, 3>& a)
{
    Vector v(3);
    for (int i = 0; i < 3; ++i) v[i] = a[i];
    return v;
}

}  // namespace

// Status bits: 0 identified, 1 pose valid, 2 and 3 the volume and plane checks of the identified
// targets. Bit 1 needs bit 0, and bits 2 and 3 need bit 1. Each call also adds the body's couples
// to couples and its points to _rbDetectedTargets, so a caller that repeats it in one pass must
// undo the latter, as getBlobs does.
std::bitset<4> OmbrelDetection::getRbStatus(std::string rbId, std::set<unsigned long>& couples)
{
    ANALYZER_TRACE("OmbrelDetection::getRbStatus(sId= " + rbId + ",...)");
    std::bitset<4> status;
    status[0] = _localizer.isRbIdentified(rbId);
    if (status[0]) status[1] = _localizer.isRbPoseValid(rbId);

    const boost::shared_ptr<Rb::Stiffset> body = _localizer.getStiffset(rbId);
    std::size_t nbIds = 0;
    // Counts the body's targets. The comparison is true at 1, 2, 3 and so on, the same answer the
    // second callback below returns.
    body->everyTargetId([&nbIds](int) { return ++nbIds != 0; });
    // Written in place in the pair's entry (a kept one keeps its room).
    const bool listed = _rbTargetsStatus.count(rbId) != 0;
    // Throwaway target for a repeated call in one pass, such as getBlobs makes: the flags stored
    // by the first call stay as they are.
    std::vector<std::bitset<7>> unlisted;
    std::vector<std::bitset<7>>& targets = listed ? unlisted : keptSlot(_rbTargetsStatus, rbId);
    // A kept slot may still hold flags from an earlier pass.
    targets.clear();
    // Unless the pose proves valid below, the result is one all-false entry for each target; a
    // body without targets is logged and gets an empty list.
    if (nbIds == 0)
        LOG4CPLUS_ERROR(g_analyzerLogger, "target list for Rb " + rbId + " is empty !");
    else
        targets.assign(nbIds, std::bitset<7>());
    const Rb::RBEval& eval = _localizer.getRbEval(rbId);

    unsigned int count = 0;
    // Only a valid pose gives the targets real flags; the all-false entries are dropped and
    // rebuilt in the body's order.
    if (status[1]) {
        targets.clear();
        // One flag for each target of the body, in its order.
        std::vector<bool>& identified = _identifiedScratch;
        identified.clear();
        // The body's identified targets in one call, both lists in id order;
        // with the localizer's trace on, its calls one target at a time as
        // their lines are wanted.
        const bool oneByOne = rbL::PoseFinder::isTracing();
        std::vector<rbL::PoseFinder::IdentifiedTarget>& found = _identifiedTargetsScratch;
        found.clear();
        if (!oneByOne) _localizer.getRbIdentifiedTargets(rbId, found);
        // Walks both lists once, which relies on ascending ids in both. With found ids 2 and 5 and
        // body ids 1, 2, 3, 5: id 1 finds 2 and fails, id 2 matches, id 3 moves on to 5 and fails,
        // id 5 matches.
        auto next = found.cbegin();
        Vector point(3);
        body->everyTargetId([&](int id) {
            std::bitset<7> bits;
            unsigned long couple = 0;
            bool isFound = false;
            if (oneByOne) {
                isFound = _localizer.isRbTargetIdentified(rbId, id);
            } else {
                while (next != found.cend() && next->id < id) ++next;
                isFound = next != found.cend() && next->id == id;
            }
            // Recorded for missing targets too, so that entry k belongs to the body's k-th target
            // when the checks below read it.
            identified.push_back(isFound);
            if (isFound) {
                bits[0] = true;
                ++count;
                // Takes the longer way to the same data: the target's blob in each image, the
                // couple those two blobs form, then that couple's point.
                if (oneByOne) {
                    unsigned int blob0 = 0, blob1 = 0;
                    _localizer.getRbIdentifiedTargetPair(rbId, 0, id, blob0);
                    _localizer.getRbIdentifiedTargetPair(rbId, 1, id, blob1);
                    couple = _localizer.getCoupleIdx(blob0, blob1);
                    _localizer.get3DTargetPosition(couple, point);
                } else {
                    couple = next->couple;
                    for (int i = 0; i < 3; ++i) point[i] = next->point[i];
                }
                bits[1] = _volumeChecker.checkPtInVolume(point);
                bits[2] = _volumeChecker.checkPtInPlanes(point);
                _rbDetectedTargets.emplace_back(odsArray(point), rbId);
                // Marks the couple as used, which keeps buildTargetLists from listing it as a free
                // target.
                keptInsert(couples, couple);
            }
            // Comes after the geometric tests and also covers targets that were not found. Code 2
            // must follow them, as it takes back the bit 2 that checkPtInPlanes may just have set;
            // codes 3, 4 and 5 each raise a bit of their own.
            switch (eval.getTgtStatus(static_cast<unsigned int>(id))) {
                case 2:
                    bits[2] = false;
                    break;
                case 3:
                    bits[4] = true;
                    break;
                case 4:
                    bits[5] = true;
                    break;
                case 5:
                    bits[6] = true;
                    break;
                default:
                    break;
            }
            targets.push_back(bits);
            return true;
        });
        // The body's pose to the sensor frame through the sensor-to-body
        // inverse and back, as the checks always took it (the same bits), in
        // place and once for both.
        MatrixTH toSensor;
        _localizer.getRbPose(rbId, toSensor);
        toSensor.invert();
        toSensor.invert();
        status[2] = _volumeChecker.checkIdentifiedInVolume(toSensor, *body, identified);
        status[3] = _volumeChecker.checkIdentifiedInPlanes(toSensor, *body, identified);
    }
    // Stored even when the pose is not valid, then as 0. The first count of a pass stands.
    if (!_rbNbIdentifiedTargets.count(rbId)) keptPut(_rbNbIdentifiedTargets, rbId, count);
    return status;
}

void OmbrelDetection::setSearchList(std::vector<boost::shared_ptr<Rb::Stiffset>> rigidBodies,
                                    const std::vector<std::bitset<1>>& process)
{
    ANALYZER_TRACE("OmbrelDetection::setSearchList(vpRbs, vRbProcess)");
    // The old list goes first, so an empty vector simply means that no rigid body is searched.
    _localizer.clearRigidBodies();
    if (rigidBodies.empty()) return;
    std::vector<bool> flags;
    // Bit 0 of each entry becomes the flag at the same position; flags and bodies are matched by
    // their order.
    for (const auto& f : process) flags.push_back(f[0]);
    _localizer.setRigidBodies(rigidBodies, flags);
}

void OmbrelDetection::setSearchList(TargetSearchList targets)
{
    ANALYZER_TRACE("OmbrelDetection::setSearchList(vTargets)");
    DetectionFrame::setSearchList(std::move(targets));
}

void OmbrelDetection::clearRbSearchList()
{
    ANALYZER_TRACE("OmbrelDetection::clearRbSearchList()");
    _localizer.clearRigidBodies();
}

void OmbrelDetection::clearTgtSearchList()
{
    ANALYZER_TRACE("OmbrelDetection::clearTgtSearchList()");
    DetectionFrame::clearTgtSearchList();
}

// Returns the member itself, not a copy: the next detect empties and refills what the reference
// shows.
const DetectionFrame::DetectedTargets& OmbrelDetection::getDetectedTargets() const
{
    ANALYZER_TRACE("OmbrelDetection::getDetectedTargets()");
    return _detectedTargets;
}

const DetectionFrame::RbDetectedTargets& OmbrelDetection::getRbDetectedTargets()
{
    ANALYZER_TRACE("OmbrelDetection::getRbDetectedTargets()");
    return _rbDetectedTargets;
}

// The free triangulated targets: couples of no identified rigid-body target.
// A couple that shares a blob with one is left out too: a blob is the image
// of one target, so such a couple pairs the images of two targets and its
// point is none (a ghost, often metres away).
void OmbrelDetection::buildTargetLists(std::set<unsigned long>& couples)
{
    ANALYZER_TRACE("OmbrelDetection::buildTargetLists(...)");
    const unsigned int n = _localizer.getNb2DTargetsCouples();
    std::set<unsigned int>(&taken)[2] = _takenScratch;
    for (unsigned char cam = 0; cam < 2; ++cam) keptClear(taken[cam]);
    // Notes the two blobs, one per camera, behind each identified target's couple.
    for (const unsigned long c : couples)
        for (unsigned char cam = 0; cam < 2; ++cam)
            keptInsert(taken[cam], _localizer.getCorrespBlobIdx(c, cam));
    // If an identified couple joins blob 3 of camera 0 with blob 5 of camera 1, the couple (3, 7)
    // is refused for its blob 3, while (4, 6) can still be a free target.
    const auto sharesABlob = [&](unsigned long i) {
        for (unsigned char cam = 0; cam < 2; ++cam)
            if (taken[cam].count(_localizer.getCorrespBlobIdx(i, cam))) return true;
        return false;
    };
    for (unsigned long i = 0; i < n; ++i) {
        // The couple must be triangulated before its position is asked for below; couples already
        // used are sorted out first by a plain set lookup.
        if (couples.count(i) || !_localizer.isTargetsCoupleTriangulated(i) || sharesABlob(i))
            continue;
        Vector point(3);
        _localizer.get3DTargetPosition(i, point);
        std::bitset<7> bits;
        bits[1] = _volumeChecker.checkPtInVolume(point);
        bits[2] = _volumeChecker.checkPtInPlanes(point);
        // Bit 3 starts true, meaning claimed by at most one searched target. Bit 0 stays false
        // until identifyTargets assigns the point to one.
        bits[3] = true;
        _detectedTargets.emplace_back(odsArray(point), bits);
    }
}

// Gives each searched target the nearest free point closer than _dConfusedTargetsThreshold to its
// expected position. It reads the body statuses and _detectedTargets, so both must be complete for
// the pass.
void OmbrelDetection::identifyTargets()
{
    ANALYZER_TRACE("OmbrelDetection::identifyTargets()");
    for (const auto& entry : _tgtSearchList) {
        const std::string& tgtId = entry.first;
        Vector expected = odsVector(entry.second.first);
        const std::string& rbId = entry.second.second;
        unsigned int count = 0;
        double best = std::numeric_limits<float>::max();
        std::size_t bestIdx = 0;
        bool search = true;
        // With a body named, the expected position is relative to that body and is moved by its
        // pose first; without one, it is compared as it stands.
        if (!rbId.empty()) {
            unsigned int nb = 0;
            boost::array<double, 6> pose{};
            std::vector<std::bitset<7>> bits;
            const std::bitset<4> status = getRbDetection(rbId, nb, pose, bits);
            // The body must be identified, have a valid pose and pass the plane check. Bit 2, the
            // volume check, is not asked for.
            search = status[0] && status[1] && status[3];
            if (search) {
                const MatrixTH m(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
                Vector p(3);
                // Rotation plus translation: with no rotation and a translation of (10, 0, 0), the
                // expected point (1, 2, 3) becomes (11, 2, 3).
                for (int r = 0; r < 3; ++r)
                    p[r] = m[r][0] * expected[0] + m[r][1] * expected[1] + m[r][2] * expected[2] +
                           m[r][3];
                expected = p;
            }
        }
        if (search)
            for (std::size_t k = 0; k < _detectedTargets.size(); ++k) {
                const Vector d = odsVector(_detectedTargets[k].first) - expected;
                const double dist = d.length();
                if (dist < _dConfusedTargetsThreshold) {
                    ++count;
                    // count covers every point in reach, best only the nearest; at equal distances
                    // the earlier point is kept.
                    if (dist < best) {
                        best = dist;
                        bestIdx = k;
                    }
                }
            }
        std::bitset<7> status;
        status[0] = count >= 1;
        if (status[0]) {
            status[1] = _detectedTargets[bestIdx].second[1];
            status[2] = _detectedTargets[bestIdx].second[2];
        }
        // Bit 3 tells that the match was unambiguous. With a threshold of 5 and points at 3 and 4,
        // the one at 3 is taken, bit 0 is set and bit 3 is not.
        status[3] = count == 1;
        // Entered for targets not found as well, with all bits false, while _tgtIndex below gets
        // only those that were. If an id is listed twice, its first status stands.
        _tgtStatus.emplace(tgtId, status);
        if (status[0]) {
            _tgtIndex.emplace(tgtId, static_cast<unsigned int>(bestIdx));
            std::bitset<7>& taken = _detectedTargets[bestIdx].second;
            // The first claim sets bit 0 of the point, a second one clears its bit 3. As
            // getTgtDetection reads that bit when asked, the first claimant is then reported as
            // shared too.
            if (taken[0])
                taken[3] = false;
            else
                taken[0] = true;
        }
    }
}

std::bitset<4> OmbrelDetection::getRbDetection(std::string rbId, unsigned int& nbTargets,
                                               boost::array<double, 6>& pose,
                                               std::vector<std::bitset<7>>& targets)
{
    ANALYZER_TRACE("OmbrelDetection::getRbDetection(sId= " << rbId << "...)");
    const std::bitset<4> status = rbStatusOf(rbId);
    // Being identified is enough for a pose to be returned, even one judged not valid, so callers
    // have to look at bit 1. For a body not identified, pose keeps the caller's values.
    if (status[0]) {
        MatrixTH m;
        _localizer.getRbPose(rbId, m);
        const Euler e = m.getEuler();
        const Vector t = m.getVectorPos();
        for (int i = 0; i < 3; ++i) {
            // Angles in 0 to 2, position in 3 to 5: the order in which identifyTargets hands them
            // to MatrixTH.
            pose[i] = e[i];
            pose[3 + i] = t[i];
        }
        const auto n = _rbNbIdentifiedTargets.find(rbId);
        nbTargets = n == _rbNbIdentifiedTargets.end() ? 0 : n->second;
    } else {
        nbTargets = 0;
    }
    const auto t = _rbTargetsStatus.find(rbId);
    // Without an entry for the body, the caller's vector is left as it was.
    if (t != _rbTargetsStatus.end()) targets = t->second;
    return status;
}

std::bitset<7> OmbrelDetection::getTgtDetection(std::string tgtId,
                                                boost::array<double, 3>& position, bool& shared)
{
    ANALYZER_TRACE("OmbrelDetection::getTgtDetection(tId= " << tgtId << "...)");
    const auto s = _tgtStatus.find(tgtId);
    const auto k = _tgtIndex.find(tgtId);
    // A target needs both entries; one that was searched but not found has no index and gives
    // all-false bits. position and shared are then not written.
    if (s == _tgtStatus.end() || k == _tgtIndex.end()) return std::bitset<7>();
    const std::bitset<7> status = s->second;
    if (status[0] && k->second < _detectedTargets.size()) {
        position = _detectedTargets[k->second].first;
        // Bit 3 of the point means not shared, hence the negation.
        shared = !_detectedTargets[k->second].second[3];
    }
    return status;
}

void OmbrelDetection::getBlobs(Blobs& blobs0, Blobs& blobs1)
{
    ANALYZER_TRACE("OmbrelDetection::getBlobs()");
    // Swapping with an empty temporary also releases the old storage, which clear would keep.
    Blobs().swap(blobs0);
    Blobs().swap(blobs1);
    Blobs* lists[2] = {&blobs0, &blobs1};
    for (unsigned char c = 0; c < 2; ++c) {
        const unsigned int n = _localizer.getNbBlobs(c);
        for (unsigned int b = 0; b < n; ++b) {
            Vector p(2);
            // The centre from the binary detection is the fallback; a valid Gauss fit overwrites
            // it in p.
            _localizer.get2DTargetAfterBinDetection(c, b, p);
            if (_localizer.isValidTargetAfterGaussModel(c, b))
                _localizer.get2DTargetAfterGaussModelSP(c, b, p);
            lists[c]->emplace_back(boost::array<double, 2>{{p[0], p[1]}}, BlobSingle);
        }
    }
    std::set<unsigned long> couples;
    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    _localizer.getRigidBodies(bodies);
    // Only the couples of the identified targets are wanted here: the target
    // points of the pass stay listed once.
    const std::size_t listed = _rbDetectedTargets.size();
    try {
        for (const auto& body : bodies) {
            const std::string& id = body->getId();
            const std::bitset<4> status = getRbStatus(id, couples);
            // emplace leaves a status that detect has already stored untouched.
            _rbStatus.emplace(id, status);
        }
    } catch (...) {
        // Cuts off the points added before the error as well, so the list reads the same after a
        // failed call.
        _rbDetectedTargets.resize(listed);
        throw;
    }
    _rbDetectedTargets.resize(listed);
    const unsigned int nc = _localizer.getNb2DTargetsCouples();
    for (unsigned long i = 0; i < nc; ++i) {
        BlobStatus* s[2];
        for (unsigned char c = 0; c < 2; ++c) {
            const unsigned int b = _localizer.getCorrespBlobIdx(i, c);
            // Pointers into the lists hold from here on, because no blob is added after the first
            // loop.
            s[c] = &(*lists[c])[b].second;
            // Only a blob still marked single is raised; one that an earlier couple has moved
            // higher keeps its status.
            if (*s[c] == BlobSingle) *s[c] = BlobPaired;
        }
        BlobStatus identifiedValue = BlobRbTarget;
        if (_localizer.isTargetsCoupleTriangulated(i)) {
            const bool out = _localizer.isTargetsCoupleOutOfPlanes(i);
            Vector point(3);
            _localizer.get3DTargetPosition(i, point);
            const bool in = _volumeChecker.checkPtInVolume(point);
            // Being out of the planes is judged first and hides the result of the volume check.
            const BlobStatus level = out ? BlobOutOfPlanes : !in ? BlobOutOfVolume : BlobInVolume;
            identifiedValue = out   ? BlobRbTargetOutOfPlanes
                              : !in ? BlobRbTargetOutOfVolume
                                    : BlobRbTarget;
            // A blob can belong to several couples, so its status only rises, in the order of the
            // enumeration, and the highest level wins. Blobs already marked as rigid-body targets
            // are passed over.
            for (BlobStatus* b : s)
                if (*b < BlobRbTarget && *b < level) *b = level;
        }
        // An identified couple sets both blobs without comparing. If it was not triangulated, the
        // value is still the plain BlobRbTarget.
        if (couples.count(i))
            for (BlobStatus* b : s) *b = identifiedValue;
    }
}

void OmbrelDetection::regulateExposure(grabMaster::GrabParams& gp, const ImageSample& img0,
                                       const ImageSample& img1)
{
    unsigned long s0 = 0, s1 = 0;
    long g0 = 0, g1 = 0;
    bool ok = _bRegulateShutter;
    // The getter stands before ok, so it is called even once ok is false; the traces below print
    // these values in either case.
    ok = img0.getShutter(s0) && ok;
    ok = img0.getGain(g0) && ok;
    ok = img1.getShutter(s1) && ok;
    ok = img1.getGain(g1) && ok;
    grabMaster::CamVideoCfg& cfg0 = gp.camVideoCfg(su::Camera0);
    grabMaster::CamVideoCfg& cfg1 = gp.camVideoCfg(su::Camera1);
    // Regulates only when both images were taken with the values now requested. If 200 was
    // requested and the images still report 100, the last change has not reached them yet, and
    // correcting again would answer an outdated exposure.
    if (ok && s0 == cfg0.getShutter() && g0 == cfg0.getGain() && s1 == cfg1.getShutter() &&
        g1 == cfg1.getGain()) {
        _bShouldShutterChange = adaptShutter(gp, s0, s1);
        LOG4CPLUS_TRACE(g_analyzerLogger, " adaptShutter " << ok << " shutt0 old " << s0 << " to "
                                                           << cfg0.getShutter() << " gain0 " << g0
                                                           << " to " << cfg0.getGain() << " shutt1 "
                                                           << s1 << " to " << cfg1.getShutter()
                                                           << " gain1 " << g1 << " to "
                                                           << cfg1.getGain());
    } else {
        // Shows for each camera which requested value the images had reached, hence what held the
        // regulation back.
        LOG4CPLUS_TRACE(g_analyzerLogger,
                        " no adaptShutter " << ok << " shutt0 reached " << (s0 == cfg0.getShutter())
                                            << " gain0 reached " << (g0 == cfg0.getGain())
                                            << " shutt1 reached " << (s1 == cfg1.getShutter())
                                            << " gain1 reached " << (g1 == cfg1.getGain()));
    }
}

bool OmbrelDetection::adaptShutter(grabMaster::GrabParams& gp, unsigned long shutter0,
                                   unsigned long shutter1)
{
    ANALYZER_TRACE("OmbrelDetection::adaptShutter(...)");
    try {
        LOG4CPLUS_TRACE(g_analyzerLogger, "AdaptShutter for detection");
        std::vector<unsigned short> levels[2];
        std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
        _localizer.getRigidBodies(bodies);
        for (const auto& body : bodies) {
            const std::string& id = body->getId();
            // Bodies not identified give no grey level; a valid pose is not required here.
            if (!_localizer.isRbIdentified(id)) continue;
            for (unsigned char c = 0; c < 2; ++c)
                levels[c].push_back(
                    static_cast<unsigned short>(_localizer.getStiffsetMeanGreyLevel(id, c)));
        }
        grabMaster::CamVideoCfg* cfg[2] = {&gp.camVideoCfg(su::Camera0),
                                           &gp.camVideoCfg(su::Camera1)};
        CameraAdaptation* regulator[2] = {&_camAdaptation0, &_camAdaptation1};
        // Both lists grow together, one level per identified body, so they are empty together: no
        // body was identified.
        if (levels[0].empty() || levels[1].empty()) {
            // With both shutters already at their defaults there is nothing to change; otherwise
            // both cameras go back to them, so that a search without result starts from a known
            // exposure.
            if (cfg[0]->getShutter() == regulator[0]->getShutterDefault() &&
                cfg[1]->getShutter() == regulator[1]->getShutterDefault())
                return false;
            setDefaultShutter(gp);
            // Returns the flag as it stands after setDefaultShutter; regulateExposure stores it
            // back into the same member.
            return _bShouldShutterChange;
        }
        // The shutters the images were taken with; they serve the log lines only.
        const unsigned long recorded[2] = {shutter0, shutter1};
        bool changed = false;
        for (int c = 1; c >= 0; --c) {
            unsigned short value = 0;
            // value is used only when the regulator reports a change. Each camera is regulated
            // from its own levels, so one may change while the other keeps its shutter.
            if (regulator[c]->changeShutter(levels[c], value)) {
                cfg[c]->setShutter(value);
                changed = true;
                LOG4CPLUS_DEBUG(g_analyzerLogger, "Shutter for camera "
                                                      << c << " " << std::setw(3) << recorded[c]
                                                      << " --> " << std::setw(3) << value << " ("
                                                      << std::setw(3) << levels[c][0] << ")");
                LOG4CPLUS_DEBUG(g_analyzerLogger,
                                "New default for cam" << c << " is " << cfg[c]->getShutter());
            } else {
                LOG4CPLUS_DEBUG(g_analyzerLogger, "            camera "
                                                      << c << " " << std::setw(3) << recorded[c]
                                                      << " --> " << std::setw(3) << recorded[c]
                                                      << " (" << std::setw(3) << levels[c][0]
                                                      << ")");
            }
        }
        return changed;
    } catch (const std::exception&) {
        LOG4CPLUS_DEBUG(g_analyzerLogger, "adaptShutter");
        return false;
    }
}

Vector sqrtElements(const Vector& v)
{
    // The copy gives the result its size. An element of 0 stays 0, and a negative one becomes NaN,
    // as std::sqrt defines it.
    Vector out(v);
    for (int i = 0; i < out.getSize(); ++i) out[i] = std::sqrt(v[i]);
    return out;
}
