/*
 * Packs outgoing commands into 32-bit words and splits received words into sender, type and value.
 * Each builder clears the caller's packet, shifts its fields into fixed positions and stores the
 * result; no member state is read, so calls are independent of each other. Bits 28 and 27 tell the
 * layouts apart: B leaves bit 27 clear, E sets both, and A, C and D set bit 27 alone. The decoder
 * reads a different layout, with its fields in the low 16 bits.
 */
#include "serial/ComProtocolServer.h"

namespace {

using ComProtocol::BaseOp;
using ComProtocol::LCDDriverOp;

// Gate for both base-side builders. An operation added to BaseOp must be listed here too, or its
// packets come out as 0.
bool isBaseOp(long op)
{
    switch (op) {
        case ComProtocol::MeasurementStateOff:
        case ComProtocol::MeasurementStateOn:
        case ComProtocol::OneMultiShotOff:
        case ComProtocol::OneMultiShotOn:
        case ComProtocol::SoftwareTrigger:
        case ComProtocol::MasterBase:
        case ComProtocol::NoMasterBase:
        case ComProtocol::VolatileLightingPulseWidth:
        case ComProtocol::InTStateOff:
        case ComProtocol::InTStateOn:
        case ComProtocol::RFProcessorOff:
        case ComProtocol::RFProcessorOn:
        case ComProtocol::CarrierTransmissionOff:
        case ComProtocol::CarrierTransmissionOn:
        case ComProtocol::ModulationTransmission:
        case ComProtocol::CamsPowerOff:
        case ComProtocol::CamsPowerOn:
        case ComProtocol::ReadTemperatureCam0:
        case ComProtocol::ReadTemperatureCam1:
        case ComProtocol::ResetBase:
            return true;
        default:
            return false;
    }
}

// Bits 27 and 26-25 of every base-side packet.
constexpr std::uint32_t kBaseSide = 0x0E000000;

}  // namespace

// The operation picks what goes into bits 25-26 (group) and bits 0-20 (low). Example: RedLEDOn for
// address 2 with b and c 0 gives 0x40000000 | 0x08000000 | 0x06000000 | 0x60 = 0x4E000060.
void ComProtocolServer::makePacket(LCDDriverOp op, unsigned char address, unsigned char b,
                                   unsigned char c, std::uint32_t d, std::bitset<32>& packet) const
{
    packet.reset();
    const long value = static_cast<long>(op);
    // Group 3 is shared by the operations that don't name their own group; the three display
    // operations below replace it with their value, 0 to 2.
    std::uint32_t group = 3;
    std::uint32_t low = 0;
    switch (value) {
        case ComProtocol::LCDStringDpy:
        case ComProtocol::LCDNumValDpy:
        case ComProtocol::LCDStringIdxDpy:
            group = static_cast<std::uint32_t>(value);
            // Masked to 21 bits so that a large d can't spill into c at bit 21.
            low = d & 0x1FFFFF;
            break;
        case ComProtocol::LCDFixedPointPosition:
            low = d & 0x1FFFFF;
            break;
        case ComProtocol::LCDClearScreen:
        case ComProtocol::LCDClearLineFrom:
        case ComProtocol::LCDClearLineUpTo:
            // The clear operations 16, 17 and 18 go out as 0, 1 and 2.
            low = static_cast<std::uint32_t>(value) & 15;
            break;
        case ComProtocol::RedLEDOn:
        case ComProtocol::RedLEDOff:
        case ComProtocol::GreenLEDOn:
        case ComProtocol::GreenLEDOff:
        case ComProtocol::ButtonsOn:
        case ComProtocol::ButtonsOff:
        case ComProtocol::BatteryStatus:
        case ComProtocol::ResetProbe:
        case ComProtocol::IsProbeWakeUp:
            low = static_cast<std::uint32_t>(value);
            break;
        default:
            return;
    }
    const std::uint32_t bits = (std::uint32_t{address} & 7) << 29 | 1u << 27 | group << 25 |
                               (std::uint32_t{b} & 3) << 23 | (std::uint32_t{c} & 3) << 21 | low;
    packet = std::bitset<32>(bits);
}

