/*
 * Runs the image side of a stereo calibration with one or two scale bars. Each call to detect
 * picks the bar now due, searches both images for its targets, and has the scale-bar server
 * recognise and filter the bar. An accepted bar is added to the server's observations and to
 * per-bar counts and temperature sums. Those counts drive the bar choice, the progress figure and
 * the test for having enough measures, unless a non-empty trajectory sets the goals. Bars must be
 * added before init and detect are called, and detect also adapts the shutters when regulation is
 * on.
 */
#include "server/conductor/modules/StereoCalibSP.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem/path.hpp>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

#include "acquisition/grabmaster/GrabParams.h"
#include "acquisition/shotkit/ImageExt.h"
#include "cameras/ImageSample.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "detection/CameraAdaptation.h"
#include "detection/OSBMeasure.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mishap/Error.h"
#include "platform/pixops/IImage.h"
#include "platform/timekeep/WinChrono.h"
#include "platform/win/Sync.h"
#include "platform/win/Threads.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeCtrl.h"
#include "scalebar/ScaleBarObs.h"
#include "scalebar/ScaleBarPairing.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "vision/sightkit/Point3DProj.h"

namespace {

// Marks a missing temperature, both in a measure and in the per-bar sums. It is compared with ==
// and !=, so it has to be stored and passed on unchanged and must be tested for before any
// arithmetic.
const double kNoTemperature = -std::numeric_limits<double>::max();
// Index meaning all bars at once in getNbMeasures and clearMeasures. The limit in addScaleBar
// keeps real indices at 253 or below, so the two cannot collide.
const std::uint8_t kAllBars = 255;

// Does not return, so callers need no return or else after it. The line passed in is the caller's,
// which makes the error point at the failed check and not at this helper.
[[noreturn]] void raiseCalib(int line, const std::string& text)
{
    throw Error(line, __FILE__, text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

MatrixTH txOf(const boost::array<double, 6>& a)
{
    return MatrixTH(a[0], a[1], a[2], a[3], a[4], a[5]);
}

Vector vec2(double x, double y)
{
    Vector v(2);
    v[0] = x;
    v[1] = y;
    return v;
}

// Whole part of a software date (ms), zero-padded to 10 digits.
std::string dateName(double swDate)
{
    std::ostringstream s;
    // The classic locale puts no thousands separators into the digits; the result is used as a
    // file name and as a pose id.
    s.imbue(std::locale::classic());
    s << std::setfill('0') << std::setw(10) << static_cast<long long>(std::floor(swDate));
    return s.str();
}

double temperatureOf(const ImageSample& image)
{
    // A sample without a temperature yields the marker, which insertMeasure later recognises and
    // replaces by the running mean.
    return image.isTemperatureAvailable() ? image.getTemperature() : kNoTemperature;
}

// Reads the image as one byte per pixel through sampleGreyLevel. The default is returned both when
// the sample holds no image and when the point lies outside it.
double greyAt(const ImageSample& image, const Vector& p, double def)
{
    const IImage* im = image.getImage();
    if (!im) return def;
    return StereoCalibSP::sampleGreyLevel(static_cast<const unsigned char*>(im->getData()),
                                          im->getWidth(), im->getHeight(), p[0], p[1], def);
}

// The bar's targets (named) first, then the others, in target order.
void fillList(const std::vector<sbc::Tgt2D>& targets, const std::vector<std::string>& names,
              std::vector<Vector>& list, const char* condition)
{
    // The list is sized once and filled by index over two passes. A target is either named or not,
    // so it is taken in exactly one pass and k ends at targets.size(). With names "", "A", "", "B"
    // the order becomes 1, 3, 0, 2.
    list.resize(targets.size());
    std::size_t k = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (names[i].empty() == (pass == 0)) continue;
            Vector p = targets[i].getResCorPos().toVector();
            if (p.size() != 2) raiseCalib(__LINE__, condition);
            list[k++] = p;
        }
}

// Turns pixel positions into fractions of the image size, in place, with one axis mirrored: y when
// noRevertY is set, x otherwise. In a 640 x 480 image the point (160, 120) becomes (0.25, 0.75)
// with the flag and (0.75, 0.25) without it. Without an image the list stays in pixels. It must
// run once per filled list, since a second pass would divide again.
void normalise(std::vector<Vector>& list, const ImageSample& image, bool noRevertY)
{
    const IImage* im = image.getImage();
    if (!im) return;
    const double w = im->getWidth(), h = im->getHeight();
    for (Vector& p : list) {
        if (noRevertY) {
            p[0] = p[0] / w;
            p[1] = 1.0 - p[1] / h;
        } else {
            p[0] = 1.0 - p[0] / w;
            p[1] = p[1] / h;
        }
    }
}

// The scale-bar server's localizers borrow the searched images until the
// next search; the samples do not outlive the pair, so the borrow ends with
// the search (a later change of sub-pixel mode would hand a freed image to
// the new detector).
struct ImagesBorrow {
    sbc::RodGaugeServer& server;
    ~ImagesBorrow()
    {
        server.getTgtLoc0().setImage(nullptr);
        server.getTgtLoc1().setImage(nullptr);
    }
};

}  // namespace

StereoCalibSP::StereoCalibSP(OmbrelDetection& detector, VolumeChecker& volumeChecker,
                             std::vector<Vector>& v2DTImg0, std::vector<Vector>& v2DTImg1,
                             bool& bDazzled, OSBMeasure& sbMeasure, bool multiThread)
    : SensorProcessor(detector),
      _oVolumeChecker(volumeChecker),
      _v2DTImg0(v2DTImg0),
      _v2DTImg1(v2DTImg1),
      _bDazzled(bDazzled),
      _oSBMeasure(sbMeasure),
      _bMultiThread(multiThread)
{
    // Also sets the bar indices to 32, the value addScaleBar reads as a free slot, so the object
    // starts ready for its first bar.
    clearScaleBars();
}

StereoCalibSP::~StereoCalibSP()
{
    clearAll();
    _vScaleBars.clear();
    _vNbMeasures.clear();
    _vTemperatureSum0.clear();
    _vTemperatureSum1.clear();
}

void StereoCalibSP::setBinaryThreshold(double threshold)
{
    _scCtrl.setBinLabelIntensityThreshold(threshold);
}

bool StereoCalibSP::useTrajectory() const
{
    // A trajectory that is set but empty counts as none, and the plain XY and Z counts then apply.
    // Callers that index the trajectory rely on this test, because curTargetIdx needs at least one
    // target.
    return _pTrajectory && _pTrajectory->size() > 0;
}

bool StereoCalibSP::isTemperatureCorrectionEnabled() const
{
    return _detector.tcEnabled();
}

// The order of calls decides the role: the first bar becomes the XY bar, the second the Z bar, and
// a third raises an error. The index 32 means the slot is still free. After a second bar the
// last-bar index points to Z until init sets it back to XY.
void StereoCalibSP::addScaleBar(const sbc::ScaleBar& bar, std::uint16_t nbMeasures)
{
    if (_nXYBarIdx == 32) {
        _oXYScaleBar = bar;
        _nXYBarIdx = _nLastBarIdx = addScaleBar(bar);
        _nNbXYMeasures = nbMeasures;
    } else if (_nZBarIdx == 32) {
        _oZScaleBar = bar;
        _nZBarIdx = addScaleBar(bar);
        _nLastBarIdx = _nZBarIdx;
        _nNbZMeasures = nbMeasures;
    } else {
        raiseCalib(__LINE__, "More than 2 scale bars defined");
    }
}

// Appends to four vectors that run in parallel and must keep the same length, as one index
// addresses them all. Returns the new bar's index, so the first bar gets 0.
std::uint8_t StereoCalibSP::addScaleBar(const sbc::ScaleBar& bar)
{
    // With at most 254 bars the highest index is 253, which fits in the returned byte and stays
    // clear of kAllBars.
    if (_vScaleBars.size() >= 254) raiseCalib(__LINE__, "number of scale bars cannot exceed 254");
    _vScaleBars.push_back(bar);
    _vNbMeasures.push_back(0);
    _vTemperatureSum0.push_back(kNoTemperature);
    _vTemperatureSum1.push_back(kNoTemperature);
    return static_cast<std::uint8_t>(_vScaleBars.size() - 1);
}

void StereoCalibSP::clearScaleBars()
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::clearScaleBars ");
    // Freeing both slots here lets the next two addScaleBar calls define the XY and Z bars afresh.
    _nXYBarIdx = _nZBarIdx = _nLastBarIdx = 32;
    _nNbXYMeasures = _nNbZMeasures = 0;
    _vScaleBars.clear();
    _vNbMeasures.clear();
    _vTemperatureSum0.clear();
    _vTemperatureSum1.clear();
    try {
        _scCtrl.initComputeData();
    } catch (const Error&) {
    }
}

