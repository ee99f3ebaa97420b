/*
 * Turns one image per camera into candidate 3D targets. setData() marks a camera's image as
 * pending; doIt() consumes the marks, scans the regions, builds and checks blobs per camera, pairs
 * them across both cameras and triangulates the pairs. validate3D() and doItFine() then work on
 * the targets kept from that run, and depend on doIt() having left _b3DValid true. Scan results
 * pass through per-region buffers, which lets scans run on workers while blobs are built on the
 * caller's thread. In _nDazzledCam and _nInvalid2DCam the value 2 stands for no camera.
 */
#include "targets/triangulation/Rough3D.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>
#include <cmath>
#include <system_error>

#include "platform/pixops/IImage.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/SubPixelDetector.h"
#include "targets/triangulation/DepthSpotLog.h"
#include "vision/sightkit/PtPairing2D2DKeepAll.h"

namespace ocip {

namespace {

// A CamIdx cast from some other integer could hold 2 or more and index past the two-element
// per-camera arrays, so callers run this check before touching them.
void checkCam(unsigned camId)
{
    if (camId != 0 && camId != 1) DEPTHSPOT_THROW("Incorrect CamId " << camId);
}

// A detector of its own with the settings and the image of source.
void configureLike(tgt::BinLabelTargetDetector& d, const tgt::BinLabelTargetDetector& source)
{
    ISeqLabelImg* src = source.getBinLabelOp();
    ISeqLabelImg* dst = d.getBinLabelOp();
    dst->setDataType(src->getDataType());
    d.setAreaThreshold(source.getMinArea(), source.getMaxArea());
    d.setBlackWhiteRatio(source.getBlackWhiteRatio());
    d.setAspectRatio(source.getAspectRatio());
    d.setIntensityThreshold(src->intensityThreshold);
    // dynamic_cast gives null when there is no input or the input is not an IImage, and d then
    // receives no image. Otherwise both detectors refer to the same image object.
    if (auto* image = dynamic_cast<IImage*>(src->getInput(0))) d.setImage(image);
}

// |a x + b y + c| of a normalised line.
double lineDistance(const Vector& line, const Vector& p)
{
    // The result is a distance in pixels only if a² + b² = 1. With the line (0.6, 0.8, -5) and the
    // point (5, 5) it is |3 + 4 - 5| = 2.
    return std::abs(line[0] * p[0] + line[1] * p[1] + line[2]);
}

}  // namespace

Rough3D::Rough3D() : Rough3D(false) {}

Rough3D::Rough3D(bool bOneThreadPerRoughDetection)
    : _bOneThreadPerRoughDetection(bOneThreadPerRoughDetection)
{
    DEPTHSPOT_TRACE("Rough3D::Rough3D(bOneThreadPerRoughDetection="
                    << (bOneThreadPerRoughDetection ? "true)" : "false)"));
}

// Members first take their default initialisers and copyFrom() then fills them in, so a field
// added to the class has to be added there as well.
Rough3D::Rough3D(Rough3D& other) { copyFrom(other); }

Rough3D& Rough3D::operator=(Rough3D const& other)
{
    if (this != &other) copyFrom(other);
    return *this;
}

Rough3D::~Rough3D() { DEPTHSPOT_TRACE("Rough3D::~Rough3D()"); }

// Copies the state member by member. The pending-image marks come along too, so a copy taken
// between setData() and doIt() still has that frame to process.
void Rough3D::copyFrom(Rough3D const& other)
{
    _imageSet = other._imageSet;
    for (int c = 0; c < 2; ++c) {
        _imageOrigin[c] = other._imageOrigin[c];
        _listRoi[c] = other._listRoi[c];
        // The detector is configured rather than assigned: it holds the labelling of its latest
        // region, which two objects scanning through one detector would overwrite for each other.
        configureLike(_binLabel[c], other._binLabel[c]);
        _filter2D[c] = other._filter2D[c];
        _corrector2D[c] = other._corrector2D[c];
        _refiner[c] = other._refiner[c];
        _listBlob2D[c] = other._listBlob2D[c];
        _listFineBlob2D[c] = other._listFineBlob2D[c];
        _regionTargets[c] = other._regionTargets[c];
        _regionMaxGrey[c] = other._regionMaxGrey[c];
        // A captured exception belongs to the source's own threaded pass and must not be rethrown
        // by the copy.
        _scanError[c] = nullptr;
    }
    _validate2D = other._validate2D;
    _validate3D = other._validate3D;
    _pairingModel = other._pairingModel;
    _triangulationModel = other._triangulationModel;
    _nDazzledCam = other._nDazzledCam;
    _nInvalid2DCam = other._nInvalid2DCam;
    _b3DValid = other._b3DValid;
    _listTarget3D = other._listTarget3D;
    _bOneThreadPerRoughDetection = other._bOneThreadPerRoughDetection;
}

void Rough3D::initBinLabel(BinLabelEncodingSize nSz, double bwRatio, double aspectRatio,
                           unsigned int blobMinArea, unsigned int blobMaxArea,
                           double fBinThreshold)
{
    DEPTHSPOT_TRACE("Rough3D::initBinLabel(nSz=" << static_cast<unsigned>(nSz)
                                                 << ", bwRatio=" << bwRatio
                                                 << ", aspectRatio=" << aspectRatio
                                                 << ", blobMinArea=" << blobMinArea
                                                 << ", blobMaxArea=" << blobMaxArea
                                                 << ", fBinThreshold=" << fBinThreshold << ")");
    // Tested before the loop, so a bad encoding size leaves both detectors as they were.
    if (nSz != BinLabel8Bits && nSz != BinLabel16Bits)
        DEPTHSPOT_THROW("! invalid binLabel encoding size " << static_cast<unsigned>(nSz)
                                                            << " !");
    for (auto& d : _binLabel) {
        d.getBinLabelOp()->setDataType(nSz == BinLabel8Bits ? IDataType::UChar
                                                            : IDataType::UShort);
        d.setBlackWhiteRatio(bwRatio);
        d.setAspectRatio(aspectRatio);
        d.setAreaThreshold(blobMinArea, blobMaxArea);
        d.setIntensityThreshold(fBinThreshold);
    }
}

void Rough3D::setPairingModel(boost::shared_ptr<vis::PtPairing2D2DKeepAll> p)
{
    DEPTHSPOT_TRACE("Rough3D::setPairingModel(...)");
    _pairingModel = std::move(p);
}

boost::shared_ptr<vis::PtPairing2D2DKeepAll> Rough3D::getPairingModel()
{
    DEPTHSPOT_TRACE("Rough3D::getPairingModel(...)");
    return _pairingModel;
}

void Rough3D::setTriangulationModel(boost::shared_ptr<Triangulator> p)
{
    DEPTHSPOT_TRACE("Rough3D::setTriangulationModel(...)");
    _triangulationModel = std::move(p);
}

void Rough3D::setImageOrigin(CamIdx camId, Ipp::Point<int> origin)
{
    DEPTHSPOT_TRACE("Rough3D::setImageOrigin(camId=" << static_cast<unsigned>(camId) << ", ...)");
    checkCam(camId);
    _imageOrigin[camId] = origin;
    // The origin is forwarded at this moment only. A corrector installed later through
    // set2DCorrector() is not given the stored origin, so the corrector has to be set first.
    if (_corrector2D[camId]) _corrector2D[camId]->setImageOrigin(origin);
}

void Rough3D::set2DFilter(CamIdx camId, boost::shared_ptr<Filter2DPos> p)
{
    DEPTHSPOT_TRACE("Rough3D::set2DFilter(camId=" << static_cast<unsigned>(camId) << ", ...)");
    checkCam(camId);
    _filter2D[camId] = std::move(p);
}

void Rough3D::setRefiner(CamIdx camId, boost::shared_ptr<tgt::SubPixelDetector> p)
{
    DEPTHSPOT_TRACE("Rough3D::setRefiner(camId=" << static_cast<unsigned>(camId) << ", ...)");
    checkCam(camId);
    // Unlike the filter and corrector setters, which accept null to switch their step off, a
    // refiner cannot be removed once set. doItFine() treats a camera that never got one as a
    // reason to skip the fine pass.
    if (!p) DEPTHSPOT_THROW("Incorrect Refiner for " << static_cast<unsigned>(camId));
    _refiner[camId] = std::move(p);
}

void Rough3D::set2DCorrector(CamIdx camId, boost::shared_ptr<BlobCorrection> p)
{
    DEPTHSPOT_TRACE("Rough3D::set2DCorrector(camId=" << static_cast<unsigned>(camId) << ", ...)");
    checkCam(camId);
    _corrector2D[camId] = std::move(p);
}

void Rough3D::set2DValidation(Blob2DListValidate v)
{
    DEPTHSPOT_TRACE("Rough3D::set2DValidation(...)");
    _validate2D = v;
}

void Rough3D::set3DValidation(boost::shared_ptr<Blob3DValidate> p)
{
    DEPTHSPOT_TRACE("Rough3D::set3DValidation(...)");
    _validate3D = std::move(p);
}

boost::shared_ptr<Blob3DValidate> Rough3D::get3DValidation()
{
    DEPTHSPOT_TRACE("Rough3D::get3DValidation()");
    return _validate3D;
}

// Both branches replace the camera's regions, so none survive from the previous frame. The
// detector and the refiner are given the bare pointer, so the image has to stay alive until doIt()
// and any doItFine() for this frame are done.
void Rough3D::setData(CamIdx camId, IImage* image, std::vector<tgt::ROI> rois)
{
    DEPTHSPOT_TRACE("Rough3D::setData(camId=" << static_cast<unsigned>(camId) << ", ...)");
    checkCam(camId);
    if (!image) DEPTHSPOT_THROW("Null image for camId " << static_cast<unsigned>(camId));
    _imageSet.set(camId);
    _binLabel[camId].setImage(image);
    if (rois.empty()) {
        image->resetCheck();
        Ipp::Point<int> origin(0, 0), size(image->getWidth(), image->getHeight());
        setFullRoi(camId, origin, size);
    } else {
        _listRoi[camId] = std::move(rois);
    }
    // A refiner gets its image here and nowhere else in this class, so setRefiner() has to come
    // before setData() for the fine pass to see the current frame.
    if (_refiner[camId]) _refiner[camId]->setImage(image);
}

void Rough3D::setFullRoi(CamIdx camId, Ipp::Point<int>&, Ipp::Point<int>& size)
{
    DEPTHSPOT_TRACE("Rough3D::setFullRoi(...)");
    // An image of 640 by 480 gives the single region {0, 0, 640, 480}. The origin argument is
    // unnamed and plays no part.
    _listRoi[camId] = {tgt::ROI{0, 0, size.x, size.y}};
}

std::vector<boost::shared_ptr<Blob2D>> Rough3D::getBlobList(CamIdx camId) const
{
    DEPTHSPOT_TRACE("Rough3D::getBlobList(camId=" << static_cast<unsigned>(camId) << ")");
    checkCam(camId);
    // The vector is a copy but its pointers are shared, so a later doItFine() changes the blobs a
    // caller got here.
    return _listBlob2D[camId];
}

bool Rough3D::isDazzled() const
{
    DEPTHSPOT_TRACE("Rough3D::isDazzled()");
    return _nDazzledCam < 2;
}

// Fills slot r of camera c's two result buffers, which the caller must have sized beforehand. It
// touches nothing of the other camera, and that is what allows one worker per camera without a
// lock.
void Rough3D::scanRegion(unsigned short c, std::size_t r)
{
    const tgt::ROI& roi = _listRoi[c][r];
    tgt::BinLabelTargetDetector& d = _binLabel[c];
    d.setROI(roi.left, roi.top, roi.right, roi.bottom);
    d.scan();
    std::vector<tgt::Target>& targets = _regionTargets[c][r];
    targets = d.getTargets();
    // The label operator holds this region's labelling only until the next
    // region is scanned.
    std::vector<double>& grey = _regionMaxGrey[c][r];
    grey.clear();
    // One grey value is pushed per target, in target order, because blobsOfRegion() reads both
    // buffers with the same index. The identity must be the text of an integer label, otherwise
    // lexical_cast throws.
    for (const auto& t : targets)
        grey.push_back(d.getBinLabelOp()->getBlob(boost::lexical_cast<int>(t.getIdentity())).maxGrey);
}

void Rough3D::blobsOfRegion(unsigned short c, std::size_t r)
{
    std::vector<boost::shared_ptr<Blob2D>> added;
    const std::vector<tgt::Target>& targets = _regionTargets[c][r];
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const tgt::Target& t = targets[i];
        // The name joins camera, region and target identity: target 7 of region 0 on camera 1
        // becomes "1_0_7". The region is needed because identities come from separate scans and
        // may recur.
        auto b = boost::make_shared<Blob2D>(std::to_string(c) + "_" + std::to_string(r) + "_" +
                                            t.getIdentity());
        b->setRoughData(t.getMainFeature().x, t.getMainFeature().y, t.width, t.height,
                        _regionMaxGrey[c][r][i]);
        b->stampFor3D();
        b->setValid();
        added.push_back(b);
    }
    // Fusing after each region, not once at the end, compares the new blobs with those already
    // gathered from earlier regions, so a target seen in two regions can be merged.
    fuseBlob2DLists(_listBlob2D[c], added, 3.0, false);
}

