/*
 * Locates target blobs in a pair of images, refines their centres to sub-pixel precision, corrects
 * the points for each camera, and keeps the camera geometry and rigid bodies. The work is lazy:
 * status bits record which stage is up to date, setters drop the bits of stages they affect, and
 * queries such as getNbBlobs rerun a stage whose bit is missing. Data flows from setImages through
 * detection2D to the fit queue, then to correctPoint. An index is either a blob (rough) index or a
 * sub-pixel index that skips failed fits; the two must not be mixed. resetDetection parks a
 * finished pair's storage for reuse.
 */
#include "bodies/posefinder/PoseFinder.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <sstream>

#include "bodies/posefinder/PoseFinderError.h"
#include "bodies/posefinder/PoseFinderTrace.h"
#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "library/processing/math/KeptNodes.h"
#include "library/processing/math/LMSolver.h"
#include "platform/lensmodel/DistoCorrection.h"
#include "platform/pixops/IImage.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/SubPixelCtrl.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/Point3DProj.h"

namespace rbL {

using detail::detectionStatusLogger;
using detail::traceOn;

// The sizes given here, 6 for the stereo vector and 10 for each camera vector, are the ones
// setCamerasRigidTransform and setCameraParams insist on later, so readers can index these vectors
// before any parameter has been set.
PoseFinder::PoseFinder()
    : _vImageFilter2D(2),
      _vStereoParams(6),
      _ptPairing(0.2)
{
    PF_TRACE("PoseFinder()");
    for (int i = 0; i < 2; ++i) {
        // A separate Vector is built for each camera, so the two never start out on shared
        // storage.
        _vCamParams[i] = Vector(10);
        _binLabelDetector[i].getBinLabelOp()->setDataType(IDataType::UChar);
    }
}

// freeEstmTargets moves the blocks still in use to the spare list, so the loop below is the one
// place that releases them. They are released with delete[], so a block put in either list must
// come from new[].
PoseFinder::~PoseFinder()
{
    PF_TRACE("~PoseFinder()");
    freeEstmTargets();
    for (double* p : _spareEstmTargets) delete[] p;
}

// Despite the name nothing is released here: the blocks change lists and the destructor releases
// them. A second call in a row finds the list empty and does nothing.
void PoseFinder::freeEstmTargets()
{
    PF_TRACE("freeEstmTargets()");
    // Their blocks kept for the next pair's targets.
    for (double* p : _vEstmTargets)
        if (p) _spareEstmTargets.push_back(p);
    // Emptied rather than left with null entries, so that no reader (the
    // state dump among them) meets a freed target.
    _vEstmTargets.clear();
    // Emptied together with the targets, so no flag outlives the target list it was filled for.
    _vIsEstmTargetInPlanes.clear();
}

// Drops the results of every stage after labelling, for both images. The labelling bits themselves
// are left alone: a setter that changes what a scan would find also drops bit 1 of _statusBinLabel
// for its image.
void PoseFinder::resetStatusDetection2D()
{
    PF_TRACE("resetStatusDetection2D()");
    _statusGaussModel[0].reset();
    _statusGaussModel[1].reset();
    // Bits 0 to 2 say that camera 0, camera 1 and the rigid transform have been given. They are
    // inputs and not results, so bit 3 alone is dropped.
    _statusPairing2D2D.reset(3);
    _statusTriangulation.reset();
    // Bit 0 says the rigid bodies have been given and survives; bits 1 to 3 belong to the
    // identification results.
    _statusIdentification.reset(1).reset(2).reset(3);
}

// Leaves _statusGaussModel untouched, so a caller that changed one image's fit settings can drop
// that image's bit alone and the other image keeps its fits.
void PoseFinder::resetStatusGaussModel()
{
    PF_TRACE("resetStatusGaussModel()");
    _statusPairing2D2D.reset(3);
    _statusTriangulation.reset();
    _statusIdentification.reset(1).reset(2).reset(3);
}

// For changes of camera geometry: blobs and fits depend on the images alone and remain valid,
// while everything from pairing onwards has to be computed again.
void PoseFinder::resetStatusPairing2D2D()
{
    PF_TRACE("resetStatusPairing2D2D()");
    _statusPairing2D2D.reset(3);
    _statusTriangulation.reset();
    _statusIdentification.reset(1).reset(2).reset(3);
}

// Both pointers are tested before anything is stored, so a null image leaves the previous pair in
// force. The images are held by pointer and read again by detection2D and the fits, so they must
// outlive those calls.
void PoseFinder::setImages(IImage* image0, IImage* image1)
{
    PF_TRACE("setImages(...)");
    if (image0 == nullptr || image1 == nullptr) POSEFINDER_THROW("Image is NULL!");
    IImage* images[2] = {image0, image1};
    for (int i = 0; i < 2; ++i) {
        _pImages[i] = images[i];
        const ISize size = images[i]->getSize();
        // The lower right corner of the area of interest is moved to the image's own size, so a
        // narrower area has to be set after setImages and not before it. The upper left corner
        // keeps its value.
        _xLowerRight[i] = size.width;
        _yLowerRight[i] = size.height;
        _binLabelDetector[i].setImage(images[i]);
        // Bit 0 means an image is present, bit 1 that its blobs are found. Setting one and
        // dropping the other makes the next query scan the new image.
        _statusBinLabel[i].set(0).reset(1);
        // A queue left open for the previous pair is closed, so a later takeFits returns at once
        // until the fits are opened again on the new blobs.
        _fitQueue[i].open.store(false, std::memory_order_relaxed);
    }
    resetStatusDetection2D();
}

namespace {

// Empties maps into parked, whole (node by node when parked holds some).
template <class Map>
void parkMaps(std::vector<Map>& maps, std::vector<Map>& parked)
{
    // With parked empty, the swap hands all the maps over in one step and leaves maps empty, so
    // the next call has nothing to do. Otherwise parked keeps what it has and the maps are emptied
    // one by one.
    if (parked.empty()) maps.swap(parked);
    keptClearAll(maps);
}

}  // namespace

// Forgets everything found in the current pair while keeping the settings, the camera parameters
// and the rigid bodies. Lists whose storage is worth keeping are parked and the others simply
// cleared.
void PoseFinder::resetDetection()
{
    PF_TRACE("resetDetection()");
    // Every bit goes, bit 0 included, so setImages has to be called before the next detection;
    // otherwise detection2D throws.
    for (int i = 0; i < 2; ++i) _statusBinLabel[i].reset();
    resetStatusDetection2D();
    for (int i = 0; i < 2; ++i) {
        _vTargets2D[i].clear();
        _vInvalidTargets2D[i].clear();
        parkPoints(_vRoughPoint2D[i], _keptPoints[kRough][i]);
        keptClear(_mInd2DRoughToSubPixel[i]);
        keptClear(_mInd2DSubPixelToRough[i]);
        keptClear(_mCorresp2DTgtBlob[i]);
        keptClear(_mCorrespInvalid2DTgtBlob[i]);
        _vTargetCov[i].clear();
        parkPoints(_vPoint2DAfterDisto[i], _keptPoints[kDisto][i]);
        parkPoints(_vPoint2DAfterTemp[i], _keptPoints[kTemp][i]);
        parkPoints(_vPoint2DAfterResidual[i], _keptPoints[kResidual][i]);
        parkPoints(_vPoint2DAfterBias[i], _keptPoints[kBias][i]);
        _nbValidGaussTargets[i] = 0;
        // Must come before the list of lists is filled again, since it is what hands the inner
        // lists to the spare pool.
        emptyCoupleLists(i);
        _vFromCoupleToSubPixel[i].clear();
        parkPoints(_vCouple2D[i], _keptPoints[kCouple][i]);
        parkMaps(_vNominEstmAfterIdentification[i], _parkedAfterIdentification[i]);
        parkMaps(_vNominEstmAfterValidateOrientation[i], _parkedAfterValidateOrientation[i]);
    }
    parkPoints(_vParallax, _keptParallax);
    // Done along with the couple and 3D index lists cleared below, so that no index is left
    // pointing at a target that is gone.
    freeEstmTargets();
    _isCoupleTriangulated.clear();
    _vFromCoupleTo3D.clear();
    _vFrom3DToCouple.clear();
    _isRbIdentified.clear();
    _isRbOrientationValid.clear();
    parkMaps(_vNominEstmCple, _parkedCple);
    keptClearAll(_vSolutions);
    // A body's pose memo holds within one pair only.
    for (PoseMemo& memo : _poseMemo) memo.body = nullptr;
    _retroLinesWhole = false;
}

// Keeps the longer of the two lists and empties the other. With 12 points in list and 8 in kept,
// the 12 are parked and the 8 destroyed; with 5 in list, the 8 stay parked and the 5 are
// destroyed. In both cases list ends up empty.
void PoseFinder::parkPoints(std::vector<Vector>& list, std::vector<Vector>& kept)
{
    if (list.size() > kept.size()) list.swap(kept);
    list.clear();
}

// Makes list exactly n vectors of dim zeros, reusing parked vectors where it can. With list empty,
// 8 vectors parked and n = 5, the 8 are taken back, cut to 5 and zeroed; with n = 10, the 8 are
// zeroed and 2 new ones are added.
void PoseFinder::zeroPoints(std::vector<Vector>& list, std::size_t n, unsigned int dim,
                            std::vector<Vector>& kept)
{
    // Parked vectors are taken only when list has none of its own; kept is then left empty until
    // the next parkPoints.
    if (list.empty()) list.swap(kept);
    // Cut before the zeroing loop, so no time goes into vectors about to be dropped.
    if (list.size() > n) list.resize(n);
    for (Vector& v : list) {
        if (v.size() != dim) {
            // A vector parked with another dimension cannot be reused and is replaced by a new
            // one.
            v = Vector(dim);
        } else {
            // A shared storage is left to its other holders.
            double* p = v.data();
            for (unsigned int k = 0; k < dim; ++k) p[k] = 0.0;
        }
    }
    // Reserving once keeps the loop below from moving the vectors already in place each time the
    // list would have grown.
    list.reserve(n);
    while (list.size() < n) list.emplace_back(dim);
}

// Hands the inner lists of one image to the spare pool. They are cleared first, so whatever takes
// a list from the pool finds it empty.
void PoseFinder::emptyCoupleLists(int image)
{
    for (auto& list : _vFromSubPixelToCouple[image]) {
        list.clear();
        _spareCoupleLists.push_back(std::move(list));
    }
    // What remains at this point are the moved-from shells, which hold nothing worth keeping.
    _vFromSubPixelToCouple[image].clear();
}

// Sets the ten parameters of camera 0 or 1. When a distortion correction with defined parameters
// is present, only elements 2 and 3 of the argument count: they are written into the correction,
// and the ten values stored here are then read back from it.
void PoseFinder::setCameraParams(unsigned char idCamera, const Vector& vCamParam)
{
    PF_TRACE("setCameraParams(idCamera=" << static_cast<int>(idCamera)
                                         << ", vCamParam(size=" << vCamParam.size() << "))");
    if (idCamera > 1) POSEFINDER_THROW("Id Camera is not valid!");
    if (vCamParam.size() != 10) POSEFINDER_THROW("Bad Camera Parameters size !");
    if (_pDistoCorrection != nullptr && _pDistoCorrection->isParamDefined()) {
        // Must come before the parameters are read back below, so that the copy includes the new
        // values.
        _pDistoCorrection->setCuAndCv(vCamParam[2], vCamParam[3], idCamera);
        const Vector& own = idCamera == 0 ? _pDistoCorrection->getCam0Params()
                                          : _pDistoCorrection->getCam1Params();
        // Copied value by value into a fresh Vector, so the stored parameters do not hang on the
        // storage of the correction object.
        Vector params(10);
        for (int k = 0; k < 10; ++k) params[k] = own[k];
        _vCamParams[idCamera] = params;
    } else {
        _vCamParams[idCamera] = vCamParam;
    }
    // The camera's number is also its bit number here. The reset that follows drops bit 3 alone,
    // so this mark survives it.
    _statusPairing2D2D.set(idCamera);
    resetStatusPairing2D2D();
}

// Stores the same transform in two forms that must stay in step: the six values go to the
// triangulation, the matrix carries a point from camera 0's frame into camera 1's. Changing one
// without the other would make the two disagree.
void PoseFinder::setCamerasRigidTransform(const Vector& vStereoParam)
{
    PF_TRACE("setCamerasRigidTransform(vStereoParam(size=" << vStereoParam.size() << "))");
    if (vStereoParam.size() != 6) POSEFINDER_THROW("Bad Stereo Parameters size!");
    if (traceOn()) {
        std::ostringstream out;
        out << "setCamerasRigidTransform() to ";
        // The separator comes before every value but the first, so the list reads "a, b, c" with
        // no trailing comma.
        for (int k = 0; k < 6; ++k) out << (k ? ", " : "") << vStereoParam[k];
        LOG4CPLUS_TRACE(g_poseFinderLogger, out.str());
    }
    _vStereoParams = vStereoParam;
    _stereoTransform = MatrixTH(vStereoParam[0], vStereoParam[1], vStereoParam[2],
                                vStereoParam[3], vStereoParam[4], vStereoParam[5]);
    _statusPairing2D2D.set(2).reset(3);
    resetStatusPairing2D2D();
}

void PoseFinder::getCamerasRigidTransform(Vector& vStereoParam)
{
    PF_TRACE("getCamerasRigidTransform(...)");
    vStereoParam = _vStereoParams;
}

// Restores the map from id to position out of the list in force. It relies on the list holding no
// null pointer and no repeated id, which setRigidBodies checks before it replaces the list.
void PoseFinder::rebuildRigidBodyIds()
{
    _mRigidBodies.clear();
    for (unsigned int k = 0; k < _vRigidBodies.size(); ++k)
        _mRigidBodies[_vRigidBodies[k]->getId()] = k;
}

// Replaces the whole set or nothing: every body is checked before the list, the occultation flags
// and the evaluations are touched. Positions are shared by these three lists and are what the id
// map stores, so they must always be filled together.
void PoseFinder::setRigidBodies(const std::vector<boost::shared_ptr<Rb::Stiffset>>& vRbs,
                                const std::vector<bool>& vOccultation)
{
    PF_TRACE("setRigidBodies(vRbs(size=" << vRbs.size() << "))");
    if (vRbs.empty()) POSEFINDER_THROW(" RigidBodies vector is empty !");
    // An empty flag list is allowed and means that no body is marked; otherwise there must be one
    // flag for each body.
    if (!vOccultation.empty() && vOccultation.size() != vRbs.size())
        throw Error(__LINE__, __FILE__, "vOccultation.empty() || (vOccultation.size() == vRbs.size())",
                    &g_poseFinderLogger, 40000);
    // The map itself serves to spot duplicates while the bodies are checked, so it is overwritten
    // before the outcome is known. That is why a failure has to rebuild it.
    _mRigidBodies.clear();
    for (unsigned int k = 0; k < vRbs.size(); ++k) {
        // The null test comes first because the other two read through the pointer. Fewer than
        // three targets are refused since three points not on one line are the least that fix a
        // position and an orientation in space.
        const char* fault = nullptr;
        if (!vRbs[k])
            fault = " Stiffset NULL!";
        else if (_mRigidBodies.count(vRbs[k]->getId()) != 0)
            fault = " Stiffset exist!";
        else if (vRbs[k]->getNbTargets() < 3)
            fault = " Less than 3 targets!";
        // Suppose A and B are in force and the new list is C, C. At k = 1 the map holds C alone;
        // the rebuild brings back A and B from _vRigidBodies, which has not changed.
        if (fault != nullptr) {
            // Lookups keep addressing the set in force.
            rebuildRigidBodyIds();
            POSEFINDER_THROW(fault);
        }
        _mRigidBodies[vRbs[k]->getId()] = k;
    }
    _vRigidBodies = vRbs;
    _vOccultation.clear();
    // Evaluations start afresh with each set, even for a body that was already in the previous
    // one.
    _vRbEval.clear();
    for (unsigned int k = 0; k < vRbs.size(); ++k) {
        _vOccultation.push_back(vOccultation.empty() ? false : bool(vOccultation[k]));
        _vRbEval.emplace_back();
    }
    // Marks the bodies as given and drops the identification made with the former ones. Detection
    // and pairing do not depend on the bodies and stay valid.
    _statusIdentification.set(0).reset(1).reset(2).reset(3);
}

// Bit 0 is set here too, so an emptied list counts as given, although setRigidBodies refuses an
// empty one.
void PoseFinder::clearRigidBodies()
{
    PF_TRACE("clearRigidBodies()");
    _mRigidBodies.clear();
    _vRigidBodies.clear();
    _vOccultation.clear();
    _vRbEval.clear();
    _statusIdentification.set(0).reset(1).reset(2).reset(3);
}

// The pointers are shared, not the bodies copied: a change the caller makes to a body is seen here
// as well.
void PoseFinder::getRigidBodies(std::vector<boost::shared_ptr<Rb::Stiffset>>& vRbs) const
{
    PF_TRACE("getRigidBodies(...)");
    vRbs = _vRigidBodies;
}

// An unknown id gives an empty pointer and no error, so the caller has to test the result;
// getRbEval throws in the same case.
boost::shared_ptr<Rb::Stiffset> PoseFinder::getStiffset(const std::string& id) const
{
    PF_TRACE("getStiffset(...)");
    const auto it = _mRigidBodies.find(id);
    if (it == _mRigidBodies.end()) return {};
    return _vRigidBodies[it->second];
}

// The reference points into _vRbEval and is lost as soon as setRigidBodies or clearRigidBodies
// empties that list.
Rb::RBEval& PoseFinder::getRbEval(const std::string& id)
{
    const auto it = _mRigidBodies.find(id);
    if (it == _mRigidBodies.end()) POSEFINDER_THROW("Id. rigid body not exists !");
    return _vRbEval[it->second];
}

// Reports the status bit and nothing more; unlike the blob queries it never starts the stage it
// asks about.
bool PoseFinder::isIdentificationDone() const
{
    PF_TRACE("isIdentificationDone()");
    return _statusIdentification.test(1);
}

}  // namespace rbL

