#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/camsim/CycleTime.h"

namespace camsim {

// Properties of a camera, numbered as the camera SDK numbers them.
enum class PropertyId : int {
    Brightness = 0,
    AutoExposure = 1,
    Shutter = 12,
    Gain = 13,
    FrameRate = 15,
};

// One property: a 12-bit raw value on a fixed grid of absolute values,
// absolute = offset + raw * step (shutter in ms, gain in dB, frame rate in
// frames per second), so neighbouring absolute values can share one raw value.
struct PropertyDescription {
    bool present = true;
    bool absolute = true;       // has an absolute control
    bool onOffSettable = true;  // otherwise always on
    bool autoSettable = true;
    bool onePushSettable = true;
    std::int32_t rawMin = 0;
    std::int32_t rawMax = 4095;
    double offset = 0.0;
    double step = 1.0;
    // Factory state, restored by INITIALIZE.
    std::int32_t rawDefault = 0;
    bool onDefault = true;
    bool autoDefault = false;

    double absAt(std::int32_t raw) const { return offset + raw * step; }
};

// Format_7 mode 0 of a camera.
struct Format7Description {
    bool available = true;
    std::uint32_t maxWidth = 2448, maxHeight = 2048;
    std::uint32_t unitWidth = 8, unitHeight = 2;  // size steps
    std::uint32_t unitLeft = 8, unitTop = 2;      // offset steps
    std::uint32_t pixelFormats = 0x1 | 0x20;      // SDK codes: 1 mono 8, 32 (0x20) mono 16
    std::uint32_t packetUnit = 4;                 // also the smallest packet, bytes
    std::uint32_t packetMax = 4912;
};

// Everything that makes one simulated camera.
struct CameraDescription {
    std::uint32_t serial = 0;
    std::string model = "Flea2 FL2G-50S5M";
    std::string vendor = "CamSim";
    int bus = 0;
    Format7Description format7;
    std::map<PropertyId, PropertyDescription> properties;  // absent ones are not present
    bool temperaturePresent = true;
    double temperature = 35.0;                // degrees Celsius
    std::uint32_t version[4] = {1, 0, 0, 1};  // a.b.c.d of the extended version register
    std::uint32_t triggerInquiry =
        0x8E01C000;  // present, readable, on/off, polarity, software, modes 0 and 1
    std::vector<std::uint32_t> strobePins = {1, 2, 3};  // GPIO pins 0-3 with a strobe output
    bool frameInfoPresent = true;
    std::uint32_t frameInfoItems = 0x147;         // time stamp, gain, shutter, frame counter, GPIO
    std::uint32_t userMemorySize = 32768;         // bytes: 0, or a power of two of at least 4
    std::uint32_t userMemoryWindow = 0x01000000;  // byte offset of the memory from 0xFFFF F000 0000
    std::vector<std::uint8_t> userMemoryImage;    // first bytes of the memory; the rest reads 0xFF
    // Smart-feature framework (register protocol only): the features offered
    // (0-8) and the extended version text of feature 7.
    bool smartFeatures = false;
    std::vector<int> smartFeatureIds = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::string extendedVersionText = "CamSim";

    const PropertyDescription* property(PropertyId id) const;
};

// The description of a known model ("Flea2 FL2G-50S5M", "Grasshopper
// GRAS-50S5M", "Grasshopper GRAS-20S4M"); any other name gets the Flea2 values
// under that name.
CameraDescription modelDescription(const std::string& model, std::uint32_t serial, int bus = 0);

// Cameras and bus clocks of a simulated set-up.
struct BusDescription {
    std::map<int, BusClock> clocks;  // buses without an entry run offset 0, drift 0
    std::vector<CameraDescription> cameras;
};

// A bus description from its text form; memory-image paths are taken relative
// to baseDir. Throws std::runtime_error "line N: ..." on a bad line. The form:
//
//   # comment
//   clock 1 offset 983040000 drift-ppm 30 phase 0.5   (bus 1: ticks at 0 ms, rate error, exposure
//   phase in ms) camera 7340001
//     model Flea2 FL2G-50S5M       (first in a camera: starts from that model)
//     vendor CamSim
//     bus 1
//     format7 2448 2048 unit 8 2 offset-unit 8 2 pixel-formats 0x21
//     packet 4 4912
//     property shutter raw 1 4095 abs 0 0.04 default 250 [on|off] [auto|manual]
//     property gain absent
//     temperature 35.5  |  temperature absent
//     version 1.2.0.837
//     trigger-inquiry 0x8E01C000
//     strobe-pins 1 2
//     frame-info 0x147  |  frame-info absent
//     user-memory 32768 window 0x01000000 image memory.bin
//     smart-features 0 1 2 4 7  |  smart-features none
//     extended-version-text Camera 1.0
//
// Property names: brightness, auto-exposure, shutter, gain, frame-rate.
BusDescription parseBusDescription(const std::string& text, const std::string& baseDir = "");
BusDescription loadBusDescription(const std::string& path);
// What a measuring run uses without hardware: two "Flea2 FL2G-50S5M" on bus 0.
BusDescription defaultBusDescription();
// Its text, as kept in platform/camsim/data/default-bus.txt.
const char* defaultBusDescriptionText();

}  // namespace camsim
