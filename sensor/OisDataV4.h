#pragma once

#include <cstdint>
#include <iosfwd>

#include "library/processing/math/Vector.h"
#include "serial/Date.h"
#include "serial/VideoCfgOld.h"

class SensorDesc;
class CamData;

namespace osc {

// Stored data of a stereo sensor in the oldest layout of the camera base
// unit (data version 4): one 928-byte block of little-endian packets, one
// per base data type. Errors are raised as Error "OisDataV4" on "Sensor".
class OisDataV4 {
public:
    enum BaseDataType {
        All = 1,
        VersionId,
        Cam0IRParams,
        Cam0VisParams,
        Cam0GUID,
        Cam1IRParams,
        Cam1VisParams,
        Cam1GUID,
        RigidTransfoParams,
        LastCalibRTDate,
        RigidTransfoCorrectionParams,
        TemperatureCorrectionParams,
        CamsVideoCfg,
        CalibVolumeParams,
        Cam0FilterParams,
        Cam1FilterParams
    };

    OisDataV4();

    static unsigned int getOffset(BaseDataType type);
    static unsigned int getPacketSize(BaseDataType type);

    // For All: every type but the correction and the video configuration.
    bool isInitialized(BaseDataType type) const;
    // Decodes one packet (or the block) and marks what it decoded.
    void set(BaseDataType type, const unsigned char* data);
    // Encodes one packet (or the block); a type not initialized raises.
    void get(BaseDataType type, unsigned char* data) const;

    unsigned short getVersionId() const;
    const Vector& getCam0IRParams() const;
    const Vector& getCam1IRParams() const;
    const Vector& getCam0VisParams() const;
    const Vector& getCam1VisParams() const;
    void getCam0GUID(std::uint32_t& first, std::uint32_t& second) const;
    void getCam1GUID(std::uint32_t& first, std::uint32_t& second) const;
    const VideoCfgOld& getCamsVideoCfg() const;
    const Vector& getRigidTransfoParams() const;
    const Vector& getCalibVolumeParams() const;
    const Vector& getCam0FilterParams() const;
    const Vector& getCam1FilterParams() const;
    const Date& getLastCalibRTDate() const;
    const Vector& getTemperatureCorrectionParams() const;

    // Decodes the packets of a run read from the base unit at offset and
    // converts each into the data model; mismatches are logged. Always false.
    static bool set(unsigned int offset, unsigned int length, const unsigned char* data,
                    SensorDesc& desc, CamData& cam0, CamData& cam1);
    void toSensorData(BaseDataType type, SensorDesc& desc, CamData& cam0, CamData& cam1) const;
    void fromSensorData(BaseDataType type, const SensorDesc& desc, const CamData& cam0,
                        const CamData& cam1);

    // Stream form: a flags word, then the packets of the types it marks.
    friend std::ostream& operator<<(std::ostream& out, const OisDataV4& data);
    // A short stream, or one of an unreadable version, raises and leaves the
    // record as it was.
    friend std::istream& operator>>(std::istream& in, OisDataV4& data);

private:
    static constexpr int kTypeCount = Cam1FilterParams + 1;

    bool flag(BaseDataType type) const { return _bInitialized[type]; }
    void decodeSummed(const unsigned char* data, Vector& values, int n, const char* badLine);

    std::uint16_t _nVersionId = 3;
    std::uint8_t _nProduct = 97;
    std::uint16_t _nHdwVersion = 436;
    Vector _vCam0IRParams;
    Vector _vCam0VisParams;
    std::uint32_t _cam0GUID[2] = {0, 0};
    Vector _vCam1IRParams;
    Vector _vCam1VisParams;
    std::uint32_t _cam1GUID[2] = {0, 0};
    Vector _vRigidTransfoParams;
    Vector _vCalibVolumeParams;
    Vector _vCam0FilterParams;
    Vector _vCam1FilterParams;
    Vector _vRigidTransfoCorrectionParams;
    Vector _vTemperatureCorrectionParams;
    Date _lastCalibRTDate;
    VideoCfgOld _videoCfg;
    bool _bInitialized[kTypeCount] = {};  // by type, VersionId on
};

std::ostream& operator<<(std::ostream& out, const OisDataV4& data);
std::istream& operator>>(std::istream& in, OisDataV4& data);

}  // namespace osc
