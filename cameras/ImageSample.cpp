/*
 * Wraps one grabbed frame in an IImage, decides who frees its pixels and answers queries about its
 * optional metadata. The full constructor works out the pixel type from the buffer size and takes
 * over the frame or a copy of it. The destructor and setImage() let go of the image through
 * freeImage(), while unlockImgData() passes the pixels to the caller instead. Values that may be
 * missing are kept as a sentinel or beside an availability flag, so a getter can tell "unknown"
 * from a real value.
 */
#include "cameras/ImageSample.h"

#include <cstring>
#include <memory>

#include "cameras/CamfeedError.h"
#include "platform/pixops/IImage.h"
#include "platform/win/Window.h"

namespace {
#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "ImageSample"

void checkStrobeId(unsigned long id)
{
    // The id indexes a two-element array, so the strobe methods call this before they touch it.
    if (id > 1) CAMFEED_THROW("invalid strobe id (must equal 0 or 1)");
}
}  // namespace

ImageSample::ImageSample() = default;

ImageSample::ImageSample(unsigned long idx, double swDate, double hwDate, unsigned char* data,
                         int bufferSize, int width, int height, ImageValidity validity, int shutter,
                         int gain, bool copyData, win::HWND notifiedWnd, unsigned long notifiedMsg,
                         void* param)
    : _dSWDate(swDate),
      _dHWDate(hwDate),
      _nIdx(static_cast<std::uint32_t>(idx)),
      _nShutter(shutter),
      _nGain(gain),
      _validity(validity),
      _bImgBufferCopied(copyData),
      _hNotifiedWndOnDelete(notifiedWnd),
      _nNotifiedMsgOnDelete(static_cast<std::uint32_t>(notifiedMsg)),
      _pParam(param)
{
    // Widened before the multiplication, so that large dimensions do not overflow int.
    const long long pixels = static_cast<long long>(width) * height;
    // The division drops any remainder: 640 x 480 is 307200 pixels, so 307200 bytes give 1 and
    // 614400 give 2. A zero or negative dimension gives 0 without dividing and raises below.
    const long long bytesPerPixel = width > 0 && height > 0 ? bufferSize / pixels : 0;
    IDataType type;
    if (bytesPerPixel == 1)
        type = IDataType::UChar;
    else if (bytesPerPixel == 2)
        type = IDataType::UShort;
    else
        CAMFEED_THROW("unknown pixel format");
    if (data == nullptr) CAMFEED_THROW("no frame data");

    // Holds the copy until the image exists. If creating the image raises, the copy is freed here,
    // because the destructor does not run for a half-built sample.
    std::unique_ptr<unsigned char[]> copy;
    if (copyData) {
        copy.reset(new unsigned char[static_cast<std::size_t>(bufferSize)]);
        std::memcpy(copy.get(), data, static_cast<std::size_t>(bufferSize));
    }
    unsigned char* pixelsData = copyData ? copy.get() : data;
    _pImage = new IImage(pixelsData, ISize(width, height), type);
    // From here freeImage() or unlockImgData() decides what becomes of the copy.
    copy.release();
}

ImageSample::~ImageSample()
{
    // With a window to notify, the pixels are left alone and the receiver of the message finds its
    // parameter in lParam. Without one, the flag decides whether they are freed.
    if (_hNotifiedWndOnDelete != nullptr) {
        win::PostMessage(_hNotifiedWndOnDelete, _nNotifiedMsgOnDelete, 0,
                         reinterpret_cast<win::LPARAM>(_pParam));
        freeImage(false);
    } else {
        freeImage(_bDeleteImgBufferOnDestruction);
    }
}

void ImageSample::freeImage(bool freePixels)
{
    // Having no image is normal, after unlockImgData() for example.
    if (_pImage == nullptr) return;
    // Pixels of an image's own storage go with the image; a buffer under it
    // is one of ours, allocated with new[].
    if (freePixels && _pImage->getBuffer().isBorrowed())
        delete[] static_cast<unsigned char*>(_pImage->getBuffer().getDataPtr());
    // Must come after the pixels are freed, since their address is read through the image.
    delete _pImage;
    _pImage = nullptr;
}

