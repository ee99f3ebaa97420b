#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "serial/ProbeStoredData.h"

namespace osc {

// The memory of a first-generation probe as typed packets (little-endian),
// offsets from the start of the probe's stored data:
//   version 0/8, rigid body 8/388, default direction 396/8, mask thickness
//   404/2, data check 406/22, message list 428/252 (680 in all).
// A record read as version 2.0 has a 320-byte body and no direction, mask or
// check (message list at 328, 580 in all). The message list is the header
// "Mess#:<count>" and up to 20 messages, 12 zero-filled bytes each.
// Decoding failures of a checksum or count are logged and clear the packet's
// flag; the values read before stay.
class OmbrelProbeStoredData : public ProbeStoredData {
public:
    enum ProbeDataType {
        AllPackets = 1,
        VersionPacket = 2,
        StiffsetPacket = 3,
        MessageListPacket = 4,
        DefaultDirPacket = 5,
        MaskThicknessPacket = 6,
        DataCheckPacket = 7,
    };

    OmbrelProbeStoredData();
    OmbrelProbeStoredData(const OmbrelProbeStoredData& other);
    OmbrelProbeStoredData& operator=(const OmbrelProbeStoredData& other);
    ~OmbrelProbeStoredData() override;

    bool isInitialized(ProbeDataType type) const;
    bool isVersionCompatible() const;

    void handlePhysicalAddress(unsigned short address) override;
    bool isConnected() const override { return true; }
    unsigned short getMessageAddress(int message) const override;
    unsigned int getOffset(int type) const override;
    unsigned int getPacketSize(int type) const override;
    // `bytes` holds getPacketSize(type) bytes.
    void set(int type, unsigned char* bytes) override;
    void get(int type, unsigned char* bytes) const override;

    void setDefaultDirection(double x, double y, double z);
    void getDefaultDirection(double& x, double& y, double& z) const;
    void setTargetMaskThickness(unsigned short thickness);
    unsigned short getMaskThickness() const;
    void setChecksum(unsigned int checksum);
    unsigned int getChecksum() const;
    void setRbId(const std::string& id);
    std::string getRbId() const;

    // CRC-16 of the rigid-body, default-direction and mask-thickness packets.
    unsigned int computeDataCheksum() const;

protected:
    void copy(const ProbeStoredData& other) override;

private:
    friend std::istream& operator>>(std::istream& in, OmbrelProbeStoredData& data);

    bool isReducedLayout() const;
    // Stored version 2.0 read: no direction, mask or check packet in "all".
    bool skipsTrailingPackets() const;
    void makeCurrent();
    void checkType(int type) const;
    // The 388-byte body cannot go into a 320-byte packet.
    void checkBodyEncodable() const;

    void setStiffsetRaw(const unsigned char* bytes);
    void setDefaultDirRaw(const unsigned char* bytes);
    void setMaskThicknessRaw(const unsigned char* bytes);
    void setDataCheckRaw(const unsigned char* bytes);
    void setMessageListRaw(const unsigned char* bytes);
    void getStiffsetRaw(unsigned char* bytes) const;
    void getDefaultDirRaw(unsigned char* bytes) const;
    void getMaskThicknessRaw(unsigned char* bytes) const;
    void getDataCheckRaw(unsigned char* bytes) const;
    void getMessageListRaw(unsigned char* bytes) const;

    bool _bMaskThicknessInit = false, _bDefaultDirInit = false, _bDataCheckInit = false;
    std::uint16_t _nMaskThickness = 0;
    double _dDefaultDirX = 0, _dDefaultDirY = 0, _dDefaultDirZ = 0;
    std::uint32_t _nChecksum = 0;
};

// The initialised packets: a 32-bit mask (bit 0 rigid body, 1 message list,
// 2 direction, 3 mask thickness, 4 data check), then each packet encoded, in
// the order rigid body, message list, direction, mask thickness, data check,
// always in the current layout: a record read from it becomes current.
std::ostream& operator<<(std::ostream& out, const OmbrelProbeStoredData& data);
std::istream& operator>>(std::istream& in, OmbrelProbeStoredData& data);

}  // namespace osc
