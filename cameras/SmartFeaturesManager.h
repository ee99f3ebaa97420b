#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "cameras/CameraTypes.h"

class IEEE1394Camera;

// Smart features of one camera: finding, switching and reading them through
// the camera's registers, and decoding the blocks that they append to each
// frame. Configuration runs on the configuring thread, the per-frame part on
// the acquisition thread; no locks.
class SmartFeaturesManager {
public:
    explicit SmartFeaturesManager(IEEE1394Camera* camera);
    ~SmartFeaturesManager();
    SmartFeaturesManager(const SmartFeaturesManager&) = delete;
    SmartFeaturesManager& operator=(const SmartFeaturesManager&) = delete;

    // Register failures answer false.
    bool areSmartFeaturesSupported();
    bool getFeatureAddress(SmartFeatureEnum feature, unsigned long& address,
                           unsigned long& addressHigh);
    bool enableSmartFeature(SmartFeatureEnum feature, bool enable);
    bool isSmartFeatureEnabled(SmartFeatureEnum feature);
    bool getExtendedVersionInfo(std::string& text);

    // Shutter time base (feature 5), in the camera's unit.
    bool readShutterTimeBaseInfo();
    // Rounds value to the nearest settable step (a tie to the lower one),
    // writes it back into value and to the camera.
    bool setShutterTimeBase(float& value);
    bool isShutterTimeBaseAvailable() const { return _fShutterTimeBase != 0.0f; }
    float getShutterTimeBase() const { return _fShutterTimeBase; }
    float getShutterTimeBaseMin() const { return _fShutterTimeBaseMin; }
    float getShutterTimeBaseMax() const { return _fShutterTimeBaseMax; }

    // Decodes the blocks at the end of a frame of `size` bytes. A tag, block
    // or checksum that does not fit in the bytes left ends the decoding with
    // what was found.
    void decodeImageInfo(const unsigned char* data, unsigned long size);
    // Decodes the block of `feature` that ends at `end` and moves `end` to
    // its first byte; a block longer than `end` is left alone.
    void decodeFeatureBlock(const unsigned char* data, SmartFeatureEnum feature,
                            unsigned long& end);
    bool isFeatureInLastImage(SmartFeatureEnum feature) const;
    unsigned long getFrameCounter() const;
    // Milliseconds, wrapping every 128 s.
    double getCycleTimeStamp() const;
    bool isCRCOk() const;
    bool isDCAMGainAvailable() const { return _nDCAMGain != -1; }
    bool isDCAMShutterAvailable() const { return _nDCAMShutter != -1; }
    unsigned short getDCAMGain() const;
    unsigned short getDCAMShutter() const;
    unsigned long getLowestGreyLevel() const { return _nGreyLevels[0]; }
    unsigned long getHighestGreyLevel() const { return _nGreyLevels[1]; }
    unsigned long getMeanGreyLevel() const { return _nGreyLevels[2]; }

    // CRC-16/XMODEM: polynomial 0x1021, initial 0, most significant bit
    // first, no reflection, no final XOR.
    static unsigned short computeCRC16(const unsigned char* data, unsigned long length);

private:
    std::uint32_t read(unsigned long address) const;
    void write(unsigned long address, std::uint32_t value);
    bool requireBlock(SmartFeatureEnum feature, const char* message) const;

    bool _bCRCEnabled = false;
    std::bitset<10> _featuresInLastImage;
    std::uint32_t _nFrameCounter = 0;
    bool _bCRCOk = false;
    double _dCycleTimeStamp = 0.0;
    std::int32_t _nDCAMGain = -1;
    std::int32_t _nDCAMShutter = -1;
    float _fShutterTimeBaseMin = 0.0f;
    float _fShutterTimeBaseMax = 0.0f;
    float _fShutterTimeBaseStep = 0.0f;
    float _fShutterTimeBase = 0.0f;
    std::uint32_t _nGreyLevels[3] = {0, 0, 0};
    IEEE1394Camera* _pCamera;
};
