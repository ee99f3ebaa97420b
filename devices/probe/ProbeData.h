#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

namespace Rb {
class Stiffset;
}

// The record a probe carries in its memory: the rigid body of its targets
// (with the body's id), the default stylus direction in the body's frame, the
// thickness of the target mask in thousandths of the coordinate unit, and a
// checksum stamping the content.
//
// A value: a copy or an assignment holds a rigid-body object of its own, so
// holders of the previous getPStiffset pointer keep the previous body;
// setStiffset copies into the object held, so its holders see the change.
class ProbeData {
public:
    ProbeData();
    ProbeData(const ProbeData& other);
    ProbeData& operator=(const ProbeData& other);
    ~ProbeData();

    const Rb::Stiffset& getStiffset() const;
    boost::shared_ptr<Rb::Stiffset> getPStiffset() const { return _pStiffset; }
    void setStiffset(const Rb::Stiffset& rb);

    void getDefaultDir(double& x, double& y, double& z) const;
    void setDefaultDir(double x, double y, double z);
    unsigned short getMaskThickness() const { return _nMaskThickness; }
    void setMaskThickness(unsigned short thickness) { _nMaskThickness = thickness; }
    unsigned int getChecksum() const { return _nChecksum; }
    void setChecksum(unsigned int checksum) { _nChecksum = checksum; }

    // The CRC-16 of the record's text (saveToString), stored checksum
    // included; 0 when the text cannot be made.
    unsigned int computeChecksum() const;

private:
    boost::shared_ptr<Rb::Stiffset> _pStiffset;
    std::uint16_t _nMaskThickness = 0;
    double _dDefaultDir[3] = {0.0, 0.0, 0.0};
    std::uint32_t _nChecksum = 0;
};
