/*
 * Lets tests drive the acquisition code without a camera or trigger hardware. RecordingCamera
 * answers from fields that the test can set and that its setters write, so an accepted value is
 * read back later. No image comes by itself: pushImage builds one from the current settings, puts
 * it in the camera's buffer and signals the new-image event. FakeTrigSigCmder queues a command's
 * effect together with its callback, and a message to its own window runs them, so its state waits
 * until the thread serves messages. A test can call pushImage from its onTrigger hook, and
 * pumpAtMost serves messages in bounded steps.
 */
#pragma once

// A camera of the camera interface that keeps its settings in plain fields
// and logs every call with its arguments, and a fake trigger-signal
// commander, for the tests of the acquisition library. Tests that include
// this link Camfeed, CamSim and Win.

#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/ImagesBuffer.h"
#include "platform/pixops/IImage.h"
#include "platform/win/Sync.h"
#include "platform/hwgate/TrigSigCmder.h"
#include "platform/win/Window.h"
#include "testing/CamfeedTestSupport.h"
#include "testing/WinTestSupport.h"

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
        // rfind with position 0 is a starts-with test: "setGain(5, 0)" is kept and "getGain(0)" is
        // left out. A new method that changes the camera must start with one of these words or
        // have its own added here, or tests that compare writes won't see it.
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
    // Four ports with ids 0 to 3. pushImage reads the first two directly when GPIO status is on,
    // so a test that shortens the list must then leave at least two.
    std::vector<Strobe> strobes = std::vector<Strobe>(4);
    bool frameRateAvailable = true, frameRateEnabled = false;
    double frameRate = 15.0;
    // The limits are just what getShutterMin and getShutterMax answer; setShutter doesn't clamp to
    // them and stores a value out of range as given. The gain limits work the same way.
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
    CameraModel model = cm_unknown;
    // Smart features that enableSmartFeature switches on (when smartFeatures).
    std::set<SmartFeatureEnum> availableFeatures = {
        sfExtendedDataStream, sfFrameCounter, sfCycleTimeStamp, sfGreyLevels, sfDCAM,
        sfShutterTimeBase, sfCRCChecksum, sfExtendedVersionInfo, sfLookupTable, sfGPIOStatus};
    bool temperatureAvailable = false;
    // Called at each isTriggerReady (a test lets time pass there).
    std::function<void()> onTriggerReadyQuery;
    bool triggerReadySupported = false;
    int triggerReadyAfter = 0;  // isTriggerReady answers true after this many queries

    // The comma operator runs log first and then yields the field. Queries are recorded too, even
    // through a const camera, which is why calls is mutable and log is const.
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
    // An id past the end of strobes makes at() throw std::out_of_range, after the call has been
    // logged. getStrobeOutputPortId gives back the index unchanged, so ids and indexes are the
    // same numbers here.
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

    // Logged first, then refused or stored: with failingSettings at 1 and shutter at 1000,
    // setShutter(500) appears in calls, throws CamfeedError and leaves 1000; a second
    // setShutter(500) stores 500.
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

    // One gain serves all selectors; the selector shows in the log, as its number.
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
        // Without smartFeatures, switching on and switching off both answer false. With it, an
        // unavailable feature can't be switched on, but switching it off answers true even if it
        // was never on.
        if (!smartFeatures || (enable && !availableFeatures.count(f))) return false;
        if (enable)
            enabledFeatures.insert(f);
        else
            enabledFeatures.erase(f);
        return true;
    }

    // Sets the flag and no more: no thread starts here, and pushImage delivers whether or not
    // acquiring is true.
    void startAcquisition() override { log("startAcquisition"), acquiring = true; }
    void stopAcquisition() override { log("stopAcquisition"), acquiring = false; }
    bool isAcquisitionStarted() const override { return log("isAcquisitionStarted"), acquiring; }

    bool isTriggerReadyFeatureSupported() override
    {
        return log("isTriggerReadyFeatureSupported"), triggerReadySupported;
    }
    CameraModel getModel() const override { return model; }
    // The firmware version is its third number.
    std::string versionText = "camera v1.2.3.4";
    bool getExtendedVersionInfo(std::string& text) override
    {
        text = versionText;
        return !versionText.empty();
    }
    bool isTemperatureAvailable() const override { return temperatureAvailable; }
    bool isTriggerReady() override
    {
        log("isTriggerReady");
        if (onTriggerReadyQuery) onTriggerReadyQuery();
        // Compared first, then lowered: starting at 2, the queries see 2, 1 and 0 and answer
        // false, false, true. The count goes on below zero, so later queries stay true.
        return triggerReadyAfter-- <= 0;
    }
    void softwareTriggerBroadcast() override { log("softwareTriggerBroadcast"); }

    // A frame as the acquisition thread would hand it over: an 8-bit image of
    // `width` x `height` pixels of value `grey`, the dates in ms (a negative
    // hardware date: none), the camera's current shutter and gain when its
    // images carry them (DCAM), the trigger and strobe states when GPIO
    // status is on; then the new-image event.
    // When set, draws each pushed image after its fill with the frame's grey
    // level, from the camera's shutter and gain (the scene the camera sees).
    std::function<void(IImage&, unsigned long shutter, long gain)> render;

    struct Frame {
        double hwDate = -1.0;
        double swDate = 0.0;
        int grey = 0;
        bool withShutter = true;
        ImageValidity validity = iv_valid;
    };
    void pushImage(const Frame& f)
    {
        auto sample = boost::shared_ptr<ImageSample>(new ImageSample);
        auto* img = new IImage(ISize(width, height), IDataType::UChar);
        // Fills one byte per pixel, to match the UChar type above. memset uses the low byte of the
        // value, so grey should lie in 0 to 255: 300 would give 44.
        std::memset(img->getData(), f.grey, std::size_t(width) * std::size_t(height));
        if (render) render(*img, shutter, gain);
        sample->setImage(img);
        sample->setIdx(++_nextIdx);
        sample->setHWDate(f.hwDate);
        sample->setSWDate(f.swDate);
        sample->setValidity(f.validity);
        if (enabledFeatures.count(sfDCAM)) {
            if (f.withShutter) sample->setShutter(shutter);
            sample->setGain(gain);
        }
        if (enabledFeatures.count(sfGPIOStatus)) {
            sample->setTriggerStatus(triggerOn);
            sample->setStrobeOutStatus(0, strobes[0].enabled);
            sample->setStrobeOutStatus(1, strobes[1].enabled);
        }
        // The image goes in before the event is set, so a thread woken by the event finds it
        // there. If the camera has no event, the image just waits in the buffer.
        imagesBuffer().addImage(sample);
        if (newImageEvent()) win::SetEvent(newImageEvent());
    }

