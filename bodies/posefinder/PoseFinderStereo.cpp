// Epipolar pairing of the two images and triangulation of the couples.

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "bodies/posefinder/PoseFinder.h"
#include "bodies/posefinder/PoseFinderTrace.h"
#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/Point3DProj.h"

namespace rbL {

using detail::detectionStatusLogger;

namespace {

const char* const kStars = " ***************************";

// Each stage asks this once and keeps the answer in a local bool, so the loops over points and
// couples do not query the logger at every turn.
bool statusTraceOn()
{
    return detectionStatusLogger().isEnabledFor(log4cplus::TRACE_LOG_LEVEL);
}

// Uses the left 3x3 block and ignores column 3. That is enough for a direction; a position also
// needs the shift that moved() adds.
Vector rotated(const MatrixTH& m, const Vector& p)
{
    Vector out(3);
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2];
    return out;
}

// Rotation first, then the shift from column 3. With an identity block and a column 3 of (10, 0,
// 0), the point (1, 2, 3) becomes (11, 2, 3).
Vector moved(const MatrixTH& m, const Vector& p)
{
    Vector out = rotated(m, p);
    for (int r = 0; r < 3; ++r) out[r] += m[r][3];
    return out;
}

}  // namespace

// ---- Epipolar pairing -------------------------------------------------------

void PoseFinder::setPairing2DThreshold(double threhold)
{
    PF_TRACE("setPairing2DThreshold(threhold=" << threhold << ")");
    _pairing2D2DThreshold = threhold;
    // The couples depend on the threshold, so the pairing status has to be reset once the new
    // value is stored.
    resetStatusPairing2D2D();
}

double PoseFinder::getPairing2DThreshold()
{
    PF_TRACE("getPairing2DThreshold()");
    return _pairing2D2DThreshold;
}

// Bit 3 is set as the last state change of pairing2D2D(), so a run that threw does not count as
// done and the next getter tries again.
void PoseFinder::ensurePairing()
{
    if (!_statusPairing2D2D.test(3)) pairing2D2D();
}