void StereoCalibSP::clearAll()
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::clearAll ");
    _vScaleBars.clear();
    _vNbMeasures.clear();
    _vTemperatureSum0.clear();
    _vTemperatureSum1.clear();
    // The destructor calls this method, and an exception leaving a destructor ends the program, so
    // an Error from the server is swallowed.
    try {
        _scCtrl.clearAll();
    } catch (const Error&) {
    }
}

void StereoCalibSP::initialize(CamData& cam0, CamData& cam1, SensorDesc& sensor, int subPixelChoice)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::initialize ");
    // The weights, the optical-centre choice and the cross-ratio error are read before the server
    // is set up and written back after its init, so the values in force beforehand still hold
    // whatever init does to them.
    sbc::CFRodGauge& cost = _scCtrl.getCalibCtrl().getCostFun();
    const double epipolarWeight = cost.getEpipolarWeight(), metricWeight = cost.getMetricWeight();
    const bool opticalCenters = _scCtrl.getCalibCtrl().getBoolEstimOpticalCenters();
    const double crossRatioError = _scCtrl.getSBPairing().getCrossRatioError();

    _scCtrl.setTemperatureCorrection(_detector.getTC(CamIdx0), _detector.getTC(CamIdx1));
    _scCtrl.setResidualCorrection(_detector.getRC(CamIdx0), _detector.getRC(CamIdx1));
    Vector c0(10), c1(10);
    const CamData::Params p0 = cam0.getFactoryROICamCorr(), p1 = cam1.getFactoryROICamCorr();
    for (int i = 0; i < 10; ++i) {
        c0[i] = p0[i];
        c1[i] = p1[i];
    }
    _scCtrl.init(c0, c1);
    _aFactoryTx = sensor.getFactoryTx();
    _aUserTx = sensor.getUserTx();
    // Choice 1 selects GaussCanny and 2 TanhDist; any other value, including 0 and negatives,
    // falls back to the Gauss detector.
    _scCtrl.setSubPixelDetector(subPixelChoice == 1   ? tgt::GaussCannySubPixel
                                : subPixelChoice == 2 ? tgt::TanhDistSubPixel
                                                      : tgt::GaussSubPixel);

    _scCtrl.getCalibCtrl().getCostFun().setWeights(epipolarWeight, metricWeight);
    _scCtrl.getCalibCtrl().setBoolEstimOpticalCenters(opticalCenters);
    _scCtrl.getSBPairing().setCrossRatioError(crossRatioError);

    // The 3D evaluation is given the factory transform, not the user one. The user transform
    // serves only the change of reference in camToCentralRef and centralRefToCam.
    Vector factory(6);
    for (int i = 0; i < 6; ++i) factory[i] = _aFactoryTx[i];
    _scCtrl.initEval3D(factory, static_cast<double>(_oVolumeChecker.getNearPlane()),
                       static_cast<double>(_oVolumeChecker.getFarPlane()),
                       _oVolumeChecker.getClippingZ());
}