namespace rbL {

namespace {

// One dump line at ERROR, built only when ERROR is on.
#define PF_DUMP(streamed)                                                            \
    do {                                                                             \
        if (g_poseFinderLogger.isEnabledFor(log4cplus::ERROR_LOG_LEVEL)) {           \
            std::ostringstream pfDumpOut_;                                           \
            pfDumpOut_ << streamed;                                                  \
            g_poseFinderLogger.forcedLog(log4cplus::ERROR_LOG_LEVEL, pfDumpOut_.str(), \
                                         __FILE__, __LINE__);                        \
        }                                                                            \
    } while (false)

// PF_DUMP expands to a single do-while statement, so it can stand alone as the body of the loop
// below. Its arguments are not evaluated when ERROR is off.
void dumpIndexMap(const char* name, const IndexMap& m)
{
    PF_DUMP(" " << name << ".size()= " << m.size());
    for (const auto& e : m) PF_DUMP("   " << e.first << " , " << e.second);
}

// Value needs no more than a stream operator. A vector<bool> works too, because indexing a const
// one yields a plain bool.
template <class Value>
void dumpIndexed(const char* name, const std::vector<Value>& v)
{
    PF_DUMP(" " << name << ".size()= " << v.size());
    for (std::size_t k = 0; k < v.size(); ++k)
        PF_DUMP("   [" << static_cast<long>(k) << "]= " << v[k]);
}

// Writes an index line for each map, even an empty one, so that positions in the list can be read
// off the dump.
template <class Map>
void dumpMaps(const char* name, const std::vector<Map>& v)
{
    PF_DUMP(" " << name << ".size()= " << v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
        PF_DUMP("    [" << static_cast<long>(k) << "]");
        for (const auto& e : v[k]) PF_DUMP("       " << e.first << " , " << e.second);
    }
}

}  // namespace

// Prints the whole state as it stands: settings first, then status bits and counts, then the index
// lists. It runs no stage, so lists may be empty or belong to a stage whose bit is dropped.
// mappedIndex calls it when an index has no match, to leave the context in the log.
void PoseFinder::LogPoseFinderState() const
{
    PF_DUMP(" _bUseReferentialCam0= " << _bUseReferentialCam0);
    PF_DUMP(" _bPlaneControl= " << _bPlaneControl);
    PF_DUMP(" _fNearPlane= " << _fNearPlane);
    PF_DUMP(" _fFarPlane= " << _fFarPlane);
    PF_DUMP(" _bEccentricityCorrection= " << _bEccentricityCorrection);
    PF_DUMP(" _bSphereBiasCorrection= " << _bSphereBiasCorrection);
    PF_DUMP(" _bMaskBiasCorrection= " << _bMaskBiasCorrection);
    PF_DUMP(" _bUseGaussModel= " << _bUseGaussModel << " _eGaussModelType= " << _eGaussModelType);
    PF_DUMP(" _nbMaxBlobs= " << _nbMaxBlobs);
    PF_DUMP(" _fTargetMaskThickness= " << _fTargetMaskThickness);
    PF_DUMP(" _parallaxThreshold= " << _parallaxThreshold);
    PF_DUMP(" _blobMaxArea[0]= " << _blobMaxArea[0] << " _blobMaxArea[1]= " << _blobMaxArea[1]);
    PF_DUMP(" _blobMinArea[0]= " << _blobMinArea[0] << " _blobMinArea[1]= " << _blobMinArea[1]);
    PF_DUMP(" _binThreshold[0]= " << _binThreshold[0] << " _binThreshold[1]= " << _binThreshold[1]);
    PF_DUMP(" _distIdentifierThreshold= " << _distIdentifierThreshold);
    PF_DUMP(" _angleIdentifierThreshold= " << _angleIdentifierThreshold);
    PF_DUMP(" _pairing2D2DThreshold= " << _pairing2D2DThreshold);
    PF_DUMP(" _nBinLabelEncodingSize= " << _nBinLabelEncodingSize);
    PF_DUMP(" _statusBinLabel[0]= " << _statusBinLabel[0] << " _statusBinLabel[1]= "
                                    << _statusBinLabel[1]);
    PF_DUMP(" _statusGaussModel[0]= " << _statusGaussModel[0] << " _statusGaussModel[1]= "
                                      << _statusGaussModel[1]);
    PF_DUMP(" _statusPairing2D2D= " << _statusPairing2D2D);
    PF_DUMP(" _statusTriangulation= " << _statusTriangulation);
    PF_DUMP(" _statusIdentification= " << _statusIdentification);
    PF_DUMP(" _biSCameraDazzled[0]= " << _biSCameraDazzled[0] << " _biSCameraDazzled[1]= "
                                      << _biSCameraDazzled[1]);
    PF_DUMP(" _nbValidGaussTargets[0]= " << _nbValidGaussTargets[0]
                                         << " _nbValidGaussTargets[1]= " << _nbValidGaussTargets[1]);
    PF_DUMP(" _nbDetectedBlobs[0]= " << _nbDetectedBlobs[0] << " _nbDetectedBlobs[1]= "
                                     << _nbDetectedBlobs[1]);
    PF_DUMP(" _nbTriangTargets= " << _nbTriangTargets);
    PF_DUMP(" _nbPairs= " << _nbPairs);

    dumpIndexMap("_mInd2DRoughToSubPixel[0]", _mInd2DRoughToSubPixel[0]);
    dumpIndexMap("_mInd2DRoughToSubPixel[1]", _mInd2DRoughToSubPixel[1]);
    dumpIndexMap("_mInd2DSubPixelToRough[0]", _mInd2DSubPixelToRough[0]);
    dumpIndexMap("_mInd2DSubPixelToRough[1]", _mInd2DSubPixelToRough[1]);
    dumpIndexMap("_mCorresp2DTgtBlob[0]", _mCorresp2DTgtBlob[0]);
    dumpIndexMap("_mCorresp2DTgtBlob[1]", _mCorresp2DTgtBlob[1]);
    dumpIndexMap("_mCorrespInvalid2DTgtBlob[0]", _mCorrespInvalid2DTgtBlob[0]);
    dumpIndexMap("_mCorrespInvalid2DTgtBlob[1]", _mCorrespInvalid2DTgtBlob[1]);

    PF_DUMP(" _vEstmTargets.size()= " << _vEstmTargets.size());
    // Null entries are passed over, so the printed positions can have gaps while the size above
    // counts every entry.
    for (std::size_t k = 0; k < _vEstmTargets.size(); ++k)
        if (_vEstmTargets[k] != nullptr)
            PF_DUMP("   [" << static_cast<long>(k) << "] "
                       << "X= " << _vEstmTargets[k][0] << " Y= " << _vEstmTargets[k][1]
                       << " Z= " << _vEstmTargets[k][2]);
    PF_DUMP(" _vIsEstmTargetInPlanes.size()= " << _vIsEstmTargetInPlanes.size());
    for (bool b : _vIsEstmTargetInPlanes) PF_DUMP("   B= " << b);

    for (int i = 0; i < 2; ++i) {
        const auto& v = _vFromSubPixelToCouple[i];
        PF_DUMP(" _vFromSubPixelToCouple[" << i << "].size()= " << v.size());
        for (std::size_t k = 0; k < v.size(); ++k) {
            // The couples are gathered into one string first because each PF_DUMP makes a log
            // record of its own.
            std::ostringstream couples;
            for (unsigned long c : v[k]) couples << c << " , ";
            PF_DUMP("     SP " << k << " : " << couples.str());
        }
    }
    dumpIndexed("_vFromCoupleToSubPixel[0]", _vFromCoupleToSubPixel[0]);
    dumpIndexed("_vFromCoupleToSubPixel[1]", _vFromCoupleToSubPixel[1]);
    dumpIndexed("_isCoupleTriangulated", _isCoupleTriangulated);
    dumpIndexed("_vFromCoupleTo3D", _vFromCoupleTo3D);
    dumpIndexed("_vFrom3DToCouple", _vFrom3DToCouple);
    for (int i = 0; i < 2; ++i) {
        const auto& v = _vCouple2D[i];
        PF_DUMP(" _vCouple2D[" << i << "].size()= " << v.size());
        for (std::size_t k = 0; k < v.size(); ++k) {
            // Joined for the same reason: one point gives one record, whatever its dimension.
            std::ostringstream coords;
            for (unsigned int u = 0; u < v[k].size(); ++u) coords << v[k][u] << " , ";
            PF_DUMP("   [" << static_cast<long>(k) << "]= " << coords.str());
        }
    }
    dumpIndexed("_isRbIdentified", _isRbIdentified);
    dumpIndexed("_isRbOrientationValid", _isRbOrientationValid);
    PF_DUMP(" _mRigidBodies.size()= " << _mRigidBodies.size());
    for (const auto& e : _mRigidBodies) PF_DUMP("    " << e.first << " , " << e.second);
    dumpMaps("_vNominEstmAfterIdentification[0]", _vNominEstmAfterIdentification[0]);
    dumpMaps("_vNominEstmAfterIdentification[1]", _vNominEstmAfterIdentification[1]);
    dumpMaps("_vNominEstmCple", _vNominEstmCple);
    dumpMaps("_vNominEstmAfterValidateOrientation[0]", _vNominEstmAfterValidateOrientation[0]);
    dumpMaps("_vNominEstmAfterValidateOrientation[1]", _vNominEstmAfterValidateOrientation[1]);
    dumpMaps("_vSolutions", _vSolutions);
}

}  // namespace rbL

