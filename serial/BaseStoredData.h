#pragma once

#include <bitset>
#include <cstdint>
#include <iosfwd>

#include "library/processing/math/Vector.h"
#include "serial/Date.h"
#include "serial/VideoCfg.h"

namespace osc {

class BaseStoredDataOld;

// Items of the stored data of a camera base unit; each has a fixed size and a
// fixed byte offset in the unit's record. Of type int: the base unit's
// callbacks also carry the values of old-layout reads (27 + the old type).
enum BaseDataType : int {
    None = 0,
    AllData,
    VersionId,
    ProductHardwareId,
    CamGUIDs,
    CamsVideoCfg,
    BaseFlags,
    TemperatureCorrection,
    FactoryCam0IR,
    FactoryCam0Vis,
    FactoryCam1IR,
    FactoryCam1Vis,
    Cam0Filter,
    Cam1Filter,
    FactoryRigidTransfoIR,
    FactoryRigidTransfoVis,
    UserCam0IR,
    UserCam0Vis,
    UserCam1IR,
    UserCam1Vis,
    UserRigidTransfoIR,
    UserRigidTransfoVis,
    CalibVolume,
    Cam0IRCCDTempCorrection,
    Cam1IRCCDTempCorrection,
    Cam0VisCCDTempCorrection,
    Cam1VisCCDTempCorrection,
    TypeSz
};

// Host-side image of the record a camera base unit keeps in its memory, byte
// for byte little-endian. A value class; no lock: one thread at a time.
//
// Camera parameters are 15 values in full-image pixels, elements 2 and 3 an
// image position (x, y); user camera parameters are that position alone.
// Filter parameters are 5 values, elements 0 and 1 an image position.
// Region-of-interest coordinates of camera c are full-image coordinates minus
// (xStart, yStart) of the video configuration's roi entry c.
class BaseStoredData {
public:
    enum CameraId { Cam0 = 0, Cam1 = 1, CameraIdSz = 2 };
    enum CameraMode { IR = 0, Vis = 1, CameraModeSz = 2 };
    enum Flags { Flag0 = 0, FlagsSz = 1 };

    BaseStoredData();
    BaseStoredData(const BaseStoredData& other);
    BaseStoredData& operator=(const BaseStoredData& other);
    ~BaseStoredData();

    static unsigned int getOffset(BaseDataType type);
    static unsigned int getPacketSize(BaseDataType type);
    static unsigned short getClassVersionId();
    unsigned short buildClassVersionId() const;

    bool isInitialized(BaseDataType type) const;
    // Decodes one item (or all) from a buffer of getPacketSize(type) bytes and
    // marks it initialised. A checksum mismatch resets the item and sets the
    // corrupted flag; it never raises.
    void set(BaseDataType type, unsigned char* buffer);
    // Encodes one item (or all) into a buffer of getPacketSize(type) bytes;
    // reserved bytes are not written.
    void get(BaseDataType type, unsigned char* buffer) const;

    bool sameVersion() const;
    void validateData();
    bool areLoadedDataCorrupted() const;

    // Typed access. Every setter checks its arguments before it stores and
    // marks its item initialised; every getter refuses an item without data.
    void setVersionId(unsigned short versionId);
    unsigned short getVersionId() const;
    void setHdwVersion(unsigned char productCode, unsigned short hardwareVersion);
    void getHdwVersion(unsigned char& productCode, unsigned short& hardwareVersion) const;
    void setCamGUID(uint32_t first, uint32_t second, CameraId camera);
    void getCamGUID(uint32_t& first, uint32_t& second, CameraId camera) const;
    void setCamsVideoCfg(const VideoCfg& cfg);
    void getCamsVideoCfg(VideoCfg& cfg) const;
    void setTemperatureCorrectionParams(const Vector& params);
    void getTemperatureCorrectionParams(Vector& params) const;
    void setFlag(Flags flag, bool value);
    bool getFlag(Flags flag) const;

    void setFactoryCamParams(const Vector& params, CameraId camera, CameraMode mode);
    void getFactoryCamParams(Vector& params, CameraId camera, CameraMode mode) const;
    void setFactoryROICamParams(const Vector& params, CameraId camera, CameraMode mode);
    void getFactoryROICamParams(Vector& params, CameraId camera, CameraMode mode) const;
    void setUserCamParams(const Vector& params, CameraId camera, CameraMode mode);
    void getUserCamParams(Vector& params, CameraId camera, CameraMode mode) const;
    // From 15 parameters in ROI coordinates, keeps elements 2 and 3 (shifted
    // to full-image coordinates) as the user parameters.
    void setUserROICamParams(const Vector& params, CameraId camera, CameraMode mode);
    // The factory parameters with the user position in place of elements 2
    // and 3 when there is one, in ROI coordinates.
    void getUserROICamParams(Vector& params, CameraId camera, CameraMode mode) const;

    void setCamFilterParams(const Vector& params, CameraId camera);
    void getCamFilterParams(Vector& params, CameraId camera) const;
    void getROICamFilterParams(Vector& params, CameraId camera) const;
    void setCamCCDTempCorrectionParams(const Vector& params, CameraId camera, CameraMode mode);
    void getCamCCDTempCorrectionParams(Vector& params, CameraId camera, CameraMode mode) const;

