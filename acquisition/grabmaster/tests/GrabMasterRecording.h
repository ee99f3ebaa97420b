#pragma once

// A callback of the acquisition control that keeps what it was told.

#include <functional>
#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabMaster.h"
#include "cameras/ImageSample.h"
#include "platform/pixops/IImage.h"

namespace gmtest {

using grabMaster::GrabMaster;
using grabMaster::GrabParams;

// What a callback saw of one sample.
struct Seen {
    double hwDate = -1.0;
    double swDate = -1.0;
    double pixel = -1.0;  // at (0, 0)
    IDataType type = IDataType::UChar;
    std::vector<double> pixels;
    bool hasTemperature = false;
    double temperature = 0.0;
};

inline Seen seen(const ImageSample& s)
{
    Seen out;
    s.getHWDate(out.hwDate);
    out.swDate = s.getSWDate();
    if (const IImage* img = s.getImage()) {
        if (img->getWidth() > 0) out.pixel = img->getPixel(0, 0);
        out.type = img->getDataType();
        for (int y = 0; y < img->getHeight(); ++y)
            for (int x = 0; x < img->getWidth(); ++x) out.pixels.push_back(img->getPixel(x, y));
    }
    out.hasTemperature = s.isTemperatureAvailable();
    if (out.hasTemperature) out.temperature = s.getTemperature();
    return out;
}

struct Event {
    std::string what;
    std::string requestId;
    std::vector<Seen> samples;
    int kind = -1;
    std::string text;
    double elapsed = -1.0;
};

class RecordingCB : public grabMaster::GrabMasterCB {
public:
    std::vector<Event> events;
    std::vector<double> rates;
    int preprocessed = 0;
    // Runs inside onImages, after the event is recorded.
    std::function<void()> duringImages;

    std::vector<Event> of(const std::string& what) const
    {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.what == what) out.push_back(e);
        return out;
    }
    std::size_t count(const std::string& what) const { return of(what).size(); }
    std::vector<std::string> whats() const
    {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.what + ":" + e.requestId);
        return out;
    }

    void onImagePreprocess(const GrabParams&, const ImageSample&, su::StereoCamId) override
    {
        ++preprocessed;
    }
    void onImage(const GrabParams& p, const ImageSample& s) override { add("image", p, {&s}); }
    void onCorruptImg(const GrabParams& p, const ImageSample& a, const ImageSample& b) override
    {
        add("corrupt", p, {&a, &b});
    }
    void onCorruptImg(const GrabParams& p, const ImageSample& s) override { add("corrupt", p, {&s}); }
    void onGrabbed(const GrabParams& p, const ImageSample& a, const ImageSample& b) override
    {
        add("grabbed", p, {&a, &b});
    }
    void onGrabbed(const GrabParams& p, const ImageSample& s) override { add("grabbed", p, {&s}); }
    void onGrabError(const GrabParams& p, const ImageSample& a, const ImageSample& b,
                     GrabMaster::GrabError kind, const std::string& text) override
    {
        add("error", p, {&a, &b}, kind, text);
    }
    void onGrabError(const GrabParams& p, const ImageSample& s, GrabMaster::GrabError kind,
                     const std::string& text) override
    {
        add("error", p, {&s}, kind, text);
    }
    void onImages(const GrabParams& p, const ImageSample& a, const ImageSample& b) override
    {
        add("images", p, {&a, &b});
        if (duringImages) duringImages();
    }
    void onFrameRate(double rate) override { rates.push_back(rate); }

private:
    void add(const char* what, const GrabParams& p, std::vector<const ImageSample*> samples,
             int kind = -1, const std::string& text = "")
    {
        Event e;
        e.what = what;
        e.requestId = p.getId();
        for (const ImageSample* s : samples) e.samples.push_back(seen(*s));
        e.kind = kind;
        e.text = text;
        if (p.isElapsedTimeAvailable()) e.elapsed = p.getElapsedTime();
        events.push_back(e);
    }
};

}  // namespace gmtest
