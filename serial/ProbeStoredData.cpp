#include "serial/ProbeStoredData.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstring>
#include <sstream>

#include "bodies/stiffset/Stiffset.h"
#include "serial/LineTalkError.h"
#include "serial/RawData.h"

namespace osc {

namespace {

const char kProbeVersionMark[4] = {'O', 'P', 'V', 'R'};

std::string probeVersionText(unsigned major, unsigned minor)
{
    std::ostringstream s;
    s << major << "." << minor;
    return s.str();
}

}  // namespace

ProbeStoredData::ProbeStoredData() = default;

ProbeStoredData::ProbeStoredData(const ProbeStoredData& other)
{
    ProbeStoredData::copy(other);
}

ProbeStoredData& ProbeStoredData::operator=(const ProbeStoredData& other)
{
    if (this != &other) copy(other);
    return *this;
}

ProbeStoredData::~ProbeStoredData() = default;

void ProbeStoredData::copy(const ProbeStoredData& other)
{
    _sStiffsetId = other._sStiffsetId;
    _nClassMajor = other._nClassMajor;
    _nClassMinor = other._nClassMinor;
    _nProbeMajor = other._nProbeMajor;
    _nProbeMinor = other._nProbeMinor;
    _messages = other._messages;
    _bVersionInit = other._bVersionInit;
    _bStiffsetInit = other._bStiffsetInit;
    _bMessageListInit = other._bMessageListInit;
    if (other._pStiffset) _pStiffset.reset(new Rb::Stiffset(*other._pStiffset));
}

unsigned short ProbeStoredData::getVR() const
{
    return static_cast<unsigned short>(_nProbeMajor * 16 + (_nProbeMinor & 15));
}

bool ProbeStoredData::sameVersion() const
{
    return _bVersionInit && _nProbeMajor == _nClassMajor && _nProbeMinor == _nClassMinor;
}

std::string ProbeStoredData::getVersion() const
{
    return probeVersionText(_nProbeMajor, _nProbeMinor);
}

std::string ProbeStoredData::buildClassVersion() const
{
    return probeVersionText(_nClassMajor, _nClassMinor);
}

void ProbeStoredData::setStiffset(const Rb::Stiffset& body)
{
    boost::shared_ptr<Rb::Stiffset> own(new Rb::Stiffset(body));
    _sStiffsetId = body.getId();
    _pStiffset = own;
    _bStiffsetInit = true;
}

const Rb::Stiffset& ProbeStoredData::getStiffset() const
{
    if (!_bStiffsetInit || !_pStiffset) LINETALK_THROW("stiffset not initialized");
    return *_pStiffset;
}

void ProbeStoredData::setMessageList(const std::vector<std::string>& messages)
{
    _messages = messages;
    _bMessageListInit = true;
}

const std::vector<std::string>& ProbeStoredData::getMessageList() const
{
    if (!_bMessageListInit) LINETALK_THROW("message list not initialized");
    return _messages;
}

void ProbeStoredData::setVersionRaw(unsigned char* bytes)
{
    _bVersionInit = true;
    if (std::memcmp(bytes, kProbeVersionMark, 4) != 0) {
        // A probe older than the version block.
        _nProbeMajor = 1;
        _nProbeMinor = 0;
        return;
    }
    unsigned char* cursor = bytes + 4;
    unsigned short major = 0, minor = 0;
    fromRawData(cursor, major);
    fromRawData(cursor, minor);
    _nProbeMajor = major;
    _nProbeMinor = minor;
    if (_nProbeMajor != _nClassMajor || _nProbeMinor != _nClassMinor)
        LOG4CPLUS_WARN(g_lineTalkLogger, "Probe Version mismatch "
                                             << _nProbeMajor << "." << _nProbeMinor
                                             << " should be >= " << _nClassMajor << "."
                                             << _nClassMinor);
}

void ProbeStoredData::getVersionRaw(unsigned char* bytes) const
{
    std::memcpy(bytes, kProbeVersionMark, 4);
    unsigned char* cursor = bytes + 4;
    toRawData(static_cast<unsigned short>(_nClassMajor), cursor);
    toRawData(static_cast<unsigned short>(_nClassMinor), cursor);
}

}  // namespace osc