// Restarts the measuring but keeps the defined bars: counts, sums and observations are emptied,
// while the bar list and the requested numbers stay.
void StereoCalibSP::init()
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::init ");
    _state = Initialized;
    clearMeasures(kAllBars);
    _nAcqCount = 0;
}

// The count goes up with every detect and returns to 0 when a bar is found, so it measures
// failures in a row. With a limit of 50 the answer turns true at the 51st miss.
bool StereoCalibSP::mustCancel()
{
    const bool cancel = _nAcqCount > _nAcqCountToResign;
    if (cancel)
        LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::mustCancel count "
                                               << _nAcqCount << " limit " << _nAcqCountToResign);
    return cancel;
}

// Compares the total over all bars with the goal, which comes from the trajectory if one is in use
// and from the two requested counts otherwise. The match is exact: with 10 XY and 5 Z measures
// requested, only a total of 15 gives true.
bool StereoCalibSP::canCompute()
{
    if (useTrajectory())
        return getNbMeasures(kAllBars) == _pTrajectory->getNbWholeRequestedMeasures();
    // Both counts are widened first so that the sum is formed and compared in 32 bits.
    return getNbMeasures(kAllBars) ==
           static_cast<std::uint32_t>(_nNbXYMeasures) + static_cast<std::uint32_t>(_nNbZMeasures);
}

// An index of 255 gives the sum over all bars, which is 0 when none is defined. Any other index
// has to name an existing bar, otherwise an error is raised; insertMeasure uses this as its check.
std::uint32_t StereoCalibSP::getNbMeasures(std::uint8_t index) const
{
    if (index > 254) {
        std::uint32_t total = 0;
        for (std::uint32_t n : _vNbMeasures) total += n;
        return total;
    }
    if (index >= _vNbMeasures.size()) raiseCalib(__LINE__, "invalid scale bar index");
    return _vNbMeasures[index];
}

bool StereoCalibSP::isFirstPhaseAchieved() const
{
    return getNbMeasures(kAllBars) >= _nNbXYMeasures;
}

// After the last target the trajectory's own index can reach its size, so it is held at the last
// valid one. Needs a non-empty trajectory: with size 0 the unsigned subtraction would wrap around.
unsigned int StereoCalibSP::curTargetIdx() const
{
    const unsigned int i = _pTrajectory->getCurTargetIdx();
    return i < _pTrajectory->size() ? i : _pTrajectory->size() - 1;
}

// With a trajectory, the axis of the current target decides, and axis value 2 asks for the Z bar.
// Without one, the total decides: with 10 XY measures requested, totals 0 to 9 give the XY bar and
// 10 onwards the Z bar.
std::uint8_t StereoCalibSP::sbToDetect() const
{
    if (useTrajectory())
        return (*_pTrajectory)[curTargetIdx()]._nAxis == 2 ? _nZBarIdx : _nXYBarIdx;
    return getNbMeasures(kAllBars) >= _nNbXYMeasures ? _nZBarIdx : _nXYBarIdx;
}

// Tells whether the operator has to swap bars now. With a trajectory only a move to the Z bar is
// reported; a return to the XY bar gives false, and so does a finished trajectory. Without one it
// holds just while the total equals the XY count, so it ends with the first Z measure.
bool StereoCalibSP::changeBar() const
{
    if (useTrajectory()) {
        if (_pTrajectory->getCurTargetIdx() >= _pTrajectory->size()) return false;
        const std::uint8_t bar = sbToDetect();
        if (bar == _nLastBarIdx) return false;
        return bar == _nZBarIdx;
    }
    return getNbMeasures(kAllBars) == _nNbXYMeasures;
}

// With a trajectory the percentage covers the whole run. Without one it restarts for the second
// bar: with 10 XY and 5 Z measures requested, a total of 9 gives 90, a total of 10 gives 0 and a
// total of 12 gives 40. A goal of zero counts as 100, which also avoids the division.
int StereoCalibSP::progress() const
{
    const std::uint32_t total = getNbMeasures(kAllBars);
    if (useTrajectory()) {
        const unsigned int whole = _pTrajectory->getNbWholeRequestedMeasures();
        return whole == 0 ? 100 : static_cast<int>(total * 100.0 / whole);
    }
    if (total < _nNbXYMeasures) return static_cast<int>(total * 100.0 / _nNbXYMeasures);
    if (_nNbZMeasures == 0) return 100;
    return static_cast<int>((total - _nNbXYMeasures) * 100.0 / _nNbZMeasures);
}

