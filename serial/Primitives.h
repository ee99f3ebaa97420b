#pragma once

#include <cstdint>
#include <string>

// Records that an atomic step of a serial command carries to the serial
// manager's handlers through its second message parameter.

// A memory access of one unit.
struct PROGPrimitive {
    PROGPrimitive() = default;
    PROGPrimitive(unsigned char logicalAddress, unsigned short memAddress, bool read,
                  unsigned int value)
        : _nLogicalAddress(logicalAddress), _nMemAddress(memAddress), _bRead(read), _nValue(value)
    {
    }

    std::uint8_t _nLogicalAddress = 0;
    std::uint16_t _nMemAddress = 0;  // byte address of a 16-bit word
    bool _bRead = false;
    std::uint32_t _nValue = 0;  // words to read, or the word to write in the low bits
};

// A display operation of a probe.
struct LCDPrimitive {
    LCDPrimitive() = default;
    LCDPrimitive(unsigned char logicalAddress, unsigned char line, unsigned char tab,
                 unsigned int value, unsigned short index)
        : _nLogicalAddress(logicalAddress), _nLine(line), _nTab(tab), _nValue(value), _nIndex(index)
    {
    }

    std::uint8_t _nLogicalAddress = 0;
    std::uint8_t _nLine = 0;
    std::uint8_t _nTab = 0;     // position on the line in groups of three characters
    std::uint32_t _nValue = 0;  // packed characters, a number or a message index
    std::uint16_t _nIndex = 0;  // companion value of the indexed-message display
};

// The radio frequencies of a unit.
struct FREQInit {
    FREQInit() = default;
    FREQInit(unsigned char logicalAddress, unsigned short physicalAddress, unsigned char freq1,
             unsigned char freq2)
        : _nLogicalAddress(logicalAddress),
          _nPhysicalAddress(physicalAddress),
          _nFreq1(freq1),
          _nFreq2(freq2)
    {
    }

    std::uint8_t _nLogicalAddress = 0;
    std::uint16_t _nPhysicalAddress = 0;
    std::uint8_t _nFreq1 = 0;
    std::uint8_t _nFreq2 = 0;
};

// A burst of temperature readings of one camera.
struct BurstData {
    BurstData() = default;
    BurstData(unsigned char cam, unsigned short readings, unsigned short param2)
        : _nCam(cam), _nReadings(readings), _nParam2(param2)
    {
    }

    std::uint8_t _nCam = 0;
    std::uint16_t _nReadings = 1;
    std::uint16_t _nParam2 = 1000;  // has no effect on the burst
};

// Bytes to write to a unit's memory from a start address. Copying takes the
// bytes over: the source keeps its addresses and count but no longer holds
// them.
struct INITFLASHPrimitive {
    INITFLASHPrimitive() = default;
    // Copies `count` bytes; no array when bytes is null or count below 1.
    INITFLASHPrimitive(unsigned char logicalAddress, unsigned short startAddress, int count,
                       const unsigned char* bytes);
    INITFLASHPrimitive(INITFLASHPrimitive& other);
    INITFLASHPrimitive(INITFLASHPrimitive&& other) noexcept;
    INITFLASHPrimitive& operator=(INITFLASHPrimitive& other);
    INITFLASHPrimitive& operator=(INITFLASHPrimitive&& other) noexcept;
    ~INITFLASHPrimitive();

    std::uint8_t _nLogicalAddress = 0;  // not read by the handlers
    std::uint16_t _nStartAddress = 0;
    int _nByteCount = 0;
    unsigned char* _pData = nullptr;  // owned, _nByteCount bytes

private:
    void takeOver(INITFLASHPrimitive& other);
};

struct LCDMsgInit {
    LCDMsgInit() = default;
    explicit LCDMsgInit(const std::string& text) : _sText(text) {}
    std::string _sText;
};

struct TXInit {
    TXInit() = default;
    explicit TXInit(const std::string& text) : _sText(text) {}
    std::string _sText;
};

struct RBodyInit {
    RBodyInit() = default;
    explicit RBodyInit(const std::string& text) : _sText(text) {}
    std::string _sText;
};

struct CodeUpdate {
    CodeUpdate() = default;
    explicit CodeUpdate(const std::string& text) : _sText(text) {}
    std::string _sText;
};

struct CAMInit {
    CAMInit() = default;
    CAMInit(const std::string& text1, const std::string& text2) : _sText1(text1), _sText2(text2) {}
    std::string _sText1;
    std::string _sText2;
};