// The order matters: the filter judges uncorrected positions, the list validation runs on blobs
// the filter has already marked, and the correction comes last. Rejected blobs are marked with a
// cause and stay in the list at this step.
void Rough3D::filterValidateCorrect(unsigned short c)
{
    if (_filter2D[c])
        for (const auto& b : _listBlob2D[c]) {
            std::string cause;
            const Vector v = b->getAsVector();
            Ipp::Point<double> p(v[0], v[1]);
            if (!_filter2D[c]->valid(p, cause)) b->setNotValid(cause);
        }
    bool dazzled = false;
    const bool ok = _validate2D.validate(_listBlob2D[c], dazzled);
    // If both cameras are dazzled the later one processed, camera 1, is kept. isDazzled() needs no
    // more than a value below 2. _nInvalid2DCam works the same way.
    if (dazzled) _nDazzledCam = c;
    if (!ok) _nInvalid2DCam = c;
    if (_corrector2D[c]) _corrector2D[c]->correct(_listBlob2D[c]);
}

void Rough3D::roughScanForCam(unsigned short camId)
{
    DEPTHSPOT_TRACE("Rough3D::roughScanForCam(camId=" << camId << ")");
    const std::size_t n = _listRoi[camId].size();
    // assign() drops the previous frame's results and creates one empty slot per region before
    // scanRegion() writes into them.
    _regionTargets[camId].assign(n, {});
    _regionMaxGrey[camId].assign(n, {});
    for (std::size_t r = 0; r < n; ++r) scanRegion(camId, r);
}