// Empties one bar or, with kAllBars, everything. Any change to the measures makes an earlier
// result stale, hence the computed flag is dropped first. Server observations and local counts are
// cleared together, because the counts stand for what the server holds.
void StereoCalibSP::clearMeasures(std::uint8_t index)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::clearMeasures ");
    _bComputed = false;
    if (index < kAllBars) {
        if (index >= _vScaleBars.size())
            raiseCalib(__LINE__, "invalid scale bar index " + std::to_string(index));
        // The server knows a bar by its id, while the local vectors go by index. The pose counter
        // is left running here, so new pose ids do not repeat those of observations kept for the
        // other bar.
        _scCtrl.getCalibCtrl().clearObs(_vScaleBars[index].getId());
        _vNbMeasures[index] = 0;
        _vTemperatureSum0[index] = _vTemperatureSum1[index] = kNoTemperature;
        return;
    }
    _scCtrl.getCalibCtrl().clearAllObs();
    _nPoseCount = 0;
    for (std::size_t i = 0; i < _vScaleBars.size(); ++i) {
        _vNbMeasures[i] = 0;
        _vTemperatureSum0[i] = _vTemperatureSum1[i] = kNoTemperature;
    }
    // Tests the pointer only, so an empty trajectory is reset as well.
    if (_pTrajectory) {
        _pTrajectory->resetAdded();
        _pTrajectory->resetMeasures();
    }
    _nLastBarIdx = _nXYBarIdx;
}

// Restarts the phase in progress. A trajectory can mix both bars, so both are cleared along with
// its own counters; otherwise only the bar now being measured is emptied and a completed XY phase
// survives. Once the state is Computed nothing is touched.
void StereoCalibSP::clearCurrentMeasures()
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::clearCurrentMeasures");
    if (_state == Computed) return;
    if (useTrajectory()) {
        clearMeasures(_nZBarIdx);
        clearMeasures(_nXYBarIdx);
        _pTrajectory->resetAdded();
        _pTrajectory->resetMeasures();
        _nLastBarIdx = _nXYBarIdx;
    } else {
        clearMeasures(getNbMeasures(kAllBars) < _nNbXYMeasures ? _nXYBarIdx : _nZBarIdx);
    }
    _state = AgainSuccess;
    _nAcqCount = 0;
}

// Changes a 3D point in place from camera 0 to the central reference, using the user transform.
// Any other camera number leaves the point as it is. Pass false for withTranslation to turn a
// direction, which must be rotated but not shifted.
void StereoCalibSP::camToCentralRef(std::uint8_t camera, Vector& point, bool withTranslation) const
{
    if (camera != 0) return;
    MatrixTH central;
    vis::cam0ToCentralRef(txOf(_aUserTx), central);
    // The result goes to a separate vector because every row reads all three original coordinates.
    Vector out(3);
    for (int r = 0; r < 3; ++r)
        out[r] = central[r][0] * point[0] + central[r][1] * point[1] + central[r][2] * point[2] +
                 (withTranslation ? central[r][3] : 0.0);
    point = out;
}

// Undoes camToCentralRef when called with the same camera and translation flag. The rotation's
// inverse is its transpose, so the matrix is read by columns, after the translation has been taken
// off.
void StereoCalibSP::centralRefToCam(std::uint8_t camera, Vector& point, bool withTranslation) const
{
    if (camera != 0) return;
    MatrixTH central;
    vis::cam0ToCentralRef(txOf(_aUserTx), central);
    // Inverse of [R t]: R^T (p - t).
    double p[3];
    for (int r = 0; r < 3; ++r) p[r] = point[r] - (withTranslation ? central[r][3] : 0.0);
    Vector out(3);
    for (int c = 0; c < 3; ++c)
        out[c] = central[0][c] * p[0] + central[1][c] * p[1] + central[2][c] * p[2];
    point = out;
}

double StereoCalibSP::sampleGreyLevel(const unsigned char* pixels, int width, int height, double x,
                                      double y, double def)
{
    // The negated comparisons also reject NaN, which would pass a plain x < 0 test. The last row
    // and column are still valid positions.
    if (!pixels || !(x >= 0.0) || !(y >= 0.0) || x > width - 1 || y > height - 1) return def;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const double fx = x - ix, fy = y - iy;
    // Rows are taken to follow each other without padding, one byte per pixel. The offset is
    // computed in size_t so that large images do not overflow an int.
    auto p = [&](int i, int j) {
        return static_cast<double>(pixels[static_cast<std::size_t>(j) * width + i]);
    };
    // Whole coordinates are handled apart so that no neighbour beyond the last column or row is
    // read. For x = 2.25, y = 3 with grey levels 100 and 140 at columns 2 and 3, the result is
    // 0.75 * 100 + 0.25 * 140 = 110.
    if (fx == 0.0 && fy == 0.0) return p(ix, iy);
    if (fx == 0.0) return (1.0 - fy) * p(ix, iy) + fy * p(ix, iy + 1);
    if (fy == 0.0) return (1.0 - fx) * p(ix, iy) + fx * p(ix + 1, iy);
    return (1.0 - fx) * (1.0 - fy) * p(ix, iy) + fx * (1.0 - fy) * p(ix + 1, iy) +
           (1.0 - fx) * fy * p(ix, iy + 1) + fx * fy * p(ix + 1, iy + 1);
}

