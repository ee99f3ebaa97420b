#pragma once

#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>

class IEEE1394Camera;

namespace grabMaster {

class CamVideoPrmsRegulator;

// Offset of a region of interest on the sensor, pixels.
struct RoiOffset {
    RoiOffset() = default;
    RoiOffset(unsigned long xOffset, unsigned long yOffset)
        : x(static_cast<std::uint32_t>(xOffset)), y(static_cast<std::uint32_t>(yOffset))
    {
    }
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);
};

// Size of a region of interest, pixels.
struct RoiSize {
    RoiSize() = default;
    RoiSize(unsigned long xSize, unsigned long ySize)
        : x(static_cast<std::uint32_t>(xSize)), y(static_cast<std::uint32_t>(ySize))
    {
    }
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);
};

// The settings a grab request wants on one camera that may change while the
// camera acquires. Every setting is optional: one not set ("ignored") is left
// as the camera has it. Shutter in microseconds, gain in the camera's unit
// (gain selector 0), strobe delay and duration in microseconds. Getters of a
// setting not set answer 0 (false).
class CamVideoCfgOnTheFly {
public:
    // Fixed underlying type: a stored number outside the values is refused on
    // load, never held as a value the enumeration cannot take.
    enum TrigStatus : int { TS_Triggered = 0, TS_FreeRun = 1 };
    enum Polarity : int { P_Low = 0, P_High = 1 };
    enum StrobeStatus : int { SS_On = 0, SS_Off = 1 };
    using Strobe_Id = int;
    static constexpr int NbStrobes = 4;

    CamVideoCfgOnTheFly();
    CamVideoCfgOnTheFly(const CamVideoCfgOnTheFly& other) = default;
    CamVideoCfgOnTheFly& operator=(const CamVideoCfgOnTheFly& other) = default;
    virtual ~CamVideoCfgOnTheFly() = default;

    // Writes the settings that are set and differ from the camera's; errors
    // of the camera are passed on.
    virtual void applyToCamera(IEEE1394Camera& camera) const;

    void setShutter(unsigned long shutter) { _nShutter = static_cast<std::uint32_t>(shutter); }
    void ignoreShutter() { _nShutter.reset(); }
    bool isShutterIgnored() const { return !_nShutter; }
    unsigned long getShutter() const { return _nShutter.value_or(0); }

    void setGain(long gain) { _nGain = static_cast<std::int32_t>(gain); }
    void ignoreGain() { _nGain.reset(); }
    bool isGainIgnored() const { return !_nGain; }
    long getGain() const { return _nGain.value_or(0); }

    void setBrightness(double brightness) { _fBrightness = brightness; }
    void ignoreBrightness() { _fBrightness.reset(); }
    bool isBrightnessIgnored() const { return !_fBrightness; }
    double getBrightness() const { return _fBrightness.value_or(0.0); }

    // Frames per second.
    void setFrameRate(double fps) { _fFrameRate = fps; }
    void ignoreFrameRate() { _fFrameRate.reset(); }
    bool isFrameRateIgnored() const { return !_fFrameRate; }
    double getFrameRate() const { return _fFrameRate.value_or(0.0); }

    void enableFrameRate(bool enable) { _bFrameRateEnabled = enable ? 1 : 0; }
    void ignoreFrameRateActivation() { _bFrameRateEnabled.reset(); }
    bool isFrameRateActivationIgnored() const { return !_bFrameRateEnabled; }
    bool isFrameRateEnabled() const { return _bFrameRateEnabled.value_or(0) != 0; }

    void enableAutoExposure(bool enable) { _bAutoExposureEnabled = enable ? 1 : 0; }
    void ignoreAutoExposure() { _bAutoExposureEnabled.reset(); }
    bool isAutoExposureIgnored() const { return !_bAutoExposureEnabled; }
    bool isAutoExposureEnabled() const { return _bAutoExposureEnabled.value_or(0) != 0; }

    void setTrigStatus(TrigStatus status) { _trigStatus = status; }
    void ignoreTrigStatus() { _trigStatus.reset(); }
    bool isTrigStatusIgnored() const { return !_trigStatus; }
    TrigStatus getTrigStatus() const { return _trigStatus.value_or(TS_Triggered); }

    void setTrigPolarity(Polarity polarity) { _trigPolarity = polarity; }
    void ignoreTrigPolarity() { _trigPolarity.reset(); }
    bool isTrigPolarityIgnored() const { return !_trigPolarity; }
    Polarity getTrigPolarity() const { return _trigPolarity.value_or(P_Low); }