private:
    unsigned long _nextIdx = 0;
    // sep is empty before the first argument and ", " after it, so two numbers give "setPos(4, 8)"
    // and a boolean gives "turnOnTrigger(true)". With no arguments the fold expands to nothing and
    // the result is "getPos()".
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
    // Counted down before the throw, so a value of 2 refuses two writes, shutter and gain counted
    // together, and lets the third through.
    void failSetting()
    {
        if (failingSettings > 0) {
            --failingSettings;
            throw CamfeedError(__LINE__, "RecordingCamera", "refused", nullptr, 40000);
        }
    }
};

// A trigger-signal commander that answers each call exactly once, later:
// each answer is posted to a window of the calling thread and given when
// that thread serves its messages. While `hold` is set, answers wait for
// release(). `onTrigger` runs when a one-shot trigger is answered (a test
// fires the cameras there).
class FakeTrigSigCmder : public TrigSigCmder {
public:
    FakeTrigSigCmder()
        : _window([this](win::UINT message, win::WPARAM, win::LPARAM) -> win::LRESULT {
              // A message may find no answer left: an answer queued before hold was set has its
              // own message, and release posts another if it is still waiting. The surplus message
              // does nothing.
              if (message == kAnswer && !_answers.empty()) {
                  // Taken out of the queue before it runs, because the answer may call back into
                  // code that issues a new command or serves messages; left in place, it could run
                  // a second time.
                  auto answer = std::move(_answers.front());
                  _answers.pop_front();
                  answer();
              }
              return 0;
          })
    {
    }