// Handles one image pair. Returns whether the bar was found, even if the trajectory then turned
// its pose down; such a pose is not stored but still resets the failure count. The target lists
// are normalised whether or not a bar was found.
bool StereoCalibSP::detect(grabMaster::GrabParams& params, const ImageSample& img0,
                           const ImageSample& img1)
{
    _bShutterChanged = false;
    const ImageSample* images[2] = {&img0, &img1};
    for (int c = 0; c < 2; ++c)
        if (images[c]->isTemperatureAvailable()) {
            // Each camera's correction gets its temperature before the search, since the same
            // correction objects were handed to the server in initialize.
            const auto tc = _detector.getTC(c == 0 ? CamIdx0 : CamIdx1);
            if (tc) tc->setTemperature(images[c]->getTemperature());
        }
    ++_nAcqCount;
    if (_pTrajectory) _pTrajectory->resetAdded();
    LOG4CPLUS_TRACE(g_conductorLogger, " stereoCalib detection " << static_cast<int>(_nXYBarIdx)
                                                                 << " And "
                                                                 << static_cast<int>(_nZBarIdx));

    const std::uint8_t bar = sbToDetect();
    const bool found = findScaleBar(bar, img0, img1, _v2DTImg0, _v2DTImg1, _bDazzled, _oSBMeasure);
    if (found) {
        // The trajectory check must come before insertion: it writes the pose id into the
        // observations and counts the measure in the trajectory.
        if (!useTrajectory() || acceptInTrajectory(_oSBMeasure))
            insertMeasure(_oSBMeasure, img0, img1);
        _nAcqCount = 0;
    }
    normalise(_v2DTImg0, img0, _bNoRevertY);
    normalise(_v2DTImg1, img1, _bNoRevertY);

    unsigned long s0 = 0, s1 = 0;
    long g0 = 0, g1 = 0;
    // Adapts only if both images were taken with the shutter and gain now requested. Images still
    // showing older settings would otherwise cause a second change on top of one that has not
    // taken effect yet.
    if (_detector.regulateShutter() && img0.getShutter(s0) && img0.getGain(g0) &&
        img1.getShutter(s1) && img1.getGain(g1) &&
        s0 == params.camVideoCfg(su::Camera0).getShutter() &&
        g0 == params.camVideoCfg(su::Camera0).getGain() &&
        s1 == params.camVideoCfg(su::Camera1).getShutter() &&
        g1 == params.camVideoCfg(su::Camera1).getGain())
        _bShutterChanged = adaptShutter(params, s0, s1);
    return found;
}

// Checks that the bar lies inside the box of the current target and, if so, labels the
// observations and counts the measure. Needs two observations with both 3D ends each, which is why
// four points are asked for.
bool StereoCalibSP::acceptInTrajectory(OSBMeasure& measure) const
{
    if (measure._vObs.size() < 2 || measure._vPts3D.size() < 4) {
        LOG4CPLUS_DEBUG(g_conductorLogger, "scale bar with fewer than two observations");
        return false;
    }
    const unsigned int target = curTargetIdx();
    Vector pts[4];
    for (unsigned int k = 0; k < 4; ++k) {
        Vector p(3);
        // k / 2 picks the observation and k % 2 its end, so pts holds both ends of the first and
        // then both ends of the second.
        measure.getPt3D(k / 2, static_cast<unsigned char>(k % 2), p[0], p[1], p[2]);
        camToCentralRef(0, p, true);
        pts[k] = p;
    }
    const double length0 = (pts[1] - pts[0]).length(), length1 = (pts[3] - pts[2]).length();
    // Only the longer segment is tested against the box. Equal lengths choose the first, and so
    // would a NaN length, owing to the negated comparison.
    const bool firstLongest = !(length1 > length0);
    _pTrajectory->setLongestObsFirst(firstLongest);
    const Vector& a = pts[firstLongest ? 0 : 2];
    const Vector& b = pts[firstLongest ? 1 : 3];
    if (!(*_pTrajectory)[target].isSBInside(a[0], a[1], a[2], b[0], b[1], b[2])) return false;
    // Both observations share one id, for example "Box2-0" for the first measure in target 2. The
    // number has to be read before addMeasure counts this one.
    const std::string poseId = "Box" + std::to_string(target) + "-" +
                               std::to_string(_pTrajectory->getNbMeasuresInCurTarget());
    measure._vObs[0]->setPoseId(poseId);
    measure._vObs[1]->setPoseId(poseId);
    _pTrajectory->addMeasure();
    return true;
}

unsigned long StereoCalibSP::findTargetsThread(FindTargetsArgs* args)
{
    args->server->findTargets(args->image, args->camera, *args->targets, *args->dazzled,
                              args->filter);
    return 0;
}