// Example: a read of 2 words at 0x0124 in OtherMemory of address 1 gives 0x20000000 | 0x10000000 |
// 0x01240000 | 0x00010000 | 2 = 0x31250002. Address 0x0125 gives the same word, because bit 0
// makes room for the memory type.
void ComProtocolServer::makePacket(unsigned char address, unsigned short memoryAddress,
                                   ComProtocol::MemoryType type, bool read, unsigned short data,
                                   std::bitset<32>& packet) const
{
    packet.reset();
    // Bit 0 of the byte address and bits 11-15 are dropped.
    const std::uint32_t bits = (std::uint32_t{address} & 7) << 29 | (read ? 1u : 0u) << 28 |
                               (std::uint32_t{memoryAddress} & 0x7FE) << 16 |
                               (static_cast<std::uint32_t>(type) & 1) << 16 | data;
    packet = std::bitset<32>(bits);
}

// Bits 29-31 stay 0, as no address is taken. ResetBase (0xFFF0) gives 0x0E00FFF0.
void ComProtocolServer::makePacket(BaseOp op, std::bitset<32>& packet) const
{
    packet.reset();
    if (!isBaseOp(op)) return;
    packet = std::bitset<32>(kBaseSide | (static_cast<std::uint32_t>(op) & 0xFFFF));
}

// The argument fills bits 16-23, above the operation. VolatileLightingPulseWidth (16) with
// argument 0x20 gives 0x0E200010.
void ComProtocolServer::makePacket(BaseOp op, unsigned char argument, std::bitset<32>& packet) const
{
    packet.reset();
    if (!isBaseOp(op)) return;
    packet = std::bitset<32>(kBaseSide | std::uint32_t{argument} << 16 |
                             (static_cast<std::uint32_t>(op) & 0xFF));
}

// Address 1 with a = 0x1234, b = 5 and c = 6 gives 0x38561234; b and c keep their low 4 bits.
void ComProtocolServer::makePacket(unsigned char address, unsigned short a, unsigned char b,
                                   unsigned char c, std::bitset<32>& packet) const
{
    packet.reset();
    const std::uint32_t bits = (std::uint32_t{address} & 7) << 29 | 3u << 27 |
                               (std::uint32_t{b} & 15) << 20 | (std::uint32_t{c} & 15) << 16 | a;
    packet = std::bitset<32>(bits);
}

// Example: 0x5042 has sender 2 and type 16, a GoodAcknowledge, and its value is 0x5042. 0x5F07 has
// sender 2 and type 31, a ProbeShutDown, and its value is 7. The sender is stored even when the
// result is false.
bool ComProtocolServer::decodePacket(const std::bitset<32>& packet, ComProtocol::System,
                                     unsigned char& address, ComProtocol::ReceivedPacket& type,
                                     std::uint32_t& value) const
{
    const auto bits = static_cast<std::uint32_t>(packet.to_ulong());
    address = static_cast<unsigned char>((bits >> 13) & 7);
    const std::uint32_t kind = (bits >> 8) & 31;
    type = static_cast<ComProtocol::ReceivedPacket>(kind);
    switch (kind) {
        case ComProtocol::ButtonPress:
        case ComProtocol::DataByte:
        case ComProtocol::DataByte2:
        case ComProtocol::ResetPacket:
        case ComProtocol::BadAcknowledge:
        case ComProtocol::ProbeWakeUp:
        case ComProtocol::GoodAcknowledge:
            value = bits;
            return true;
        case ComProtocol::ProbeShutDown:
            value = bits & 0xFF;
            return true;
        default:
            value = 0;
            return false;
    }
}
