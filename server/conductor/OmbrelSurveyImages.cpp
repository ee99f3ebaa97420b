// The acquisition images of the images item log.
#include "server/conductor/OmbrelSurvey.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include <boost/filesystem.hpp>
#include <boost/lexical_cast.hpp>

#include "cameras/ImageSample.h"
#include "platform/pixops/SaveImg.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OmbrelSurvey"

namespace fs = boost::filesystem;

namespace {

// A value below zero is written as 0 so that the name keeps its width.
std::uint32_t unsignedPart(double value)
{
    const double floored = std::floor(value);
    if (!(floored > 0)) return 0;
    return boost::lexical_cast<std::uint32_t>(std::to_string(static_cast<long long>(floored)));
}

std::string zeroPadded(std::uint32_t value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, static_cast<unsigned>(value));
    return text;
}

void makeNewFolder(const fs::path& folder)
{
    if (!fs::create_directory(folder)) CONDUCTOR_THROW("Cannot create log path " + folder.string());
}

}  // namespace

bool OmbrelSurvey::createImagesPaths()
{
    try {
        const path images = logFolder() / buildCurrentDateName(g_imageDirPrefix);
        makeNewFolder(images);
        _sImagesPath0 = (images / (std::string(g_cameraDirPrefix) + "0")).string();
        makeNewFolder(_sImagesPath0);
        _sImagesPath1 = (images / (std::string(g_cameraDirPrefix) + "1")).string();
        makeNewFolder(_sImagesPath1);
        _nImageCount = 0;
        _bNoTemperatureLogged = false;
        return true;
    } catch (...) {
        return false;
    }
}

void OmbrelSurvey::addAcqData(const ImageSample& image0, const ImageSample& image1, long)
{
    if (!_itemStarted[IMAGES]) return;
    std::uint32_t temperature0 = 0;
    std::uint32_t temperature1 = 0;
    try {
        temperature0 = unsignedPart(image0.getTemperature() * 1000);
        temperature1 = unsignedPart(image1.getTemperature() * 1000);
    } catch (const Error&) {
        // The controller hands over every pair; a pair without temperature
        // is skipped, noted once per images log.
        if (!_bNoTemperatureLogged)
            LOG4CPLUS_WARN(conductorLogger(), "image without temperature");
        _bNoTemperatureLogged = true;
        return;
    }
    double hwDate = 0;
    image0.getHWDate(hwDate);
    const std::string date = "_T" + std::to_string(unsignedPart(hwDate));
    const std::string suffix0 = "_" + zeroPadded(temperature0, 5) + date + ".tiff";
    const std::string suffix1 = "_" + zeroPadded(temperature1, 5) + date + ".tiff";
    std::string path0;
    std::string path1;
    if (!getNextImagePath(path0, path1, suffix0, suffix1)) return;
    saveImg(image0.getImage(), path0.c_str(), _compressionMode);
    saveImg(image1.getImage(), path1.c_str(), _compressionMode);
}

bool OmbrelSurvey::getNextImagePath(std::string& path0, std::string& path1,
                                    const std::string& suffix0, const std::string& suffix1)
{
    if (_sImagesPath0.empty() || _sImagesPath1.empty()) return false;
    const std::string number = "_" + zeroPadded(static_cast<std::uint32_t>(_nImageCount), 3);
    path0 = (path(_sImagesPath0) / (number + suffix0)).string();
    path1 = (path(_sImagesPath1) / (number + suffix1)).string();
    ++_nImageCount;
    return true;
}

void OmbrelSurvey::setImageCompressionMode(ICompressionMode mode)
{
    _compressionMode = mode;
}

int OmbrelSurvey::getImageCount() const
{
    return _itemStarted[IMAGES] ? _nImageCount : -1;
}
