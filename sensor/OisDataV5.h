#pragma once

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "library/processing/math/Vector.h"
#include "serial/Date.h"
#include "serial/VideoCfg.h"

class SensorDesc;
class CamData;

namespace osc {

class OisDataV4;

// Stored data of a stereo sensor in the newer layout of the camera base unit
// (data versions 5 to 7): a block of little-endian packets, one per base data
// type, followed by the packed residual meshes of both cameras. Checked
// packets carry a check word or a sum; a damaged one is zeroed, logged and
// marks the record corrupted. Errors are raised as Error "OisDataV5" on
// "Sensor".
class OisDataV5 {
public:
    enum BaseDataType {
        None = 0,
        All,
        VersionId,
        ProductHardwareId,
        CamGUIDs,
        CamsVideoCfg,
        Flags,
        TemperatureCorrectionParams,
        FactoryCam0Mode0,
        FactoryCam0Mode1,
        FactoryCam1Mode0,
        FactoryCam1Mode1,
        Cam0Filter,
        Cam1Filter,
        FactoryTxMode0,
        FactoryTxMode1,
        UserCam0Mode0,
        UserCam0Mode1,
        UserCam1Mode0,
        UserCam1Mode1,
        UserTxMode0,
        UserTxMode1,
        CalibVolume,
        CCDTempCorrCam0Mode0,
        CCDTempCorrCam1Mode0,
        CCDTempCorrCam0Mode1,
        CCDTempCorrCam1Mode1,
        LastUserAccess,
        TrajChecksum,
        ResidualChecksums,
        Residuals,
        TypeSz
    };
    enum CameraId { Cam0 = 0, Cam1 = 1 };
    enum CameraMode { Mode0 = 0, Mode1 = 1 };

    OisDataV5();

    static unsigned int getOffset(BaseDataType type);
    static unsigned int getPacketSize(BaseDataType type);
    // As getPacketSize, but All is this record's block (1506, 1526 or 1530
    // bytes by version) and Residuals the residual bytes of both cameras.
    unsigned int getIPacketSize(BaseDataType type) const;
    bool isInitialized(BaseDataType type) const;
    bool isDataCorrupted() const { return _bDataCorrupted; }

    unsigned short getVersionId() const;
    void setVersionId(unsigned short version);
    void setTemperatureCorrectionParams(const Vector& params);
    void setFactoryCamParams(const Vector& params, CameraId camera, CameraMode mode);
    void setUserCamParams(const Vector& params, CameraId camera, CameraMode mode);
    void setCamFilterParams(const Vector& params, CameraId camera);
    void setCamCCDTempCorrectionParams(const Vector& params, CameraId camera, CameraMode mode);
    void setFactoryRigidTransfoParams(const Vector& params, const Date& date,
                                      double cam0Temperature, double cam1Temperature,
                                      bool compensated, CameraMode mode);
    void setUserRigidTransfoParams(const Vector& params, const Date& date, double cam0Temperature,
                                   double cam1Temperature, bool compensated, CameraMode mode);
    void setUserCalibVolumeParams(const Vector& params);

    // Decodes one packet (or the block) and marks it initialized.
    void set(BaseDataType type, const unsigned char* data);
    // Encodes one packet (or the block at the table offsets); a type not
    // initialized raises.
    void get(BaseDataType type, unsigned char* data) const;

    // Decodes the packets of a run read from the base unit at offset, for a
    // base unit of the given version, and converts each into the data
    // model; mismatches are logged. Always false.
    static bool set(unsigned int offset, unsigned int length, const unsigned char* data,
                    SensorDesc& desc, CamData& cam0, CamData& cam1, unsigned short version);
    // Converts into the data model; Residuals also rewrites the residual
    // checksums of the record.
    void toSensorData(BaseDataType type, SensorDesc& desc, CamData& cam0, CamData& cam1);
    void fromSensorData(BaseDataType type, const SensorDesc& desc, const CamData& cam0,
                        const CamData& cam1);
    // Takes over a record of the oldest layout; nothing for null.
    void initFrom(const OisDataV4* old);

    // Stream form: the flags word, then the packets of the initialized types
    // of the record's version. Versions above 6 and records without version
    // are refused.
    friend std::ostream& operator<<(std::ostream& out, const OisDataV5& data);
    // A short stream or a version of 3 or less raises and leaves the record
    // as it was.
    friend std::istream& operator>>(std::istream& in, OisDataV5& data);

    static constexpr int kBits = 29;

private:
    struct Tx {
        Vector params;
        Date date;
        double temperature[2] = {0.0, 0.0};
    };

    bool flag(BaseDataType type) const { return _initialized[type - 2]; }
    void mark(BaseDataType type) { _initialized[type - 2] = true; }
    int typeCount() const { return _nVersionId > 5 ? 31 : 27; }
    Tx& tx(bool factory, int mode) { return factory ? _factoryTx[mode] : _userTx[mode]; }
    const Tx& tx(bool factory, int mode) const
    {
        return factory ? _factoryTx[mode] : _userTx[mode];
    }
    bool compensated(bool factory, int mode) const
    {
        return _compensated[mode * 2 + (factory ? 1 : 0)];
    }
    void setCompensated(bool factory, int mode, bool on)
    {
        _compensated[mode * 2 + (factory ? 1 : 0)] = on;
    }
    void setTx(bool factory, const Vector& params, const Date& date, double t0, double t1, bool on,
               CameraMode mode);

    void decodeFactoryCam(const unsigned char* data, int camera, int mode);
    void decodeTx(const unsigned char* data, bool factory, int mode);
    void decodeSummed(const unsigned char* data, Vector& values, int n, const char* badLine);
    void encodeTx(unsigned char* data, bool factory, int mode) const;

    std::bitset<kBits> _initialized;
    bool _bDataCorrupted = false;
    std::uint16_t _nVersionId = 6;
    std::uint8_t _nProduct = 97;
    std::uint8_t _nHdwVersion = 0;
    std::uint32_t _camGUID[2][2] = {{0, 0}, {0, 0}};
    VideoCfg _videoCfg;
    std::bitset<32> _flags;
    Vector _vTemperatureCorrectionParams;
    Vector _vFactoryCamParams[2][2];  // by camera, mode
    Vector _vUserCamParams[2][2];
    Vector _vCamFilter[2];
    Tx _factoryTx[2];  // by mode
    Tx _userTx[2];
    Vector _vCalibVolume;
    Vector _vCCDTempCorr[2][2];
    std::bitset<4> _compensated;  // mode * 2 + 1 factory, mode * 2 user
    Date _lastUserAccess;
    std::uint16_t _nTrajChecksum = 0;
    std::uint16_t _residualChecksum[2] = {0, 0};
    std::uint32_t _residualSize[2] = {0, 0};
    std::vector<unsigned char> _residuals[2];
};

std::ostream& operator<<(std::ostream& out, const OisDataV5& data);
std::istream& operator>>(std::istream& in, OisDataV5& data);

}  // namespace osc