// Undistorts both point lists, matches them, then numbers the couples in tables that lead from
// couple to point and back. Bits 0 to 2 are preconditions. Their checks stand outside the try
// block and reach the caller as PoseFinderError, while later failures are logged with the state
// and replaced by a plain Error.
void PoseFinder::pairing2D2D()
{
    PF_TRACE("pairing2D2D()");
    if (!_statusPairing2D2D.test(0)) POSEFINDER_THROW(" setCameraParams for camera 0 is not done!");
    if (!_statusPairing2D2D.test(1)) POSEFINDER_THROW(" setCameraParams for camera 1 is not done!");
    if (!_statusPairing2D2D.test(2)) POSEFINDER_THROW(" setCamerasRigidTransform is not done!");
    try {
        if (_bUseGaussModel)
            initvPoint2DWithGauss();
        else
            initvPoint2DWithoutGauss();
        const bool statusTrace = statusTraceOn();
        log4cplus::Logger& status = detectionStatusLogger();
        if (statusTrace) LOG4CPLUS_TRACE(status, "Pairing " << kStars);
        std::vector<Vector>* lists[2] = {&_ptPairing._points0, &_ptPairing._points1};
        for (int i = 0; i < 2; ++i) {
            if (statusTrace) LOG4CPLUS_TRACE(status, "Undisto " << i << kStars);
            const std::vector<Vector>& from = _vPoint2DAfterDisto[i];
            std::vector<Vector>& points = *lists[i];
            // The pairing's own points, written over in place (the last
            // pair's storage kept): the corrected lists keep the distorted
            // points.
            points.resize(from.size());
            for (std::size_t j = 0; j < points.size(); ++j) {
                // Entries just added by resize() may not hold two components yet, and the writes
                // through data() below need both.
                if (points[j].getSize() != 2) points[j] = Vector(2);
                double* p = points[j].data();
                p[0] = from[j][0];
                p[1] = from[j][1];
                // Epipolar lines are straight for undistorted points, so the matching must not see
                // the raw ones. The call overwrites p, which is why the trace takes its "before"
                // values from the source list.
                vis::unDisto(_vCamParams[i], p[0], p[1]);
                if (statusTrace)
                    LOG4CPLUS_TRACE(status, "  SubP " << j << " " << from[j][0] << " --> " << p[0]
                                                      << " " << from[j][1] << " --> " << p[1]);
            }
        }
        // pair() takes no arguments: the points, the threshold and the camera geometry must be in
        // the object before it runs.
        _ptPairing.setThreshold(_pairing2D2DThreshold);
        _ptPairing.setCaptors(_vCamParams[0], _vCamParams[1], _vStereoParams);
        _ptPairing.pair();

        // Entry k0 holds the image 1 points matched with point k0 of image 0. A point can have
        // several partners or none, so the number of couples is the sum of the list sizes: {{1},
        // {}, {0, 1}} gives 3.
        const std::vector<std::vector<unsigned int>>& candidates = _ptPairing._pairs0;
        unsigned int nbPairs = 0;
        for (const auto& list : candidates) nbPairs += static_cast<unsigned int>(list.size());
        _nbPairs = nbPairs;
        for (int i = 0; i < 2; ++i) {
            _vFromCoupleToSubPixel[i].assign(nbPairs, 0);
            emptyCoupleLists(i);
            for (std::size_t k = 0; k < _vPoint2DAfterDisto[i].size(); ++k) {
                // Every sub-pixel point gets a list, even one without a partner, so that k0 and k1
                // can index the table directly. This needs the outer list to be empty at the
                // start. Lists from the spare pool are used first to save allocations.
                if (_spareCoupleLists.empty()) {
                    _vFromSubPixelToCouple[i].emplace_back();
                } else {
                    _vFromSubPixelToCouple[i].push_back(std::move(_spareCoupleLists.back()));
                    _spareCoupleLists.pop_back();
                }
            }
        }
        // Couples are numbered in order of k0, then in the order of its partners. For {{1}, {},
        // {0, 1}}, couple 0 is (0, 1), couple 1 is (2, 0) and couple 2 is (2, 1); point 1 of image
        // 1 then lists couples 0 and 2.
        unsigned long c = 0;
        for (std::size_t k0 = 0; k0 < candidates.size(); ++k0)
            for (unsigned int k1 : candidates[k0]) {
                _vFromSubPixelToCouple[0][k0].push_back(c);
                _vFromSubPixelToCouple[1][k1].push_back(c);
                _vFromCoupleToSubPixel[0][c] = k0;
                _vFromCoupleToSubPixel[1][c] = k1;
                ++c;
            }
        _statusPairing2D2D.set(3);
        LOG4CPLUS_INFO(g_poseFinderLogger, "nb. couples issus de l'appariement: " << _nbPairs);
    } catch (...) {
        LogPoseFinderState();
        throw Error(__LINE__, __FILE__, "PoseFinder::pairing2D2D()", &g_poseFinderLogger, 40000);
    }
}

unsigned int PoseFinder::getNb2DTargetsCouples()
{
    PF_TRACE("getNb2DTargetsCouples()");
    ensurePairing();
    return _nbPairs;
}

// Translates a detected blob's index into the numbering used by the pairing. Without the Gauss
// model both numberings are the same. With it, a blob the model rejected has no such index: the
// result is false and k stays as it was.
bool PoseFinder::pairedIndex(unsigned char imgId, unsigned int index, unsigned int& k)
{
    if (!_bUseGaussModel) {
        k = index;
        return true;
    }
    if (!isValidTargetAfterGaussModel(imgId, index)) return false;
    k = fromRoughToSubPixel(imgId, index);
    return true;
}