// Searches both images for targets, lets the server recognise the bar among them, links the
// recognised ends back to their image positions and filters the result in 3D. The lists are filled
// in every case, in pixels, so targets can be shown even when no bar is accepted. The measure's
// bar index and temperatures are set only on success.
bool StereoCalibSP::findScaleBar(std::uint8_t barIdx, const ImageSample& img0,
                                 const ImageSample& img1, std::vector<Vector>& list0,
                                 std::vector<Vector>& list1, bool& dazzled, OSBMeasure& measure)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::findScaleBar ");
    WinChrono chrono;
    chrono.start();
    _bComputed = false;
    if (barIdx >= _vScaleBars.size()) raiseCalib(__LINE__, "invalid scale bar index");

    const ImagesBorrow borrow{_scCtrl};
    std::vector<sbc::Tgt2D> targets0, targets1;
    bool dazzled0 = false, dazzled1 = false;
    // One argument block per camera, each with its own target vector and dazzled flag, so the two
    // workers do not write to the same result.
    FindTargetsArgs args[2];
    args[0].image = img0.getImage();
    args[0].targets = &targets0;
    args[0].dazzled = &dazzled0;
    args[0].camera = 0;
    args[1].image = img1.getImage();
    args[1].targets = &targets1;
    args[1].dazzled = &dazzled1;
    args[1].camera = 1;
    for (FindTargetsArgs& a : args) a.server = &_scCtrl;
    if (_bMultiThread) {
        LOG4CPLUS_DEBUG(g_conductorLogger,
                        "StereoCalibSP::findScaleBar - begin findTargets threads");
        for (int c = 0; c < 2; ++c) {
            FindTargetsArgs* a = &args[c];
            // The worker holds a pointer into args on this stack frame, so the function may not
            // leave before the wait below has ended.
            _hThreads[c] = win::CreateThread(
                [a]() -> win::DWORD { return static_cast<win::DWORD>(findTargetsThread(a)); });
            if (!_hThreads[c]) {
                LOG4CPLUS_ERROR(g_conductorLogger, "could not launch findTargets thread");
                break;
            }
        }
        // A camera whose worker did not start is searched here, after the
        // running worker ended.
        const int running = _hThreads[0] ? (_hThreads[1] ? 2 : 1) : 0;
        // The third argument asks to wait for all handles. Handles fill from index 0 and starting
        // stops at the first failure, so the first running entries are exactly the valid ones.
        if (running > 0) win::WaitForMultipleObjects(running, _hThreads, 1, win::INFINITE);
        for (win::HANDLE& h : _hThreads)
            if (h) {
                win::CloseHandle(h);
                // Handles are reset because the next call works out the number of running workers
                // from them.
                h = nullptr;
            }
        for (int c = running; c < 2; ++c) findTargetsThread(&args[c]);
        LOG4CPLUS_DEBUG(g_conductorLogger,
                        "StereoCalibSP::findScaleBar - findTargets threads terminated");
    } else {
        findTargetsThread(&args[0]);
        findTargetsThread(&args[1]);
    }
    dazzled = dazzled0 || dazzled1;
    LOG4CPLUS_TRACE(g_conductorLogger, "StereoCalibSP::findScaleBar - findTargets found "
                                           << targets0.size() << " targets in img0");
    LOG4CPLUS_TRACE(g_conductorLogger, "StereoCalibSP::findScaleBar - findTargets found "
                                           << targets1.size() << " targets in img1");
    if (dazzled)
        LOG4CPLUS_TRACE(g_conductorLogger,
                        "StereoCalibSP::findScaleBar - at least one camera is dazzled");

    std::vector<std::string> names0(targets0.size()), names1(targets1.size());
    const std::string poseId = std::to_string(_nPoseCount);
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::findScaleBar - _scCtrl.findScaleBar");
    bool recognised = false;
    // A dazzled camera skips recognition. All names then stay empty and the lists hold the targets
    // in their detected order.
    if (!dazzled)
        recognised = _scCtrl.findScaleBar(&_vScaleBars[barIdx], poseId, targets0, targets1, names0,
                                          names1, measure._vObs);

    bool accepted = false;
    if (recognised) {
        for (const auto& obs : measure._vObs) {
            const Vector* wanted[4] = {&obs->getPt2D0Img0(), &obs->getPt2D1Img0(),
                                       &obs->getPt2D0Img1(), &obs->getPt2D1Img1()};
            // Target indices for the four ends, at 2 * img + e: 0 and 1 are the ends in image 0, 2
            // and 3 those in image 1. -1 means not matched yet.
            int k[4] = {-1, -1, -1, -1};
            for (int img = 0; img < 2; ++img) {
                const std::vector<sbc::Tgt2D>& t = img == 0 ? targets0 : targets1;
                for (std::size_t i = 0; i < t.size() && (k[2 * img] < 0 || k[2 * img + 1] < 0);
                     ++i) {
                    const sbc::Pt2D& p = t[i].getResCorPos();
                    // Observations carry corrected positions, and this search finds the target
                    // each came from to get its uncorrected image position. The comparison is
                    // exact, so it works only while both hold the very same numbers; rounding on
                    // either side would break the match. The first equal target wins.
                    for (int e = 0; e < 2; ++e)
                        if (k[2 * img + e] < 0 && p.u == (*wanted[2 * img + e])[0] &&
                            p.v == (*wanted[2 * img + e])[1])
                            k[2 * img + e] = static_cast<int>(i);
                }
            }
            if (k[0] < 0 || k[1] < 0 || k[2] < 0 || k[3] < 0) {
                LOG4CPLUS_ERROR(g_conductorLogger, "ScaleBarObs subPixel association failed");
                continue;
            }
            LOG4CPLUS_DEBUG(g_conductorLogger, "ScaleBarObs subPixel association k00 "
                                                   << k[0] << " k01 " << k[1] << " k10 " << k[2]
                                                   << " k11 " << k[3] << " 00U "
                                                   << targets0[k[0]].getImgPos().u << " 00V "
                                                   << targets0[k[0]].getImgPos().v);
            obs->setSP2DPoints(
                targets0[k[0]].getImgPos().toVector(), targets0[k[1]].getImgPos().toVector(),
                targets1[k[2]].getImgPos().toVector(), targets1[k[3]].getImgPos().toVector());
        }
        accepted = _scCtrl.filter3DScaleBar(measure._vObs);
        if (accepted) {
            measure._vPts3D.clear();
            // Only observations whose 3D, metric and epipolar steps are all done add their two
            // ends. This list can therefore be shorter than two points per observation, which
            // acceptInTrajectory checks for.
            for (const auto& obs : measure._vObs)
                if (obs->getPt3DStatus() == sbc::ScaleBarObs::Done &&
                    obs->getMetricStatus() == sbc::ScaleBarObs::Done &&
                    obs->getEpipolarStatus() == sbc::ScaleBarObs::Done) {
                    measure._vPts3D.push_back(obs->getPt3D0());
                    measure._vPts3D.push_back(obs->getPt3D1());
                }
        } else {
            // Without names, fillList no longer places the rejected bar's targets ahead of the
            // others.
            std::fill(names0.begin(), names0.end(), std::string());
            std::fill(names1.begin(), names1.end(), std::string());
        }
    }

    // Zero is what adaptShutter takes as no bar seen. The means are also formed for a bar that was
    // recognised but then rejected in 3D, so exposure can still be tuned on it.
    _dMeanGreyLevel0 = _dMeanGreyLevel1 = 0.0;
    if (recognised && _detector.regulateShutter() && !measure._vObs.empty()) {
        for (const auto& obs : measure._vObs) {
            for (const Vector* p : {&obs->getPt2D0Img0(), &obs->getPt2D1Img0()})
                _dMeanGreyLevel0 +=
                    greyAt(img0, vec2(std::trunc((*p)[0]), std::trunc((*p)[1])), 0.0);
            for (const Vector* p : {&obs->getPt2D0Img1(), &obs->getPt2D1Img1()})
                _dMeanGreyLevel1 +=
                    greyAt(img1, vec2(std::trunc((*p)[0]), std::trunc((*p)[1])), 0.0);
        }
        // Each observation adds two ends per image, hence twice the number of observations.
        _dMeanGreyLevel0 /= 2.0 * measure._vObs.size();
        _dMeanGreyLevel1 /= 2.0 * measure._vObs.size();
    }

    fillList(targets0, names0, list0, "targets0[i].getResCorPos().toVector().size() == 2");
    fillList(targets1, names1, list1, "targets1[i].getResCorPos().toVector().size() == 2");
    ++_nPoseCount;

    const bool found = recognised && accepted;
    if (found) {
        measure._nSBIdx = barIdx;
        measure._bInitialized = true;
        measure._dTemperature0 = temperatureOf(img0);
        measure._dTemperature1 = temperatureOf(img1);
    }
    LOG4CPLUS_DEBUG(g_conductorLogger, "time elapsed during StereoCalibSP::findScaleBar: "
                                           << chrono.elapsed() / 1000.0);
    return found;
}

