#pragma once

#include <bitset>
#include <cstdint>
#include <iosfwd>

#include "library/processing/math/Vector.h"
#include "serial/Date.h"
#include "serial/VideoCfgOld.h"

namespace osc {

// Items of the old stored-data layout (record versions 1 to 3).
enum BaseDataTypeOld {
    AllDataOld = 1,
    VersionIdOld,
    Cam0IROld,
    Cam0VisOld,
    Cam0GUIDOld,
    Cam1IROld,
    Cam1VisOld,
    Cam1GUIDOld,
    RigidTransfoOld,
    LastCalibRTDateOld,
    RigidTransfoCorrectionOld,
    TemperatureCorrectionOld,
    CamsVideoCfgOld,
    CalibVolumeOld,
    Cam0FilterOld,
    Cam1FilterOld
};

// Old camera block: 30 parameters (15 infrared, then 15 visible), then the
// two halves of the camera identifier.
struct Camera {
    static constexpr int _nDataSize = 248;

    Vector params;
    uint32_t first;
    uint32_t second;

    Camera();
    Camera(const Camera& other);
    Camera& operator=(const Camera& other);
    ~Camera();

    void fromRawData(unsigned char* data);
    void toRawData(unsigned char* data) const;
};

// Host-side image of the old layout. A value class; no lock.
class BaseStoredDataOld {
public:
    static constexpr unsigned short _nVersionIdDataSize = 2;

    BaseStoredDataOld();
    BaseStoredDataOld(const BaseStoredDataOld& other);
    BaseStoredDataOld& operator=(const BaseStoredDataOld& other);
    ~BaseStoredDataOld();

    static unsigned int getOffset(BaseDataTypeOld type);
    static unsigned int getPacketSize(BaseDataTypeOld type);
    static unsigned short getClassVersionId();

    bool isInitialized(BaseDataTypeOld type) const;
    // Decodes one item (or all) and sets its flag. A sum that does not match
    // resets the values to zeros and is logged, never raised.
    void set(BaseDataTypeOld type, unsigned char* buffer);
    void get(BaseDataTypeOld type, unsigned char* buffer) const;

    void setVersionId(unsigned short versionId);
    unsigned short getVersionId() const;
    void setHdwVersion(unsigned char productCode, unsigned short hardwareVersion);
    void getHdwVersion(unsigned char& productCode, unsigned short& hardwareVersion);

    // 30 values: infrared (0-14), then visible (15-29).
    void setCam0Params(const Vector& params, uint32_t first, uint32_t second);
    void setCam1Params(const Vector& params, uint32_t first, uint32_t second);
    void getCam0Params(Vector& params, uint32_t& first, uint32_t& second);
    void getCam1Params(Vector& params, uint32_t& first, uint32_t& second);
    void setCam0IRParams(const Vector& params);
    void setCam1IRParams(const Vector& params);
    void setCam0VisParams(const Vector& params);
    void setCam1VisParams(const Vector& params);
    void getCam0IRParams(Vector& params);
    void getCam1IRParams(Vector& params);
    void getCam0VisParams(Vector& params);
    void getCam1VisParams(Vector& params);
    // The old record makes no region-of-interest conversion: these are the
    // operations above.
    void setROI0IRParams(const Vector& params);
    void setROI1IRParams(const Vector& params);
    void setROI0VisParams(const Vector& params);
    void setROI1VisParams(const Vector& params);
    void getROI0IRParams(Vector& params);
    void getROI1IRParams(Vector& params);
    void getROI0VisParams(Vector& params);
    void getROI1VisParams(Vector& params);
    void setUserStereoIRParams(unsigned char camera, const Vector& params);
    void getUserStereoIRParams(unsigned char camera, Vector& params);

    void setCam0GUID(uint32_t first, uint32_t second);
    void setCam1GUID(uint32_t first, uint32_t second);
    void getCam0GUID(uint32_t& first, uint32_t& second);
    void getCam1GUID(uint32_t& first, uint32_t& second);

    void setCamsVideoCfg(const VideoCfgOld& cfg);
    void getCamsVideoCfg(VideoCfgOld& cfg) const;

    void setRigidTransfoParams(const Vector& params);
    void getRigidTransfoParams(Vector& params);
    void setFactoryIRTx(const Vector& params);
    void getFactoryIRTx(Vector& params);
    void setCalibVolumeParams(const Vector& params);
    void getCalibVolumeParams(Vector& params);
    void setCam0FilterParams(const Vector& params);
    void setCam1FilterParams(const Vector& params);
    void getCam0FilterParams(Vector& params);
    void getCam1FilterParams(Vector& params);
    void setLastCalibRTDate(const Date& date);
    void getLastCalibRTDate(Date& date);
    void setRigidTransfoCorrectionParams(const Vector& params);
    void getRigidTransfoCorrectionParams(Vector& params);
    // A temperature, then 4 temperature conversion coefficients.
    void setTemperatureCorrectionParams(const Vector& params);
    void getTemperatureCorrectionParams(Vector& params);

    // Stream form: a 32-bit word of item bits, then the packets of the items
    // held. A stream that ends early or fails leaves the record as it was,
    // with the stream's fail state set.
    friend std::ostream& operator<<(std::ostream& os, const BaseStoredDataOld& data);
    friend std::istream& operator>>(std::istream& is, BaseStoredDataOld& data);

protected:
    static const unsigned short _classVersionId;

private:
    // Initialised flags, in the order of the record's fields.
    enum Flag {
        FVersion,
        FHardware,
        FCam0IR,
        FCam0Vis,
        FCam0GUID,
        FCam1IR,
        FCam1Vis,
        FCam1GUID,
        FRigidTransfo,
        FRigidTransfoCorrection,
        FTemperatureCorrection,
        FDate,
        FVideoCfg,
        FCalibVolume,
        FCam0Filter,
        FCam1Filter,
        FlagCount
    };
    static Flag flagOf(BaseDataTypeOld type);
    // Bits 0 to 14 of the stream word; the rest are ignored.
    static constexpr int kStreamBits = 15;
    static Flag streamFlag(int bit);

    void setItem(BaseDataTypeOld type, unsigned char* data);
    void getItem(BaseDataTypeOld type, unsigned char* data) const;
    void readCamera(int camera, unsigned char* data);
    void writeCamera(int camera, unsigned char* data) const;
    void readSummed(Vector& values, int count, unsigned char* data, const char* badSumLog);
    void setParams(Vector& target, const Vector& params, int size, Flag flag);
    void getParams(Vector& target, const Vector& source, Flag flag, const char* message) const;

    unsigned short _nVersionId;
    unsigned char _nProductCode;
    unsigned short _nHardwareVersion;
    Vector _irParams[2];   // 15 each, by camera
    Vector _visParams[2];  // 15 each, by camera
    uint32_t _nGUIDFirst[2];
    uint32_t _nGUIDSecond[2];
    Vector _rigidTransfo;            // 6
    Vector _calibVolume;             // 10
    Vector _filterParams[2];         // 5 each, by camera
    Vector _rigidTransfoCorrection;  // 18
    Vector _temperatureCorrection;   // 5
    Date _lastCalibRTDate;
    VideoCfgOld _videoCfg;
    std::bitset<FlagCount> _flags;
};

std::ostream& operator<<(std::ostream& os, const BaseStoredDataOld& data);
std::istream& operator>>(std::istream& is, BaseStoredDataOld& data);

}  // namespace osc
