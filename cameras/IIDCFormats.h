#pragma once

#include <string>

// Resolutions, pixel formats and frame rates of IEEE-1394 (IIDC) cameras, and
// their translation from and to the format, mode, frame-rate index and
// colour-code numbers of the cameras. Every function answers true and writes
// its outputs for values of the tables, false without writing otherwise.

enum IEEECameraResolution {
    res_none = -1,
    res_160x120 = 0,
    res_320x240 = 1,
    res_640x480 = 2,
    res_800x600 = 3,
    res_1024x768 = 4,
    res_1280x960 = 5,
    res_1600x1200 = 6,
};

enum IEEECameraPixelFormat {
    pf_none = -1,
    pf_yMono = 0,
    pf_yuv411 = 1,
    pf_yuv422 = 2,
    pf_yuv444 = 3,
    pf_rgb24 = 4,
    pf_rgb16_555 = 5,
    pf_rgb16_565 = 6,
    pf_rgb32 = 7,
    pf_yMono16 = 8,  // 16-bit grey of format 7 (colour code 5)
};

// The value is the IIDC frame-rate index: 1.875 frames per second, doubling.
enum IEEECameraFPS {
    fps_none = -1,
    fps_1_875 = 0,
    fps_3_75 = 1,
    fps_7_5 = 2,
    fps_15 = 3,
    fps_30 = 4,
    fps_60 = 5,
    fps_120 = 6,
};

// Fixed formats 0 to 2.
bool getModeFromIdx(unsigned long format, unsigned long mode, IEEECameraResolution& resolution,
                    IEEECameraPixelFormat& pixelFormat);
bool getIdxFromMode(IEEECameraResolution resolution, IEEECameraPixelFormat pixelFormat,
                    unsigned long& format, unsigned long& mode);
bool getFpsFromIdx(unsigned long format, unsigned long mode, unsigned long rate,
                   IEEECameraResolution& resolution, IEEECameraPixelFormat& pixelFormat,
                   IEEECameraFPS& fps);
bool getIdxFromFps(IEEECameraResolution resolution, IEEECameraPixelFormat pixelFormat,
                   IEEECameraFPS fps, unsigned long& format, unsigned long& mode,
                   unsigned long& rate);
bool isVideoFormatValid(unsigned long format);
bool isVideoModeValid(unsigned long format, unsigned long mode);
bool isVideoCfgValid(unsigned long format, unsigned long mode, unsigned long rate);
bool getImgSz(IEEECameraResolution resolution, int& width, int& height);
// Bytes of one frame of a fixed format: width x height x bytes per pixel (Y
// mono 1, YUV 411 1.5, YUV 422 2, YUV 444 and RGB 24 3); false for a pair
// that is no fixed format.
bool getNbBytesPerFrame(IEEECameraResolution resolution, IEEECameraPixelFormat pixelFormat,
                        unsigned long& bytes);

bool getStringFromResolution(IEEECameraResolution resolution, std::string& text);
bool getStringFromPixelFormat(IEEECameraPixelFormat pixelFormat, std::string& text);
bool getStringFromFrameRate(IEEECameraFPS fps, std::string& text);

// Colour codes of format 7.
bool isColorCodeValid(unsigned long code);
bool getColorCodeFromIdx(unsigned long code, IEEECameraPixelFormat& pixelFormat);
bool getIdxFromColorCode(IEEECameraPixelFormat pixelFormat, unsigned long& code);
