#pragma once

#include <bitset>
#include <cstdint>

#include "serial/ComProtocol.h"

// Builders of outgoing command packets and the decoder of received ones. An
// operation outside a builder's list gives the packet 0.
class ComProtocolServer {
public:
    ComProtocolServer() = default;

    // Layout A: a probe-side operation.
    void makePacket(ComProtocol::LCDDriverOp op, unsigned char address, unsigned char b,
                    unsigned char c, std::uint32_t d, std::bitset<32>& packet) const;
    // Layout B: a memory read (data = words wanted) or write (data = the word).
    void makePacket(unsigned char address, unsigned short memoryAddress,
                    ComProtocol::MemoryType type, bool read, unsigned short data,
                    std::bitset<32>& packet) const;
    // Layout C: a base-side operation.
    void makePacket(ComProtocol::BaseOp op, std::bitset<32>& packet) const;
    // Layout D: a base-side operation with an 8-bit argument.
    void makePacket(ComProtocol::BaseOp op, unsigned char argument, std::bitset<32>& packet) const;
    // Layout E: radio frequencies.
    void makePacket(unsigned char address, unsigned short a, unsigned char b, unsigned char c,
                    std::bitset<32>& packet) const;

    // Sender (bits 15-13) and type (bits 12-8, stored whatever it is); the
    // value is the whole packet, or bits 7-0 for a shut-down packet. False,
    // with the value 0, for a type not accepted. The system is not consulted.
    bool decodePacket(const std::bitset<32>& packet, ComProtocol::System system,
                      unsigned char& address, ComProtocol::ReceivedPacket& type,
                      std::uint32_t& value) const;

    void setDebugMode(bool debug) { _bDebug = debug; }

private:
    bool _bDebug = false;
};