// Stores an accepted measure: observations go to the server first, then the temperature sums and
// the count follow. Logging and the extra values may fail without undoing the measure, so the
// count still matches what the server holds.
void StereoCalibSP::insertMeasure(OSBMeasure& measure, const ImageSample& img0,
                                  const ImageSample& img1)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "StereoCalibSP::insertMeasure ");
    if (!measure._bInitialized) raiseCalib(__LINE__, "sbMeasure not initialized");
    const std::uint8_t b = measure._nSBIdx;
    getNbMeasures(b);  // a valid bar index, before anything changes
    _scCtrl.addScaleBarObs(measure._vObs);

    // The image log is a diagnostic: its failure must not leave observations
    // in the server that the counts do not know.
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    if (survey.isItemLogStarted(OmbrelSurvey::STEREO_CALIBRATION) &&
        survey.isLogEnabled(OmbrelSurvey::STEREO_CALIBRATION, OmbrelSurvey::DATA, true, false)) {
        try {
            ImgColl images;
            images.resize(2);
            // The regions are cut around the sub-pixel image positions that findScaleBar set, so
            // it must have run on these observations.
            genImageExt(measure._vObs, img0, 0, 200, images[0]);
            genImageExt(measure._vObs, img1, 1, 200, images[1]);
            const boost::filesystem::path folder =
                boost::filesystem::path(survey.getStereoCalibFilePath()).parent_path();
            images.save_binary((folder / (dateName(images[0].swChrono) + ".img")).string());
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_conductorLogger, "Stereo calibration image log: " << e.what());
        }
    }

    const double t0 = measure._dTemperature0, t1 = measure._dTemperature1;
    try {
        for (const auto& obs : measure._vObs) {
            obs->setFurtherValues(
                {{t0, t1, greyAt(img0, obs->getPt2D0Img0(), 0.0),
                  greyAt(img0, obs->getPt2D1Img0(), 0.0), greyAt(img1, obs->getPt2D0Img1(), 0.0),
                  greyAt(img1, obs->getPt2D1Img1(), 0.0)}});
        }
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_conductorLogger, "StereoCalibSP::insertMeasure : " << e.what());
    }

    // The count before this measure. The sums below rely on it, so it is raised only at the very
    // end.
    const std::uint32_t n = _vNbMeasures[b];
    struct Cam {
        double t;
        double& sum;
        const char* init;
        const char* mean;
    } cams[2] = {{t0, _vTemperatureSum0[b], "insertMeasure : Init with first Temperature 0 : ",
                  "insertMeasure : Add mean Temperature 0"},
                 {t1, _vTemperatureSum1[b], "insertMeasure : Init with first Temperature 1 : ",
                  "insertMeasure : Add mean Temperature 1"}};
    // Keeps each sum equal to the mean temperature times the number of measures, even when some
    // had none. If two measures lacked a temperature and the third reads 21, the sum starts at 3 *
    // 21 = 63. If the fourth lacks one, the mean 63 / 3 = 21 is added, giving 84 for four.
    for (Cam& c : cams) {
        if (c.t != kNoTemperature) {
            if (c.sum != kNoTemperature) {
                c.sum += c.t;
            } else {
                c.sum = (n + 1) * c.t;
                LOG4CPLUS_TRACE(g_conductorLogger, c.init << c.sum);
            }
        } else {
            LOG4CPLUS_TRACE(g_conductorLogger, c.mean);
            if (c.sum != kNoTemperature && n > 0) c.sum += c.sum / n;
        }
    }
    ++_vNbMeasures[b];
}

