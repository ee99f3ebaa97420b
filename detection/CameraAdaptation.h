#pragma once

#include <vector>

// Exposure regulator of one camera. Exposure model: exposure time = shutter
// x time base + offset, in the camera's time unit; shutters are register
// steps. The shutter of an exposure time t is s(t) = (t - offset) / time
// base, truncated toward zero, kept within 1 .. 65535.
//
// Threads: none; used on the server's main thread only.
class CameraAdaptation {
public:
    CameraAdaptation();
    CameraAdaptation(const CameraAdaptation& other) = default;
    CameraAdaptation& operator=(const CameraAdaptation& other) = default;
    ~CameraAdaptation();

    void setGreyLevel(unsigned short greyLevel);
    void setShutterTimeBase(unsigned short timeBase);
    void setOffset(double offset);
    // Offset from the firmware version: 36.0 below 27, 20.4 for 30, else 0.
    void setFirmware(unsigned short version);
    // True when the default exceeded the maximum: the default (also the
    // caller's) is then the maximum.
    bool setDefaultExposureTimes(unsigned short maxExposure, unsigned short& defaultExposure);
    // Throws outside [getShutterMin, the maximum shutter last computed].
    void initShutter(unsigned short shutter);

    unsigned short getShutterMin() const { return _nShutterMin; }
    unsigned short getShutterMax() const;
    unsigned short getShutterDefault() const;
    bool isShutterReached(unsigned short shutter) const;

    // Proposal for a measured grey level; true when it differs from the
    // current shutter. changeShutter keeps an accepted proposal as current.
    bool checkShutter(double greyLevel, unsigned short& shutter) const;
    bool changeShutter(double greyLevel, unsigned short& shutter);
    // One grey level per target: one is regulated as above; two or more
    // propose the default shutter; none proposes nothing.
    bool checkShutter(std::vector<unsigned short> greyLevels, unsigned short& shutter) const;
    bool changeShutter(std::vector<unsigned short> greyLevels, unsigned short& shutter);

protected:
    double computeIntensity(double greyLevel, double shutter) const;
    double computeGreyLevel(double intensity, double shutter) const;
    double computeShutter(double greyLevel, double intensity) const;
    double computeNewShutter(double greyLevel) const;

private:
    unsigned short shutterOf(unsigned short exposure) const;
    void recomputeShutterMax() { _nShutterMax = shutterOf(_nMaxExposureTime); }

    unsigned short _nShutterMin = 1;
    unsigned short _nShutterMax = 1;
    unsigned short _nShutter = 0;
    unsigned short _nGreyLevel = 0;
    double _dOffset = 0.0;
    double _dShutterTimeBase = 1.0;
    unsigned short _nMaxExposureTime = 250;
    unsigned short _nDefaultExposureTime = 125;
};