// Appends to the camera's blob list, which doIt() empties at the start of a frame, and must follow
// that camera's scan.
void Rough3D::processRoughScanResultsForCam(unsigned short camId)
{
    DEPTHSPOT_TRACE("Rough3D::processRoughScanResultsForCam(camId=" << camId << ")");
    for (std::size_t r = 0; r < _regionTargets[camId].size(); ++r) blobsOfRegion(camId, r);
    filterValidateCorrect(camId);
}

void Rough3D::doItRoughForCam(unsigned short camId)
{
    DEPTHSPOT_TRACE("Rough3D::doItRoughForCam(camId=" << camId << ")");
    const std::size_t n = _listRoi[camId].size();
    _regionTargets[camId].assign(n, {});
    _regionMaxGrey[camId].assign(n, {});
    for (std::size_t r = 0; r < n; ++r) {
        scanRegion(camId, r);
        blobsOfRegion(camId, r);
    }
    filterValidateCorrect(camId);
}

std::thread Rough3D::launchRoughScan(unsigned short camId)
{
    // An exception that escapes a thread function ends the program through std::terminate, so it
    // is stored for roughPass() to rethrow after the join. The lambda uses this object, which
    // therefore has to outlive the thread.
    return std::thread([this, camId] {
        try {
            roughScanForCam(camId);
        } catch (...) {
            _scanError[camId] = std::current_exception();
        }
    });
}

