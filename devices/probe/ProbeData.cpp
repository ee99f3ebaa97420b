#include "devices/probe/ProbeData.h"

#include <string>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeChecksum.h"
#include "devices/probe/ProbeDataText.h"
#include "devices/probe/ProbeLogger.h"

ProbeData::ProbeData() : _pStiffset(new Rb::Stiffset) {}

ProbeData::ProbeData(const ProbeData& other)
    : _pStiffset(new Rb::Stiffset(other.getStiffset())),
      _nMaskThickness(other._nMaskThickness),
      _nChecksum(other._nChecksum)
{
    setDefaultDir(other._dDefaultDir[0], other._dDefaultDir[1], other._dDefaultDir[2]);
}

ProbeData& ProbeData::operator=(const ProbeData& other)
{
    if (this == &other) return *this;
    _pStiffset.reset(new Rb::Stiffset(other.getStiffset()));
    _nMaskThickness = other._nMaskThickness;
    _nChecksum = other._nChecksum;
    setDefaultDir(other._dDefaultDir[0], other._dDefaultDir[1], other._dDefaultDir[2]);
    return *this;
}

ProbeData::~ProbeData() = default;

const Rb::Stiffset& ProbeData::getStiffset() const
{
    if (!_pStiffset) PROBE_THROW("ProbeData::getStiffset() RB not defined!");
    return *_pStiffset;
}

void ProbeData::setStiffset(const Rb::Stiffset& rb)
{
    if (!_pStiffset)
        _pStiffset.reset(new Rb::Stiffset(rb));
    else if (_pStiffset.get() != &rb)
        *_pStiffset = rb;
}

void ProbeData::getDefaultDir(double& x, double& y, double& z) const
{
    x = _dDefaultDir[0];
    y = _dDefaultDir[1];
    z = _dDefaultDir[2];
}

void ProbeData::setDefaultDir(double x, double y, double z)
{
    _dDefaultDir[0] = x;
    _dDefaultDir[1] = y;
    _dDefaultDir[2] = z;
}

unsigned int ProbeData::computeChecksum() const
{
    std::string text;
    if (!saveToString(text, *this)) return 0;
    return probeCrc16(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}
