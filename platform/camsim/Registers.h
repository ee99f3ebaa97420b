#pragma once

#include <cstdint>

// Register addresses of a simulated camera: the low 32 bits of the 48-bit
// control-register address (the high 16 bits are 0xFFFF). IIDC registers lie in
// the block at 0xF0F00000; bit 31 is the most significant bit of a value.
namespace camsim::reg {

constexpr std::uint32_t kIidcBase = 0xF0F00000;

// Node registers.
constexpr std::uint32_t kCycleTime = 0xF0000200;  // read-only: the bus clock

// IIDC camera control.
constexpr std::uint32_t kInitialize = 0xF0F00000;           // write bit 31: factory settings
constexpr std::uint32_t kFormat7Mode0Inquiry = 0xF0F002E0;  // quadlet offset of the mode 0 block
constexpr std::uint32_t kStrobeOutputInquiry = 0xF0F0048C;  // quadlet offset of the strobe block
constexpr std::uint32_t kTriggerInquiry = 0xF0F00530;
constexpr std::uint32_t kCurrentFrameRate = 0xF0F00600;
constexpr std::uint32_t kCurrentVideoMode = 0xF0F00604;    // bits 31-29
constexpr std::uint32_t kCurrentVideoFormat = 0xF0F00608;  // bits 31-29
constexpr std::uint32_t kCameraPower = 0xF0F00610;         // bit 31
constexpr std::uint32_t kIsoEnable = 0xF0F00614;           // bit 31, read-only here
constexpr std::uint32_t kTemperature = 0xF0F0082C;         // bit 31, tenths of a kelvin in 0-11
constexpr std::uint32_t kTriggerMode = 0xF0F00830;
constexpr std::uint32_t kSoftwareTrigger = 0xF0F0102C;  // write 0x80000000; 0x80000001 = ready
constexpr std::uint32_t kGpioDirection = 0xF0F011F8;    // bit 31 - p: pin p is an output
constexpr std::uint32_t kSync0 = 0xF0F01200;            // synchronisation block, 2 quadlets
constexpr std::uint32_t kSync1 = 0xF0F01204;
constexpr std::uint32_t kUserMemorySize = 0xF0F01240;    // bit 31, 2^A (12-23) * 2^B (0-11)
constexpr std::uint32_t kUserMemoryWindow = 0xF0F01244;  // quadlet offset from 0xF0000000
constexpr std::uint32_t kFrameInfo = 0xF0F012F8;
constexpr std::uint32_t kStrobeBase = 0xF0F01300;       // +0x100 + 4p inquiry, +0x200 + 4p control
constexpr std::uint32_t kExtendedVersion = 0xF0F01F60;  // a.b.c.d in 31-24, 23-16, 15-12, 11-0

// Format_7 mode 0 control block and its offsets.
constexpr std::uint32_t kFormat7Base = 0xF0F08000;
constexpr std::uint32_t kF7MaxImageSize = 0x000;  // width << 16 | height
constexpr std::uint32_t kF7UnitSize = 0x004;
constexpr std::uint32_t kF7ImagePosition = 0x008;  // left << 16 | top
constexpr std::uint32_t kF7ImageSize = 0x00C;      // width << 16 | height
constexpr std::uint32_t kF7ColorCoding = 0x010;    // id << 24: 0 mono 8, 5 mono 16
constexpr std::uint32_t kF7ColorCodingInquiry = 0x014;
constexpr std::uint32_t kF7PacketInquiry = 0x040;  // unit << 16 | maximum
constexpr std::uint32_t kF7BytePerPacket = 0x044;  // bytes << 16 | recommended
constexpr std::uint32_t kF7UnitPosition = 0x04C;

// Frame-information items (register kFrameInfo, and their order in a frame).
constexpr std::uint32_t kInfoTimeStamp = 0x001;
constexpr std::uint32_t kInfoGain = 0x002;
constexpr std::uint32_t kInfoShutter = 0x004;
constexpr std::uint32_t kInfoFrameCounter = 0x040;
constexpr std::uint32_t kInfoGpio = 0x100;

// Smart-feature framework of cameras described with smart features.
constexpr std::uint32_t kSmartFeatureFirst = 0xF2F00000;
constexpr std::uint32_t kSmartFeatureLast = 0xF2F0FFFF;
constexpr std::uint32_t kSmartAccess0 = 0xF2F00000;
constexpr std::uint32_t kSmartAccess1 = 0xF2F00004;
constexpr std::uint32_t kSmartFeatureId = 0xF2F00010;  // 4 quadlets
constexpr std::uint32_t kSmartFeatureAddress = 0xF2F00020;
constexpr std::uint32_t kSmartFeatureAddressHigh = 0xF2F00024;

}  // namespace camsim::reg
