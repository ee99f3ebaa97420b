#pragma once

#include <boost/optional.hpp>

#include "acquisition/grabmaster/CamVideoCfg.h"
#include "platform/timekeep/WinChrono.h"

class IEEE1394Camera;
class ImageSample;

namespace grabMaster {

// Tells from the images of one camera when a configuration written to it is
// really in effect. The owner hands over each written configuration
// (onApply), then every new image (onNewImage). Used on one thread.
class CamVideoPrmsApplier {
public:
    enum ApplicationResult {
        NotApplied = 0,
        Applied = 1,
        ApplicationPending = 2,
        ValuesUnreadable = 3,
        MaxIterExceeded = 4,
        MaxDelayExceeded = 5,
    };

    CamVideoPrmsApplier();

    // Reads whether the camera's images carry shutter and gain (DCAM) and the
    // trigger and strobe statuses (GPIO status); the camera is not kept.
    void setCamera(IEEE1394Camera* camera);
    // A configuration was just written; acquisitionStopped: the camera was not
    // acquiring meanwhile, so every later image carries it.
    void onApply(const CamVideoCfgOnTheFly& cfg, bool acquisitionStopped);
    ApplicationResult onNewImage(const ImageSample& sample, bool countIteration,
                                 bool reachedAfterFixedNbIter);
    ApplicationResult applied() const { return _result; }
    // The sample carries every value that the camera's features promise.
    bool testImgIntegrity(const ImageSample& sample) const;
    void reset();
    const CamVideoCfgOnTheFly& getExpVideoCfg() const { return _expVideoCfg; }

    unsigned int getNbIter() const { return _nbIter; }
    void setNbMaxIter(unsigned int n) { _nbMaxIter = n; }
    boost::optional<unsigned int> getNbMaxIter() const { return _nbMaxIter; }
    void setNbRequiredIter(unsigned int n) { _nbRequiredIter = n; }
    unsigned int getNbRequiredIter() const { return _nbRequiredIter; }
    // Milliseconds.
    void setMaxDelay(double ms) { _maxDelay = ms; }
    boost::optional<double> getMaxDelay() const { return _maxDelay; }
    bool isDCAMSmartFeatureEnabled() const { return _bDCAM; }
    bool isGPIOStatusSmartFeatureEnabled() const { return _bGPIOStatus; }

protected:
    void resetChrono();

private:
    CamVideoCfgOnTheFly _expVideoCfg;
    bool _bAcquisitionStopped = false;
    unsigned int _nbIter = 0;
    boost::optional<unsigned int> _nbMaxIter;
    unsigned int _nbRequiredIter = 0;
    boost::optional<double> _maxDelay;
    WinChrono _chrono;
    bool _bDCAM = false;
    bool _bGPIOStatus = false;
    ApplicationResult _result = NotApplied;
};

}  // namespace grabMaster
