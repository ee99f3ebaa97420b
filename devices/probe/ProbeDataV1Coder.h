#pragma once

#include <string>

#include "devices/probe/ProbeDataCoder.h"

// Coder of the 428-byte memory image of a first-generation or wireless probe
// (little-endian; versions major * 16 + minor):
//   0    8    version: "OPVR", major (u16), minor (u16)
//   8    388  body: count (u16), per target '1'/'0' has-normal and has-angle
//             flags, size x 100 (i16), x, y, z x 1000 (i32), normal i, j, k x
//             100 (i16, with a normal), angle x 100 (i16, with an angle); then
//             the u16 sum of those integers; zeros to the end
//   396  8    default direction x, y, z x 1000 (i16) and their u16 sum
//   404  2    mask thickness (u16)
//   406  22   rigid-body id (20 bytes, zero-filled) and the low 16 bits of
//             the record's checksum (u16)
// Images without the tag read as version 16 and, like every version but 33,
// with the old body ("Point#:" count, 16-bit coordinates x 100, the
// direction inside the body); version 1 images have a 320-byte body and no
// later area. Images written are of the current layout.
//
// Reading goes through the data handler: the version first when it is not
// known yet, then the whole image or only the data check (id and checksum).
// Target ids are renumbered from 0 on reading. A body that does not fit its
// area, or whose sum does not match, fails its area and leaves the record.
class ProbeDataV1Coder : public ProbeDataCoder {
public:
    enum StreamItems {
        AllItems = 0,
        VersionItem = 1,
        StiffsetItem = 2,
        DefaultDirItem = 3,
        MaskThicknessItem = 4,
        DataCheckItem = 5,
    };

    static constexpr unsigned short _nClassVersion = 33;
    static constexpr unsigned int _nVersionDataSize = 8;
    static constexpr unsigned int _nStiffsetDataSize = 388;
    static constexpr unsigned int _nStiffsetData20Size = 320;
    static constexpr unsigned int _nDefaultDirDataSize = 8;
    static constexpr unsigned int _nMaskThicknessDataSize = 2;
    static constexpr unsigned int _nDataCheckDataSize = 22;

    // May be empty for a coder used only for conversions.
    explicit ProbeDataV1Coder(boost::shared_ptr<DataHandler> handler);
    ProbeDataV1Coder(const ProbeDataV1Coder& other);
    ProbeDataV1Coder& operator=(const ProbeDataV1Coder& other);
    ~ProbeDataV1Coder() override;

    static unsigned short getClassVersion() { return _nClassVersion; }

    void onDataRed(bool ok, unsigned long offset, unsigned long length,
                   unsigned char* data) override;
    void onDataSaved(bool ok, unsigned long offset, unsigned long length,
                     unsigned char* data) override;
    void onError() override;
    // Versions up to 33.
    void setOutputVersion(unsigned short version) override;
    // CRC-16 of the body, default-direction and mask-thickness areas as
    // written (398 bytes).
    unsigned int computeDataCheksum(const ProbeData& data) const override;
    void readVersion() override;
    void readAll() override;
    void readChecksum() override;
    void save(const ProbeData& data) override;

    // Length and offset of an area for the input version.
    unsigned int getLength(StreamItems item) const;
    unsigned int getOffset(StreamItems item) const;

    // One area (or the image) from raw, which holds getLength(item) bytes,
    // into the record; a failure raises Error and leaves the area's part of
    // the record. Decoding the version sets the input version.
    void setFromRaw(ProbeData& data, StreamItems item, unsigned char* raw);
    // One area (or the image) into raw, which holds the area's full-layout
    // length (428 for the image; parts of the image not written are left).
    void setToRaw(const ProbeData& data, StreamItems item, unsigned char* raw) const;

    // The 428-byte image as bytes, and back.
    bool convertToString(const ProbeData& data, std::string& out) const;
    bool convertFromString(const std::string& in, ProbeData& data);

protected:
    void setVersionFromRaw(const unsigned char* raw);
    void setStiffsetFromRaw(ProbeData& data, const unsigned char* raw) const;
    void setDefaultDirFromRaw(ProbeData& data, const unsigned char* raw) const;
    void setMaskThicknessFromRaw(ProbeData& data, const unsigned char* raw) const;
    void setDataCheckFromRaw(ProbeData& data, const unsigned char* raw) const;
    void setVersionToRaw(unsigned char* raw) const;
    void setStiffsetToRaw(const ProbeData& data, unsigned char* raw) const;
    void setDefaultDirToRaw(const ProbeData& data, unsigned char* raw) const;
    void setMaskThicknessToRaw(const ProbeData& data, unsigned char* raw) const;
    void setDataCheckToRaw(const ProbeData& data, unsigned char* raw) const;

private:
    // Refusals of a read, in this order: no handler, a write ongoing, a read
    // ongoing.
    void checkCanRead(const char* name) const;
    // Starts the read of one span for itself (current read), or of the
    // version first when it is not known.
    void startRead(ReadAction action, const char* name, const char* failure,
                   const char* noCallback);
    // The areas of [offset, offset + length) decoded into data, in order.
    void decodeSpan(ProbeData& data, unsigned long offset, unsigned long length,
                    const unsigned char* bytes);
};
