#include <cstdint>
#include <cstring>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/ImagesBuffer.h"
#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"
#include "testing/WinTestSupport.h"

using testsupport::errorMessage;

namespace {

// The newest sample of a buffer, built from a frame by the full constructor.
boost::shared_ptr<ImageSample> fromFrame(unsigned char* data, int bytes, int width, int height,
                                         bool copy, win::HWND wnd = nullptr, void* param = nullptr)
{
    ImagesBuffer buffer;
    buffer.addImage(7, 12.5, 3.25, data, bytes, width, height, iv_valid, 300, 40, copy, wnd,
                    win::WM_APP + 5, param);
    buffer.lockBuffer();
    return buffer.getBufferContent(0);
}

}  // namespace

TEST(ImageSample, NewSampleKnowsNothing)
{
    ImageSample s;
    double date = 5.0;
    EXPECT_FALSE(s.getHWDate(date));
    EXPECT_EQ(date, -1.0);
    EXPECT_EQ(s.getSWDate(), -1.0);
    unsigned long shutter = 77, level = 77;
    long gain = 77;
    bool flag = true;
    EXPECT_FALSE(s.getShutter(shutter));
    EXPECT_FALSE(s.getGain(gain));
    EXPECT_EQ(shutter, 77u);
    EXPECT_EQ(gain, 77);
    EXPECT_FALSE(s.getTriggerStatus(flag));
    EXPECT_FALSE(s.getStrobeOutStatus(1, flag));
    EXPECT_FALSE(s.getLowestGreyLevel(level));
    EXPECT_EQ(level, 77u);
    EXPECT_EQ(s.getValidity(), iv_unchecked);
    EXPECT_EQ(s.getImage(), nullptr);
    EXPECT_TRUE(s.deleteImgBufferOnDestruction());
    EXPECT_FALSE(s.isTemperatureAvailable());
    EXPECT_EQ(errorMessage([&] { s.getTemperature(); }), "temperature is not available");
    for (auto call : {+[](ImageSample& x) {
                          bool b;
                          x.getStrobeOutStatus(2, b);
                      },
                      +[](ImageSample& x) { x.setStrobeOutStatus(2, true); },
                      +[](ImageSample& x) { x.resetStrobeOutStatus(5); }})
        EXPECT_EQ(errorMessage([&] { call(s); }), "invalid strobe id (must equal 0 or 1)");
}

TEST(ImageSample, SettersAndResets)
{
    ImageSample s;
    s.setShutter(1200);
    s.setGain(-3);
    s.setStrobeOutStatus(0, true);
    s.setStrobeOutStatus(1, false);
    s.setTriggerStatus(false);
    s.setGLInfo(4, 250, 90);
    s.setTemperature(41.5);
    s.setHWDate(0.0);
    unsigned long u = 0, lo = 0, hi = 0, mean = 0;
    long g = 0;
    bool b0 = false, b1 = true, t = true;
    double date = -1;
    EXPECT_TRUE(s.getShutter(u) && u == 1200);
    EXPECT_TRUE(s.getGain(g) && g == -3);
    EXPECT_TRUE(s.getStrobeOutStatus(0, b0) && b0);
    EXPECT_TRUE(s.getStrobeOutStatus(1, b1) && !b1);
    EXPECT_TRUE(s.getTriggerStatus(t) && !t);
    EXPECT_TRUE(s.getLowestGreyLevel(lo) && s.getHighestGreyLevel(hi) && s.getMeanGreyLevel(mean));
    EXPECT_EQ(std::vector<unsigned long>({lo, hi, mean}), std::vector<unsigned long>({4, 250, 90}));
    EXPECT_EQ(s.getTemperature(), 41.5);
    EXPECT_TRUE(s.getHWDate(date));
    s.resetShutter();
    s.resetGain();
    s.resetStrobeOutStatus(0);
    s.resetTriggerStatus();
    s.resetGLInfo();
    s.resetTemperature();
    EXPECT_FALSE(s.getShutter(u) || s.getGain(g) || s.getStrobeOutStatus(0, b0) ||
                 s.getTriggerStatus(t) || s.getMeanGreyLevel(mean) || s.isTemperatureAvailable());
}

