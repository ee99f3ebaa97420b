// Smart-feature decoding of frames from a device. The first input byte
// switches the checksum block on (bit 0); the rest is the frame buffer, held
// in a heap block of its exact size so that a read past it is caught by the
// sanitizers. The getters must agree with the blocks found, and the checksum
// with one computed here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/SmartFeaturesManager.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "testing/CamfeedTestSupport.h"

namespace {

using fuzzinput::check;

// A camera whose registers offer the checksum feature.
testsupport::TestCamera& camera()
{
    static testsupport::TestCamera* c = [] {
        auto* cam = new testsupport::TestCamera;
        cam->overrides[0xF2F00020] = 0xF2F01800;
        cam->overrides[0xF2F00024] = 0;
        cam->overrides[0xF2F01800] = 0x80000000;
        return cam;
    }();
    return *c;
}

std::uint16_t crc(const unsigned char* p, std::size_t n)
{
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((r >> 15) & 1) ^ ((p[i] >> bit) & 1);
            r = (r << 1) & 0xFFFF;
            if (top) r ^= 0x1021;
        }
    return static_cast<std::uint16_t>(r);
}

template <class F>
bool raises(F&& f)
{
    try {
        f();
    } catch (const CamfeedError&) {
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    const bool withCRC = data[0] & 1;
    const std::size_t n = size - 1;
    std::unique_ptr<unsigned char[]> frame(new unsigned char[n ? n : 1]);
    if (n) std::memcpy(frame.get(), data + 1, n);

    SmartFeaturesManager manager(&camera());
    check(manager.enableSmartFeature(sfCRCChecksum, withCRC));
    manager.decodeImageInfo(frame.get(), n);

    for (int f : {5, 7, 8, 9})
        check(!manager.isFeatureInLastImage(static_cast<SmartFeatureEnum>(f)));
    check(manager.isFeatureInLastImage(sfCRCChecksum) == (withCRC && n >= 4));
    if (withCRC && n >= 4) {
        std::uint32_t word;
        std::memcpy(&word, frame.get() + n - 4, 4);
        check(manager.isCRCOk() == (word == crc(frame.get(), n - 4)));
    }
    check(raises([&] { manager.getFrameCounter(); }) !=
          manager.isFeatureInLastImage(sfFrameCounter));
    check(raises([&] { manager.getCycleTimeStamp(); }) !=
          manager.isFeatureInLastImage(sfCycleTimeStamp));
    if (manager.isFeatureInLastImage(sfCycleTimeStamp)) {
        const double ms = manager.getCycleTimeStamp();
        check(ms >= 0.0 && ms < 127 * 1000.0 + 8192 * 0.125);  // 7-bit seconds, 13-bit cycles
    }
    const bool dcam = manager.isFeatureInLastImage(sfDCAM);
    check(raises([&] { manager.getDCAMGain(); }) != (dcam && manager.isDCAMGainAvailable()));
    check(raises([&] { manager.getDCAMShutter(); }) != (dcam && manager.isDCAMShutterAvailable()));
    if (dcam && manager.isDCAMGainAvailable()) check(manager.getDCAMGain() <= 0xFFF);
    return 0;
}
