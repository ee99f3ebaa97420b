// Vision files and image-region streams under arbitrary bytes. Byte 0 picks
// the reader (sensor, pose, camera, rigid transform, acquisition conditions,
// image region); the rest is the file. Every failure must be the vision
// library's or the object stream's error. What was read saves to a file that
// reads and saves again to the same bytes (the input itself may differ: a
// flag other than 1 reads as false, a text ends at its first zero byte).
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "library/processing/math/Vector.h"
#include "support/objstream/ObjStreamError.h"
#include "vision/sightkit/ImageROI.h"
#include "vision/sightkit/Serializer.h"
#include "vision/sightkit/SightKitError.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("vision");
    return f;
}

template <class Read>
bool reads(const Read& read)
{
    try {
        read();
        return true;
    } catch (const vis::SightKitError&) {
    } catch (const ost::ObjStreamError&) {
    }
    return false;
}

void region(const std::string& text)
{
    std::istringstream in(text);
    vis::ImageROI roi;
    if (!reads([&] { in >> roi; })) return;
    std::ostringstream out;
    out << roi;
    std::istringstream again(out.str());
    vis::ImageROI back;
    again >> back;
    check(back == roi);
}

// Reads `from` with the reader and saves what it read to `to`; false when
// the file is refused.
bool copy(int reader, const std::string& from, const std::string& to)
{
    std::string sensorId, otherId;
    Vector a, b, c;
    switch (reader) {
        case 0:
            if (!reads([&] { vis::restoreSensor(from, sensorId, a, b, c); })) return false;
            vis::saveSensor(to, sensorId, a, b, c);
            return true;
        case 1:
            if (!reads([&] { vis::restorePose(from, otherId, sensorId, a); })) return false;
            vis::savePose(to, otherId, sensorId, a);
            return true;
        case 2: {
            vis::LightMode mode = vis::FirstLightMode;
            a = Vector(10, Vector::ZERO);
            if (!reads([&] { vis::restoreCamera(from, sensorId, otherId, mode, a); })) return false;
            vis::saveCamera(to, sensorId, otherId, mode, a);
            return true;
        }
        case 3:
            a = Vector(6, Vector::ZERO);
            if (!reads([&] { vis::restoreRigidTx(from, sensorId, a); })) return false;
            vis::saveRigidTx(to, sensorId, a);
            return true;
        default: {
            std::vector<vis::AcquiCond> conds;
            if (!reads([&] { vis::restoreAcquiCondColl(from, conds); })) return false;
            vis::saveAcquiCondColl(to, conds);
            return true;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    const int reader = data[0] % 6;
    if (reader == 5) {
        region(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        return 0;
    }
    const std::string input = folder().file("input.bin");
    const std::string once = folder().file("once.bin");
    const std::string twice = folder().file("twice.bin");
    fuzzinput::writeBytes(input, data + 1, size - 1);
    if (!copy(reader, input, once)) return 0;
    check(copy(reader, once, twice));
    check(fuzzinput::readBytes(once) == fuzzinput::readBytes(twice));
    return 0;
}
