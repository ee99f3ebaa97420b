#pragma once

#include <bitset>

#include "serial/ComProtocol.h"

class SNAPMsg;

// Frames a 32-bit command packet and unwraps received frames:
// 54 00 26 <address> <system> <packet, little-endian> <sum of bytes 1-8>.
class SNAPProtocolServer {
public:
    SNAPProtocolServer() = default;

    void convert(const std::bitset<32>& packet, unsigned char address, ComProtocol::System system,
                 SNAPMsg& msg) const;
    // False, leaving the outputs untouched, for a damaged or foreign frame.
    bool convert(const SNAPMsg& msg, std::bitset<32>& packet, unsigned char& address,
                 ComProtocol::System& system) const;

    // The address mask of one base unit: 1 << n for n up to 7, else 0 (with a
    // console line in debug mode).
    unsigned char getValidAddress(unsigned char logicalAddress) const;

    static unsigned char getSynchroByte() { return 0x54; }

    void setDebugMode(bool debug) { _bDebug = debug; }

private:
    static unsigned char computeCRC(const SNAPMsg& msg);

    bool _bDebug = false;
};