unsigned int PoseFinder::getNbPairedTargets(unsigned char imgId, unsigned int index)
{
    PF_TRACE("getNbPairedTargets(imgId=" << static_cast<int>(imgId) << ", index=" << index << ")");
    if (imgId > 1) POSEFINDER_THROW(" Id. image is not valid!");
    ensurePairing();
    if (index >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW("Id. taget is not valid!");
    unsigned int k = 0;
    // A blob rejected by the Gauss model is a normal case and counts as having no partner, whereas
    // an index beyond the detected blobs throws.
    if (!pairedIndex(imgId, index, k)) return 0;
    // The two tables mirror each other: _pairs0 is indexed by image 0 points and lists image 1
    // points, _pairs1 the reverse.
    const auto& lists = imgId == 0 ? _ptPairing._pairs0 : _ptPairing._pairs1;
    return k < lists.size() ? static_cast<unsigned int>(lists[k].size()) : 0;
}

void PoseFinder::getPairedTargets(unsigned char imgId, unsigned int index,
                                  std::vector<unsigned int>& vPairedTargets)
{
    PF_TRACE("getPairedTargets(imgId=" << static_cast<int>(imgId) << ", index=" << index
                                       << ", ...)");
    if (imgId > 1) POSEFINDER_THROW(" Id. image is not valid!");
    ensurePairing();
    if (index >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW("Id. target is not valid!");
    // Done before the early returns, so a rejected or unmatched blob yields an empty list and not
    // the caller's old content. The swap also gives up the old storage.
    std::vector<unsigned int>().swap(vPairedTargets);
    unsigned int k = 0;
    if (!pairedIndex(imgId, index, k)) return;
    const auto& lists = imgId == 0 ? _ptPairing._pairs0 : _ptPairing._pairs1;
    if (k >= lists.size()) return;
    const unsigned char other = static_cast<unsigned char>(1 - imgId);
    // Partners are stored as sub-pixel indices of the other image; callers work with detected blob
    // indices, hence the translation with the opposite image number.
    for (unsigned int j : lists[k]) vPairedTargets.push_back(fromSubPixelToRough(other, j));
}

// tableSize is the length of the table the caller is about to index. Callers compute it before
// this check runs, so they pass 0 for a bad imgId instead of reaching past the two per-image
// tables; the image test comes first and reports the real cause.
void PoseFinder::checkCouple(unsigned char imgId, unsigned long nCoupleIdx,
                             std::size_t tableSize) const
{
    if (imgId > 1) POSEFINDER_THROW("invalid image index");
    if (nCoupleIdx >= _nbPairs || nCoupleIdx >= tableSize) POSEFINDER_THROW("invalid couple index");
}

unsigned int PoseFinder::getCorrespBlobIdx(unsigned long nCoupleIdx, unsigned char imgId)
{
    PF_TRACE("getCorrespBlobIdx(nCoupleIdx=" << nCoupleIdx << ", imgId=" << static_cast<int>(imgId)
                                             << ")");
    checkCouple(imgId, nCoupleIdx, imgId > 1 ? 0 : _vFromCoupleToSubPixel[imgId].size());
    return fromSubPixelToRough(
        imgId, static_cast<unsigned int>(_vFromCoupleToSubPixel[imgId][nCoupleIdx]));
}

// Reads the table that triangulation() fills but does not start that stage, so it has to have run.
// For an accepted couple the point is the corrected and undistorted one.
Vector PoseFinder::getPairedTarget2D(unsigned char imgId, unsigned long nCoupleIdx)
{
    PF_TRACE("getPairedTarget2D(imgId=" << static_cast<int>(imgId) << ", nCoupleIdx=" << nCoupleIdx
                                        << ")");
    checkCouple(imgId, nCoupleIdx, imgId > 1 ? 0 : _vCouple2D[imgId].size());
    return _vCouple2D[imgId][nCoupleIdx];
}

// The matrix is cached together with the three inputs it was computed from. They are compared by
// value at every call, so changed camera parameters or a changed stereo transform are noticed
// without an explicit reset. A NaN input never compares equal and leads to a new computation.
const Matrix& PoseFinder::fundamental()
{
    const auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() && std::equal(x.data(), x.data() + x.size(), y.data());
    };
    if (same(_vCamParams[0], _fundamentalCams[0]) && same(_vCamParams[1], _fundamentalCams[1]) &&
        same(_stereoTransform, _fundamentalTx))
        return _fundamental;
    // Computed in a local first: if the computation throws, the cached matrix and its stored
    // inputs still belong together.
    Matrix F(3, 3);
    vis::rigidTxToMatFund(_vCamParams[0], _vCamParams[1], _stereoTransform, F);
    _fundamental = F;
    _fundamentalCams[0].initVector(_vCamParams[0]);
    _fundamentalCams[1].initVector(_vCamParams[1]);
    _fundamentalTx = _stereoTransform;
    return _fundamental;
}

// imgId names the image that holds the point; the line a*x + b*y + c = 0 lies in the other image.
void PoseFinder::getEpLine(unsigned char imgId, unsigned long nCoupleIdx, double& a, double& b,
                           double& c)
{
    PF_TRACE("getEpLine(imgId=" << static_cast<int>(imgId) << ", nCoupleIdx=" << nCoupleIdx
                                << ", ...)");
    checkCouple(imgId, nCoupleIdx, imgId > 1 ? 0 : _vCouple2D[imgId].size());
    try {
        Matrix F(3, 3);
        F = fundamental();
        // The matrix takes image 0 points to lines in image 1, and its transpose goes the other
        // way. The transpose is done on the local F because the cached matrix must keep its
        // direction for the next call.
        if (imgId == 1) F.transposeMyself();
        Vector line(3);
        vis::getEpipolarLine(F, _vCouple2D[imgId][nCoupleIdx], line);
        // With a and b both near zero the equation has no direction, and getEpipolarError() would
        // divide by their norm. The throw is inside the try block, so the caller receives the
        // plain Error raised below.
        const double eps = std::numeric_limits<double>::epsilon();
        if (std::fabs(line[0]) < eps && std::fabs(line[1]) < eps)
            POSEFINDER_THROW(" invalid line parameters!");
        a = line[0];
        b = line[1];
        c = line[2];
    } catch (...) {
        LogPoseFinderState();
        throw Error(__LINE__, __FILE__, "PoseFinder::getEpLine()", &g_poseFinderLogger, 40000);
    }
}

// Signed distance from the couple's point in image imgId to the line drawn by its partner; the
// sign tells the side. For the line (3, 4, -10) and the point (2, 6) it is (6 + 24 - 10) / 5 = 4.
double PoseFinder::getEpipolarError(unsigned char imgId, unsigned long nCoupleIdx)
{
    PF_TRACE("getEpipolarError(imgId=" << static_cast<int>(imgId) << ", nCoupleIdx=" << nCoupleIdx
                                       << ")");
    checkCouple(imgId, nCoupleIdx, imgId > 1 ? 0 : _vCouple2D[imgId].size());
    double a = 0.0, b = 0.0, c = 0.0;
    // The opposite image number is passed because getEpLine() expects the image of the point, and
    // the line must fall in the image where p lies.
    getEpLine(static_cast<unsigned char>(1 - imgId), nCoupleIdx, a, b, c);
    const Vector& p = _vCouple2D[imgId][nCoupleIdx];
    return (a * p[0] + b * p[1] + c) / std::sqrt(a * a + b * b);
}

// Returns the sub-pixel index of a blob and runs the pairing if needed. Unlike pairedIndex(), it
// does not ask whether the Gauss model kept the blob, so callers compare the result with the size
// of their list.
unsigned int PoseFinder::applyPairing2D2D(unsigned char imgId, unsigned int index)
{
    PF_TRACE("applyPairing2D2D(imgId=" << static_cast<int>(imgId) << ", index=" << index << ")");
    if (imgId > 1) POSEFINDER_THROW(" Id. image is not valid!");
    ensurePairing();
    if (index >= _nbDetectedBlobs[imgId]) POSEFINDER_THROW("Id. taget is not valid!");
    return _bUseGaussModel ? fromRoughToSubPixel(imgId, index) : index;
}

// Shared body of three getters: lists points to a pair of per-image lists, and name makes the
// trace show the public method. The returned reference points into the member list, so callers
// assign from it at once, before a new pairing can rewrite the list.
const Vector& PoseFinder::correctedPoint(const std::vector<Vector>* lists, unsigned char imgId,
                                         unsigned int index, const char* name)
{
    PF_TRACE(name << "(imgId=" << static_cast<int>(imgId) << ", index=" << index << ", ...)");
    const unsigned int k = applyPairing2D2D(imgId, index);
    if (k >= lists[imgId].size()) POSEFINDER_THROW("Id. taget is not valid!");
    return lists[imgId][k];
}

void PoseFinder::get2DTargetAfterDistorsion(unsigned char imgId, unsigned int index, Vector& target)
{
    target = correctedPoint(_vPoint2DAfterDisto, imgId, index, "get2DTargetAfterDistorsion");
}

void PoseFinder::get2DTargetTemperatureCorrection(unsigned char imgId, unsigned int index,
                                                  Vector& target)
{
    target = correctedPoint(_vPoint2DAfterTemp, imgId, index, "get2DTargetTemperatureCorrection");
}

void PoseFinder::get2DTargetResidualCorrection(unsigned char imgId, unsigned int index,
                                               Vector& target)
{
    target = correctedPoint(_vPoint2DAfterResidual, imgId, index, "get2DTargetResidualCorrection");
}

void PoseFinder::get2DTargetBiasCorrection(unsigned char imgId, unsigned int index, Vector& target)
{
    PF_TRACE("get2DTargetBiasCorrection(imgId=" << static_cast<int>(imgId) << ", index=" << index
                                                << ", ...)");
    const unsigned int k = applyPairing2D2D(imgId, index);
    // Where the other getters throw, this one leaves target unchanged if there is no
    // bias-corrected point at k.
    if (k < _vPoint2DAfterBias[imgId].size()) target = _vPoint2DAfterBias[imgId][k];
}

// ---- Triangulation ----------------------------------------------------------

void PoseFinder::setPositionLimits(double fZnear, double fZfar, bool bOnOff)
{
    PF_TRACE("setPositionLimits(fZnear=" << fZnear << ", fZfar=" << fZfar
                                         << ", bOnOff=" << (bOnOff ? "true" : "false") << ")");
    _fNearPlane = fZnear;
    _fFarPlane = fZfar;
    _bPlaneControl = bOnOff;
}

bool PoseFinder::getPositionLimits(double& fZnear, double& fZfar) const
{
    fZnear = _fNearPlane;
    fZfar = _fFarPlane;
    return _bPlaneControl;
}

void PoseFinder::setParallaxThreshold(double threshold)
{
    PF_TRACE("setParallaxThreshold(threhold=" << threshold << ")");
    _parallaxThreshold = threshold;
    // The couples do not depend on the parallax limit, so the pairing status stays. The
    // triangulation and identification bits 1 to 3 are cleared, and the next getter triangulates
    // again through ensureTriangulation().
    _statusTriangulation.reset();
    _statusIdentification.reset(1).reset(2).reset(3);
}

double PoseFinder::getParallaxThreshold()
{
    PF_TRACE("getParallaxThreshold()");
    return _parallaxThreshold;
}

void PoseFinder::setReferentialOnCam0(bool refCam0)
{
    PF_TRACE("setReferentialOnCam0(refCam0=" << (refCam0 ? "true" : "false") << ")");
    _bUseReferentialCam0 = refCam0;
    // Target positions and parallax vectors are stored in the chosen frame, so a change of frame
    // makes them stale.
    _statusTriangulation.reset();
    _statusIdentification.reset(1).reset(2).reset(3);
}

void PoseFinder::setSensorCompensation(boost::shared_ptr<ttool::CorrectTemperatureXYZ> compensation)
{
    PF_TRACE("setSensorCompensation(...)");
    if (!compensation) POSEFINDER_THROW("Temperature 3D Compensation Parameters are not Defined!");
    _pTempCorrectionXYZ = compensation;
}

// Keeps the central transform and two inverses with the stereo transform they came from. The
// comparison is bitwise over the 16 values of the 4x4 matrix, so 0.0 against -0.0 merely costs a
// new computation. The returned reference is to the cache itself, whose content changes when the
// stereo transform does.
const PoseFinder::StereoDerived& PoseFinder::stereoDerived() const
{
    StereoDerived& d = _stereoDerived;
    if (d.known && std::memcmp(d.from.data(), _stereoTransform.data(), 16 * sizeof(double)) == 0)
        return d;
    vis::cam0ToCentralRef(_stereoTransform, d.central);
    d.centralInverse = MatrixTH(d.central.inverse());
    d.inverse = MatrixTH(_stereoTransform.inverse());
    d.from = _stereoTransform;
    d.known = true;
    return d;
}

const MatrixTH& PoseFinder::centralTransform() const
{
    return stereoDerived().central;
}

const MatrixTH& PoseFinder::centralInverse() const
{
    return stereoDerived().centralInverse;
}

void PoseFinder::ensureTriangulation()
{
    if (!_statusTriangulation.test(0)) triangulation();
}

// Turns couples into 3D points. Couples keep their number c, while accepted targets are numbered
// without gaps by j. If couple 1 of four is rejected, couples 0, 2 and 3 become targets 0, 1 and
// 2, and _vFrom3DToCouple ends as {0, 2, 3}. The tables are sized for n couples first because the
// number accepted is not yet known.
void PoseFinder::triangulation()
{
    PF_TRACE("triangulation()");
    if (!_pTempCorrectionXYZ) POSEFINDER_THROW("Triangulation model missing !");
    ensurePairing();
    const unsigned int n = _nbPairs;
    zeroPoints(_vParallax, n, 3, _keptParallax);
    // The target list holds raw arrays of three doubles, so those of the last run must be given
    // back before new pointers are stored in the slots.
    freeEstmTargets();
    _vEstmTargets.resize(n, nullptr);
    _vIsEstmTargetInPlanes.resize(n, false);
    _vFromCoupleTo3D.resize(n, 0);
    _vFrom3DToCouple.resize(n, 0);
    for (int i = 0; i < 2; ++i) zeroPoints(_vCouple2D[i], n, 2, _keptPoints[kCouple][i]);
    _isCoupleTriangulated.resize(n, false);
    const MatrixTH& Tc = centralTransform();

    const bool statusTrace = statusTraceOn();
    log4cplus::Logger& status = detectionStatusLogger();
    if (statusTrace) {
        LOG4CPLUS_TRACE(status, "Triangulation " << kStars);
        std::ostringstream header;
        header << "  Cple i";
        for (int i = 0; i < 2; ++i)
            header << " Img " << i << " : "
                   << "U from"
                   << " --> "
                   << "U corr"
                   << " --> "
                   << "U undist"
                   << " "
                   << "V from"
                   << " --> "
                   << "V corr"
                   << " --> "
                   << "V undist";
        LOG4CPLUS_TRACE(status, header.str());
    }

    unsigned int j = 0;
    try {
        for (unsigned int c = 0; c < n; ++c) {
            const Vector* input[2];
            for (int i = 0; i < 2; ++i) {
                // Points at the uncorrected input for the trace, while the correction works on the
                // copy in _vCouple2D.
                input[i] = &_vPoint2DAfterDisto[i][_vFromCoupleToSubPixel[i][c]];
                double* p = _vCouple2D[i][c].data();
                p[0] = (*input[i])[0];
                p[1] = (*input[i])[1];
            }
            Vector P(3);
            // Slot j is filled before the couple is accepted. After a rejection j does not
            // advance, so the next couple writes over it; j never exceeds c, so the slot exists.
            // The limit is strict: with a threshold of 2.0, a length of exactly 2.0 is rejected.
            const bool met =
                _pTempCorrectionXYZ->correct(_vCouple2D[0][c], _vCouple2D[1][c], P, _vParallax[j]);
            // A NaN length fails the comparison and rejects.
            if (met && _vParallax[j].length() < _parallaxThreshold) {
                double corr[2][2];
                for (int i = 0; i < 2; ++i) {
                    Vector& p = _vCouple2D[i][c];
                    corr[i][0] = p[0];
                    corr[i][1] = p[1];
                    // The correction is fed points that still have their distortion, so
                    // undistortion comes after it. The epipolar and line getters later read this
                    // undistorted result.
                    vis::unDisto(_vCamParams[i], p[0], p[1]);
                }
                if (statusTrace) {
                    std::ostringstream line;
                    line << "  Cple " << c;
                    for (int i = 0; i < 2; ++i)
                        line << " Img " << i << " : " << (*input[i])[0] << " --> " << corr[i][0]
                             << " --> " << _vCouple2D[i][c][0] << " " << (*input[i])[1] << " --> "
                             << corr[i][1] << " --> " << _vCouple2D[i][c][1];
                    LOG4CPLUS_TRACE(status, line.str());
                }
                // Needed even when positions are kept in the camera 0 frame, because the near and
                // far limits apply to z in the central frame.
                const Vector central = moved(Tc, P);
                // Being outside the limits sets a flag and does not reject the target. Both bounds
                // are inclusive: with limits 500 and 3000, z = 500 is inside and z = 3000.1 is
                // outside.
                if (_bPlaneControl)
                    _vIsEstmTargetInPlanes[j] =
                        central[2] >= _fNearPlane && central[2] <= _fFarPlane;
                _isCoupleTriangulated[c] = true;
                const Vector& kept = _bUseReferentialCam0 ? P : central;
                double* target = nullptr;
                // Arrays in the spare pool are reused before new ones are allocated; popping the
                // pointer leaves _vEstmTargets as its sole holder.
                if (_spareEstmTargets.empty()) {
                    target = new double[3];
                } else {
                    target = _spareEstmTargets.back();
                    _spareEstmTargets.pop_back();
                }
                target[0] = kept[0];
                target[1] = kept[1];
                target[2] = kept[2];
                _vEstmTargets[j] = target;
                // A parallax is a difference between points, so it is turned but not shifted. The
                // result goes through r because all three rows read the old q.
                if (!_bUseReferentialCam0) {
                    double* q = _vParallax[j].data();
                    double r[3];
                    for (int k = 0; k < 3; ++k)
                        r[k] = Tc[k][0] * q[0] + Tc[k][1] * q[1] + Tc[k][2] * q[2];
                    for (int k = 0; k < 3; ++k) q[k] = r[k];
                }
                _vFromCoupleTo3D[c] = j;
                _vFrom3DToCouple[j] = c;
                ++j;
            } else {
                if (statusTrace)
                    LOG4CPLUS_TRACE(status, "  Cple " << c << " Img 0 : " << (*input[0])[0] << " "
                                                      << (*input[0])[1] << " Img 1 : "
                                                      << (*input[1])[0] << " " << (*input[1])[1]);
                _isCoupleTriangulated[c] = false;
            }
        }
    } catch (...) {
        // No half-made target list: the stage runs again from scratch.
        freeEstmTargets();
        throw;
    }
    // Cuts these lists to the accepted targets. _vFromCoupleTo3D and _isCoupleTriangulated keep
    // one entry per couple, since they are indexed by c.
    _nbTriangTargets = j;
    _vParallax.resize(j);
    _vEstmTargets.resize(j);
    _vFrom3DToCouple.resize(j);
    // Set last, so that a run ended by an exception is not taken for a finished one.
    _statusTriangulation.set(0);
    LOG4CPLUS_INFO(g_poseFinderLogger, "nb. cibles triangulees: " << j);
}

unsigned int PoseFinder::getNbTargetsTriangulation()
{
    PF_TRACE("getNbTargetsTriangulation()");
    ensureTriangulation();
    return _nbTriangTargets;
}

bool PoseFinder::isTargetsCoupleTriangulated(unsigned long nCoupleIdx)
{
    PF_TRACE("isTargetsCoupleTriangulated(nCoupleIdx=" << nCoupleIdx << ")");
    ensureTriangulation();
    if (nCoupleIdx >= _nbPairs || nCoupleIdx >= _isCoupleTriangulated.size())
        POSEFINDER_THROW("invalid couple index");
    return _isCoupleTriangulated[nCoupleIdx];
}

bool PoseFinder::isTargetsCoupleOutOfPlanes(unsigned long nCoupleIdx)
{
    PF_TRACE("isTargetsCoupleOutOfPlanes(nCoupleIdx=" << nCoupleIdx << ")");
    ensureTriangulation();
    if (nCoupleIdx >= _nbPairs || nCoupleIdx >= _isCoupleTriangulated.size())
        POSEFINDER_THROW("invalid couple index");
    // Must come before the lookup: a rejected couple gets no target number in this run, and its
    // entry in _vFromCoupleTo3D, for instance 0, would lead to another couple's target.
    if (!_isCoupleTriangulated[nCoupleIdx]) POSEFINDER_THROW("target not triangulated");
    return !_vIsEstmTargetInPlanes[_vFromCoupleTo3D[nCoupleIdx]];
}

void PoseFinder::get3DTargetPosition(unsigned long nCoupleIdx, Vector& position)
{
    PF_TRACE("get3DTargetPosition(nCoupleIdx=" << nCoupleIdx << ", ...)");
    ensureTriangulation();
    if (nCoupleIdx >= _nbPairs || nCoupleIdx >= _isCoupleTriangulated.size())
        POSEFINDER_THROW("invalid couple index");
    if (!_isCoupleTriangulated[nCoupleIdx]) POSEFINDER_THROW("target not triangulated");
    const double* p = _vEstmTargets[_vFromCoupleTo3D[nCoupleIdx]];
    position = Vector(p, 3);
}

void PoseFinder::get3DTargetParallax(unsigned long nCoupleIdx, Vector& parallax)
{
    PF_TRACE("get3DTargetParallax(nCoupleIdx=" << nCoupleIdx << ", ...)");
    ensureTriangulation();
    if (nCoupleIdx >= _nbPairs || nCoupleIdx >= _isCoupleTriangulated.size())
        POSEFINDER_THROW("invalid couple index");
    if (!_isCoupleTriangulated[nCoupleIdx]) POSEFINDER_THROW("target not triangulated");
    parallax = _vParallax[_vFromCoupleTo3D[nCoupleIdx]];
}

// Takes one blob index per image and looks for a couple number present in both points' lists. If
// point 2 of image 0 has couples {1, 2} and point 1 of image 1 has {0, 2}, the result is 2.
// Without a common number it throws, so no return value stands for "not paired".
unsigned long PoseFinder::getCoupleIdx(unsigned int nTgtImg0Idx, unsigned int nTgtImg1Idx)
{
    PF_TRACE("getCoupleIdx(nTgtImg0Idx=" << nTgtImg0Idx << ", nTgtImg1Idx=" << nTgtImg1Idx << ")");
    ensurePairing();
    const unsigned int k0 = fromRoughToSubPixel(0, nTgtImg0Idx);
    const unsigned int k1 = fromRoughToSubPixel(1, nTgtImg1Idx);
    if (k0 < _vFromSubPixelToCouple[0].size() && k1 < _vFromSubPixelToCouple[1].size()) {
        const auto& of1 = _vFromSubPixelToCouple[1][k1];
        for (unsigned long c : _vFromSubPixelToCouple[0][k0])
            for (unsigned long d : of1)
                if (c == d) return c;
    }
    POSEFINDER_THROW("targets are not paired");
}

// Gives the unit direction of the ray through the couple's pixel, in the frame chosen by
// setReferentialOnCam0(). It is a direction and carries no origin. A unit-plane point (0.75, 0)
// gives (0.75, 0, 1), of length 1.25, hence (0.6, 0, 0.8).
void PoseFinder::getRetroProjLine(unsigned char imgId, unsigned long nCoupleIdx, Vector& line)
{
    PF_TRACE("getRetroProjLine(imgId=" << static_cast<int>(imgId) << ", nCoupleIdx=" << nCoupleIdx
                                       << ")");
    if (imgId > 1) POSEFINDER_THROW("invalid image index");
    if (nCoupleIdx >= _nbPairs || nCoupleIdx >= _vCouple2D[imgId].size())
        POSEFINDER_THROW("invalid couple index");
    const Vector& pixel = _vCouple2D[imgId][nCoupleIdx];
    vis::detail::checkPoint2D(pixel, pixel);
    double u = pixel[0], v = pixel[1];
    vis::pixelToUnit(_vCamParams[imgId], u, v);
    double l[3] = {u, v, 1.0};
    // Scaled and turned as the vector operations do, without their temporaries.
    const double length = std::sqrt(((0.0 + l[0] * l[0]) + l[1] * l[1]) + l[2] * l[2]);
    if (length != 0.0) {
        const double inverse = 1.0 / length;
        if (inverse != 1.0)
            for (double& x : l) x *= inverse;
    }
    // Applies the 3x3 block alone, as a direction has no position to shift. The separate out array
    // is needed because every row reads the old l.
    const auto turn = [&l](const MatrixTH& m) {
        double out[3];
        for (int r = 0; r < 3; ++r) out[r] = m[r][0] * l[0] + m[r][1] * l[1] + m[r][2] * l[2];
        for (int r = 0; r < 3; ++r) l[r] = out[r];
    };
    // The order matters: the central transform expects camera 0 coordinates, so a ray of camera 1
    // is first brought there by the inverse stereo transform.
    if (imgId == 1) turn(stereoDerived().inverse);
    if (!_bUseReferentialCam0) turn(centralTransform());
    if (line.getSize() != 3) line = Vector(3);
    double* out = line.data();
    for (int r = 0; r < 3; ++r) out[r] = l[r];
}

void PoseFinder::computeRetroProjLines(std::map<int, std::vector<Vector>>& lines)
{
    PF_TRACE("computeRetroProjLines(...)");
    ensureTriangulation();
    // The lines of targets 0 .. n-1: entries past them go, the others are
    // written in place.
    const int n = static_cast<int>(_nbTriangTargets);
    // Map keys are sorted, so unwanted ones sit at the two ends. With n = 2 and keys {-1, 0, 1,
    // 5}, the loop drops -1, then 5, and stops. With n = 0 the map ends up empty.
    while (!lines.empty() && (std::prev(lines.end())->first >= n || lines.begin()->first < 0))
        lines.erase(lines.begin()->first < 0 ? lines.begin() : std::prev(lines.end()));
    for (int t = 0; t < n; ++t) {
        std::vector<Vector>& both = lines[t];
        both.resize(2);
        // t is a target number, but getRetroProjLine() expects a couple number; the two differ as
        // soon as a couple has been rejected. Element 0 receives the ray of image 0, element 1
        // that of image 1.
        getRetroProjLine(0, _vFrom3DToCouple[static_cast<unsigned>(t)], both[0]);
        getRetroProjLine(1, _vFrom3DToCouple[static_cast<unsigned>(t)], both[1]);
    }
}

}  // namespace rbL
