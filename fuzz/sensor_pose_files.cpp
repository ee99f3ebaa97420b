// Sensor and pose files of the calibration controllers under arbitrary
// bytes. Byte 0 picks the file (sensor, or a pose read after a good sensor);
// the rest is the file. Every failure must be an Error of the libraries; a
// sensor that reads gives both cameras and the rigid transformation, a pose
// that reads saves again to a file that reads back.
#include <string>

#include "bundle/adjustpilot/DataConverter.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "library/processing/math/Vector.h"
#include "platform/mishap/Error.h"
#include "vision/sightkit/Serializer.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("sensor-pose");
    return f;
}

template <class Read>
bool reads(const Read& read)
{
    try {
        read();
        return true;
    } catch (const Error&) {
    }
    return false;
}

// A sensor "S" of two pinhole cameras, one unit apart.
const std::string& goodSensor()
{
    static const std::string file = [] {
        const std::string name = folder().file("good-sensor.bin");
        Vector camera(30, Vector::ZERO);
        for (int mode = 0; mode < 2; ++mode) {
            camera[15 * mode + 0] = 1500.0;
            camera[15 * mode + 1] = 1500.0;
            camera[15 * mode + 2] = 640.0;
            camera[15 * mode + 3] = 512.0;
        }
        Vector model(24, Vector::ZERO);
        model[3] = 100.0;
        vis::saveSensor(name, "S", camera, camera, model);
        return name;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    const bool pose = data[0] % 2 == 1;
    const std::string input = folder().file("input.bin");
    const std::string output = folder().file("output.bin");
    fuzzinput::writeBytes(input, data + 1, size - 1);
    bdl::Container container;
    if (!pose) {
        if (!reads([&] { bctrl::restoreSensor(input, container); })) return 0;
        std::string sensorId;
        Vector a, b, c;
        vis::restoreSensor(input, sensorId, a, b, c);
        // Saving fits the inverse distortion again, which is slow: the
        // restored sensor is checked as it stands.
        check(container.getCamera("0", sensorId) && container.getCamera("1", sensorId) &&
              container.getRigidTx("1", sensorId));
        return 0;
    }
    bctrl::restoreSensor(goodSensor(), container);
    if (!reads([&] { bctrl::restorePose(input, container); })) return 0;
    std::string poseId, sensorId;
    Vector params;
    vis::restorePose(input, poseId, sensorId, params);
    bctrl::savePose(container, poseId, sensorId, output);
    bdl::Container again;
    bctrl::restoreSensor(goodSensor(), again);
    check(reads([&] { bctrl::restorePose(output, again); }));
    check(again.getSensorTx(poseId, sensorId) != nullptr);
    return 0;
}