    void setFactoryRigidTransfoParams(const Vector& params, const Date& date,
                                      double firstTemperature, double secondTemperature,
                                      bool tempCompensated, CameraMode mode);
    void getFactoryRigidTransfoParams(Vector& params, Date& date, double& firstTemperature,
                                      double& secondTemperature, bool& tempCompensated,
                                      CameraMode mode) const;
    void setUserRigidTransfoParams(const Vector& params, const Date& date, double firstTemperature,
                                   double secondTemperature, bool tempCompensated, CameraMode mode);
    void getUserRigidTransfoParams(Vector& params, Date& date, double& firstTemperature,
                                   double& secondTemperature, bool& tempCompensated,
                                   CameraMode mode) const;
    void setUserCalibVolumeParams(const Vector& params);
    void getUserCalibVolumeParams(Vector& params) const;

    // Migration from the old layout; a null record changes nothing, and so
    // does an old item outside 1..16 or one the old record does not hold.
    void initFrom(BaseStoredDataOld* old);
    void setFromOld(int oldItem, BaseStoredDataOld* old);

    // Stream form: the initialised items as a 32-bit word, then their packets.
    friend std::ostream& operator<<(std::ostream& os, const BaseStoredData& data);
    // A stream that ends early or fails leaves the record as it was, with the
    // stream's fail state set. A version of 3 or less raises.
    friend std::istream& operator>>(std::istream& is, BaseStoredData& data);

protected:
    static const unsigned short _nItemSize[TypeSz];
    static const unsigned short _classVersionId;

    void setVersionId(unsigned char* data);
    void getVersionId(unsigned char* data) const;
    void setProductHardwareId(unsigned char* data);
    void getProductHardwareId(unsigned char* data) const;
    void setCamGUIDs(unsigned char* data);
    void getCamGUIDs(unsigned char* data) const;
    void setCamsVideoCfg(unsigned char* data);
    void getCamsVideoCfg(unsigned char* data) const;
    void setFlags(unsigned char* data);
    void getFlags(unsigned char* data) const;
    void setTemperatureCorrectionParams(unsigned char* data);
    void getTemperatureCorrectionParams(unsigned char* data) const;
    void setCamParams(unsigned char* data, CameraId camera, CameraMode mode, bool factory);
    void getCamParams(unsigned char* data, CameraId camera, CameraMode mode, bool factory) const;
    void setCamFilterParams(unsigned char* data, CameraId camera);
    void getCamFilterParams(unsigned char* data, CameraId camera) const;
    void setRigidTransfoParams(unsigned char* data, CameraMode mode, bool factory);
    void getRigidTransfoParams(unsigned char* data, CameraMode mode, bool factory) const;
    void setCalibVolumeParams(unsigned char* data);
    void getCalibVolumeParams(unsigned char* data) const;
    void setCamCCDTempCorrectionParams(unsigned char* data, CameraId camera, CameraMode mode);
    void getCamCCDTempCorrectionParams(unsigned char* data, CameraId camera, CameraMode mode) const;

    static int getCameraBitSetIndex(CameraId camera, CameraMode mode, bool factory);
    static int getCCDBitSetIndex(CameraId camera, CameraMode mode);
    static int getTxBitSetIndex(CameraMode mode, bool factory);
    static int getTxIndex(CameraMode mode, bool factory);

private:
    void setItem(BaseDataType type, unsigned char* data);
    void getItem(BaseDataType type, unsigned char* data) const;
    // Calls visit(accessors, address...) with the set and get byte accessors
    // of the record an item type names and the camera, mode or factory set it
    // addresses; nothing for None, AllData and TypeSz.
    template <class Visit>
    static void routeItem(BaseDataType type, Visit&& visit);
    void markInitialized(BaseDataType type);
    bool hasItem(BaseDataType type) const;
    void checkVideoCfg() const;
    void setRigidTransfo(const Vector& params, const Date& date, double firstTemperature,
                         double secondTemperature, bool tempCompensated, CameraMode mode,
                         bool factory);
    void getRigidTransfo(Vector& params, Date& date, double& firstTemperature,
                         double& secondTemperature, bool& tempCompensated, CameraMode mode,
                         bool factory) const;
    void setFromOldVideoCfg(BaseStoredDataOld& old);

    std::bitset<25> _initialized;  // bit = item - 2
    bool _bCorrupted;
    unsigned short _nVersionId;
    unsigned char _nProductCode;
    unsigned char _nHardwareVersion;
    uint32_t _nGUIDFirst[2];   // by camera
    uint32_t _nGUIDSecond[2];  // by camera
    VideoCfg _videoCfg;
    std::bitset<32> _flags;
    Vector _temperatureCorrection;      // 4 conversion coefficients
    Vector _factoryCamParams[4];        // 15 each, camera * 2 + mode
    Vector _camFilterParams[2];         // 5 each, by camera
    Vector _factoryTx[2];               // 6 each, by mode
    Vector _userCamParams[4];           // 2 each, camera * 2 + mode
    Vector _userTx[2];                  // 6 each, by mode
    Vector _calibVolume;                // 10
    Vector _ccdTempCorrection[4];       // 10 each, camera * 2 + mode
    Date _factoryTxDate[2];             // by mode
    Date _userTxDate[2];                // by mode
    std::bitset<4> _txTempCompensated;  // bit mode * 2 + 1 factory, mode * 2 user
    double _factoryTxFirstTemp[2];
    double _factoryTxSecondTemp[2];
    double _userTxFirstTemp[2];
    double _userTxSecondTemp[2];
};

std::ostream& operator<<(std::ostream& os, const BaseStoredData& data);
std::istream& operator>>(std::istream& is, BaseStoredData& data);

}  // namespace osc
