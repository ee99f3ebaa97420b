#include "serial/Primitives.h"

#include <algorithm>

INITFLASHPrimitive::INITFLASHPrimitive(unsigned char logicalAddress, unsigned short startAddress,
                                       int count, const unsigned char* bytes)
    : _nLogicalAddress(logicalAddress), _nStartAddress(startAddress), _nByteCount(count)
{
    if (bytes && count >= 1) {
        _pData = new unsigned char[static_cast<std::size_t>(count)];
        std::copy(bytes, bytes + count, _pData);
    }
}

INITFLASHPrimitive::INITFLASHPrimitive(INITFLASHPrimitive& other)
{
    takeOver(other);
}

INITFLASHPrimitive::INITFLASHPrimitive(INITFLASHPrimitive&& other) noexcept
{
    takeOver(other);
}

INITFLASHPrimitive& INITFLASHPrimitive::operator=(INITFLASHPrimitive& other)
{
    if (this != &other) {
        delete[] _pData;
        _pData = nullptr;
        takeOver(other);
    }
    return *this;
}

INITFLASHPrimitive& INITFLASHPrimitive::operator=(INITFLASHPrimitive&& other) noexcept
{
    return *this = other;
}

INITFLASHPrimitive::~INITFLASHPrimitive()
{
    delete[] _pData;
}

void INITFLASHPrimitive::takeOver(INITFLASHPrimitive& other)
{
    _nLogicalAddress = other._nLogicalAddress;
    _nStartAddress = other._nStartAddress;
    _nByteCount = other._nByteCount;
    _pData = other._pData;
    other._pData = nullptr;
}