// Runs the scans on two workers or one after the other, with the same outcome for the caller. Blob
// building and validation stay on this thread in both modes.
void Rough3D::roughPass()
{
    if (_bOneThreadPerRoughDetection) {
        _scanError[0] = _scanError[1] = nullptr;
        std::thread workers[2];
        bool launched = true;
        for (unsigned short c = 0; c < 2 && launched; ++c) {
            try {
                workers[c] = launchRoughScan(c);
            } catch (const std::system_error&) {
                // If a worker cannot be started, the loop ends and any worker already running is
                // joined below. Its results are dropped, since the sequential pass scans both
                // cameras again and resets the buffers.
                launched = false;
            }
        }
        for (auto& w : workers)
            if (w.joinable()) w.join();
        if (launched) {
            // As in sequential mode: camera 0's failure first, and camera 0's
            // results are in before camera 1's failure leaves.
            const std::exception_ptr e0 = _scanError[0], e1 = _scanError[1];
            _scanError[0] = _scanError[1] = nullptr;
            if (e0) std::rethrow_exception(e0);
            processRoughScanResultsForCam(0);
            if (e1) std::rethrow_exception(e1);
            processRoughScanResultsForCam(1);
            return;
        }
        LOG4CPLUS_ERROR(g_depthSpotLogger, "Rough3D::doIt could not launch 2D thread ");
        // The object stays sequential for later frames too, instead of retrying and logging on
        // each one.
        _bOneThreadPerRoughDetection = false;
    }
    for (unsigned short c = 0; c < 2; ++c) {
        roughScanForCam(c);
        processRoughScanResultsForCam(c);
    }
}