namespace rbL {

// Stores the corners as given, even outside the image; detection2D does the clipping at scan time.
// The labelling of this image alone is dropped. The other image keeps its blobs, though its fits
// are run again since both fit bits go.
void PoseFinder::setAreaInterest(unsigned char imgId, int xUpperLeft, int yUpperLeft,
                                 int xLowerRight, int yLowerRight)
{
    PF_TRACE("setAreaInterest(imgId=" << static_cast<int>(imgId) << ", xUpperLeft=" << xUpperLeft
                                      << ", yUpperLeft=" << yUpperLeft << ", xLowerRight="
                                      << xLowerRight << ", yLowerRight=" << yLowerRight << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    _xUpperLeft[imgId] = xUpperLeft;
    _yUpperLeft[imgId] = yUpperLeft;
    _xLowerRight[imgId] = xLowerRight;
    _yLowerRight[imgId] = yLowerRight;
    _statusBinLabel[imgId].reset(1);
    resetStatusDetection2D();
}

// Returns the corners as they were set or as setImages changed them, not the clipped area that is
// really scanned.
void PoseFinder::getAreaInterest(unsigned char imgId, int& xUpperLeft, int& yUpperLeft,
                                 int& xLowerRight, int& yLowerRight)
{
    PF_TRACE("getAreaInterest(...)");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    xUpperLeft = _xUpperLeft[imgId];
    yUpperLeft = _yUpperLeft[imgId];
    xLowerRight = _xLowerRight[imgId];
    yLowerRight = _yLowerRight[imgId];
}

// Keeps the minimum from exceeding the maximum at every moment, so the order of two changes
// matters. Going from 10..100 to 200..500, the maximum has to be set first, since a minimum of 200
// would be refused against 100.
void PoseFinder::setBlobMaxArea(unsigned char imgId, unsigned int maxArea)
{
    PF_TRACE("setBlobMaxArea(imgId=" << static_cast<int>(imgId) << ", maxArea=" << maxArea << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    if (maxArea < _blobMinArea[imgId]) POSEFINDER_THROW(" Area max < Area min !");
    _blobMaxArea[imgId] = maxArea;
    _statusBinLabel[imgId].reset(1);
    resetStatusDetection2D();
}

unsigned int PoseFinder::getBlobMaxArea(unsigned char imgId)
{
    PF_TRACE("getBlobMaxArea(...)");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    return _blobMaxArea[imgId];
}

// The mirror of setBlobMaxArea: when both limits go down, this one has to be set first. Equal
// limits are accepted.
void PoseFinder::setBlobMinArea(unsigned char imgId, unsigned int minArea)
{
    PF_TRACE("setBlobMinArea(imgId=" << static_cast<int>(imgId) << ", minArea=" << minArea << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    if (minArea > _blobMaxArea[imgId]) POSEFINDER_THROW(" Area min > Area max !");
    _blobMinArea[imgId] = minArea;
    _statusBinLabel[imgId].reset(1);
    resetStatusDetection2D();
}

unsigned int PoseFinder::getBlobMinArea(unsigned char imgId)
{
    PF_TRACE("getBlobMinArea(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    return _blobMinArea[imgId];
}

// The setting is kept in the label image's data type and not in a member of its own, so
// getBinLabelEncodingSize reads it back from there.
void PoseFinder::setBinLabelEncodingSize(unsigned char imgId, BinLabelEncodingSize nSz)
{
    PF_TRACE("setBinLabelEncodingSize(imgId=" << static_cast<int>(imgId)
                                              << ", nSz=" << static_cast<int>(nSz) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    if (nSz != BinLabelEncoding0 && nSz != BinLabelEncoding1)
        POSEFINDER_THROW("invalid binLabel encoding size!");
    // The numbers 2 and 8 are compared again in getBinLabelEncodingSize; the two places have to
    // change together.
    _binLabelDetector[imgId].getBinLabelOp()->setDataType(
        nSz == BinLabelEncoding0 ? static_cast<IDataType>(2) : static_cast<IDataType>(8));
    _statusBinLabel[imgId].reset(1);
    resetStatusDetection2D();
}

// Decodes the label image's type back to the setting, and throws if the type is neither of the two
// that the setter writes.
BinLabelEncodingSize PoseFinder::getBinLabelEncodingSize(unsigned char imgId) const
{
    PF_TRACE("getBinLabelEncodingSize(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    // The label image keeps its data type as set; no labelling is needed to read it.
    const int type = static_cast<int>(_binLabelDetector[imgId].getBinLabelOp()->getDataType());
    if (type == 2) return BinLabelEncoding0;
    if (type == 8) return BinLabelEncoding1;
    POSEFINDER_THROW("unknown encoding size");
}

// No range is checked. The value is held here and handed to the detector at each scan.
void PoseFinder::setBinThreshold(unsigned char imgId, double threshold)
{
    PF_TRACE("setBinThreshold(imgId=" << static_cast<int>(imgId) << ", threshold=" << threshold
                                      << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    _binThreshold[imgId] = threshold;
    _statusBinLabel[imgId].reset(1);
    resetStatusDetection2D();
}

double PoseFinder::getBinThreshold(unsigned char imgId)
{
    PF_TRACE("getBinThreshold(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    return _binThreshold[imgId];
}

// This ratio goes straight into the detector, as the aspect ratio does, whereas the areas and the
// threshold are stored here and passed on when scanning. It still drops the labelling so that the
// next query uses it.
void PoseFinder::setBinLabelBlackWhiteRatio(unsigned char imgId, double bwRatio)
{
    PF_TRACE("setBinLabelBlackWhiteRatio(imgId=" << static_cast<int>(imgId)
                                                 << ", bwRatio=" << bwRatio << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    _binLabelDetector[imgId].setBlackWhiteRatio(bwRatio);
    _statusBinLabel[imgId].reset(1);
    resetStatusDetection2D();
}

double PoseFinder::getBinLabelBlackWhiteRatio(unsigned char imgId) const
{
    PF_TRACE("getBinLabelBlackWhiteRatio(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    return _binLabelDetector[imgId].getBlackWhiteRatio();
}

void PoseFinder::setBinLabelAspectRatio(unsigned char imgId, double aspectRatio)
{
    PF_TRACE("setBinLabelAspectRatio(imgId=" << static_cast<int>(imgId)
                                             << ", aspectRatio=" << aspectRatio << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    _binLabelDetector[imgId].setAspectRatio(aspectRatio);
    _statusBinLabel[imgId].reset(1);
    resetStatusDetection2D();
}

double PoseFinder::getBinLabelAspectRatio(unsigned char imgId)
{
    PF_TRACE("getBinLabelAspectRatio(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    return _binLabelDetector[imgId].getAspectRatio();
}

// This is a limit above which an image is rejected, not a cut: one blob too many and detection2D
// discards them all. The setting is common to both images, so both are scanned again.
void PoseFinder::setNbMaxBlobsToDetect(unsigned int nbMax)
{
    PF_TRACE("setNbMaxBlobsToDetect(nbMax=" << nbMax << ")");
    _nbMaxBlobs = nbMax;
    _statusBinLabel[0].reset(1);
    _statusBinLabel[1].reset(1);
    resetStatusDetection2D();
}

// Returns the low 16 bits of the stored limit; a limit of up to 65535 comes back unchanged.
unsigned short PoseFinder::getNbMaxBlobsToDetect()
{
    PF_TRACE("getNbMaxBlobsToDetect");
    return static_cast<unsigned short>(_nbMaxBlobs & 0xFFFFu);
}

// An empty pointer switches filtering off. No status bit is dropped, so the filter acts from the
// next scan on and blobs already found stay as they are.
void PoseFinder::setImageFilter2D(unsigned char imgId, boost::shared_ptr<tgt::TargetFilter> filter)
{
    PF_TRACE("setImageFilter2D(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    _vImageFilter2D[imgId] = filter;
}

// Scans one image and fills the blob lists, the rough points and the maps from target index to
// blob label. imgId is not checked here; the public queries check it before they come through
// ensureDetection2D.
void PoseFinder::detection2D(unsigned char imgId)
{
    PF_TRACE("detection2D(imgId=" << static_cast<int>(imgId) << ")");
    const unsigned i = imgId;
    if (!_statusBinLabel[i].test(0)) POSEFINDER_THROW(" setImages is not done !");
    tgt::BinLabelTargetDetector& detector = _binLabelDetector[i];
    // Only the part of the area of interest inside the image is labelled.
    const ISize size = _pImages[i]->getSize();
    // An area of (-10, 5) to (2000, 900) on a 1280 by 1024 image is scanned as (0, 5) to (1280,
    // 900). blobBox adds the same clipped corner back, so both must clip alike.
    detector.setROI(std::max(_xUpperLeft[i], 0), std::max(_yUpperLeft[i], 0),
                    std::min(_xLowerRight[i], size.width), std::min(_yLowerRight[i], size.height));
    detector.setAreaThreshold(_blobMinArea[i], _blobMaxArea[i]);
    detector.setIntensityThreshold(_binThreshold[i]);
    // Emptied before the scan, so that one which throws leaves no blob of an earlier image behind.
    _vTargets2D[i].clear();
    _vInvalidTargets2D[i].clear();
    _vRoughPoint2D[i].clear();
    _mCorresp2DTgtBlob[i].clear();
    _mCorrespInvalid2DTgtBlob[i].clear();

    bool failed = false;
    // An Error from the scan or the filter is turned into an image without blobs. Any other
    // exception passes through, and bit 1 then stays unset, so the next query scans again.
    try {
        detector.scan();
        // The filter is given the detector's own list, and before the copies below are taken from
        // it.
        if (_vImageFilter2D[i]) _vImageFilter2D[i]->filter(detector.getTargets());
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_poseFinderLogger,
                        "blob detection of image " << i << " failed: " << e.what());
        failed = true;
    }
    if (failed) {
        // No blobs from a failed scan; the camera counts as dazzled.
        _nbDetectedBlobs[i] = 0;
        // A failure thus looks like a dazzled camera to isCameraDazzled; the log line above is
        // what tells the two apart.
        _biSCameraDazzled[i] = true;
    } else {
        detector.getTargets(_vTargets2D[i]);
        _vInvalidTargets2D[i] = detector.getInvalidTargets();
        // The identity text is the number of the blob in the label image: if target 0 has identity
        // "7", index 0 maps to blob 7, which checkedBlob then fetches. The text has to be a
        // decimal number, as stoul throws otherwise, and this is outside the try block.
        for (unsigned int k = 0; k < _vTargets2D[i].size(); ++k)
            keptPut(_mCorresp2DTgtBlob[i], k,
                    static_cast<unsigned int>(std::stoul(_vTargets2D[i][k].getIdentity())));
        // Rejected targets have their own numbering from 0 and their own map, so an index means
        // nothing without knowing which of the two lists it belongs to.
        for (unsigned int k = 0; k < _vInvalidTargets2D[i].size(); ++k)
            keptPut(_mCorrespInvalid2DTgtBlob[i], k,
                    static_cast<unsigned int>(std::stoul(_vInvalidTargets2D[i][k].getIdentity())));
        _nbDetectedBlobs[i] = static_cast<unsigned int>(_vTargets2D[i].size());

        log4cplus::Logger& status = detectionStatusLogger();
        const bool statusTrace = status.isEnabledFor(log4cplus::TRACE_LOG_LEVEL);
        if (statusTrace)
            LOG4CPLUS_TRACE(status, "Detection Grossi\xc3\xa8re " << i
                                                               << " ***************************");
        // Each point gets its own storage here, which the loop below and later closeFits write
        // into directly.
        zeroPoints(_vRoughPoint2D[i], _vTargets2D[i].size(), 2, _keptPoints[kRough][i]);
        for (unsigned int k = 0; k < _vTargets2D[i].size(); ++k) {
            const auto& c = _vTargets2D[i][k].getMainFeature();
            double* p = _vRoughPoint2D[i][k].data();
            p[0] = c.x;
            p[1] = c.y;
            if (statusTrace) LOG4CPLUS_TRACE(status, "  Blob " << k << " " << c.x << " " << c.y);
        }
        // The limit itself is still accepted: with a limit of 100, an image with 100 blobs keeps
        // them all and one with 101 keeps none.
        if (_nbDetectedBlobs[i] > _nbMaxBlobs) {
            LOG4CPLUS_INFO(g_poseFinderLogger,
                           "too many blobs in image " << i << ": " << _nbDetectedBlobs[i]);
            // Zeroing the count is what makes the blobs unreachable. The detector still holds its
            // targets, but indices are checked against this count.
            _nbDetectedBlobs[i] = 0;
            _vTargets2D[i].clear();
            _vRoughPoint2D[i].clear();
            _biSCameraDazzled[i] = true;
        } else {
            _biSCameraDazzled[i] = false;
        }
    }
    // Set after a failure too; otherwise every query would repeat the failing scan. A new image or
    // a changed scan setting drops the bit again.
    _statusBinLabel[i].set(1);
    LOG4CPLUS_INFO(g_poseFinderLogger,
                   "nb. blobs detectes dans img " << i << ": " << _nbDetectedBlobs[i]);
}

// Uses imgId as an array index unchecked, so callers must have verified that it is 0 or 1.
void PoseFinder::ensureDetection2D(unsigned char imgId)
{
    if (!_statusBinLabel[imgId].test(1)) detection2D(imgId);
}

// The scan has to run before the index is checked, since it is the scan that sets the count
// compared against.
void PoseFinder::applyDetection2D(unsigned char imgId, unsigned int idBlob)
{
    PF_TRACE("applyDetection2D(imgId=" << static_cast<int>(imgId) << ", idBlob=" << idBlob << ")");
    if (imgId > 1) POSEFINDER_THROW(" Id image is not valid!");
    ensureDetection2D(imgId);
    if (idBlob >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW(" Id. Blob not valid!");
}

// Checked against the rejected list's own size because _nbDetectedBlobs counts accepted blobs
// only. The index is returned unchanged.
unsigned int PoseFinder::checkInvalidBlob(unsigned char imgId, unsigned int idBlob)
{
    if (imgId > 1) POSEFINDER_THROW(" Id image is not valid!");
    ensureDetection2D(imgId);
    if (idBlob >= _vInvalidTargets2D[imgId].size()) POSEFINDER_THROW(" Id. Blob not valid!");
    return idBlob;
}

// Blob coordinates are relative to the scanned area, so its clipped upper left corner is added to
// get image coordinates. With the area starting at x = 100, a blob from 12 to 20 comes out as 112
// to 120; with a start of -10 nothing is added.
void PoseFinder::blobBox(unsigned char imgId, const IBlob& blob, unsigned long& xMin,
                         unsigned long& xMax, unsigned long& yMin, unsigned long& yMax)
{
    const long x0 = std::max(_xUpperLeft[imgId], 0), y0 = std::max(_yUpperLeft[imgId], 0);
    xMin = static_cast<unsigned long>(blob.xmin + x0);
    xMax = static_cast<unsigned long>(blob.xmax + x0);
    yMin = static_cast<unsigned long>(blob.ymin + y0);
    yMax = static_cast<unsigned long>(blob.ymax + y0);
}

unsigned int PoseFinder::getNbBlobs(unsigned char imgId)
{
    PF_TRACE("getNbBlobs(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id. image not valid!");
    ensureDetection2D(imgId);
    return _nbDetectedBlobs[imgId];
}

unsigned int PoseFinder::getNbInvalidBlobs(unsigned char imgId)
{
    PF_TRACE("getNbInvalidBlobs(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id. image not valid!");
    ensureDetection2D(imgId);
    // Rejected targets remain counted even when the accepted ones were discarded for being too
    // many.
    return static_cast<unsigned int>(_vInvalidTargets2D[imgId].size());
}

// True when the scan failed or found more blobs than the limit; the question itself may trigger
// the scan.
bool PoseFinder::isCameraDazzled(unsigned int idCamera)
{
    PF_TRACE("isCameraDazzled(idCamera=" << idCamera << ")");
    if (idCamera > 1) POSEFINDER_THROW("Id. camera not valid!");
    ensureDetection2D(static_cast<unsigned char>(idCamera));
    return _biSCameraDazzled[idCamera];
}

// Returns a reference into the detector's own list and not a copy, so it should be used up before
// that image is scanned again.
const tgt::Target& PoseFinder::checkedTarget2D(unsigned char imgId, unsigned int idBlob,
                                               bool invalid)
{
    if (invalid) {
        checkInvalidBlob(imgId, idBlob);
        return _binLabelDetector[imgId].getInvalidTargets()[idBlob];
    }
    applyDetection2D(imgId, idBlob);
    return _binLabelDetector[imgId].getTargets()[idBlob];
}

// Goes from the target index to the blob label through the map built by detection2D. The check
// comes first, so the map is filled and holds the index by the time it is read.
const IBlob& PoseFinder::checkedBlob(unsigned char imgId, unsigned int idBlob, bool invalid)
{
    unsigned int label = 0;
    if (invalid) {
        checkInvalidBlob(imgId, idBlob);
        label = _mCorrespInvalid2DTgtBlob[imgId].at(idBlob);
    } else {
        applyDetection2D(imgId, idBlob);
        label = _mCorresp2DTgtBlob[imgId].at(idBlob);
    }
    return _binLabelDetector[imgId].getBinLabelOp()->getBlob(static_cast<int>(label));
}

void PoseFinder::targetCentre(unsigned char imgId, unsigned int idBlob, bool invalid,
                              Vector& target)
{
    // The index is checked before target is touched, so an error leaves the caller's vector as it
    // was.
    const auto& c = checkedTarget2D(imgId, idBlob, invalid).getMainFeature();
    target = Vector(2);
    target[0] = c.x;
    target[1] = c.y;
}

void PoseFinder::targetSize(unsigned char imgId, unsigned int idBlob, bool invalid, Vector& target)
{
    const tgt::Target& t = checkedTarget2D(imgId, idBlob, invalid);
    target = Vector(2);
    target[0] = t.width;
    target[1] = t.height;
}

// Valid and rejected getters side by side: each pair differs only in the
// list it reads.

void PoseFinder::get2DTargetAfterBinDetection(unsigned char imgId, unsigned int idBlob,
                                              Vector& target)
{
    // Gives the centre found by the scan even after a sub-pixel fit, because it reads the
    // detector's target and not _vRoughPoint2D, which closeFits overwrites.
    PF_TRACE("get2DTargetAfterBinDetection(imgId=" << static_cast<int>(imgId)
                                                   << ", idBlob=" << idBlob << ", ...)");
    targetCentre(imgId, idBlob, false, target);
}

void PoseFinder::getInvalid2DTargetAfterBinDetection(unsigned char imgId, unsigned int idBlob,
                                                     Vector& target)
{
    PF_TRACE("getInvalid2DTargetAfterBinDetection(imgId=" << static_cast<int>(imgId)
                                                          << ", idBlob=" << idBlob << ", ...)");
    targetCentre(imgId, idBlob, true, target);
}

void PoseFinder::get2DTargetSize(unsigned char imgId, unsigned int idBlob, Vector& target)
{
    PF_TRACE("get2DTargetSize(imgId=" << static_cast<int>(imgId) << ", idBlob=" << idBlob
                                      << ", ...)");
    targetSize(imgId, idBlob, false, target);
}

void PoseFinder::getInvalid2DTargetSize(unsigned char imgId, unsigned int idBlob, Vector& target)
{
    PF_TRACE("getInvalid2DTargetSize(imgId=" << static_cast<int>(imgId) << ", idBlob=" << idBlob
                                             << ", ...)");
    targetSize(imgId, idBlob, true, target);
}

void PoseFinder::getMargeBlob(unsigned char imgId, unsigned int idBlob, unsigned long& xMin,
                              unsigned long& xMax, unsigned long& yMin, unsigned long& yMax)
{
    PF_TRACE("getMargeBlob(imgId=" << static_cast<int>(imgId) << ", idBlob=" << idBlob << ", ...)");
    // The box is returned in coordinates of the whole image, whatever the area of interest.
    blobBox(imgId, checkedBlob(imgId, idBlob, false), xMin, xMax, yMin, yMax);
}

void PoseFinder::getMargeInvalidBlob(unsigned char imgId, unsigned int idBlob, unsigned long& xMin,
                                     unsigned long& xMax, unsigned long& yMin, unsigned long& yMax)
{
    PF_TRACE("getMargeInvalidBlob(imgId=" << static_cast<int>(imgId) << ", idBlob=" << idBlob
                                          << ", ...)");
    blobBox(imgId, checkedBlob(imgId, idBlob, true), xMin, xMax, yMin, yMax);
}

double PoseFinder::getBlobMaxGreyLevel(unsigned char imgId, unsigned int idBlob)
{
    PF_TRACE("getBlobMaxGreyLevel(imgId=" << static_cast<int>(imgId) << ", idBlob=" << idBlob
                                          << ")");
    return checkedBlob(imgId, idBlob, false).maxGrey;
}

double PoseFinder::getInvalidBlobMaxGreyLevel(unsigned char imgId, unsigned int idBlob)
{
    PF_TRACE("getInvalidBlobMaxGreyLevel(imgId=" << static_cast<int>(imgId)
                                                 << ", idBlob=" << idBlob << ")");
    return checkedBlob(imgId, idBlob, true).maxGrey;
}

}  // namespace rbL

namespace rbL {

// Switching the model also changes what indices mean: when it is off, sub-pixel and rough indices
// are the same and the conversions return their argument.
void PoseFinder::setStatusGaussModel(bool statusGaussModel)
{
    PF_TRACE("setStatusGaussModel(statusGaussModel=" << (statusGaussModel ? "true" : "false")
                                                     << ")");
    _bUseGaussModel = statusGaussModel;
    resetStatusDetection2D();
}

bool PoseFinder::getStatusGaussModel()
{
    PF_TRACE("getStatusGaussModel()");
    return _bUseGaussModel;
}

// Accepts 0, 1 and 2, which modelDetector maps to the Gauss, Gauss-Canny and tanh detectors. An
// invalid value throws before anything changes.
void PoseFinder::setGaussModel(int nGaussModel)
{
    PF_TRACE("setGaussModel(nGaussModel=" << nGaussModel << ")");
    if (nGaussModel < 0 || nGaussModel >= 3) {
        std::ostringstream out;
        out << "PoseFinder::setGaussModel( " << nGaussModel << " ) incorrect value";
        throw Error(__LINE__, __FILE__, out.str(), &g_poseFinderLogger, 40000);
    }
    _eGaussModelType = nGaussModel;
    resetStatusDetection2D();
}

int PoseFinder::getGaussModel() const
{
    return _eGaussModelType;
}

bool PoseFinder::isStdGaussModel()
{
    PF_TRACE("isStdGaussModel()");
    return _eGaussModelType == 0;
}

// Applies to the detectors of all three models, so a later change of model keeps the limit. The
// spares are included because openFits lets a second thread fit with them, and a blob must not
// depend on which thread drew it.
void PoseFinder::setGaussNbMaxIter(unsigned char imgId, unsigned int nbMaxIter)
{
    PF_TRACE("setGaussNbMaxIter(imgId=" << static_cast<int>(imgId) << ", nbMaxIter=" << nbMaxIter
                                        << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    tgt::SubPixelDetector* detectors[6] = {&_gaussSPD[imgId],      &_gaussCannySPD[imgId],
                                           &_tanhDistSPD[imgId],   &_spareGaussSPD[imgId],
                                           &_spareGaussCannySPD[imgId], &_spareTanhDistSPD[imgId]};
    for (tgt::SubPixelDetector* d : detectors) {
        d->getSubPixelCtrl()->getSolver()->setNbMaxIter(nbMaxIter);
        d->getSubPixelCtrl()->enableWarnEnd(true);
    }
    // The other image keeps its fits; the stages after fitting use both images and are dropped by
    // the next call.
    _statusGaussModel[imgId].reset();
    resetStatusGaussModel();
}

unsigned int PoseFinder::getGaussNbMaxIter(unsigned char imgId)
{
    PF_TRACE("getGaussNbMaxIter(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    // Any of the six detectors would do, as the setter writes them all alike.
    return _gaussSPD[imgId].getSubPixelCtrl()->getSolver()->getNbMaxIter();
}

// Only the plain Gauss detector and its spare receive the factor; the other two models are fitted
// without it. Both must hold the same value for the reason given at setGaussNbMaxIter.
void PoseFinder::setGaussBlurringFactor(unsigned char imgId, double fBlurringFactor)
{
    PF_TRACE("setGaussBlurringFactor(imgId=" << static_cast<int>(imgId)
                                             << "fBlurringFactor=" << fBlurringFactor << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    _gaussSPD[imgId].setBlurringFactor(fBlurringFactor);
    _spareGaussSPD[imgId].setBlurringFactor(fBlurringFactor);
    _statusGaussModel[imgId].reset();
    resetStatusGaussModel();
}

double PoseFinder::getGaussBlurringFactor(unsigned char imgId)
{
    PF_TRACE("getGaussBlurringFactor(imgId=" << static_cast<int>(imgId) << ")");
    if (imgId > 1) POSEFINDER_THROW("Id image is not valid!");
    return _gaussSPD[imgId].getBlurringFactor();
}

// Picks the model and fits every blob of the image on the calling thread. modelDetector makes the
// same choice for the two-thread route, so a new model has to be added in both.
void PoseFinder::detectionGaussModelSP(unsigned char imgId)
{
    PF_TRACE("detectionGaussModelSP(imgId=" << static_cast<int>(imgId) << ")");
    if (_eGaussModelType == 1) {
        detectionGaussModelSP2(imgId);
        return;
    }
    if (_eGaussModelType == 2) {
        detectionGaussModelSP3(imgId);
        return;
    }
    runSubPixel(imgId, _gaussSPD[imgId], false);
}

void PoseFinder::detectionGaussModelSP2(unsigned char imgId)
{
    PF_TRACE("detectionGaussModelSP2(imgId=" << static_cast<int>(imgId) << ")");
    // The last argument asks for a status line per blob; of the three models this is the one that
    // does.
    runSubPixel(imgId, _gaussCannySPD[imgId], true);
}

void PoseFinder::detectionGaussModelSP3(unsigned char imgId)
{
    PF_TRACE("detectionGaussModelSP3(imgId=" << static_cast<int>(imgId) << ")");
    runSubPixel(imgId, _tanhDistSPD[imgId], false);
}

// One thread's fits: opened, taken and closed in turn.
void PoseFinder::runSubPixel(unsigned char imgId, tgt::SubPixelDetector& detector,
                             bool statusLines)
{
    ensureDetection2D(imgId);
    // The same detector fills both places, which is fine as one thread alone takes the fits here.
    // The loop in takeFits runs until no blob is left, so closing right afterwards finds them all
    // done.
    openFitsWith(imgId, detector, detector, statusLines);
    takeFits(imgId, false);
    closeFits(imgId);
}

tgt::SubPixelDetector& PoseFinder::modelDetector(unsigned char imgId, bool spare)
{
    // The dispatch of detectionGaussModelSP.
    if (_eGaussModelType == 1) return spare ? _spareGaussCannySPD[imgId] : _gaussCannySPD[imgId];
    if (_eGaussModelType == 2) return spare ? _spareTanhDistSPD[imgId] : _tanhDistSPD[imgId];
    return spare ? _spareGaussSPD[imgId] : _gaussSPD[imgId];
}

// First of three steps that let two threads share the fits of one image: open, then let each
// thread call takeFits with a different value of spare, and close once both have returned. The
// status bit is set by the close, so a query made in between would start fits of its own.
void PoseFinder::openFits(unsigned char imgId)
{
    PF_TRACE("openFits(imgId=" << static_cast<int>(imgId) << ")");
    if (!_bUseGaussModel) POSEFINDER_THROW("Gauss model not used!");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid!");
    // The scan is completed before the queue opens, so the threads taking fits merely read the
    // blobs.
    ensureDetection2D(imgId);
    openFitsWith(imgId, modelDetector(imgId, false), modelDetector(imgId, true),
                 _eGaussModelType == 1);
}

void PoseFinder::openFitsWith(unsigned char imgId, tgt::SubPixelDetector& detector,
                              tgt::SubPixelDetector& spare, bool statusLines)
{
    const unsigned i = imgId;
    FitQueue& q = _fitQueue[i];
    detector.setImage(_pImages[i]);
    // Skipped when both places hold the same detector, so the image is not set twice.
    if (&spare != &detector) spare.setImage(_pImages[i]);
    q.detector[0] = &detector;
    q.detector[1] = &spare;
    // Fixed for the whole pass. For a dazzled image it is 0, and takeFits then returns at its
    // first draw.
    q.count = _nbDetectedBlobs[i];
    // The slots only ever grow in number, keeping their covariance storage from pair to pair. This
    // must happen before the queue opens, as resizing would move slots being written. Slots past
    // the count hold old results and are not read.
    if (_blobFits[i].size() < q.count) _blobFits[i].resize(q.count);
    log4cplus::Logger& status = detectionStatusLogger();
    // Decided once, so a change of log level halfway cannot give an incomplete list of blobs.
    q.statusTrace = statusLines && status.isEnabledFor(log4cplus::TRACE_LOG_LEVEL);
    if (q.statusTrace)
        LOG4CPLUS_TRACE(status, "Detection SubPixellique " << i << " ***************************");
    // Relaxed is enough, because the release store of the flag below makes this value visible
    // together with the rest of the queue.
    q.next.store(0, std::memory_order_relaxed);
    // The blobs and the queue reach the other thread with the flag.
    q.open.store(true, std::memory_order_release);
}

// Fits blobs until none is left and may run in two threads at once. Both draw from one counter, so
// a thread that meets slow blobs simply takes fewer of them.
void PoseFinder::takeFits(unsigned char imgId, bool spare)
{
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid!");
    FitQueue& q = _fitQueue[imgId];
    // Pairs with the release store in openFitsWith: once the flag is seen, so are the detectors
    // and the count. A call on a closed queue does nothing.
    if (!q.open.load(std::memory_order_acquire)) return;
    // A detector carries the start values and result of its current fit, so two threads must never
    // use the same one.
    tgt::SubPixelDetector& detector = *q.detector[spare ? 1 : 0];
    const std::vector<tgt::Target>& blobs = _binLabelDetector[imgId].getTargets();
    for (;;) {
        // Each index is handed out once, whatever the number of threads. With 3 blobs and two
        // threads, the draws 0, 1 and 2 are shared between them, and the draws 3 and 4 send both
        // home.
        const unsigned int k = q.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= q.count) return;
        // Each index has its own slot, so results are written without a lock.
        BlobFit& fit = _blobFits[imgId][k];
        // Slots are reused, so an error left from an earlier pass would otherwise be raised again
        // by closeFits.
        fit.error = nullptr;
        try {
            const tgt::Target& blob = blobs[k];
            // The start comes from the detector's blob and not from _vRoughPoint2D, which holds
            // earlier fits once closeFits has run. Fitting the same image again therefore starts
            // from the same place.
            detector.initCenter(blob.getMainFeature().x, blob.getMainFeature().y);
            detector.initSize(blob.width, blob.height);
            fit.ok = detector.detect();
            // After an unsuccessful fit the slot keeps the position and covariance of an older
            // one; closeFits passes over it on the strength of ok.
            if (fit.ok) {
                detector.getSubPixelPos(fit.x, fit.y);
                fit.cov.initMatrix(detector.getCenterCov());
            }
        } catch (...) {
            // No blob after it is fitted: the close raises this error, or
            // one of a blob before it.
            fit.error = std::current_exception();
            q.next.store(q.count, std::memory_order_relaxed);
            return;
        }
        // With two threads these lines appear in the order in which the fits finish, not in blob
        // order.
        if (q.statusTrace) {
            log4cplus::Logger& status = detectionStatusLogger();
            if (fit.ok)
                LOG4CPLUS_TRACE(status, "  Blob " << k << " " << fit.x << " " << fit.y);
            else
                LOG4CPLUS_TRACE(status, "  Blob " << k << " Failed Failed");
        }
    }
}

// Gathers the fits into the result lists, walking the slots in blob order so that the numbering
// does not depend on which thread did what. It must run after all takeFits calls have returned,
// since it reads the slots without any lock.
void PoseFinder::closeFits(unsigned char imgId)
{
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid!");
    const unsigned i = imgId;
    FitQueue& q = _fitQueue[i];
    if (!q.open.load(std::memory_order_acquire)) return;
    // Closed before the results are read: a second close returns at once, and if an error is
    // raised below the queue is not left open.
    q.open.store(false, std::memory_order_relaxed);
    _mInd2DRoughToSubPixel[i].clear();
    _mInd2DSubPixelToRough[i].clear();
    _vTargetCov[i].clear();
    // Counts the successful fits and so numbers them. With 4 blobs of which blob 1 fails, blobs 0,
    // 2 and 3 get sub-pixel indices 0, 1 and 2, the reverse map holds 0, 2 and 3, and the count
    // ends at 3.
    unsigned int n = 0;
    for (unsigned int k = 0; k < q.count; ++k) {
        const BlobFit& fit = _blobFits[i][k];
        // The error of the lowest blob index wins. The status bit is not set in that case, so the
        // next query runs the fits again from the start.
        if (fit.error) std::rethrow_exception(fit.error);
        if (!fit.ok) continue;
        // Positions are stored under the blob index k, covariances under the sub-pixel index n. A
        // blob whose fit failed keeps its rough centre here and has no entry in the maps.
        _vRoughPoint2D[i][k][0] = fit.x;
        _vRoughPoint2D[i][k][1] = fit.y;
        _vTargetCov[i].push_back(fit.cov);
        keptPut(_mInd2DRoughToSubPixel[i], k, n);
        keptPut(_mInd2DSubPixelToRough[i], n, k);
        ++n;
    }
    _nbValidGaussTargets[i] = n;
    // Set last, when lists, maps and count agree with each other.
    _statusGaussModel[i].set(0);
    LOG4CPLUS_INFO(g_poseFinderLogger,
                   "nb. marqueurs valides apres detection SP dans img " << i << ": " << n);
}

// Falls back to fitting on the calling thread when the bit is not set; after openFits, takeFits
// and closeFits it finds the work done.
void PoseFinder::ensureGaussModel(unsigned char imgId)
{
    if (!_statusGaussModel[imgId].test(0)) detectionGaussModelSP(imgId);
}

unsigned int PoseFinder::getNbValidTargetsGauss(unsigned char imgId)
{
    PF_TRACE("getNbValidTargetsGauss(imgId=" << static_cast<int>(imgId) << ")");
    if (!_bUseGaussModel) POSEFINDER_THROW("Gauss model not used!");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid!");
    ensureGaussModel(imgId);
    return _nbValidGaussTargets[imgId];
}

// The index is a blob index, valid up to the number of detected blobs. A blob has an entry in the
// map exactly when its fit succeeded.
bool PoseFinder::isValidTargetAfterGaussModel(unsigned char imgId, unsigned int index)
{
    PF_TRACE("isValidTargetAfterGaussModel(imgId=" << static_cast<int>(imgId)
                                                   << ", index=" << index << ")");
    if (!_bUseGaussModel) POSEFINDER_THROW("Gauss model not used!");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid!");
    ensureGaussModel(imgId);
    if (index >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW("Id. target not valid!");
    return _mInd2DRoughToSubPixel[imgId].count(index) != 0;
}

// Common check of the getters below: model in use, image valid, fits done, blob in range and
// fitted.
void PoseFinder::applyGaussModel(unsigned char imgId, unsigned int index)
{
    PF_TRACE("applyGaussModel(imgId=" << static_cast<int>(imgId) << ", index=" << index << ")");
    if (!_bUseGaussModel) POSEFINDER_THROW("Gauss model not used!");
    if (imgId > 1) POSEFINDER_THROW(" Id. image not valid!");
    ensureGaussModel(imgId);
    if (index >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW("Id. target not valid!");
    // Called for its error alone: it throws, after dumping the state, when this blob's fit failed.
    // The returned index is not needed here.
    fromRoughToSubPixel(imgId, index);
}

void PoseFinder::get2DTargetAfterGaussModelSP(unsigned char imgId, unsigned int index,
                                              Vector& target)
{
    PF_TRACE("get2DTargetAfterGaussModelSP(imgId=" << static_cast<int>(imgId)
                                                   << ", index=" << index << ")");
    applyGaussModel(imgId, index);
    target = Vector(2);
    // Read under the blob index; closeFits has written the fitted position over the rough one
    // there.
    target[0] = _vRoughPoint2D[imgId][index][0];
    target[1] = _vRoughPoint2D[imgId][index][1];
}

void PoseFinder::getTargetMatrixCov(unsigned char imgId, unsigned int index, Matrix& cov)
{
    PF_TRACE("getTargetMatrixCov(imgId=" << static_cast<int>(imgId) << ", index=" << index
                                         << ")");
    applyGaussModel(imgId, index);
    // Covariances exist for successful fits only, so the blob index has to be translated first. In
    // a set of 4 where blob 1 failed, blob 3 reads covariance 2.
    cov = _vTargetCov[imgId][_mInd2DRoughToSubPixel[imgId].at(index)];
}

// Translates with the map as it stands and starts no detection. With the model off, the index is
// returned as it is and no range is checked.
unsigned int PoseFinder::fromRoughToSubPixel(unsigned char imgId, unsigned int index)
{
    PF_TRACE("fromRoughToSubPixel(imgId=" << static_cast<int>(imgId) << ", index=" << index
                                          << ")");
    if (!_bUseGaussModel) return index;
    // The mask keeps the array access within the two maps; the full imgId is passed on for the
    // error text.
    return mappedIndex(_mInd2DRoughToSubPixel[imgId & 1], imgId, index,
                       "invalid 2D rough Target index!", "fromRoughToSubPixel");
}

// The reverse way, from a fitted target back to its blob. Both maps are filled together in
// closeFits, so converting there and back gives the same index.
unsigned int PoseFinder::fromSubPixelToRough(unsigned char imgId, unsigned int index)
{
    PF_TRACE("fromSubPixelToRough(imgId=" << static_cast<int>(imgId) << ", index=" << index
                                          << ")");
    if (!_bUseGaussModel) return index;
    return mappedIndex(_mInd2DSubPixelToRough[imgId & 1], imgId, index,
                       "invalid 2D sub-pixel Target index!", "fromSubPixelToRough");
}

// Looks up an index and, on a miss, throws. The first error is caught right here, so that the
// state is dumped and the caller gets an Error naming the operation, image and index that failed.
unsigned int PoseFinder::mappedIndex(const IndexMap& m,
                                     unsigned char imgId, unsigned int index, const char* missing,
                                     const char* operation)
{
    try {
        const auto it = m.find(index);
        if (it == m.end()) POSEFINDER_THROW(missing);
        return it->second;
    } catch (...) {
        // Dumped before the new error is thrown, while the state is still the one in which the
        // lookup failed.
        LogPoseFinderState();
        std::ostringstream out;
        out << "PoseFinder::" << operation << "(imgId= " << static_cast<int>(imgId)
            << ", index= " << index << ")";
        throw Error(__LINE__, __FILE__, out.str(), &g_poseFinderLogger, 40000);
    }
}

}  // namespace rbL

namespace rbL {

namespace {

// `out` made n points (0, 0), each with its own storage (Vector copies
// share it); the list keeps its room.

}  // namespace

// The object stays the caller's and must outlive its use here. Camera parameters already stored
// are not recomputed: setCameraParams consults the correction, so this has to be called before it.
void PoseFinder::setDistoCorrection(const smd::DistoCorrection* pDistoCorrection)
{
    PF_TRACE("setDistoCorrection(...)");
    if (pDistoCorrection == nullptr)
        POSEFINDER_THROW("invalid disto correction pointer in function 'setDistoCorrection'");
    _pDistoCorrection = pDistoCorrection;
}

void PoseFinder::distoCorrection()
{
    PF_TRACE("distoCorrection()");
}

// The temperature correction is required, while the residual one may be an empty pointer, which
// correctPoint takes as no residual correction.
void PoseFinder::setCameraCompensation(
    unsigned char idCamera, boost::shared_ptr<ttool::CorrectTemperatureUV> pTempCorrectionUV,
    boost::shared_ptr<rc::ResidualCorrection> pResidualCorrection)
{
    PF_TRACE("setCameraCompensation(idCamera=" << static_cast<int>(idCamera) << ", ...)");
    if (idCamera > 1) POSEFINDER_THROW("Id Camera is not valid!");
    if (!pTempCorrectionUV) POSEFINDER_THROW("Temperature Compensation Parameters are not Defined!");
    _pTempCorrectionUV[idCamera] = pTempCorrectionUV;
    // Replaced together with the temperature correction, so passing an empty pointer removes one
    // set earlier.
    _pResidualCorrection[idCamera] = pResidualCorrection;
    _statusBinLabel[idCamera].reset(0);
    resetStatusDetection2D();
}

void PoseFinder::setEccentricityBiasCompensation(bool onOff)
{
    PF_TRACE("setEccentricityBiasCompensation(onOff=" << (onOff ? "true" : "false") << ")");
    // Logged as a warning, so the change shows even where the trace lines are switched off.
    LOG4CPLUS_WARN(g_poseFinderLogger, "Eccentricity Bias compensation put " << onOff);
    _bEccentricityCorrection = onOff;
    resetStatusDetection2D();
}

void PoseFinder::setSphereBiasCompensation(bool onOff)
{
    PF_TRACE("setSphereBiasCompensation(onOff=" << (onOff ? "true" : "false") << ")");
    LOG4CPLUS_WARN(g_poseFinderLogger, "Sphere Bias compensation put " << onOff);
    _bSphereBiasCorrection = onOff;
    resetStatusDetection2D();
}

void PoseFinder::setMaskThickCompensation(bool onOff)
{
    PF_TRACE("setMaskThickCompensation(onOff=" << (onOff ? "true" : "false") << ")");
    LOG4CPLUS_WARN(g_poseFinderLogger, "Mask Thickness Bias compensation put " << onOff);
    _bMaskBiasCorrection = onOff;
    resetStatusDetection2D();
}

// The value is only stored and no result is dropped. compensateTarget does not read it; it
// receives its thickness as an argument.
void PoseFinder::setTargetMaskThickness(double fTMF)
{
    PF_TRACE("setTargetMaskThickness(fTMF=" << fTMF << ")");
    _fTargetMaskThickness = fTMF;
}

// Corrects one point for temperature, then for residuals. Here k is the place in the output lists,
// while blob serves the trace lines only. The three lists must already have been sized by
// zeroPoints. Afterwards the disto list holds the corrected position, and the other two hold
// shifts, not positions.
void PoseFinder::correctPoint(unsigned i, unsigned int k, unsigned int blob, const Vector& start,
                              bool withGauss)
{
    log4cplus::Logger& status = detectionStatusLogger();
    const bool statusTrace = withGauss && status.isEnabledFor(log4cplus::TRACE_LOG_LEVEL);
    // Made two zeros by zeroPoints.
    Vector& point = _vPoint2DAfterDisto[i][k];
    // Copied by value, so start, which may be an entry of _vRoughPoint2D, is not changed by the
    // corrections below.
    point[0] = start[0];
    point[1] = start[1];
    double u0 = point[0], v0 = point[1];
    if (statusTrace)
        LOG4CPLUS_TRACE(status, "Correction temp\xc3\xa9rature (ancien mod\xc3\xa8le) "
                                    << i << " ***************************");
    // The correction works in place on the entry of the disto list. Without one the point stays
    // put and the shift stored next is zero.
    if (_pTempCorrectionUV[i]) _pTempCorrectionUV[i]->correct(point[0], point[1]);
    _vPoint2DAfterTemp[i][k][0] = point[0] - u0;
    _vPoint2DAfterTemp[i][k][1] = point[1] - v0;
    if (statusTrace)
        LOG4CPLUS_TRACE(status, "  Blob " << blob << " " << u0 << " --> " << point[0] << " " << v0
                                          << " --> " << point[1]);
    // The reference is moved to the temperature-corrected point, so each shift covers its own
    // step. If x goes from 100 to 100.5 and then to 100.25, the lists hold the position 100.25,
    // the temperature shift 0.5 and the residual shift -0.25.
    u0 = point[0];
    v0 = point[1];
    const rc::ResidualCorrection* residual = _pResidualCorrection[i].get();
    // The residual step needs an object that exists, has its parameters and is enabled; otherwise
    // its shift stays zero.
    if (residual != nullptr && residual->areParamsDefined() && residual->isEnabled()) {
        if (statusTrace)
            LOG4CPLUS_TRACE(status, "Correction r\xc3\xa9sidus " << i
                                                              << " ***************************");
        // A failed correction is not an error: it is noted when tracing, and the point goes on
        // with whatever values the call left in it.
        if (!residual->correct(point[0], point[1], 1.8) && statusTrace)
            LOG4CPLUS_TRACE(status, "  Blob " << blob << " residual correction Failed");
    }
    _vPoint2DAfterResidual[i][k][0] = point[0] - u0;
    _vPoint2DAfterResidual[i][k][1] = point[1] - v0;
    if (statusTrace)
        LOG4CPLUS_TRACE(status, "  Blob " << blob << " " << u0 << " --> " << point[0] << " " << v0
                                          << " --> " << point[1]);
}

// Prepares the corrected points from the fitted positions. Fits of both images are ensured first,
// as the list sizes come from their counts.
void PoseFinder::initvPoint2DWithGauss()
{
    PF_TRACE("initvPoint2DWithGauss()");
    for (unsigned char i = 0; i < 2; ++i) ensureGaussModel(i);
    for (unsigned i = 0; i < 2; ++i) {
        zeroPoints(_vPoint2DAfterDisto[i], _nbValidGaussTargets[i], 2, _keptPoints[kDisto][i]);
        zeroPoints(_vPoint2DAfterTemp[i], _nbValidGaussTargets[i], 2, _keptPoints[kTemp][i]);
        zeroPoints(_vPoint2DAfterResidual[i], _nbValidGaussTargets[i], 2, _keptPoints[kResidual][i]);
    }
    // The map is walked from blob to sub-pixel index: the position is read under the former, the
    // results are written under the latter. Sub-pixel indices run from 0 without gaps, so every
    // entry sized above is filled.
    for (unsigned i = 0; i < 2; ++i)
        for (const auto& e : _mInd2DRoughToSubPixel[i])
            correctPoint(i, e.second, e.first, _vRoughPoint2D[i][e.first], true);
}

// The same preparation when no model is used: scan centres are the starting points and the blob
// index is also the output index. No status lines are traced on this route.
void PoseFinder::initvPoint2DWithoutGauss()
{
    PF_TRACE("initvPoint2DWithoutGauss()");
    for (unsigned char i = 0; i < 2; ++i) ensureDetection2D(i);
    for (unsigned i = 0; i < 2; ++i) {
        // Zero for a dazzled image, whose target list was emptied, so the three lists come out
        // empty too.
        const std::size_t n = _vTargets2D[i].size();
        zeroPoints(_vPoint2DAfterDisto[i], n, 2, _keptPoints[kDisto][i]);
        zeroPoints(_vPoint2DAfterTemp[i], n, 2, _keptPoints[kTemp][i]);
        zeroPoints(_vPoint2DAfterResidual[i], n, 2, _keptPoints[kResidual][i]);
    }
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned int b = 0; b < _vTargets2D[i].size(); ++b) {
            Vector start(2);
            start[0] = _vTargets2D[i][b].getMainFeature().x;
            start[1] = _vTargets2D[i][b].getMainFeature().y;
            correctPoint(i, b, b, start, false);
        }
}

// Sizes the bias lists to one zero shift per target and computes no bias itself. It runs no
// detection either, so the counts must already be up to date.
void PoseFinder::compensateTargets()
{
    PF_TRACE("compensateTargets()");
    for (unsigned i = 0; i < 2; ++i) {
        // The same count that sized the corrected points, so an index is valid in both.
        const std::size_t n = _bUseGaussModel ? _nbValidGaussTargets[i] : _vTargets2D[i].size();
        zeroPoints(_vPoint2DAfterBias[i], n, 2, _keptPoints[kBias][i]);
    }
}

}  // namespace rbL

namespace rbL {

namespace {

// R p + t of a rigid transform.
Vector applyPose(const MatrixTH& m, const Vector& p)
{
    // The first three columns of m are the rotation and the fourth the translation, so the origin
    // maps to the translation itself.
    Vector out(3);
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
    return out;
}

// Leaves out the translation, as is right for directions such as a target's normal, which has no
// position.
Vector rotate(const MatrixTH& m, const Vector& p)
{
    Vector out(3);
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2];
    return out;
}

Vector minus(const Vector& a, const Vector& b)
{
    // Sized from a, so b must have at least as many elements.
    Vector out(a.size());
    for (unsigned int k = 0; k < a.size(); ++k) out[k] = a[k] - b[k];
    return out;
}

// The separator precedes each value, so the fields can follow directly on a label or on one
// another.
void appendValues(std::ostringstream& out, const Vector& v, unsigned int n)
{
    for (unsigned int k = 0; k < n; ++k) out << ";" << v[k];
}

}  // namespace

// Removes a target's measurement bias from both observations and triangulates it again. The bias
// is computed in space for each camera, turned into a pixel shift by projecting the target with
// and without it, and added to the observation. Returns true with the point, in body coordinates,
// and both observations replaced; returns false with all three unchanged.
bool PoseFinder::compensateTarget(tgt::TargetBiasType eTyp, unsigned int tId, Vector& vTarget3D,
                                  const Vector& vNormal, Vector& vObs0, Vector& vObs1,
                                  const MatrixTH& poseCam0, const MatrixTH& poseCam1,
                                  double fDiameter, double fThickness)
{
    PF_TRACE("compensateTarget(eTyp=" << static_cast<int>(eTyp) << ", tId=" << tId << ", ...)");
    // Target and normal are brought into each camera's own frame, as the bias depends on how that
    // camera sees the target.
    const Vector P0 = applyPose(poseCam0, vTarget3D), N0 = rotate(poseCam0, vNormal);
    const Vector P1 = applyPose(poseCam1, vTarget3D), N1 = rotate(poseCam1, vNormal);
    Vector B0(3), B1(3);
    const char* label = "";
    // Type 0 uses the diameter, type 1 the diameter and the thickness, and type 2 neither. For
    // another value the biases stay zero, so the observations are not shifted but the point is
    // still triangulated.
    switch (static_cast<int>(eTyp)) {
        case 0:
            tgt::computeTargetEccentricity(P0, N0, fDiameter, B0);
            tgt::computeTargetEccentricity(P1, N1, fDiameter, B1);
            label = "Ecc";
            break;
        case 1:
            tgt::computeTargetMaskThicknessBiais(P0, N0, fDiameter, fThickness, B0);
            tgt::computeTargetMaskThicknessBiais(P1, N1, fDiameter, fThickness, B1);
            label = "Msk";
            break;
        case 2:
            tgt::computeViewAngleRetroTargetBiais(P0, N0, B0);
            tgt::computeViewAngleRetroTargetBiais(P1, N1, B1);
            label = "Sph";
            break;
        default:
            break;
    }
    // The points are already in camera coordinates, so the projection has no further pose to
    // apply.
    const MatrixTH identity;
    Vector q0(2), q1(2), r0(2), r1(2);
    vis::euclidianPerspProjPoint3D(P0, identity, _vCamParams[0], q0);
    vis::euclidianPerspProjPoint3D(P1, identity, _vCamParams[1], q1);
    // The projection of the target with its bias taken away. Its distance in pixels from the plain
    // projection above is the correction.
    vis::euclidianPerspProjPoint3D(minus(P0, B0), identity, _vCamParams[0], r0);
    vis::euclidianPerspProjPoint3D(minus(P1, B1), identity, _vCamParams[1], r1);
    Vector o0(2), o1(2);
    for (int k = 0; k < 2; ++k) {
        // Only the difference of two projections is used, so an error in the assumed pose largely
        // cancels and the observation keeps its own measured offset. With projections at 500.0 and
        // 499.8, an observation at 503.1 becomes 502.9.
        o0[k] = vObs0[k] + (r0[k] - q0[k]);
        o1[k] = vObs1[k] + (r1[k] - q1[k]);
    }
    Vector w0(2), w1(2), X(3);
    // Each camera's own parameters turn its pixels into unit coordinates, which is what the
    // intersection of the two rays works on.
    vis::pixelToUnit(o0, _vCamParams[0], w0);
    vis::pixelToUnit(o1, _vCamParams[1], w1);
    // Leaving here is harmless to the caller, since the arguments are written only at the very
    // end.
    if (!vis::intersect(X, w0, w1, _vStereoParams, nullptr)) return false;
    // The point in camera 1's frame goes into the log line alone, to be compared there with P1.
    const Vector Y = applyPose(_stereoTransform, X);
    // The triangulated point is in camera 0's frame, so the inverse of that camera's pose is the
    // one that leads back to the body.
    const MatrixTH toBody(poseCam0.inverse());
    const Vector Z = applyPose(toBody, X);
    if (g_poseFinderLogger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) {
        std::ostringstream out;
        out << label << " " << tId;
        appendValues(out, vTarget3D, 3);
        for (const Vector* v : std::initializer_list<const Vector*>{&q0, &q1, &r0, &r1})
            appendValues(out, *v, 2);
        // P0 stands before X and P1 before Y, so the expected and the triangulated point can be
        // compared side by side for each camera.
        for (const Vector* v :
             std::initializer_list<const Vector*>{&N0, &N1, &B0, &B1, &P0, &X, &P1, &Y, &Z})
            appendValues(out, *v, 3);
        LOG4CPLUS_DEBUG(g_poseFinderLogger, out.str());
    }
    // Written after the log line, which still has to show the point as it was passed in.
    vTarget3D = Z;
    vObs0 = o0;
    vObs1 = o1;
    return true;
}

}  // namespace rbL
