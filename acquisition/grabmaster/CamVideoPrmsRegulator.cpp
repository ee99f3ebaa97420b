/*
 * Steers a camera's shutter and gain from image to image. setCamera reads the camera's limits and
 * reset starts a run; regulate then takes each new image, asks the applier whether the last
 * written values have arrived, gets new ones from updateVideoPrms, clamps them to the requested
 * range and writes them. While a write is pending, regulate only waits, so new values are not
 * computed on top of ones that have yet to show.
 */
#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/optional.hpp>

#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/GrabMasterLogger.h"
#include "acquisition/grabmaster/RegulatorLoad.h"
#include "cameras/CamfeedError.h"
#include "cameras/IEEE1394Camera.h"
#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ImageSample.h"

namespace grabMaster {

namespace {

#undef GRABMASTER_SOURCE
#define GRABMASTER_SOURCE "CamVideoPrmsRegulator"
// When images carry no shutter and gain, the fifth image after a write counts as the first with
// the new values. When they carry them, a match may come earlier; if five images pass without one,
// the sixth gives MaxIterExceeded.
constexpr unsigned int kRequiredIter = 5;
constexpr unsigned int kMaxIter = 5;

template <class T>
T clampTo(T value, T low, T high)
{
    if (value > high) return high;
    if (value < low) return low;
    return value;
}

}  // namespace

CamVideoPrmsRegulator::CamVideoPrmsRegulator()
{
    _applier.setNbRequiredIter(kRequiredIter);
    _applier.setNbMaxIter(kMaxIter);
}

// The applier is not copied: the new object has its own, which knows no camera features and no
// pending write, so it needs setCamera. As _nbIter is copied, a copy taken in mid-run makes
// regulate wait until reset is called. A new field must be added both here and in operator=.
CamVideoPrmsRegulator::CamVideoPrmsRegulator(const CamVideoPrmsRegulator& other)
    : _camGUID(other._camGUID),
      _nbIter(other._nbIter),
      _nbMaxIter(other._nbMaxIter),
      _nShutterMin(other._nShutterMin),
      _nShutterMax(other._nShutterMax),
      _nGainMin(other._nGainMin),
      _nGainMax(other._nGainMax),
      _nReqShutterMin(other._nReqShutterMin),
      _nReqShutterMax(other._nReqShutterMax),
      _nReqGainMin(other._nReqGainMin),
      _nReqGainMax(other._nReqGainMax),
      _strDescription(other._strDescription),
      _result(other._result),
      _nDefaultGain(other._nDefaultGain),
      _fShutterOffset(other._fShutterOffset),
      _fShutterTimeBase(other._fShutterTimeBase)
{
    _applier.setNbRequiredIter(kRequiredIter);
    _applier.setNbMaxIter(kMaxIter);
}

CamVideoPrmsRegulator& CamVideoPrmsRegulator::operator=(const CamVideoPrmsRegulator& other)
{
    if (this == &other) return *this;
    _camGUID = other._camGUID;
    _nbIter = other._nbIter;
    _nbMaxIter = other._nbMaxIter;
    _nShutterMin = other._nShutterMin;
    _nShutterMax = other._nShutterMax;
    _nGainMin = other._nGainMin;
    _nGainMax = other._nGainMax;
    _nReqShutterMin = other._nReqShutterMin;
    _nReqShutterMax = other._nReqShutterMax;
    _nReqGainMin = other._nReqGainMin;
    _nReqGainMax = other._nReqGainMax;
    _strDescription = other._strDescription;
    _result = other._result;
    _nDefaultGain = other._nDefaultGain;
    _fShutterOffset = other._fShutterOffset;
    _fShutterTimeBase = other._fShutterTimeBase;
    return *this;
}

CamVideoPrmsRegulator::~CamVideoPrmsRegulator() = default;

void CamVideoPrmsRegulator::setCamera(const su::CamGUID& guid)
{
    // Both tests run before a member changes, so a call refused here leaves the old binding
    // intact.
    GRABMASTER_CHECK(isVideoServerAllocated(), "video server is not allocated");
    IEEE1394VideoServer& server = videoServer();
    GRABMASTER_CHECK(server.testCameraConnected(guid),
                     "camera with GUID " + guid.to_string() + " is not connected");
    _camGUID = guid;
    IEEE1394Camera& camera = server.getCamera(guid);
    _applier.setCamera(&camera);

    _nShutterMax = static_cast<std::uint32_t>(camera.getShutterMax());
    _nShutterMin = static_cast<std::uint32_t>(camera.getShutterMin());
    _nGainMax = static_cast<std::int32_t>(camera.getGainMax(gs_default));
    _nGainMin = static_cast<std::int32_t>(camera.getGainMin(gs_default));
    _nDefaultGain = camera.getDefaultGain();
    _fShutterOffset = camera.getShutterOffset();
    _fShutterTimeBase = camera.getShutterTimeBase();

    // Narrowing goes one way. A requested shutter range of 20 to 50000 becomes 100 to 30000 on a
    // camera with those limits, and binding later to a camera with wider limits does not bring the
    // old range back.
    if (_nReqShutterMin < _nShutterMin) _nReqShutterMin = _nShutterMin;
    if (_nReqShutterMax > _nShutterMax) _nReqShutterMax = _nShutterMax;
    if (_nReqGainMin < _nGainMin) _nReqGainMin = _nGainMin;
    if (_nReqGainMax > _nGainMax) _nReqGainMax = _nGainMax;
}

void CamVideoPrmsRegulator::setShutterRange(const std::pair<unsigned long, unsigned long>& range)
{
    GRABMASTER_CHECK(range.first <= range.second, "max must be greater than min");
    const auto low = static_cast<std::uint32_t>(range.first);
    const auto high = static_cast<std::uint32_t>(range.second);
    // Both ends are clamped to the limits last known. With limits of 100 to 30000, a request for
    // 20 to 5000 becomes 100 to 5000, and one for 40000 to 50000 shrinks to 30000 to 30000.
    _nReqShutterMin = clampTo(low, _nShutterMin, _nShutterMax);
    _nReqShutterMax = clampTo(high, _nShutterMin, _nShutterMax);
}

std::pair<unsigned long, unsigned long> CamVideoPrmsRegulator::getShutterRange() const
{
    return {_nReqShutterMin, _nReqShutterMax};
}

std::pair<long, long> CamVideoPrmsRegulator::getGainRange() const
{
    return {_nReqGainMin, _nReqGainMax};
}

std::pair<unsigned long, unsigned long> CamVideoPrmsRegulator::getCamShutterRange() const
{
    return {_nShutterMin, _nShutterMax};
}

std::pair<long, long> CamVideoPrmsRegulator::getCamGainRange() const
{
    return {_nGainMin, _nGainMax};
}

void CamVideoPrmsRegulator::reset()
{
    // The count and the applier must be reset together: on NotApplied, regulate starts a run only
    // when the count is 0, and otherwise keeps waiting.
    _nbIter = 0;
    _applier.reset();
    _result = RegulationWaiting;
}

void CamVideoPrmsRegulator::logRegStatus() {}

// Leaves shutter and gain as passed in and reports success. regulate writes to the camera only on
// RegulationRunning, so this implementation leads to no write.
RegulationResult CamVideoPrmsRegulator::updateVideoPrms(const ImageSample&, unsigned long&, long&)
{
    return RegulationSuccess;
}

RegulationResult CamVideoPrmsRegulator::regulate(ImageSample& sample, std::string& description)
{
    _strDescription = "no description available";
    const auto failWith = [&](const char* text, RegulationResult result) {
        _strDescription = text;
        description = _strDescription;
        return result;
    };
    switch (_applier.onNewImage(sample, true, false)) {
        case CamVideoPrmsApplier::NotApplied:
            // With nothing written since reset, the first image starts the run from the present
            // values.
            if (_nbIter != 0) return RegulationWaiting;
            break;
        case CamVideoPrmsApplier::ApplicationPending:
            return RegulationWaiting;
        case CamVideoPrmsApplier::Applied:
            // Counts writes that have taken effect, not images.
            ++_nbIter;
            break;
        case CamVideoPrmsApplier::ValuesUnreadable:
            return failWith("shutter and gain values could not be read in image buffer",
                            RegulationUnreadable);
        case CamVideoPrmsApplier::MaxIterExceeded:
            return failWith(
                "shutter and gain values have not been applied in the required nb of iterations",
                RegulationError);
        case CamVideoPrmsApplier::MaxDelayExceeded:
            return failWith("shutter and gain values have not been applied in the required delay",
                            RegulationError);
    }

    IEEE1394Camera& camera = videoServer().getCamera(_camGUID);
    if (!_applier.isDCAMSmartFeatureEnabled()) {
        // These images carry no shutter and gain, so the camera's current ones are put in; the
        // code below and updateVideoPrms can then read them from the sample either way.
        sample.setShutter(camera.getShutter());
        sample.setGain(camera.getGain(gs_default));
    }

    unsigned long imageShutter = 0;
    long imageGain = 0;
    sample.getShutter(imageShutter);
    sample.getGain(imageGain);
    unsigned long shutter = imageShutter;
    long gain = imageGain;
    _result = updateVideoPrms(sample, shutter, gain);
    shutter = clampTo<unsigned long>(shutter, _nReqShutterMin, _nReqShutterMax);
    gain = clampTo<long>(gain, _nReqGainMin, _nReqGainMax);

    if (_result == RegulationRunning) {
        // A limit of 3 ends the run once the third write is in effect and more change is still
        // asked for. A limit of 0 stops before the first write.
        if (_nbMaxIter && _nbIter == *_nbMaxIter) {
            _result = RegulationWarning;
            _strDescription = "number of iterations max reached";
        } else if (_nbIter > 1 && imageShutter == _nReqShutterMax && shutter == _nReqShutterMax) {
            // The image and the clamped result both sit at the limit, so another write could not
            // raise the shutter: with a maximum of 30000, an image at 30000 and a computed 45000,
            // the run ends.
            _result = RegulationWarning;
            _strDescription = "max video params reached";
        } else if (_nbIter > 1 && imageShutter == _nReqShutterMin && shutter == _nReqShutterMin) {
            _result = RegulationWarning;
            _strDescription = "min video params reached";
        } else {
            // Holds only the values that change, so the applier reads back just those.
            CamVideoCfgOnTheFly written;
            try {
                if (shutter != imageShutter) {
                    camera.setShutter(shutter);
                    written.setShutter(shutter);
                }
                if (gain != imageGain) {
                    camera.setGain(gain, gs_default);
                    written.setGain(gain);
                }
                // Passes false because the camera goes on acquiring, and images already under way
                // can still have the old values. A write that throws skips this call, so the
                // applier is not given a half-written set to wait for.
                _applier.onApply(written, false);
            } catch (const CamfeedError&) {
                _strDescription = "unable to set shutter or gain to camera";
                _result = RegulationError;
            }
        }
    }
    logRegStatus();
    description = _strDescription;
    return _result;
}

// Neither the GUID nor the state of a run is stored, so a loaded regulator needs setCamera before
// regulate; CamVideoCfg::applyToCamera calls it. The field order is the binary layout.
template <class Archive>
void CamVideoPrmsRegulator::serialize(Archive& archive, const unsigned int)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("nbMaxIter", _nbMaxIter);
    archive& make_nvp("nShutterMin", _nShutterMin);
    archive& make_nvp("nShutterMax", _nShutterMax);
    archive& make_nvp("nGainMin", _nGainMin);
    archive& make_nvp("nGainMax", _nGainMax);
    archive& make_nvp("nReqShutterMin", _nReqShutterMin);
    archive& make_nvp("nReqShutterMax", _nReqShutterMax);
    archive& make_nvp("nReqGainMin", _nReqGainMin);
    archive& make_nvp("nReqGainMax", _nReqGainMax);
}

template void CamVideoPrmsRegulator::serialize(boost::archive::xml_oarchive&, const unsigned int);
template void CamVideoPrmsRegulator::serialize(boost::archive::xml_iarchive&, const unsigned int);
template void CamVideoPrmsRegulator::serialize(boost::archive::binary_oarchive&,
                                               const unsigned int);
template void CamVideoPrmsRegulator::serialize(boost::archive::binary_iarchive&,
                                               const unsigned int);

}  // namespace grabMaster

namespace boost {
namespace serialization {

// A regulator read through a pointer is held by the archive until a video
// configuration takes it over.
template <class Archive>
void load_construct_data(Archive& archive, grabMaster::CamVideoPrmsRegulator* place,
                         const unsigned int)
{
    grabMaster::constructRegulatorInLoad(archive, place);
}

}  // namespace serialization
}  // namespace boost

// Registers the class with the archive types included above, so that it can be stored through a
// pointer to a base class.
BOOST_CLASS_EXPORT_IMPLEMENT(grabMaster::CamVideoPrmsRegulator)