// Stores the error in both directions: p0 against the line that p1 casts in image 0, and p1
// against the line that p0 casts in image 1. The two values generally differ, so callers compare
// both with the threshold.
void Rough3D::pairingErrors(Target3DHistory& t, Blob2D& b0, Blob2D& b1) const
{
    const Vector p0 = b0.getAsVector(), p1 = b1.getAsVector();
    Vector l1, l0;
    _pairingModel->getEpLine(p0, l1);
    _pairingModel->getEpLineSecond(p1, l0);
    t.setPairingError(CamIdx0, CamIdx1, lineDistance(l0, p0));
    t.setPairingError(CamIdx1, CamIdx0, lineDistance(l1, p1));
}

bool Rough3D::doIt(std::vector<boost::shared_ptr<Target3DHistory>>& targets)
{
    DEPTHSPOT_TRACE("Rough3D::doIt(...)");
    // With no new image since the last run, the previous targets and verdict are returned without
    // scanning. One pending image is enough to run both cameras.
    if (_imageSet.none()) {
        targets = _listTarget3D;
        return _b3DValid;
    }
    _listBlob2D[0].clear();
    _listBlob2D[1].clear();
    _imageSet.reset();
    // Cleared before anything can throw, so after a failed run validate3D() returns false and
    // doItFine() returns at once.
    _b3DValid = false;
    if (!_pairingModel) DEPTHSPOT_THROW("No pairing model set");
    if (!_triangulationModel) DEPTHSPOT_THROW("No triangulation model set");
    _listTarget3D.clear();
    _nInvalid2DCam = 2;
    _nDazzledCam = 2;

    roughPass();
    if (_nInvalid2DCam != 2) {
        targets = _listTarget3D;
        return false;
    }

    vis::PtPairing2D2DKeepAll& pairing = *_pairingModel;
    pairing._points0.clear();
    pairing._points1.clear();
    // Blobs are pushed in list order, so an index in the pairing result is also an index into
    // _listBlob2D.
    for (const auto& b : _listBlob2D[0]) pairing._points0.push_back(b->getAsVector());
    for (const auto& b : _listBlob2D[1]) pairing._points1.push_back(b->getAsVector());
    // The threshold is put back after pair(), so a change made during pairing cannot reach the
    // next frame or the limit doItFine() reads.
    const double threshold = pairing.getThreshold();
    pairing.pair();
    pairing.setThreshold(threshold);
    const std::vector<std::vector<unsigned int>> ind1 = pairing._pairs0;
    if (ind1.size() != _listBlob2D[0].size()) DEPTHSPOT_THROW("ind1.size() == _listBlob2D[0].size()");

    // Each candidate pair becomes its own target. If ind1 is {{0, 2}, {}}, camera 0's first blob
    // yields two targets, with camera 1's blobs 0 and 2, and its second blob yields none.
    for (std::size_t i = 0; i < ind1.size(); ++i) {
        const boost::shared_ptr<Blob2D>& b0 = _listBlob2D[0][i];
        for (unsigned int j : ind1[i]) {
            const boost::shared_ptr<Blob2D>& b1 = _listBlob2D[1].at(j);
            auto t = boost::make_shared<Target3DHistory>();
            t->setBlob(CamIdx0, b0, static_cast<unsigned>(b0->getHistory().size()));
            t->setBlob(CamIdx1, b1, static_cast<unsigned>(b1->getHistory().size()));
            pairingErrors(*t, *b0, *b1);
            _listTarget3D.push_back(t);
        }
    }
    // The full count: a 16-bit one would wrap past 65 535 candidates.
    if (_listTarget3D.size() < _validate2D.getMinLimit()) {
        // The caller still gets the candidates, but they have not been triangulated, and _b3DValid
        // stays false.
        targets = _listTarget3D;
        return false;
    }
    _triangulationModel->doIt(_listTarget3D);
    // Assigned after triangulation so that changes to the list are included. The pointers are
    // shared, so the caller's targets also show what doItFine() does later.
    targets = _listTarget3D;
    _b3DValid = !_listTarget3D.empty();
    return _b3DValid;
}

