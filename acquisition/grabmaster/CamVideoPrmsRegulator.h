#pragma once

#include <boost/optional.hpp>
#include <cstdint>
#include <string>
#include <utility>

#include "acquisition/grabmaster/CamVideoPrmsApplier.h"
#include "support/eyebits/CamGUID.h"

class ImageSample;

namespace grabMaster {

enum RegulationResult {
    RegulationWaiting = 0,     // values sent, not yet seen in the images
    RegulationUnreadable = 1,  // shutter and gain cannot be read in the image
    RegulationRunning = 2,     // new values sent to the camera
    RegulationSuccess = 3,     // target met
    RegulationWarning = 4,     // stopped at a limit or at the maximum of iterations
    RegulationError = 5,       // failure; the description says why
};

// Steers shutter (microseconds) and gain (gain selector 0) of one camera of
// the global video server from image to image, within requested limits, until
// its subclass's condition is met. The base class regulates nothing: its
// first step succeeds. Used on one thread.
class CamVideoPrmsRegulator {
public:
    CamVideoPrmsRegulator();
    // Copies everything but the applier: a copy gets a fresh one, an assigned
    // regulator keeps its own.
    CamVideoPrmsRegulator(const CamVideoPrmsRegulator& other);
    CamVideoPrmsRegulator& operator=(const CamVideoPrmsRegulator& other);
    virtual ~CamVideoPrmsRegulator();

    virtual void reset();
    virtual RegulationResult regulate(ImageSample& sample, std::string& description);

    // Binds the camera of the video server and reads its limits; requested
    // limits are narrowed to the camera's.
    void setCamera(const su::CamGUID& guid);
    const su::CamGUID& getCamGUID() const { return _camGUID; }

    void setShutterRange(const std::pair<unsigned long, unsigned long>& range);
    std::pair<unsigned long, unsigned long> getShutterRange() const;
    std::pair<long, long> getGainRange() const;
    std::pair<unsigned long, unsigned long> getCamShutterRange() const;
    std::pair<long, long> getCamGainRange() const;

    void setNbMaxIter(unsigned int n) { _nbMaxIter = n; }
    void ignoreNbMaxIter() { _nbMaxIter.reset(); }
    boost::optional<unsigned int> getNbMaxIter() const { return _nbMaxIter; }
    unsigned int getNbIter() const { return _nbIter; }

    RegulationResult getRegulationResult() const { return _result; }
    const std::string& getRegStatusDescription() const { return _strDescription; }
    const CamVideoPrmsApplier& getApplier() const { return _applier; }

    // Instantiated for the boost XML and binary archives.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

protected:
    virtual void logRegStatus();
    // Receives the image's shutter and gain and answers the values to use next
    // in the same variables.
    virtual RegulationResult updateVideoPrms(const ImageSample& sample, unsigned long& shutter,
                                             long& gain);

    void setRegStatusDescription(const std::string& text) { _strDescription = text; }
    long getDefaultGain() const { return _nDefaultGain; }
    double getShutterOffset() const { return _fShutterOffset; }
    double getShutterTimeBase() const { return _fShutterTimeBase; }

private:
    su::CamGUID _camGUID;
    unsigned int _nbIter = 0;
    boost::optional<unsigned int> _nbMaxIter;
    std::uint32_t _nShutterMin = 0;
    std::uint32_t _nShutterMax = 0xFFFFFFFFu;
    std::int32_t _nGainMin = INT32_MIN;
    std::int32_t _nGainMax = INT32_MAX;
    std::uint32_t _nReqShutterMin = 0;
    std::uint32_t _nReqShutterMax = 0xFFFFFFFFu;
    std::int32_t _nReqGainMin = INT32_MIN;
    std::int32_t _nReqGainMax = INT32_MAX;
    CamVideoPrmsApplier _applier;
    std::string _strDescription;
    RegulationResult _result = RegulationWaiting;
    long _nDefaultGain = 0;
    double _fShutterOffset = 0.0;
    double _fShutterTimeBase = 0.0;
};

}  // namespace grabMaster
