/*
 * Looks for the reference frame in image pairs and turns a run of found poses into one mean
 * transform. While _handleDetected is on, detect stores a pose for each pair that shows the frame;
 * canCompute and mustCancel tell when the run is full or its tries are used up, and compute
 * averages the poses for getRfData. setRfRB must come before detect, which asks for the body by
 * its id. init begins a new run but keeps the body, counts and threshold. With counting off,
 * detect still publishes statuses, but the run neither fills nor cancels.
 */
#include "server/conductor/modules/RFDetectorSP.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "bodies/stiffset/Stiffset.h"
#include "frame/OmbrelMonitor.h"
#include "library/processing/math/Euler.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "support/tracer/ScopeTrace.h"

namespace rfdetectorsp_detail {

[[noreturn]] void raise(int line, const char* text)
{
    throw Error(line, "RFDetectorSP", text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

// "RFStatic ..." trace fields: width 15 per value.
std::string fields(const Vector& t, const Vector& e)
{
    std::ostringstream out;
    out << std::setw(15) << t[0] << " " << std::setw(15) << t[1] << " " << std::setw(15) << t[2]
        << " " << std::setw(15) << e[0] << " " << std::setw(15) << e[1] << " " << std::setw(15)
        << e[2];
    return out.str();
}

}  // namespace rfdetectorsp_detail

RFDetectorSP::RFDetectorSP(OmbrelDetection& detector, VolumeChecker& volumeChecker)
    : RFDetectorSP(detector, volumeChecker, engineSteps(detector))
{
}

RFDetectorSP::RFDetectorSP(OmbrelDetection& detector, VolumeChecker& volumeChecker,
                           std::shared_ptr<DetectionSteps> steps)
    : SensorProcessor(detector), _pSteps(std::move(steps)), _rVolumeChecker(volumeChecker)
{
}

RFDetectorSP::~RFDetectorSP()
{
    // An exception leaving a destructor would end the program, so whatever is thrown here is
    // logged and dropped.
    try {
        _pSteps->clearRbSearchList();
    } catch (...) {
        LOG4CPLUS_ERROR(g_conductorLogger, "RFDetectorSP: search list not cleared");
    }
}

void RFDetectorSP::setAcqCountNeeded(unsigned short n)
{
    if (n == 0) {
        // A mean of no poses would give the coordinate system NaN values.
        LOG4CPLUS_WARN(g_conductorLogger, "RFDetectorSP: detection count 0 taken as 1");
        n = 1;
    }
    _nbDetection = n;
}

void RFDetectorSP::setRfRB(boost::shared_ptr<Rb::Stiffset> pRb)
{
    // The id is required because detect fetches its result by it.
    if (!pRb || pRb->getId().empty())
        rfdetectorsp_detail::raise(__LINE__, "pRb.get() && pRb->getId() != \"\"");
    _pRfRb = std::move(pRb);
    // Written into the shared body itself, so other holders of the body see this threshold too.
    _pRfRb->setBestFitRmsThreshold(_fRfRmsThreshold);
    // The two lists run in parallel: one body and its one flag.
    _pSteps->setSearchList({_pRfRb}, {std::bitset<1>(0)});
}

void RFDetectorSP::init()
{
    _vRfPose.clear();
    _bRfDetected = false;
    _bOutOfVolume = false;
    _nAcqCount = 0;
    _handleDetected = true;
    // Applied again, since the threshold may have changed after setRfRB.
    if (_pRfRb) _pRfRb->setBestFitRmsThreshold(_fRfRmsThreshold);
    _state = Initialized;
}

bool RFDetectorSP::detect(grabMaster::GrabParams& params, const ImageSample& cam0,
                          const ImageSample& cam1)
{
    // Each counted pair uses up a try, found or not. After 10 pairs with 4 detections, _nAcqCount
    // is 10 and _vRfPose holds 4.
    if (_handleDetected) ++_nAcqCount;
    LOG4CPLUS_TRACE(g_conductorLogger, "_detector.enableLogs(" << _handleDetected << ")");
    // Engine logging is on only for a counted pair with the survey log enabled, and is switched
    // off again before the return.
    _pSteps->enableLogs(_handleDetected &&
                        OmbrelSurvey::getInstance().isLogEnabled(OmbrelSurvey::DETECTION,
                                                                 OmbrelSurvey::DATA, true, false));
    const bool dazzled = _pSteps->detect(params, cam0, cam1);
    unsigned int nb = 0;
    boost::array<double, 6> pose{};
    std::vector<std::bitset<7>> targets;
    const std::bitset<4> bits = _pSteps->getRbDetection(_pRfRb->getId(), nb, pose, targets);
    // Bit 2 is not needed for a detection: without it the pose is still stored, but the status
    // becomes 2.
    _bRfDetected = bits[0] && bits[1] && bits[3];
    if (_bRfDetected && _handleDetected)
        _vRfPose.emplace_back(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
    // Stays set for the rest of the run: one such pair is enough for compute to publish 2, even if
    // later pairs have bit 2. init clears it.
    if (bits[3] && !bits[2]) _bOutOfVolume = true;
    // The order decides: a detection wins over dazzling, and dazzling over a partial result. With
    // bits 0 and 1 set but 3 clear the status is 3, or 5 when dazzled; with nothing found it stays
    // 4.
    int status = 4;
    if (_bRfDetected)
        status = bits[2] ? 1 : 2;
    else if (dazzled)
        status = 5;
    else if (bits[0] && bits[1])
        status = 3;
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    monitor.setCSStatus(static_cast<StatusData::CSStatus>(status));
    monitor.setCSNbIdent(static_cast<unsigned short>(nb));
    LOG4CPLUS_TRACE(g_conductorLogger, "_detector.enableLogs(0) result is " << _bRfDetected);
    _pSteps->enableLogs(false);
    return _bRfDetected;
}

bool RFDetectorSP::mustCancel() { return _handleDetected && _nAcqCount >= _nAcqCountToResign; }

// Equality is enough because detect adds at most one pose per call; compute insists on the same
// count.
bool RFDetectorSP::canCompute() { return _handleDetected && _vRfPose.size() == _nbDetection; }

bool RFDetectorSP::compute()
{
    if (!_handleDetected) rfdetectorsp_detail::raise(__LINE__, "_handleDetected");
    if (_vRfPose.size() != _nbDetection)
        rfdetectorsp_detail::raise(__LINE__, "_vRfPose.size() == _nbDetection");
    Vector sumT(3), sumE(3);
    Vector first;
    for (std::size_t i = 0; i < _vRfPose.size(); ++i) {
        const Vector t = _vRfPose[i].getVectorPos();
        // A copy, since whole turns may be added before summing. With a first angle of 3.1 and a
        // later one of -3.1, 6.2 / 6.283 rounds to 1, so the later one becomes 3.183 and the mean
        // 3.142 instead of 0.
        Vector e(_vRfPose[i].getEuler());
        // Each angle within pi of the first pose's, so that poses on both
        // sides of the +-pi wrap average to the angle between them.
        if (i == 0)
            first = e;
        else
            for (int k = 0; k < 3; ++k)
                e[k] += 2.0 * M_PI * std::round((first[k] - e[k]) / (2.0 * M_PI));
        LOG4CPLUS_TRACE(g_conductorLogger, "RFStatic (" << std::setw(3) << i << ") "
                                                        << rfdetectorsp_detail::fields(t, e));
        sumT += t;
        sumE += e;
    }
    for (int k = 0; k < 3; ++k) {
        sumT[k] /= _nbDetection;
        sumE[k] /= _nbDetection;
    }
    LOG4CPLUS_TRACE(g_conductorLogger, "RFStatic mean " << rfdetectorsp_detail::fields(sumT, sumE));
    MatrixTH mean;
    mean.setMatrixRot(Euler(sumE));
    mean.setVectorPos(sumT);
    // The mean pose places the frame in the sensor system; its inverse leads from sensor to frame,
    // as getRfData promises.
    mean.invert();
    _mRfTransform = mean;
    // Replaces the last pair's status with one for the whole run.
    OmbrelMonitor::getInstance().setCSStatus(static_cast<StatusData::CSStatus>(_bOutOfVolume ? 2 : 1));
    return true;
}

bool RFDetectorSP::rfReliable() const
{
    // A detected frame counts as reliable; the only other outcome is the raise.
    if (!_bRfDetected) rfdetectorsp_detail::raise(__LINE__, "rfDetected()");
    return true;
}

void RFDetectorSP::getRfData(MatrixTH& sensorToFrame) const
{
    // The flag belongs to the latest pair and the matrix to the last compute, so call this right
    // after computing, as RFDetector::onImages does.
    if (!_bRfDetected) rfdetectorsp_detail::raise(__LINE__, "rfDetected()");
    sensorToFrame = _mRfTransform;
}

int RFDetectorSP::getDetectionProgress() const
{
    // Keeps the division below from a zero count.
    if (_nbDetection == 0)
        rfdetectorsp_detail::raise(__LINE__, "no detection count set for Reference Frame detection");
    // -100 marks a processor that is not counting. Otherwise the percentage is cut, not rounded: 3
    // of 8 poses give 37.5 and return 37.
    if (!_handleDetected) return -100;
    return static_cast<int>(_vRfPose.size() * 100.0 / _nbDetection);
}
