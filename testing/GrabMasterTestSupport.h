#pragma once

// A camera of the camera interface that keeps its settings in plain fields
// and logs every call with its arguments, for the tests of the acquisition
// library. Tests that include this link Camfeed and CamSim.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cameras/CamfeedError.h"
#include "testing/CamfeedTestSupport.h"

namespace testsupport {

class RecordingCamera : public TestCamera {
public:
    explicit RecordingCamera(su::CamGUID guid = su::CamGUID(1234, 0), unsigned short port = 0)
        : TestCamera(port, guid)
    {
    }

    // Every call, "name(arg, arg)", in order.
    mutable std::vector<std::string> calls;
    // Only the calls that change the camera (set*, enable*, turnOn*, start*,
    // stop*, software trigger).
    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("set", 0) == 0 || c.rfind("enable", 0) == 0 || c.rfind("turnOn", 0) == 0 ||
                c.rfind("start", 0) == 0 || c.rfind("stop", 0) == 0 || c.rfind("softwareTrigger", 0) == 0)
                out.push_back(c);
        return out;
    }

    struct Strobe {
        bool valid = true, supported = true, enabled = false, high = true;
        unsigned long delay = 0, duration = 0;
    };

    bool triggerOn = false;
    bool polarityHigh = false;
    std::vector<Strobe> strobes = std::vector<Strobe>(4);
    bool frameRateAvailable = true, frameRateEnabled = false;
    double frameRate = 15.0;
    unsigned long shutter = 1000, shutterMin = 10, shutterMax = 30000;
    long gain = 0, gainMin = 0, gainMax = 240, defaultGain = 16;
    bool gainIgnored = false;
    double brightness = 0.0;
    bool autoExposure = false;
    int left = 0, top = 0, width = 640, height = 480;
    int packet = 4096;
    bool smartFeatures = false;
    std::set<SmartFeatureEnum> enabledFeatures;
    bool acquiring = false;
    double shutterOffset = 0.0;
    float timeBase = 20.0f;
    bool timeBaseFails = false;
    // The next n shutter or gain writes raise CamfeedError.
    int failingSettings = 0;
    bool triggerReadySupported = false;
    int triggerReadyAfter = 0;  // isTriggerReady answers true after this many queries

    bool isTriggerTurnedOn() const override { return log("isTriggerTurnedOn"), triggerOn; }
    void turnOnTrigger(bool on) override { log("turnOnTrigger", on), triggerOn = on; }
    bool getPolarity() const override { return log("getPolarity"), polarityHigh; }
    void setPolarity(bool high) override { log("setPolarity", high), polarityHigh = high; }

    unsigned long getNbStrobeOutputPorts() const override
    {
        return log("getNbStrobeOutputPorts"), strobes.size();
    }
    unsigned long getStrobeOutputPortId(unsigned long index) const override
    {
        return log("getStrobeOutputPortId", index), index;
    }
    bool isStrobeOutputPortIdValid(unsigned long id) const override
    {
        return log("isStrobeOutputPortIdValid", id), strobes.at(id).valid;
    }
    bool isStrobeOutputFeatureSupported(unsigned long id) const override
    {
        return log("isStrobeOutputFeatureSupported", id), strobes.at(id).supported;
    }
    bool isStrobeOutputEnabled(unsigned long id) const override
    {
        return log("isStrobeOutputEnabled", id), strobes.at(id).enabled;
    }
    void enableStrobeOutput(unsigned long id, bool enable) override
    {
        log("enableStrobeOutput", id, enable), strobes.at(id).enabled = enable;
    }
    void setStrobeOutputPolarity(unsigned long id, bool high) override
    {
        log("setStrobeOutputPolarity", id, high), strobes.at(id).high = high;
    }
    bool getStrobeOutputPolarity(unsigned long id) override
    {
        return log("getStrobeOutputPolarity", id), strobes.at(id).high;
    }
    void setStrobeOutputDelay(unsigned long id, unsigned long delay) override
    {
        log("setStrobeOutputDelay", id, delay), strobes.at(id).delay = delay;
    }
    unsigned long getStrobeOutputDelay(unsigned long id) const override
    {
        return log("getStrobeOutputDelay", id), strobes.at(id).delay;
    }
    void setStrobeOutputDuration(unsigned long id, unsigned long duration) override
    {
        log("setStrobeOutputDuration", id, duration), strobes.at(id).duration = duration;
    }
    unsigned long getStrobeOutputDuration(unsigned long id) const override
    {
        return log("getStrobeOutputDuration", id), strobes.at(id).duration;
    }

    bool isFrameRateFeatureAvailable() const override
    {
        return log("isFrameRateFeatureAvailable"), frameRateAvailable;
    }
    void enableFrameRateFeature(bool enable) override
    {
        log("enableFrameRateFeature", enable), frameRateEnabled = enable;
    }
    bool isFrameRateFeatureEnabled() const override
    {
        return log("isFrameRateFeatureEnabled"), frameRateEnabled;
    }
    void setFrameRate(double fps) override { log("setFrameRate", fps), frameRate = fps; }
    double getFrameRate() const override { return log("getFrameRate"), frameRate; }

    void setShutter(unsigned long value) override
    {
        log("setShutter", value);
        failSetting();
        shutter = value;
    }
    unsigned long getShutter() const override { return log("getShutter"), shutter; }
    unsigned long getShutterMin() const override { return log("getShutterMin"), shutterMin; }
    unsigned long getShutterMax() const override { return log("getShutterMax"), shutterMax; }
    double getShutterOffset() const override { return log("getShutterOffset"), shutterOffset; }
    float getShutterTimeBase() const override
    {
        log("getShutterTimeBase");
        if (timeBaseFails) throw CamfeedError(__LINE__, "RecordingCamera", "time base", nullptr, 40000);
        return timeBase;
    }

    void setGain(long value, GainSelector s) override
    {
        log("setGain", value, int(s));
        failSetting();
        gain = value;
        gainIgnored = false;
    }
    long getGain(GainSelector s) const override { return log("getGain", int(s)), gain; }
    bool isGainValueIgnored(GainSelector s) const override
    {
        return log("isGainValueIgnored", int(s)), gainIgnored;
    }
    long getGainMin(GainSelector s) const override { return log("getGainMin", int(s)), gainMin; }
    long getGainMax(GainSelector s) const override { return log("getGainMax", int(s)), gainMax; }
    long getDefaultGain() const override { return log("getDefaultGain"), defaultGain; }

    void setBrightness(double value) override { log("setBrightness", value), brightness = value; }
    double getBrightness() const override { return log("getBrightness"), brightness; }
    void enableAutoExposureFeature(bool enable) override
    {
        log("enableAutoExposureFeature", enable), autoExposure = enable;
    }
    bool isAutoExposureFeatureEnabled() const override
    {
        return log("isAutoExposureFeatureEnabled"), autoExposure;
    }

    void getPos(int& l, int& t) const override { log("getPos"), l = left, t = top; }
    void setPos(int l, int t) override { log("setPos", l, t), left = l, top = t; }
    void getSize(int& w, int& h) const override { log("getSize"), w = width, h = height; }
    void setSize(int w, int h) override { log("setSize", w, h), width = w, height = h; }
    void setRoi(int l, int t, int w, int h) override
    {
        log("setRoi", l, t, w, h), left = l, top = t, width = w, height = h;
    }
    int getNbBytesPerPacket() const override { return log("getNbBytesPerPacket"), packet; }
    void setNbBytesPerPacket(int bytes) override { log("setNbBytesPerPacket", bytes), packet = bytes; }

    bool areSmartFeaturesSupported() override
    {
        return log("areSmartFeaturesSupported"), smartFeatures;
    }
    bool isSmartFeatureEnabled(SmartFeatureEnum f) override
    {
        return log("isSmartFeatureEnabled", int(f)), enabledFeatures.count(f) != 0;
    }
    bool enableSmartFeature(SmartFeatureEnum f, bool enable) override
    {
        log("enableSmartFeature", int(f), enable);
        if (!smartFeatures) return false;
        if (enable)
            enabledFeatures.insert(f);
        else
            enabledFeatures.erase(f);
        return true;
    }

    void startAcquisition() override { log("startAcquisition"), acquiring = true; }
    void stopAcquisition() override { log("stopAcquisition"), acquiring = false; }
    bool isAcquisitionStarted() const override { return log("isAcquisitionStarted"), acquiring; }

    bool isTriggerReadyFeatureSupported() override
    {
        return log("isTriggerReadyFeatureSupported"), triggerReadySupported;
    }
    bool isTriggerReady() override
    {
        log("isTriggerReady");
        return triggerReadyAfter-- <= 0;
    }
    void softwareTriggerBroadcast() override { log("softwareTriggerBroadcast"); }

private:
    template <class... A>
    void log(const char* name, A... args) const
    {
        std::ostringstream text;
        text << std::boolalpha << name << "(";
        const char* sep = "";
        ((text << sep << args, sep = ", "), ...);
        (void)sep;
        text << ")";
        calls.push_back(text.str());
    }
    void failSetting()
    {
        if (failingSettings > 0) {
            --failingSettings;
            throw CamfeedError(__LINE__, "RecordingCamera", "refused", nullptr, 40000);
        }
    }
};

}  // namespace testsupport