// Fills a log record with the image regions around the bar's ends and the acquisition data. Values
// the sample cannot supply, such as gain or shutter, leave the record's field untouched. A sample
// without an image raises an error, which insertMeasure logs.
void StereoCalibSP::genImageExt(
    const std::vector<boost::shared_ptr<sbc::ScaleBarObs>>& observations, const ImageSample& image,
    std::uint8_t camera, std::uint32_t regionSize, ImageExt& record)
{
    IImage* im = image.getImage();
    if (!im) raiseCalib(__LINE__, "image log: the sample holds no image");
    const long half = static_cast<long>(regionSize / 2);
    std::vector<RoiDims> regions;
    auto region = [&](const Vector& p) {
        // Rounds to the nearest pixel and moves to the region's corner: with size 200, an x of
        // 350.6 gives 351 - 100 = 251.
        const long x = static_cast<long>(p[0] + 0.5) - half;
        const long y = static_cast<long>(p[1] + 0.5) - half;
        regions.emplace_back(
            static_cast<std::uint16_t>(x < 0 ? 0 : x), static_cast<std::uint16_t>(y < 0 ? 0 : y),
            static_cast<std::uint16_t>(regionSize), static_cast<std::uint16_t>(regionSize));
    };
    for (const auto& obs : observations) {
        region(camera == 0 ? obs->getSPPt2D0Img0() : obs->getSPPt2D0Img1());
        region(camera == 0 ? obs->getSPPt2D1Img0() : obs->getSPPt2D1Img1());
    }
    record.setImg(*im, regions);
    record.camStatus = camera == 0 ? su::Camera0 : su::Camera1;
    record.imgCompressed = true;
    record.regulationDone = true;
    double hwDate = 0.0;
    if (image.getHWDate(hwDate)) record.hwChrono = hwDate;
    record.swChrono = image.getSWDate();
    if (image.isTemperatureAvailable()) record.temperature = image.getTemperature();
    record.lightMode = vis::FirstLightMode;
    long gain = 0;
    if (image.getGain(gain)) record.gain = static_cast<std::int32_t>(gain);
    unsigned long shutter = 0;
    if (image.getShutter(shutter)) record.shutter = static_cast<std::uint32_t>(shutter);
    record.grabRequestId.clear();
    record.xOffset = record.yOffset = 0;
    record.xSz = static_cast<std::uint32_t>(im->getWidth());
    record.ySz = static_cast<std::uint32_t>(im->getHeight());
    record.poseId = dateName(image.getSWDate());
}

// Lets each camera's adjuster propose a shutter from the mean grey level at the bar's ends, and
// writes changes into the grab parameters. Returns whether a shutter should change; any exception
// is logged and reported as no change.
bool StereoCalibSP::adaptShutter(grabMaster::GrabParams& params, unsigned long shutter0,
                                 unsigned long shutter1)
{
    LOG4CPLUS_DEBUG(g_conductorLogger, "AdaptShutter for stereo calib");
    try {
        // Both cameras need a grey level. If only one is 0, neither is tuned and both go back to
        // the default shutter.
        if (_dMeanGreyLevel0 != 0.0 && _dMeanGreyLevel1 != 0.0) {
            bool changed = false;
            struct Cam {
                int id;
                double grey;
                unsigned long old;
            } cams[2] = {{1, _dMeanGreyLevel1, shutter1}, {0, _dMeanGreyLevel0, shutter0}};
            for (const Cam& c : cams) {
                // A working copy that changeShutter may overwrite; the old value is kept for the
                // log line.
                unsigned short shutter = static_cast<unsigned short>(c.old);
                const bool change = _detector.getCameraParamsAdjust(c.id == 0 ? CamIdx0 : CamIdx1)
                                        .changeShutter(c.grey, shutter);
                if (change) {
                    params.camVideoCfg(c.id == 0 ? su::Camera0 : su::Camera1).setShutter(shutter);
                    changed = true;
                }
                LOG4CPLUS_DEBUG(g_conductorLogger,
                                (change ? "Shutter for camera " : "            camera ")
                                    << c.id << " " << std::setw(3) << c.old << " --> "
                                    << std::setw(3)
                                    << (change ? static_cast<unsigned long>(shutter) : c.old)
                                    << " (" << std::setw(3) << c.grey << ")");
            }
            return changed;
        }
        _detector.setDefaultShutter(params);
        LOG4CPLUS_DEBUG(g_conductorLogger,
                        "Shutters set back to default : calibration bar not detected");
        return _detector.shouldShutterChange();
    } catch (...) {
        LOG4CPLUS_DEBUG(g_conductorLogger, "adaptShutter");
        return false;
    }
}
