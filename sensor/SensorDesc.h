#pragma once

#include <bitset>
#include <boost/array.hpp>
#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/tuple/tuple.hpp>
#include <cstdint>

#include "support/eyebits/CamGUID.h"
#include "support/eyebits/CamIdx.h"

// Description of one stereo sensor as stored: identity, versions, camera
// identifiers (low half, high half), the rigid transformation between the
// cameras (factory and user) with its date and the camera temperatures at
// that time, temperature models, calibration volume, flags and checksums.
class SensorDesc {
public:
    using GuidPair = boost::tuples::tuple<std::uint32_t, std::uint32_t>;

    static constexpr unsigned int _nClassVersion = 3;
    // 2000-01-01 00:00:00: the dates of a fresh description; a last user
    // access equal to it was never set.
    static const boost::posix_time::ptime _defaultDate;

    SensorDesc();

    unsigned char getProduct() const { return _nProduct; }
    void setProduct(unsigned char v) { _nProduct = v; }
    // Generation in the high 4 bits, revision in the low 4 bits.
    unsigned char getHdwVersion() const { return _nHdwVersion; }
    void setHdwVersion(unsigned char v) { _nHdwVersion = v; }
    unsigned char getHdwGeneration() const { return _nHdwVersion >> 4; }
    unsigned char getHdwRevision() const { return _nHdwVersion & 0x0F; }
    unsigned char buildHdwVersion(unsigned char generation, unsigned char revision) const
    {
        return static_cast<unsigned char>(((generation & 0x0F) << 4) | (revision & 0x0F));
    }
    std::uint32_t getId() const { return _nId; }
    void setId(std::uint32_t v) { _nId = v; }
    // The accessors by camera refuse an index other than 0 or 1 with "Bad CamIdx".
    GuidPair getCamGuid(CamIdx idx) const { return _camGuid[checkCamIdx(idx)]; }
    void setCamGuid(CamIdx idx, const GuidPair& guid) { _camGuid[checkCamIdx(idx)] = guid; }
    std::bitset<32> getFlags() const { return _flags; }
    void setFlags(const std::bitset<32>& v) { _flags = v; }
    boost::tuples::tuple<double, double> getTemperatureConversion() const
    {
        return _tempConversion;
    }
    void setTemperatureConversion(const boost::tuples::tuple<double, double>& v)
    {
        _tempConversion = v;
    }

    boost::array<double, 6> getFactoryTx() const { return _factoryTx; }
    void setFactoryTx(const boost::array<double, 6>& v) { _factoryTx = v; }
    boost::posix_time::ptime getFactoryTxDate() const { return _factoryTxDate; }
    void setFactoryTxDate(const boost::posix_time::ptime& v) { _factoryTxDate = v; }
    double getFactoryTxCamTemperature(CamIdx idx) const
    {
        return _factoryTemp[checkCamIdx(idx)];
    }
    void setFactoryTxTemperatures(double cam0, double cam1)
    {
        _factoryTemp[0] = cam0;
        _factoryTemp[1] = cam1;
    }
    boost::array<double, 11> getTemperature3DModel() const { return _temperature3DModel; }
    void set3DTemperatureCorr(const boost::array<double, 11>& v) { _temperature3DModel = v; }

    boost::array<double, 6> getUserTx() const { return _userTx; }
    void setUserTx(const boost::array<double, 6>& v) { _userTx = v; }
    boost::posix_time::ptime getUserTxDate() const { return _userTxDate; }
    void setUserTxDate(const boost::posix_time::ptime& v) { _userTxDate = v; }
    double getUserTxCamTemperature(CamIdx idx) const { return _userTemp[checkCamIdx(idx)]; }
    void setUserTxTemperatures(double cam0, double cam1)
    {
        _userTemp[0] = cam0;
        _userTemp[1] = cam1;
    }

    boost::array<double, 10> getCalibVolume() const { return _calibVolume; }
    void setCalibVolume(const boost::array<double, 10>& v) { _calibVolume = v; }
    unsigned short getTrajectoryChecksum() const { return _nTrajChecksum; }
    void setTrajectoryCheksum(unsigned short v) { _nTrajChecksum = v; }
    boost::posix_time::ptime getLastUserAccess() const { return _lastUserAccess; }
    void setLastUserAccess(const boost::posix_time::ptime& v) { _lastUserAccess = v; }

    bool isFactoryTxTempCompensated() const { return (_nTempCompensation & 1u) != 0; }
    void setFactoryTxTempCompensated(bool on) { setCompensationBit(1u, on); }
    bool isUserTxTempCompensated() const { return (_nTempCompensation & 2u) != 0; }
    void setUserTxTempCompensated(bool on) { setCompensationBit(2u, on); }

private:
    // idx when it is 0 or 1; raises "Bad CamIdx" otherwise.
    static unsigned checkCamIdx(CamIdx idx);
    void setCompensationBit(std::uint32_t bit, bool on)
    {
        _nTempCompensation = on ? (_nTempCompensation | bit) : (_nTempCompensation & ~bit);
    }

    std::uint8_t _nProduct = 3;
    std::uint8_t _nHdwVersion = 0;
    std::uint32_t _nId = 0;
    GuidPair _camGuid[2];
    std::bitset<32> _flags;
    boost::tuples::tuple<double, double> _tempConversion;
    boost::array<double, 6> _factoryTx;
    boost::posix_time::ptime _factoryTxDate;
    double _factoryTemp[2] = {0.0, 0.0};
    boost::array<double, 11> _temperature3DModel;
    boost::array<double, 6> _userTx;
    boost::posix_time::ptime _userTxDate;
    double _userTemp[2] = {0.0, 0.0};
    boost::array<double, 10> _calibVolume;
    std::uint16_t _nTrajChecksum = 0;
    boost::posix_time::ptime _lastUserAccess;
    std::uint32_t _nTempCompensation = 0;  // bit 0 factory, bit 1 user
};

// The identifier of camera idx as the description holds it.
inline su::CamGUID camGuidOf(const SensorDesc& desc, CamIdx idx)
{
    const SensorDesc::GuidPair g = desc.getCamGuid(idx);
    return su::CamGUID(boost::tuples::get<0>(g), boost::tuples::get<1>(g));
}
