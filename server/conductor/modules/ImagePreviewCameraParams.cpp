#include "server/conductor/modules/ImagePreviewCameraParams.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>

#include "cameras/ImageSample.h"
#include "platform/pixops/IImage.h"
#include "server/conductor/ConductorNames.h"
#include "settings/ImagePreviewSettings.h"

namespace oapm {

void ImagePreviewCameraParams::init(const ImagePreviewSettings& settings)
{
    _dGreyLevelMean = static_cast<double>(settings._nGreyLevelMean);
    _dGreyLevelTolerance = static_cast<double>(settings._nGreyLevelTolerance);
}

void ImagePreviewCameraParams::adaptShutterAndGain(
    double dGreyLevelMean, unsigned short usShutter, unsigned short usShutterTimeBase,
    double dShutterOffset, unsigned short usShutterMax, unsigned short usShutterMin, long usGain,
    long usGainMax, long usGainMin, unsigned short& usNewShutter, long& usNewGain) const
{
    LOG4CPLUS_TRACE(g_conductorLogger,
                    "adaptShutterAndGain mean " << dGreyLevelMean << " shutter " << usShutter
                                                << " time base " << usShutterTimeBase << " offset "
                                                << dShutterOffset << " limits " << usShutterMin
                                                << ".." << usShutterMax << " gain " << usGain
                                                << " limits " << usGainMin << ".." << usGainMax);
    usNewGain = usGain;
    usNewShutter = usShutter;
    const double m = dGreyLevelMean == 0.0 ? 1.0 : dGreyLevelMean;
    if (_dGreyLevelMean - _dGreyLevelTolerance < m && m < _dGreyLevelMean + _dGreyLevelTolerance)
        return;
    if (usShutterTimeBase == 0) {
        LOG4CPLUS_ERROR(g_conductorLogger, "adaptShutterAndGain: shutter time base is 0");
        return;
    }
    const unsigned long e = static_cast<unsigned long>(usShutter) * usShutterTimeBase;
    double x = std::trunc(((static_cast<double>(e) + dShutterOffset) * (_dGreyLevelMean / m) -
                           dShutterOffset) /
                              usShutterTimeBase +
                          0.5);
    // Limits first, in double: no wrapped-around 16-bit value.
    if (std::isnan(x) || x < usShutterMin) x = usShutterMin;
    if (x > usShutterMax) x = usShutterMax;
    usNewShutter = static_cast<unsigned short>(x);
}

std::uint16_t ImagePreviewCameraParams::shutterMax(std::uint16_t timeBase, unsigned long cameraMax)
{
    if (timeBase != 0) {
        const unsigned long q = 64000u / timeBase;
        if (q < cameraMax) return static_cast<std::uint16_t>(q);
    }
    return static_cast<std::uint16_t>(cameraMax);
}

void ImagePreviewCameraParams::computeVisible(int videoType)
{
    if (videoType == Bcam1394) {
        _uiShutterVisible =
            std::min(_camParams[0].usShutterMax, _camParams[1].usShutterMax) >> 1;
        for (CamPreviewParams& c : _camParams) c.lGainVisible = (c.lGainMin + c.lGainMax) / 2;
    } else if (videoType == FlyCapture) {
        const std::uint16_t tb = _camParams[0].usShutterTimeBase;
        if (tb != _camParams[1].usShutterTimeBase)
            LOG4CPLUS_ERROR(g_conductorLogger, "Camera shutter time bases are different");
        else if (tb == 0)
            LOG4CPLUS_ERROR(g_conductorLogger, "Camera shutter time bases are 0");
        else
            _uiShutterVisible = static_cast<std::uint32_t>(100000.0 / tb);
        for (CamPreviewParams& c : _camParams) c.lGainVisible = c.lGainMax;
    }
}

void ImagePreviewCameraParams::afterAdaptation(int videoType)
{
    if (videoType == Bcam1394)
        _uiShutterVisible = std::min(_camParams[0].usShutter, _camParams[1].usShutter) >> 1;
}

bool ImagePreviewCameraParams::greyLevelMean(const ImageSample& sample, double& mean)
{
    const IImage* image = sample.getImage();
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0 || !image->getData())
        return false;
    const int w = image->getWidth(), h = image->getHeight();
    const unsigned char* row = static_cast<const unsigned char*>(image->getData());
    unsigned long long sum = 0;
    for (int y = 0; y < h; ++y, row += image->getPitch())
        for (int x = 0; x < w; ++x) sum += row[x];
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    mean = static_cast<double>(sum) / static_cast<double>(static_cast<unsigned>(n));
    return true;
}

}  // namespace oapm
