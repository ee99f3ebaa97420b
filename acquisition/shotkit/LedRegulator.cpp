/*
 * Regulates the shutter of a camera from the brightness of detected lit targets, one step per
 * image. updateVideoPrms applies the initial values on step zero; later it measures the image
 * through computeMeanGreyLevel and scales the exposure by the ratio of expected to measured level.
 * The step count, the shutter's offset and time base and the status text come from the base class.
 * Each step leaves its shutter values and measurement in fields, which logRegStatus prints, so
 * logging belongs after the step. Only the settings are archived, not the state of a running
 * regulation.
 */
#include "acquisition/shotkit/LedRegulator.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>

#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/GrabMasterLogger.h"
#include "acquisition/grabmaster/RegulatorLoad.h"
#include "cameras/ImageSample.h"
#include "platform/mishap/Error.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/BinLabelTargetDetector.h"

// The key string identifies the class in archives written through a base pointer; changing it
// would make existing ones unreadable.
BOOST_CLASS_VERSION(LedRegulator, 0)
BOOST_CLASS_EXPORT_KEY2(LedRegulator, "LedRegulator")

namespace boost {
namespace serialization {

// A regulator read through a pointer is held by the archive until a video
// configuration takes it over.
template <class Archive>
void load_construct_data(Archive& archive, LedRegulator* place, const unsigned int)
{
    // place is raw memory supplied by the archive, and an object has to be constructed there
    // before its fields are read.
    grabMaster::constructRegulatorInLoad(archive, place);
}

}  // namespace serialization
}  // namespace boost

// The two names share a parent in the logger hierarchy, so both can be configured together or
// apart.
log4cplus::Logger g_ledRegulatorSummaryLogger =
    log4cplus::Logger::getInstance("CamVideoPrmsRegulator.ledRegulator.summary");
log4cplus::Logger g_ledRegulatorDetailsLogger =
    log4cplus::Logger::getInstance("CamVideoPrmsRegulator.ledRegulator.details");

using grabMaster::RegulationResult;

namespace {

constexpr double kLedDetectionThreshold = 50.0;

const char* ledStatusWord(RegulationResult result)
{
    switch (result) {
        case grabMaster::RegulationRunning: return "running";
        case grabMaster::RegulationSuccess: return "success";
        case grabMaster::RegulationWarning: return "warning";
        case grabMaster::RegulationError: return "error";
        default: return "";
    }
}

}  // namespace

LedRegulator::LedRegulator() = default;

// The members are listed by hand to leave out _interestPts. A new field has to be added both here
// and in the assignment operator, or copies will silently lack it.
LedRegulator::LedRegulator(const LedRegulator& other)
    : CamVideoPrmsRegulator(other),
      _fExpectedMeanGL(other._fExpectedMeanGL),
      _nInitShutter(other._nInitShutter),
      _nInitGain(other._nInitGain),
      _bUseCamDefaultGainAsInit(other._bUseCamDefaultGainAsInit),
      _fExpGLTolerance(other._fExpGLTolerance),
      _fMeasuredMeanGL(other._fMeasuredMeanGL),
      _nbTargets(other._nbTargets),
      _nCurShutter(other._nCurShutter),
      _nExpShutter(other._nExpShutter)
{
}

LedRegulator& LedRegulator::operator=(const LedRegulator& other)
{
    if (this == &other) return *this;
    CamVideoPrmsRegulator::operator=(other);
    _fExpectedMeanGL = other._fExpectedMeanGL;
    _nInitShutter = other._nInitShutter;
    _nInitGain = other._nInitGain;
    _bUseCamDefaultGainAsInit = other._bUseCamDefaultGainAsInit;
    _fExpGLTolerance = other._fExpGLTolerance;
    _fMeasuredMeanGL = other._fMeasuredMeanGL;
    _nbTargets = other._nbTargets;
    _nCurShutter = other._nCurShutter;
    _nExpShutter = other._nExpShutter;
    return *this;
}

LedRegulator::~LedRegulator() = default;