TEST(ImageSample, FrameSizeGivesThePixelType)
{
    const struct {
        int bytes, width, height;
        bool ok;
        IDataType type;
    } cases[] = {
        {500, 10, 50, true, IDataType::UChar},    {1000, 10, 50, true, IDataType::UShort},
        {1499, 10, 50, true, IDataType::UShort},  {1500, 10, 50, false, IDataType::UChar},
        {499, 10, 50, false, IDataType::UChar},   {0, 10, 50, false, IDataType::UChar},
        {500, 0, 50, false, IDataType::UChar},    {500, 10, 0, false, IDataType::UChar},
        {500, -10, -50, false, IDataType::UChar}, {-500, 10, 50, false, IDataType::UChar},
    };
    std::vector<unsigned char> frame(1500, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string message =
            errorMessage([&] { fromFrame(frame.data(), c.bytes, c.width, c.height, true); });
        if (!c.ok) {
            EXPECT_EQ(message, "unknown pixel format");
            continue;
        }
        EXPECT_EQ(message, "");
        const auto s = fromFrame(frame.data(), c.bytes, c.width, c.height, true);
        EXPECT_EQ(s->getImage()->getDataType(), c.type);
        EXPECT_EQ(s->getImage()->getSize(), ISize(10, 50));
    }
    EXPECT_EQ(errorMessage([] { fromFrame(nullptr, 500, 10, 50, false); }), "no frame data");
}

TEST(ImageSample, FrameIsCopiedOrTakenOver)
{
    unsigned char frame[6] = {1, 2, 3, 4, 5, 6};
    const auto copied = fromFrame(frame, 6, 3, 2, true);
    frame[0] = 99;
    EXPECT_NE(copied->getImage()->getData(), frame);
    EXPECT_EQ(copied->getImage()->getPixel(0, 0), 1.0);
    EXPECT_EQ(copied->getImage()->getPixel(2, 1), 6.0);
    EXPECT_EQ(copied->getIdx(), 7u);
    EXPECT_EQ(copied->getSWDate(), 12.5);
    EXPECT_EQ(copied->getValidity(), iv_valid);
    unsigned long shutter = 0;
    EXPECT_TRUE(copied->getShutter(shutter) && shutter == 300);

    // Taken over: the sample frees it (new[]) unless told otherwise.
    unsigned char* owned = new unsigned char[4]{9, 8, 7, 6};
    auto taken = fromFrame(owned, 4, 2, 2, false);
    EXPECT_EQ(taken->getImage()->getData(), owned);
    unsigned char* back = taken->unlockImgData();
    EXPECT_EQ(back, owned);
    EXPECT_EQ(taken->getImage(), nullptr);
    EXPECT_EQ(errorMessage([&] { taken->unlockImgData(); }), "no image");
    taken->setImage(new IImage(back, ISize(2, 2), IDataType::UChar));
    taken.reset();  // frees the buffer again under its new image

    // An image with pixels of its own hands out a copy.
    ImageSample s;
    IImage* image = new IImage(ISize(2, 1), IDataType::UShort);
    image->setPixel(1, 0, 513.0);
    s.setImage(image);
    std::unique_ptr<unsigned char[]> bytes(s.unlockImgData());
    std::uint16_t second;
    std::memcpy(&second, bytes.get() + 2, 2);
    EXPECT_EQ(second, 513);

    std::vector<unsigned char> caller(4, 1);
    ImageSample kept;
    kept.deleteImgBufferOnDestruction(false);
    kept.setImage(new IImage(caller.data(), ISize(2, 2), IDataType::UChar));
    kept.setImage(nullptr);  // the caller's pixels stay
    EXPECT_EQ(caller[3], 1);
}

TEST(ImageSample, DestructionNotifiesTheWindowInsteadOfFreeing)
{
    testsupport::RecordingWindow window;
    std::vector<unsigned char> driverFrame(8, 5);
    void* const param = reinterpret_cast<void*>(std::uintptr_t{0x1234});
    auto s = fromFrame(driverFrame.data(), 8, 4, 2, false, window.hwnd(), param);
    s.reset();
    win::pumpMessages();
    const auto messages = window.messages();
    ASSERT_EQ(window.count(win::WM_APP + 5), 1u);
    for (const auto& m : messages)
        if (m.message == win::WM_APP + 5) {
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, reinterpret_cast<win::LPARAM>(param));
        }
    EXPECT_EQ(driverFrame[7], 5);  // still the driver's (a free would fail under the sanitizers)
}