// Can only lower the verdict. Without a validator the result of doIt() stands, and once false it
// stays false until another doIt() succeeds.
bool Rough3D::validate3D()
{
    DEPTHSPOT_TRACE("Rough3D::validate3D()");
    if (_b3DValid && _validate3D && !_validate3D->validate(_listTarget3D)) _b3DValid = false;
    return _b3DValid;
}

bool Rough3D::isSelected(Target3DHistory& t, bool bAll) const
{
    return t.isValid() && (bAll || t.isAssociated());
}

void Rough3D::doItFine(bool bAll)
{
    DEPTHSPOT_TRACE("Rough3D::doItFine(bAll=" << (bAll ? "true" : "false") << ")");
    if (!_b3DValid || !_refiner[0] || !_refiner[1]) return;
    _listFineBlob2D[0].clear();
    _listFineBlob2D[1].clear();
    // The selection is made once: refinement and triangulation change the
    // targets' validity.
    std::vector<boost::shared_ptr<Target3DHistory>> selected;
    for (const auto& t : _listTarget3D) {
        if (!isSelected(*t, bAll)) continue;
        selected.push_back(t);
        // A blob shared by several selected targets is refined once.
        for (unsigned c = 0; c < 2; ++c) {
            const boost::shared_ptr<Blob2D> b = t->getBlob(static_cast<CamIdx>(c));
            auto& list = _listFineBlob2D[c];
            if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
        }
    }
    doItFineForCam(0);
    doItFineForCam(1);

    const double tau = _pairingModel->getThreshold();
    for (const auto& t : selected) {
        const boost::shared_ptr<Blob2D> b0 = t->getBlob(CamIdx0), b1 = t->getBlob(CamIdx1);
        // Blobs can be shared, so one failed refinement invalidates every selected target that
        // uses that blob.
        if (!b0->isValid() || !b1->isValid()) {
            t->setStatus(FineValid, false);
            t->setNotValid("Fine blobs failed");
            continue;
        }
        // The history marks and pairing errors are renewed because refinement has changed the
        // blobs since doIt() recorded them.
        t->newTarget();
        t->setBlobHistoryIdx(CamIdx0, static_cast<unsigned>(b0->getHistory().size()));
        t->setBlobHistoryIdx(CamIdx1, static_cast<unsigned>(b1->getHistory().size()));
        pairingErrors(*t, *b0, *b1);
        // An error equal to tau passes. With tau 1.5 and errors 0.8 and 2.1, the first test
        // passes, the second rejects the target as "Bad fine ep0to1", and it is not triangulated
        // again.
        if (t->getPairingError(CamIdx0, CamIdx1) > tau) {
            t->setStatus(FineValid, false);
            t->setNotValid("Bad fine ep1to0");
        } else if (t->getPairingError(CamIdx1, CamIdx0) > tau) {
            t->setStatus(FineValid, false);
            t->setNotValid("Bad fine ep0to1");
        } else {
            _triangulationModel->doTarget(t);
        }
    }
}