// Performs one regulation step. shutter holds the current value on entry and receives the
// proposal; gain is written on step zero only. On an error shutter keeps its entry value and the
// status description tells the cause.
RegulationResult LedRegulator::updateVideoPrms(const ImageSample& sample, unsigned long& shutter,
                                               long& gain)
{
    // Both fields start at the current value, so a step that ends in an error is logged with an
    // unchanged shutter.
    _nCurShutter = _nExpShutter = shutter;
    // Step zero does not look at the sample; it only hands out the starting point.
    if (getNbIter() == 0) {
        shutter = _nExpShutter = _nInitShutter;
        gain = _bUseCamDefaultGainAsInit ? getDefaultGain() : long(_nInitGain);
        return grabMaster::RegulationRunning;
    }
    try {
        computeMeanGreyLevel(sample.getImage());
    } catch (const Error& e) {
        // An Error raised while measuring ends the regulation with its message instead of leaving
        // this method.
        setRegStatusDescription(errorMessage(e));
        return grabMaster::RegulationError;
    }
    if (_nbTargets == 0) {
        setRegStatusDescription("no 2D target detected");
        return grabMaster::RegulationError;
    }
    // The measured level is a divisor below, so a fully black result is raised to 1.
    if (_fMeasuredMeanGL == 0.0) _fMeasuredMeanGL = 1.0;
    // Both limits belong to the band: with the defaults 180 and 5, levels from 175 to 185 succeed.
    if (_fExpectedMeanGL - _fExpGLTolerance <= _fMeasuredMeanGL &&
        _fMeasuredMeanGL <= _fExpectedMeanGL + _fExpGLTolerance) {
        shutter = _nExpShutter = _nCurShutter;
        return grabMaster::RegulationSuccess;
    }
    const double offset = getShutterOffset();
    const double timeBase = getShutterTimeBase();
    // The time base is a divisor too; zero, infinity and NaN are refused here.
    if (!(timeBase != 0.0) || !std::isfinite(timeBase)) {
        setRegStatusDescription("invalid shutter time base");
        return grabMaster::RegulationError;
    }
    // Exposure is taken as offset + timeBase * shutter, and the grey level as proportional to it.
    // With offset 10, time base 2, shutter 100, expected level 180 and measured level 90, the
    // exposure goes from 210 to 420.
    const double exposure =
        _fExpectedMeanGL * (offset + timeBase * double(_nCurShutter)) / _fMeasuredMeanGL;
    // Solves the exposure for the shutter; the 0.5 makes the later truncation round to nearest.
    // Continuing the example, (420 - 10) / 2 + 0.5 = 205.5 gives shutter 205. The negated
    // comparison that follows also turns NaN into 0.
    double proposal = (exposure - offset) / timeBase + 0.5;
    // Beyond what a shutter register holds; the base clamps to the limits.
    if (!(proposal >= 0.0)) proposal = 0.0;
    // Converting a double that is out of range to an integer is undefined, so the limit comes
    // before the cast.
    if (proposal > 4294967295.0) proposal = 4294967295.0;
    shutter = _nExpShutter = static_cast<unsigned long>(proposal);
    // A proposal equal to the current shutter counts as success even outside the band, since
    // another step would change nothing. With offset 0, time base 1, shutter 1, expected 180 and
    // measured 170, the result is 1.56, truncated to 1.
    return shutter != _nCurShutter ? grabMaster::RegulationRunning : grabMaster::RegulationSuccess;
}

// Replaces the results of the previous measurement. An image without targets leaves the level at
// 0, not negative, and the caller tells that case by _nbTargets.
void LedRegulator::computeMeanGreyLevel(IImage* image)
{
    _fMeasuredMeanGL = 0.0;
    _interestPts.clear();
    tgt::BinLabelTargetDetector detector;
    detector.setIntensityThreshold(kLedDetectionThreshold);
    detector.setImage(image);
    detector.scan();
    std::vector<tgt::Target> targets;
    detector.getTargets(targets);
    _nbTargets = static_cast<unsigned int>(targets.size());
    for (const tgt::Target& target : targets) {
        // The identity of a target must be its label number as text; it selects the blob whose
        // maximum is read.
        const int label = boost::lexical_cast<int>(target.getIdentity());
        _interestPts.emplace_back(target.getMainFeature().x, target.getMainFeature().y);
        _fMeasuredMeanGL += detector.getBinLabelOp()->getBlob(label).maxGrey;
    }
    // The field holds a sum until here: maxima of 200 and 160 give 360, then 180. Without targets
    // the division is skipped.
    if (_nbTargets > 0) _fMeasuredMeanGL /= _nbTargets;
}

