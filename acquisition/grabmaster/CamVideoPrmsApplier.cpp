/*
 * Decides from successive images whether a written configuration is in effect. setCamera notes
 * which values the images carry, onApply stores the expected settings and restarts count and
 * timer, and onNewImage then compares values or counts images to reach its answer. Before the
 * first onApply, and after reset, it answers NotApplied.
 */
#include "acquisition/grabmaster/CamVideoPrmsApplier.h"

#include "cameras/IEEE1394Camera.h"
#include "cameras/ImageSample.h"

namespace grabMaster {

CamVideoPrmsApplier::CamVideoPrmsApplier() = default;

void CamVideoPrmsApplier::setCamera(IEEE1394Camera* camera)
{
    // A null camera clears both flags, and onNewImage then goes by the image count alone.
    _bDCAM = camera && camera->areSmartFeaturesSupported() && camera->isSmartFeatureEnabled(sfDCAM);
    _bGPIOStatus = camera && camera->areSmartFeaturesSupported() &&
                   camera->isSmartFeatureEnabled(sfGPIOStatus);
}

void CamVideoPrmsApplier::onApply(const CamVideoCfgOnTheFly& cfg, bool acquisitionStopped)
{
    _nbIter = 0;
    _expVideoCfg = cfg;
    _result = ApplicationPending;
    _bAcquisitionStopped = acquisitionStopped;
    resetChrono();
}

void CamVideoPrmsApplier::reset()
{
    _nbIter = 0;
    _result = NotApplied;
}

void CamVideoPrmsApplier::resetChrono()
{
    _chrono.stop();
    _chrono.start();
}

CamVideoPrmsApplier::ApplicationResult CamVideoPrmsApplier::onNewImage(
    const ImageSample& sample, bool countIteration, bool reachedAfterFixedNbIter)
{
    if (_result == NotApplied) return NotApplied;
    if (countIteration) ++_nbIter;
    // If acquisition was stopped during the write, the first image is already enough; otherwise,
    // with 5 required, the fifth counted one is.
    const bool enoughImages = _bAcquisitionStopped || _nbIter >= _nbRequiredIter;

    if (!reachedAfterFixedNbIter && (_bDCAM || _bGPIOStatus)) {
        // Tested before the values are read: with a maximum of 5, a sixth counted image fails even
        // if it matches.
        if (_nbMaxIter && _nbIter > *_nbMaxIter) {
            _result = MaxIterExceeded;
        } else if (_maxDelay && _chrono.elapsed() > *_maxDelay) {
            _result = MaxDelayExceeded;
        } else {
            bool matching = true;
            bool unreadable = false;
            if (_bDCAM) {
                if (!_expVideoCfg.isShutterIgnored()) {
                    unsigned long shutter = 0;
                    if (!sample.getShutter(shutter))
                        unreadable = true;
                    else if (shutter != _expVideoCfg.getShutter())
                        matching = false;
                }
                if (!unreadable && !_expVideoCfg.isGainIgnored()) {
                    long gain = 0;
                    if (!sample.getGain(gain))
                        unreadable = true;
                    else if (gain != _expVideoCfg.getGain())
                        matching = false;
                }
            } else {
                matching = enoughImages;
            }
            if (unreadable) {
                _result = ValuesUnreadable;
            } else if (_bGPIOStatus) {
                _result = matching ? Applied : ApplicationPending;
            } else {
                // Trigger and strobe statuses cannot be read back: they count
                // as reached only after the required number of images.
                if (matching && !enoughImages) {
                    // With 5 images required and the shutter matching on the second, a
                    // configuration that sets only the shutter is applied at once, while one that
                    // also sets the trigger status stays pending until the fifth.
                    bool statusesIgnored = _expVideoCfg.isTrigStatusIgnored();
                    for (int i = 0; i < CamVideoCfgOnTheFly::NbStrobes; ++i)
                        statusesIgnored = statusesIgnored && _expVideoCfg.isStrobeStatusIgnored(i);
                    matching = statusesIgnored;
                }
                _result = matching ? Applied : ApplicationPending;
            }
        }
    } else {
        _result = enoughImages ? Applied : ApplicationPending;
    }
    return _result;
}

// A feature that is off asks nothing of the image. The values read are thrown away, as only
// whether they can be read counts; of the strobe outputs, 0 and 1 are tested.
bool CamVideoPrmsApplier::testImgIntegrity(const ImageSample& sample) const
{
    unsigned long shutter = 0;
    long gain = 0;
    bool on = false;
    const bool dcamOk = !_bDCAM || (sample.getShutter(shutter) && sample.getGain(gain));
    const bool gpioOk = !_bGPIOStatus || (sample.getTriggerStatus(on) &&
                                          sample.getStrobeOutStatus(0, on) &&
                                          sample.getStrobeOutStatus(1, on));
    return dcamOk && gpioOk;
}

}  // namespace grabMaster
