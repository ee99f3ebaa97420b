/*
 * Holds a rectangular image region tied to a sensor and a camera, and saves and loads it as
 * labelled text. An object becomes usable through init, which stream reading also calls as its
 * last step; until then the getters throw, and so do comparison and writing, which go through
 * them.
 */
#include "vision/sightkit/ImageROI.h"

#include <istream>
#include <ostream>

#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

// At the end of the stream word stays empty, so a truncated file fails here just like a wrong
// label.
void expectWord(std::istream& in, const char* label)
{
    std::string word;
    in >> word;
    if (word != label) SIGHTKIT_THROW("Invalid roi data stream, may be corrupted");
}

unsigned int readNumber(std::istream& in)
{
    unsigned int value = 0;
    in >> value;
    if (in.fail()) SIGHTKIT_THROW("Invalid roi data stream, may be corrupted");
    return value;
}

}  // namespace

ImageROI::ImageROI() = default;

ImageROI::ImageROI(const ImageROI& other)
{
    copy(other);
}

ImageROI::~ImageROI() = default;

ImageROI& ImageROI::operator=(const ImageROI& other)
{
    if (this != &other) copy(other);
    return *this;
}

// Copies the init flag too and checks nothing, so an uninitialised region can be copied and stays
// uninitialised.
void ImageROI::copy(const ImageROI& other)
{
    _sSensorId = other._sSensorId;
    _sCamId = other._sCamId;
    _nXOffset = other._nXOffset;
    _nYOffset = other._nYOffset;
    _nWidth = other._nWidth;
    _nHeight = other._nHeight;
    _bInit = other._bInit;
}

void ImageROI::init(const std::string& sensorId, const std::string& camId, unsigned int xOffset,
                    unsigned int yOffset, unsigned int width, unsigned int height)
{
    // Cleared first, so a rejected id leaves the region unusable instead of keeping its former
    // values in force.
    _bInit = false;
    if (sensorId.empty()) SIGHTKIT_THROW("Invalid sensorId, shoud not be empty");
    if (camId.empty()) SIGHTKIT_THROW("Invalid camId, shoud not be empty");
    _sSensorId = sensorId;
    _sCamId = camId;
    _nXOffset = xOffset;
    _nYOffset = yOffset;
    _nWidth = width;
    _nHeight = height;
    _bInit = true;
}

void ImageROI::checkInit() const
{
    if (!_bInit) SIGHTKIT_THROW("Call init before use");
}

const std::string& ImageROI::getSensorId() const
{
    checkInit();
    return _sSensorId;
}

const std::string& ImageROI::getCamId() const
{
    checkInit();
    return _sCamId;
}

unsigned int ImageROI::getLeft() const
{
    checkInit();
    return _nXOffset;
}

unsigned int ImageROI::getTop() const
{
    checkInit();
    return _nYOffset;
}

unsigned int ImageROI::getWidth() const
{
    checkInit();
    return _nWidth;
}

unsigned int ImageROI::getHeight() const
{
    checkInit();
    return _nHeight;
}

unsigned int ImageROI::getRight() const
{
    checkInit();
    // One past the last column: offset 10 and width 20 give 30, while the last column is 29. The
    // sum is unsigned and wraps on overflow.
    return _nXOffset + _nWidth;
}

unsigned int ImageROI::getBottom() const
{
    checkInit();
    return _nYOffset + _nHeight;
}

bool ImageROI::operator==(const ImageROI& other) const
{
    // The first comparison calls checkInit on both regions, so comparing an uninitialised one
    // throws instead of returning false.
    return getSensorId() == other.getSensorId() && getCamId() == other.getCamId() &&
           getLeft() == other.getLeft() && getTop() == other.getTop() &&
           getWidth() == other.getWidth() && getHeight() == other.getHeight();
}

std::ostream& operator<<(std::ostream& out, const ImageROI& roi)
{
    // The labels, colons and order must match operator>> word for word. Ids are written as they
    // are but read back as single words, so they must contain no white space.
    out << "BEGIN_ROI_FILE" << std::endl
        << "SensorId: " << roi.getSensorId() << std::endl
        << "CamId: " << roi.getCamId() << std::endl
        << "XOffset: " << roi.getLeft() << std::endl
        << "YOffset: " << roi.getTop() << std::endl
        << "Width: " << roi.getWidth() << std::endl
        << "Height: " << roi.getHeight() << std::endl
        << "END_ROI_FILE" << std::endl;
    return out;
}

std::istream& operator>>(std::istream& in, ImageROI& roi)
{
    // The region is refused by its getters from here until init succeeds, so an exception midway
    // can't leave a half-read region in use.
    roi._bInit = false;
    std::string sensorId, camId;
    expectWord(in, "BEGIN_ROI_FILE");
    expectWord(in, "SensorId:");
    in >> sensorId;
    if (sensorId.empty()) SIGHTKIT_THROW("Invalid sensorId, shoud not be empty");
    expectWord(in, "CamId:");
    in >> camId;
    if (camId.empty()) SIGHTKIT_THROW("Invalid camId, shoud not be empty");
    expectWord(in, "XOffset:");
    const unsigned int x = readNumber(in);
    expectWord(in, "YOffset:");
    const unsigned int y = readNumber(in);
    expectWord(in, "Width:");
    const unsigned int w = readNumber(in);
    expectWord(in, "Height:");
    const unsigned int h = readNumber(in);
    expectWord(in, "END_ROI_FILE");
    // Runs only once the end marker has been seen, and sets all fields together from the local
    // values.
    roi.init(sensorId, camId, x, y, w, h);
    return in;
}

}  // namespace vis
