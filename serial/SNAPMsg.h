#pragma once

#include <cstddef>

// One 10-byte frame of the serial link. Owns its bytes; a default frame holds
// zeros.
class SNAPMsg {
public:
    enum ByteIdx : unsigned int {
        SYNCIdx = 0,
        HDB2Idx = 1,
        HDB1Idx = 2,
        IDIdx = 4,
        DATA1Idx = 5,
        DATA2Idx = 6,
        DATA3Idx = 7,
        DATA4Idx = 8,
        CRCIdx = 9,
    };
    static constexpr std::size_t kSize = 10;

    SNAPMsg();
    SNAPMsg(const SNAPMsg& other);
    SNAPMsg& operator=(const SNAPMsg& other);
    ~SNAPMsg();

    std::size_t size() const { return kSize; }
    unsigned char* begin() { return _pBuffer; }
    unsigned char* end() { return _pBuffer + kSize; }
    const unsigned char* begin() const { return _pBuffer; }
    const unsigned char* end() const { return _pBuffer + kSize; }
    // Index below 10.
    unsigned char& operator[](unsigned int index) { return _pBuffer[index]; }
    const unsigned char& operator[](unsigned int index) const { return _pBuffer[index]; }

private:
    unsigned char* _pBuffer;
};
