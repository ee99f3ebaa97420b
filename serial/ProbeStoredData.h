#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace Rb {
class Stiffset;
}

namespace osc {

// The host's image of what a wireless probe keeps in its memory: a version
// block, its rigid body with the body's identifier and its display messages.
// The item interface (offsets, sizes, coding of numbered items) belongs to the
// concrete record of a probe generation.
class ProbeStoredData {
public:
    // "OPVR", major and minor version, little-endian.
    static const unsigned int _nVersionDataSize = 8;

    ProbeStoredData();
    ProbeStoredData(const ProbeStoredData& other);
    // Copies through the virtual copy, the derived fields included.
    ProbeStoredData& operator=(const ProbeStoredData& other);
    virtual ~ProbeStoredData();

    virtual void handlePhysicalAddress(unsigned short address) = 0;
    virtual bool isConnected() const = 0;
    virtual unsigned short getMessageAddress(int message) const = 0;
    // Byte offset in the probe's data area, and size, of an item.
    virtual unsigned int getOffset(int item) const = 0;
    virtual unsigned int getPacketSize(int item) const = 0;
    // Decodes an item from the probe's bytes; encodes it into `bytes`.
    virtual void set(int item, unsigned char* bytes) = 0;
    virtual void get(int item, unsigned char* bytes) const = 0;

    // Probe major * 16 + (minor & 15).
    unsigned short getVR() const;
    bool sameVersion() const;
    // "major.minor" of the probe, of this software.
    std::string getVersion() const;
    std::string buildClassVersion() const;

    void setStiffset(const Rb::Stiffset& body);
    // "stiffset not initialized" before setStiffset.
    const Rb::Stiffset& getStiffset() const;
    const std::string& getStiffsetId() const { return _sStiffsetId; }
    void setMessageList(const std::vector<std::string>& messages);
    // "message list not initialized" before setMessageList.
    const std::vector<std::string>& getMessageList() const;

protected:
    virtual void copy(const ProbeStoredData& other);
    // Reads the version block at `bytes`; a block without "OPVR" is version 1.0.
    virtual void setVersionRaw(unsigned char* bytes);
    // Writes the block of the version this software expects.
    virtual void getVersionRaw(unsigned char* bytes) const;

    std::uint16_t _nClassMajor = 1, _nClassMinor = 0;
    std::uint16_t _nProbeMajor = 0, _nProbeMinor = 0;
    boost::shared_ptr<Rb::Stiffset> _pStiffset;
    std::vector<std::string> _messages;
    std::string _sStiffsetId;
    bool _bVersionInit = false, _bStiffsetInit = false, _bMessageListInit = false;
};

}  // namespace osc