    std::vector<std::string> calls;
    bool multishot = false;
    unsigned long width = 100;
    // Read when an answer is given, not when the command is called, so a test can change it while
    // answers wait.
    bool succeed = true;
    bool hold = false;
    std::function<void()> onTrigger;

    void release()
    {
        hold = false;
        for (std::size_t i = 0; i < _answers.size(); ++i)
            win::PostMessage(_window.hwnd(), kAnswer, 0, 0);
    }
    std::size_t pendingAnswers() const { return _answers.size(); }

    bool isMultishotTriggering() const override { return multishot; }
    // On success the trigger hook runs before the callback, so images pushed in the hook are
    // already delivered when onOneshot is called. The pulse width is passed on but not stored in
    // width.
    void oneshot(unsigned long w) override
    {
        record("oneshot", w);
        answer([this, w] {
            if (succeed && onTrigger) onTrigger();
            if (_cb) _cb->onOneshot(w, succeed);
        });
    }
    // The state changes with the answer, not with the call: right after startMultishot,
    // isMultishotTriggering still gives the old value. Passing kCurrentPulseWidth keeps width as
    // it is.
    void startMultishot(unsigned long w) override
    {
        record("startMultishot", w);
        answer([this, w] {
            if (succeed) {
                multishot = true;
                if (w != kCurrentPulseWidth) width = w;
            }
            if (_cb) _cb->onStartMultishot(w, succeed);
        });
    }
    void stopMultishot(unsigned long w) override
    {
        record("stopMultishot", w);
        answer([this, w] {
            if (succeed) {
                multishot = false;
                if (w != kCurrentPulseWidth) width = w;
            }
            if (_cb) _cb->onStopMultishot(w, succeed);
        });
    }
    // With width at 100, setSigPulseWidth(250) leaves getSigPulseWidth at 100 until the answer is
    // served, then it gives 250. If succeed is false, it stays 100 and the callback gets 250 with
    // false.
    void setSigPulseWidth(unsigned long w) override
    {
        record("setSigPulseWidth", w);
        answer([this, w] {
            if (succeed && w != kCurrentPulseWidth) width = w;
            if (_cb) _cb->onSetSigPulseWidth(w, succeed);
        });
    }
    unsigned long getSigPulseWidth() const override { return width; }
    // Answers look up the callback as they run, so those still waiting go to the one set last.
    // With none set, the state still changes.
    void setCB(const boost::shared_ptr<TrigSigCmderCB>& cb) override { _cb = cb; }

private:
    static constexpr win::UINT kAnswer = win::WM_APP + 50;
    void record(const char* name, unsigned long w)
    {
        calls.push_back(std::string(name) + "(" +
                        (w == kCurrentPulseWidth ? std::string("-1") : std::to_string(w)) + ")");
    }
    void answer(std::function<void()> a)
    {
        // Queued before the message is posted, so the message has an answer to find. Under hold no
        // message is sent; release posts it later.
        _answers.push_back(std::move(a));
        if (!hold) win::PostMessage(_window.hwnd(), kAnswer, 0, 0);
    }

    RecordingWindow _window;
    std::deque<std::function<void()>> _answers;
    boost::shared_ptr<TrigSigCmderCB> _cb;
};

// Dispatches at most n waiting messages of the calling thread; answers how
// many it dispatched (for queues that a handler keeps feeding).
inline int pumpAtMost(int n)
{
    int done = 0;
    win::MSG msg;
    // The count is tested before PeekMessage, which takes the message off the queue: the other way
    // round, one message beyond the limit would be removed and lost. With three waiting and n at
    // 2, the third stays for the next call.
    while (done < n && win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        win::DispatchMessage(&msg);
        ++done;
    }
    return done;
}

}  // namespace testsupport
