#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The base unit's side of the serial link, written from the frame and packet
// tables on its own (not the host's codec): frames, the layouts of host
// commands and the packets a base unit sends back.
namespace basesim {

constexpr std::size_t kFrameSize = 10;
using Frame = std::array<std::uint8_t, kFrameSize>;

// What a frame carries.
struct FramePacket {
    std::uint8_t address = 0;  // byte 3: the mask of the addressed bases
    std::uint8_t system = 0;   // bit 0 of byte 4: 0 probe side, 1 base side
    std::uint32_t packet = 0;  // bytes 5-8, little-endian
};

// 54 00 26 address system packet(LE) checksum, the checksum being the 8-bit
// sum of bytes 1 to 8.
Frame encodeFrame(std::uint8_t address, std::uint8_t system, std::uint32_t packet);
// Nothing for a frame whose sync, header bytes or checksum are wrong.
std::optional<FramePacket> decodeFrame(const std::uint8_t* bytes);

// A host command taken apart by layout.
struct HostCommand {
    std::uint8_t mask = 0;
    std::uint8_t system = 0;
    std::uint32_t packet = 0;
    char layout = '?';  // 'A' probe operation, 'B' memory, 'C', 'D' base operation, 'E' radio
    std::uint8_t address = 0;  // bits 31-29 (A, B, E)
    std::uint32_t op = 0;      // A: bits 20-0 (or the group for ops 0-2); C: bits 15-0; D: bits 7-0
    std::uint8_t group = 0;    // A: bits 26-25
    std::uint8_t b = 0, c = 0;        // A: bits 24-23, 22-21; E: bits 23-20, 19-16
    std::uint16_t memoryAddress = 0;  // B: bits 26-17 as a byte address (bit 0 clear)
    bool read = false;                // B: bit 28
    std::uint8_t memoryType = 0;      // B: bit 16
    std::uint16_t data = 0;           // B: bits 15-0; E: bits 15-0
    std::uint8_t argument = 0;        // D: bits 23-16

    std::string toString() const;
};

// Base side (system 1): bits 28-27 01 is C or D (D for op 16, whose argument
// is in bits 23-16), 11 E, else B. Probe side: 01 A, 11 E, else B.
HostCommand classify(const FramePacket& frame);

// Received-packet types.
enum ReplyType : std::uint8_t {
    kButton = 0,
    kData = 4,
    kReset = 7,
    kBadAck = 8,
    kWakeUp = 15,
    kGoodAck = 16,
    kShutDown = 31,
};

// A packet from a unit: high word in bits 31-16, sender in 15-13, type in
// 12-8, low byte in 7-0.
std::uint32_t replyPacket(std::uint8_t sender, std::uint8_t type, std::uint16_t high,
                          std::uint8_t low);

}  // namespace basesim
