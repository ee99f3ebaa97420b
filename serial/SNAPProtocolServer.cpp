#include "serial/SNAPProtocolServer.h"

#include <sstream>

#include "platform/mishap/Console.h"
#include "serial/SNAPMsg.h"

namespace {

constexpr unsigned char kHdb2 = 0x00;  // no address bytes, no acknowledgement request
constexpr unsigned char kHdb1 = 0x26;  // six data bytes, 8-bit checksum

}  // namespace

void SNAPProtocolServer::convert(const std::bitset<32>& packet, unsigned char address,
                                 ComProtocol::System system, SNAPMsg& msg) const
{
    const unsigned long bits = packet.to_ulong();
    msg[SNAPMsg::SYNCIdx] = getSynchroByte();
    msg[SNAPMsg::HDB2Idx] = kHdb2;
    msg[SNAPMsg::HDB1Idx] = kHdb1;
    msg[3] = address;
    msg[SNAPMsg::IDIdx] = static_cast<unsigned char>(system);
    msg[SNAPMsg::DATA1Idx] = static_cast<unsigned char>(bits & 0xFF);
    msg[SNAPMsg::DATA2Idx] = static_cast<unsigned char>((bits >> 8) & 0xFF);
    msg[SNAPMsg::DATA3Idx] = static_cast<unsigned char>((bits >> 16) & 0xFF);
    msg[SNAPMsg::DATA4Idx] = static_cast<unsigned char>((bits >> 24) & 0xFF);
    msg[SNAPMsg::CRCIdx] = computeCRC(msg);
}

bool SNAPProtocolServer::convert(const SNAPMsg& msg, std::bitset<32>& packet,
                                 unsigned char& address, ComProtocol::System& system) const
{
    if (msg[SNAPMsg::SYNCIdx] != getSynchroByte() || msg[SNAPMsg::HDB1Idx] != kHdb1 ||
        msg[SNAPMsg::HDB2Idx] != kHdb2 || msg[SNAPMsg::CRCIdx] != computeCRC(msg))
        return false;
    address = msg[3];
    system = static_cast<ComProtocol::System>(msg[SNAPMsg::IDIdx] & 1);
    const unsigned long bits = static_cast<unsigned long>(msg[SNAPMsg::DATA1Idx]) |
                               static_cast<unsigned long>(msg[SNAPMsg::DATA2Idx]) << 8 |
                               static_cast<unsigned long>(msg[SNAPMsg::DATA3Idx]) << 16 |
                               static_cast<unsigned long>(msg[SNAPMsg::DATA4Idx]) << 24;
    packet = std::bitset<32>(bits);
    return true;
}

unsigned char SNAPProtocolServer::getValidAddress(unsigned char logicalAddress) const
{
    if (logicalAddress <= 7) return static_cast<unsigned char>(1u << logicalAddress);
    if (_bDebug) {
        std::ostringstream text;
        text << "Bad MasterBaseID :" << static_cast<unsigned>(logicalAddress) << std::endl;
        const std::string s = text.str();
        writeConsole(stdOutputConsole(), s.c_str(), static_cast<unsigned long>(s.size()), 7);
    }
    return 0;
}

unsigned char SNAPProtocolServer::computeCRC(const SNAPMsg& msg)
{
    unsigned sum = 0;
    for (unsigned i = 1; i <= 8; ++i) sum += msg[i];
    return static_cast<unsigned char>(sum & 0xFF);
}