void Rough3D::doItFineForCam(unsigned short camId)
{
    DEPTHSPOT_TRACE("Rough3D::doItFineForCam(camId=" << camId << ")");
    tgt::SubPixelDetector& refiner = *_refiner[camId];
    for (const auto& b : _listFineBlob2D[camId]) {
        const Ipp::Point<double> c0 = b->getInitialCenter(), size = b->getSize();
        refiner.initCenter(c0.x, c0.y);
        refiner.initSize(size.x, size.y);
        if (refiner.detect()) {
            double x = 0, y = 0;
            refiner.getSubPixelPos(x, y);
            const double* cov = refiner.getCenterCov().data();
            // Entries 0 and 3 are the diagonal of a 2 by 2 covariance, the variances of x and y.
            // Their roots are the standard deviations: 0.04 gives 0.2 pixels.
            b->setFineEstim(x, y, std::sqrt(cov[0]), std::sqrt(cov[3]));
            b->setValid();
            b->stampFor3D();
        } else {
            const Vector c = b->getAsVector();
            // A failed refinement still records a fine estimate, at the current position with zero
            // deviations, and the blob is then marked invalid.
            b->setFineEstim(c[0], c[1], 0.0, 0.0);
            b->setNotValid("SubPixel failed");
        }
        // Blobs that already failed skip the filter, which keeps "SubPixel failed" as their cause.
        // As in the rough pass, the filter sees the position before correction.
        if (_filter2D[camId] && b->isValid()) {
            std::string cause;
            const Vector v = b->getAsVector();
            Ipp::Point<double> p(v[0], v[1]);
            if (!_filter2D[camId]->valid(p, cause)) b->setNotValid(cause);
        }
        if (_corrector2D[camId]) _corrector2D[camId]->correct(b);
    }
}

}  // namespace ocip
