#include "serial/SNAPMsg.h"

#include <algorithm>

SNAPMsg::SNAPMsg() : _pBuffer(new unsigned char[kSize]()) {}

SNAPMsg::SNAPMsg(const SNAPMsg& other) : _pBuffer(new unsigned char[kSize])
{
    std::copy(other.begin(), other.end(), _pBuffer);
}

SNAPMsg& SNAPMsg::operator=(const SNAPMsg& other)
{
    std::copy(other.begin(), other.end(), _pBuffer);  // self-assignment copies in place
    return *this;
}

SNAPMsg::~SNAPMsg()
{
    delete[] _pBuffer;
}