    // Per strobe output; an id outside 0 to 3 raises.
    void setStrobeStatus(Strobe_Id id, StrobeStatus status);
    void ignoreStrobeStatus(Strobe_Id id);
    bool isStrobeStatusIgnored(Strobe_Id id) const;
    StrobeStatus getStrobeStatus(Strobe_Id id) const;
    void setStrobePolarity(Strobe_Id id, Polarity polarity);
    Polarity getStrobePolarity(Strobe_Id id) const;
    void setStrobeDelay(Strobe_Id id, unsigned long delay);
    unsigned long getStrobeDelay(Strobe_Id id) const;
    void setStrobeDuration(Strobe_Id id, unsigned long duration);
    unsigned long getStrobeDuration(Strobe_Id id) const;

    // The applier counts the configuration as reached after its fixed number
    // of images instead of reading it back from them.
    void considerCfgReachedAfterFixedNbIter(bool on) { _bConsiderCfgReachedAfterFixedNbIter = on; }
    bool considerCfgReachedAfterFixedNbIter() const { return _bConsiderCfgReachedAfterFixedNbIter; }

    // Instantiated for the boost XML and binary archives.
    template <class Archive>
    void save(Archive& archive, const unsigned int version) const;
    template <class Archive>
    void load(Archive& archive, const unsigned int version);
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

private:
    boost::optional<int> _bFrameRateEnabled;
    boost::optional<double> _fFrameRate;
    boost::optional<std::uint32_t> _nShutter;
    boost::optional<std::int32_t> _nGain;
    boost::optional<double> _fBrightness;
    boost::optional<TrigStatus> _trigStatus;
    boost::optional<Polarity> _trigPolarity;
    boost::optional<StrobeStatus> _strobeStatus[NbStrobes];
    Polarity _strobePolarity[NbStrobes];
    std::uint32_t _strobeDelay[NbStrobes];
    std::uint32_t _strobeDuration[NbStrobes];
    boost::optional<int> _bAutoExposureEnabled;
    bool _bConsiderCfgReachedAfterFixedNbIter = false;
};

// A camera's full wanted configuration: the on-the-fly settings plus the
// image format (region, packet size) and an optional regulator of shutter and
// gain, shared by the copies of the configuration.
class CamVideoCfg : public CamVideoCfgOnTheFly {
public:
    CamVideoCfg();
    CamVideoCfg(const CamVideoCfg& other);
    CamVideoCfg& operator=(const CamVideoCfg& other);
    ~CamVideoCfg() override;

    // Region, packet size, binds and resets the regulator, then the on-the-fly
    // settings.
    void applyToCamera(IEEE1394Camera& camera) const override;
    // Whether writing this configuration needs the camera's acquisition to stop.
    bool requestAcqStop(IEEE1394Camera& camera) const;

    void setROIOffset(const RoiOffset& offset) { _roiOffset = offset; }
    void ignoreROIOffset() { _roiOffset.reset(); }
    bool isROIOffsetIgnored() const { return !_roiOffset; }
    unsigned long xOffset() const { return _roiOffset ? _roiOffset->x : 0; }
    unsigned long yOffset() const { return _roiOffset ? _roiOffset->y : 0; }

    void setROISize(const RoiSize& size) { _roiSz = size; }
    void ignoreROISize() { _roiSz.reset(); }
    bool isROISizeIgnored() const { return !_roiSz; }
    unsigned long xSz() const { return _roiSz ? _roiSz->x : 0; }
    unsigned long ySz() const { return _roiSz ? _roiSz->y : 0; }

    // Bytes per 1394 packet.
    void setPacketSz(unsigned long bytes) { _nPacketSz = static_cast<std::uint32_t>(bytes); }
    void ignorePacketSz() { _nPacketSz.reset(); }
    bool isPacketSzIgnored() const { return !_nPacketSz; }
    unsigned long getPacketSz() const { return _nPacketSz.value_or(0); }

    void setRegulator(const boost::shared_ptr<CamVideoPrmsRegulator>& regulator);
    boost::shared_ptr<CamVideoPrmsRegulator> getRegulator() const;
    bool isRegulatorSet() const;

    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

private:
    boost::optional<RoiOffset> _roiOffset;
    boost::optional<RoiSize> _roiSz;
    boost::optional<std::uint32_t> _nPacketSz;
    boost::shared_ptr<CamVideoPrmsRegulator> _pRegulator;
};

}  // namespace grabMaster