void LedRegulator::logRegStatus()
{
    const std::string guid = getCamGUID().to_string();
    const auto maxIter = getNbMaxIter();
    std::ostringstream summary;
    summary << std::fixed << std::setprecision(0) << "LedRegulator for camera " << guid
            << "; iter #" << getNbIter();
    // The iteration limit is optional; the summary omits it when unset, while the details line
    // prints 0.
    if (maxIter) summary << "/" << *maxIter;
    summary << "; " << _nCurShutter << " >> " << _nExpShutter << " (mean gl=";
    if (_fMeasuredMeanGL < 0.0)
        summary << "?";
    else
        summary << _fMeasuredMeanGL;
    summary << ")";
    LOG4CPLUS_DEBUG(g_ledRegulatorSummaryLogger, summary.str());

    const std::string ending = "LedRegulator for camera " + guid + " terminated with ";
    // A step that is still running gets no closing line.
    switch (getRegulationResult()) {
        case grabMaster::RegulationSuccess:
            LOG4CPLUS_INFO(g_ledRegulatorSummaryLogger, ending + "success");
            break;
        case grabMaster::RegulationWarning:
            LOG4CPLUS_WARN(g_ledRegulatorSummaryLogger,
                           ending + "warning: " + getRegStatusDescription());
            break;
        case grabMaster::RegulationError:
            LOG4CPLUS_ERROR(g_ledRegulatorSummaryLogger, ending + "error: " + getRegStatusDescription());
            break;
        default:
            break;
    }

    std::ostringstream details;
    // The order must match the columns of logDetailsHeader. Levels are rounded to whole numbers,
    // so 179.6 appears as 180, and a level not yet measured appears as -1 where the summary shows
    // a question mark.
    details << std::fixed << std::setprecision(0) << "LedRegulator;" << guid << ";" << getNbIter()
            << ";" << (maxIter ? *maxIter : 0u) << "; " << _nCurShutter << ";" << _nExpShutter << ";"
            << _fMeasuredMeanGL << ";" << _nbTargets << ";" << ledStatusWord(getRegulationResult())
            << ";" << getRegStatusDescription();
    LOG4CPLUS_DEBUG(g_ledRegulatorDetailsLogger, details.str());
}

void LedRegulator::logDetailsHeader()
{
    LOG4CPLUS_DEBUG(g_ledRegulatorDetailsLogger,
                    "regulator type;regulator id.;cur iter;iter max;cur shutter; exp shutter; gl "
                    "mean; nb targets;reg status; description");
}

// One body serves reading and writing, so the order of the lines is the archive format. The base
// part comes first.
template <class Archive>
void LedRegulator::serialize(Archive& archive, const unsigned int)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("CamVideoPrmsRegulator",
                      boost::serialization::base_object<grabMaster::CamVideoPrmsRegulator>(*this));
    archive& make_nvp("fExpectedMeanGL", _fExpectedMeanGL);
    archive& make_nvp("nInitShutter", _nInitShutter);
    archive& make_nvp("nInitGain", _nInitGain);
    archive& make_nvp("bUseCamDefaultGainAsInit", _bUseCamDefaultGainAsInit);
    archive& make_nvp("fExpGLTolerance", _fExpGLTolerance);
}

template void LedRegulator::serialize(boost::archive::xml_oarchive&, const unsigned int);
template void LedRegulator::serialize(boost::archive::xml_iarchive&, const unsigned int);
template void LedRegulator::serialize(boost::archive::binary_oarchive&, const unsigned int);
template void LedRegulator::serialize(boost::archive::binary_iarchive&, const unsigned int);

BOOST_CLASS_EXPORT_IMPLEMENT(LedRegulator)