void ImageSample::setImage(IImage* image)
{
    // Setting the held image again must do nothing, otherwise it would be freed and then kept as a
    // dangling pointer.
    if (image == _pImage) return;
    freeImage(_bDeleteImgBufferOnDestruction);
    _pImage = image;
}

unsigned char* ImageSample::unlockImgData()
{
    if (_pImage == nullptr) CAMFEED_THROW("no image");
    IBuffer& buffer = _pImage->getBuffer();
    unsigned char* data;
    if (buffer.isBorrowed()) {
        data = static_cast<unsigned char*>(buffer.getDataPtr());
    } else {
        // An image with pixels of its own: the caller gets a copy it frees.
        const std::size_t size = IDataSize(_pImage->getSize(), _pImage->getDataType());
        data = new unsigned char[size];
        if (size) std::memcpy(data, buffer.getDataPtr(), size);
    }
    // Deletes just the image object. Borrowed pixels outlive it and now belong to the caller.
    delete _pImage;
    _pImage = nullptr;
    return data;
}

bool ImageSample::getHWDate(double& date) const
{
    // Written even when the answer is false, so callers must look at the result before using the
    // date.
    date = _dHWDate;
    return _dHWDate >= 0.0;
}

bool ImageSample::getShutter(unsigned long& shutter) const
{
    if (_nShutter == kUnknown) return false;
    // Going through 32 unsigned bits keeps a large value from being sign-extended where unsigned
    // long has 64 bits.
    shutter = static_cast<unsigned long>(static_cast<std::uint32_t>(_nShutter));
    return true;
}

bool ImageSample::getGain(long& gain) const
{
    if (_nGain == kUnknown) return false;
    gain = _nGain;
    return true;
}

bool ImageSample::getTriggerStatus(bool& on) const
{
    // -1 means unknown, 0 off and 1 on; the strobe outputs use the same coding.
    if (_nTriggerStatus < 0) return false;
    on = _nTriggerStatus != 0;
    return true;
}

void ImageSample::setStrobeOutStatus(unsigned long id, bool on)
{
    checkStrobeId(id);
    _nStrobeOutStatus[id] = on ? 1 : 0;
}

void ImageSample::resetStrobeOutStatus(unsigned long id)
{
    checkStrobeId(id);
    _nStrobeOutStatus[id] = -1;
}

bool ImageSample::getStrobeOutStatus(unsigned long id, bool& on) const
{
    checkStrobeId(id);
    if (_nStrobeOutStatus[id] < 0) return false;
    on = _nStrobeOutStatus[id] != 0;
    return true;
}

void ImageSample::setGLInfo(unsigned long lowest, unsigned long highest, unsigned long mean)
{
    _nLowestGreyLevel = static_cast<std::uint32_t>(lowest);
    _nHighestGreyLevel = static_cast<std::uint32_t>(highest);
    _nMeanGreyLevel = static_cast<std::uint32_t>(mean);
    // One flag covers all three levels, so they become available and are reset together.
    _bGLInfoAvailable = true;
}

bool ImageSample::getLowestGreyLevel(unsigned long& level) const
{
    if (_bGLInfoAvailable) level = _nLowestGreyLevel;
    return _bGLInfoAvailable;
}

bool ImageSample::getHighestGreyLevel(unsigned long& level) const
{
    if (_bGLInfoAvailable) level = _nHighestGreyLevel;
    return _bGLInfoAvailable;
}

bool ImageSample::getMeanGreyLevel(unsigned long& level) const
{
    if (_bGLInfoAvailable) level = _nMeanGreyLevel;
    return _bGLInfoAvailable;
}

void ImageSample::setTemperature(double temperature)
{
    _dTemperature = temperature;
    _bTemperatureAvailable = true;
}

double ImageSample::getTemperature() const
{
    // Raises where the other optional values return false, so test isTemperatureAvailable() first.
    if (!_bTemperatureAvailable) CAMFEED_THROW("temperature is not available");
    return _dTemperature;
}

void ImageSample::setNotifiedWndOnDelete(win::HWND wnd, unsigned long msg, void* param)
{
    _hNotifiedWndOnDelete = wnd;
    _nNotifiedMsgOnDelete = static_cast<std::uint32_t>(msg);
    _pParam = param;
}
