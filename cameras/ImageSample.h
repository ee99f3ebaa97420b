#pragma once

#include <cstdint>

#include "platform/win/WinTypes.h"

class IImage;

// Checksum state of a frame.
enum ImageValidity { iv_valid = 0, iv_invalid = 1, iv_unchecked = 2 };

// One grabbed image with its dates, index, exposure, strobe and trigger
// states. Owns its image and, unless told otherwise, the pixel buffer under
// it (allocated with new[]). Not copyable: samples are shared through
// boost::shared_ptr. One thread at a time.
class ImageSample {
public:
    ImageSample();
    virtual ~ImageSample();
    ImageSample(const ImageSample&) = delete;
    ImageSample& operator=(const ImageSample&) = delete;

    IImage* getImage() const { return _pImage; }
    // Frees the current image (and its pixel buffer when the sample deletes
    // buffers) and holds image instead.
    void setImage(IImage* image);
    // Hands the current image's pixels to the caller (to be freed with
    // delete[]) and deletes the image object; the sample holds no image after.
    // Raises when there is none.
    unsigned char* unlockImgData();

    void setSWDate(double date) { _dSWDate = date; }
    double getSWDate() const { return _dSWDate; }
    void setHWDate(double date) { _dHWDate = date; }
    // Writes the hardware date; false when it is negative (none).
    bool getHWDate(double& date) const;

    void setIdx(unsigned long idx) { _nIdx = static_cast<std::uint32_t>(idx); }
    unsigned long getIdx() const { return _nIdx; }

    void setShutter(unsigned long shutter) { _nShutter = static_cast<std::int32_t>(shutter); }
    void resetShutter() { _nShutter = kUnknown; }
    bool getShutter(unsigned long& shutter) const;
    void setGain(long gain) { _nGain = static_cast<std::int32_t>(gain); }
    void resetGain() { _nGain = kUnknown; }
    bool getGain(long& gain) const;

    void setTriggerStatus(bool on) { _nTriggerStatus = on ? 1 : 0; }
    void resetTriggerStatus() { _nTriggerStatus = -1; }
    bool getTriggerStatus(bool& on) const;

    // Strobe outputs 0 and 1; another id raises.
    void setStrobeOutStatus(unsigned long id, bool on);
    void resetStrobeOutStatus(unsigned long id);
    bool getStrobeOutStatus(unsigned long id, bool& on) const;

    void setGLInfo(unsigned long lowest, unsigned long highest, unsigned long mean);
    void resetGLInfo() { _bGLInfoAvailable = false; }
    bool getLowestGreyLevel(unsigned long& level) const;
    bool getHighestGreyLevel(unsigned long& level) const;
    bool getMeanGreyLevel(unsigned long& level) const;

    void setValidity(ImageValidity validity) { _validity = validity; }
    ImageValidity getValidity() const { return _validity; }

    void setTemperature(double temperature);
    void resetTemperature() { _bTemperatureAvailable = false; }
    bool isTemperatureAvailable() const { return _bTemperatureAvailable; }
    double getTemperature() const;

    // On destruction the sample posts msg (wParam 0, lParam param) to wnd
    // instead of freeing its pixels.
    void setNotifiedWndOnDelete(win::HWND wnd, unsigned long msg, void* param);
    void setParam(void* param) { _pParam = param; }
    void* getParam() { return _pParam; }

    void deleteImgBufferOnDestruction(bool on) { _bDeleteImgBufferOnDestruction = on; }
    bool deleteImgBufferOnDestruction() const { return _bDeleteImgBufferOnDestruction; }

    void setBufferSz(unsigned int size) { _nBufferSz = size; }

protected:
    friend class ImagesBuffer;
    // A sample over a frame of bufferSize bytes of width x height pixels: a
    // copy of it when copyData, else the buffer itself, which the sample then
    // owns (when the constructor raises, it stays the caller's). One byte per
    // pixel gives 8-bit, two give 16-bit grey pixels; anything else raises
    // "unknown pixel format".
    ImageSample(unsigned long idx, double swDate, double hwDate, unsigned char* data,
                int bufferSize, int width, int height, ImageValidity validity, int shutter,
                int gain, bool copyData, win::HWND notifiedWnd, unsigned long notifiedMsg,
                void* param);

private:
    static constexpr std::int32_t kUnknown = -10000;
    void freeImage(bool freePixels);

    IImage* _pImage = nullptr;
    double _dSWDate = -1.0;
    double _dHWDate = -1.0;
    std::uint32_t _nIdx = 0;
    std::int32_t _nShutter = kUnknown;
    std::int32_t _nGain = kUnknown;
    std::int32_t _nStrobeOutStatus[2] = {-1, -1};
    std::int32_t _nTriggerStatus = -1;
    ImageValidity _validity = iv_unchecked;
    bool _bGLInfoAvailable = false;
    std::uint32_t _nLowestGreyLevel = 0, _nHighestGreyLevel = 0, _nMeanGreyLevel = 0;
    std::uint32_t _nBufferSz = 0;
    bool _bImgBufferCopied = false;
    win::HWND _hNotifiedWndOnDelete = nullptr;
    std::uint32_t _nNotifiedMsgOnDelete = 0;
    void* _pParam = nullptr;
    bool _bDeleteImgBufferOnDestruction = true;
    bool _bTemperatureAvailable = false;
    double _dTemperature = 0.0;
};
