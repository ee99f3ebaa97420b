// Vision files and image-region streams under arbitrary bytes. Byte 0 picks
// the reader (sensor, pose, camera, rigid transform, acquisition conditions,
// image region); the rest is the file. Every failure must be the vision
// library's or the object stream's error. A file that reads has no slack, so
// saving what was read gives the input back (a flag other than 1 reads as
// false: acquisition files are compared after one more save).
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
    const std::string output = folder().file("output.bin");
    fuzzinput::writeBytes(input, data + 1, size - 1);
    std::string sensorId, otherId;
    Vector a, b, c;
    switch (reader) {
        case 0:
            if (!reads([&] { vis::restoreSensor(input, sensorId, a, b, c); })) return 0;
            vis::saveSensor(output, sensorId, a, b, c);
            break;
        case 1:
            if (!reads([&] { vis::restorePose(input, otherId, sensorId, a); })) return 0;
            vis::savePose(output, otherId, sensorId, a);
            break;
        case 2: {
            vis::LightMode mode = vis::FirstLightMode;
            a = Vector(10, Vector::ZERO);
            if (!reads([&] { vis::restoreCamera(input, sensorId, otherId, mode, a); })) return 0;
            vis::saveCamera(output, sensorId, otherId, mode, a);
            break;
        }
        case 3:
            a = Vector(6, Vector::ZERO);
            if (!reads([&] { vis::restoreRigidTx(input, sensorId, a); })) return 0;
            vis::saveRigidTx(output, sensorId, a);
            break;
        default: {
            std::vector<vis::AcquiCond> conds;
            if (!reads([&] { vis::restoreAcquiCondColl(input, conds); })) return 0;
            vis::saveAcquiCondColl(output, conds);
            std::vector<vis::AcquiCond> back;
            vis::restoreAcquiCondColl(output, back);
            vis::saveAcquiCondColl(input, back);
            check(fuzzinput::readBytes(input) == fuzzinput::readBytes(output));
            return 0;
        }
    }
    check(fuzzinput::readBytes(output) ==
          std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
