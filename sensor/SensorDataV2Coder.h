#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "sensor/SensorDataCoder.h"

namespace talvik {

// Data categories of a second-generation camera memory, one packet each.
enum SensorDataCategory {
    SDC_VersionId = 0,
    SDC_ProductVersion = 1,
    SDC_HdwVersion = 2,
    SDC_SensorId = 3,
    SDC_StereoCamId = 4,
    SDC_OtherCamGUID = 5,
    SDC_CamVideoCfg = 6,
    SDC_CamIntrinsicFactory = 7,
    SDC_CamOpticalCenterUser = 8,
    SDC_CamFilterModel = 9,
    SDC_FactoryTx = 10,
    SDC_UserTx = 11,
    SDC_CalibVolume = 12,
    SDC_SensorFlags = 13,
    SDC_TempCorFuncParams = 14,
    SDC_TemperatureCompensation = 15,
    SDC_LastUserAccess = 16,
    SDC_TrajChecksum = 17,
    SDC_CamStrobeDurations = 18,
    SDC_WarpMeshChecksum = 19,
    SDC_WarpMeshMaps = 20
};
constexpr unsigned int kCategoryCount = 21;

using Bytes = std::vector<unsigned char>;

enum SerializationMode { SER_Save = 0, SER_Read = 1, SER_SaveDataSize = 2, SER_ReadDataSize = 3 };
enum DataType { DT_Data = 0, DT_DataSize = 1 };

// Coder of ONE camera's stored memory of the second generation: version id
// (bytes 0-1), size table (4 x c for categories 1 to 20), then the packets of
// categories 1 to 20 from byte 86 on. Camera 0's memory also holds the
// sensor's categories. Works through a queue of packet operations, one
// handler call at a time, and reads each category at most once. Writes
// versions 6 to 9, reads 6 and above.
class SensorDataV2Coder : public SensorDataCoder {
public:
    static constexpr unsigned short _nClassVersion = 9;
    static unsigned short getClassVersion() { return _nClassVersion; }

    SensorDataV2Coder();

    void onDataRed(bool ok, unsigned long offset, unsigned long size,
                   unsigned char* bytes) override;
    void onDataSaved(bool ok, unsigned long offset, unsigned long size,
                     unsigned char* bytes) override;
    void setOutputVersion(unsigned short version) override;
    // This coder's camera, whatever the index.
    const CamData& getCameraData(CamIdx idx) const override;
    void readVersion() override;
    void readAll() override;
    void saveUserTx(boost::array<double, 6> tx, double cam0Temperature, double cam1Temperature,
                    boost::array<double, 10> calibVolume, bool tempCompensated,
                    boost::tuples::tuple<double, double> cam0UserParam,
                    boost::tuples::tuple<double, double> cam1UserParam,
                    unsigned short trajChecksum) override;
    void save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1) override;
    void save(CamIdx idx, const CamData& data) override;
    void save(const SensorDesc& desc) override;

    // The camera of the head whose memory this is; it is then never read.
    void setStereoCamId(su::StereoCamId id);
    su::StereoCamId getStereoCamId() const;
    // Meshes already known for this camera: equal check values in memory
    // leave the meshes unread.
    void setKnownResiduals(const CamData& data);
    bool wereResidualLoaded() const { return _bMapsLoaded; }

protected:
    using Operation = std::pair<SerializationMode, SensorDataCategory>;

    void initStaticPacketSizes();
    unsigned int getPacketOffset(DataType type, SensorDataCategory c) const;
    unsigned int getPacketSz(DataType type, SensorDataCategory c) const;
    void processOperationsLeft();
    void read(SensorDataCategory c);
    void save(SensorDataCategory c, const SensorDesc& desc, const CamData& data);
    void readDataSize(SensorDataCategory c);
    void saveDataSize(SensorDataCategory c, unsigned int size);
    // Puts the size reads that a packet read needs in front of it; true
    // when one was added.
    bool readDataSizeIfNecessary(SensorDataCategory c);
    bool readDataOffsetIfNecessary(SensorDataCategory c);
    void addReadOpIfNecessary(SensorDataCategory c);
    // Decodes an answered read of the front operation (already taken off).
    void readRawData(const Operation& op, unsigned char* bytes, unsigned long size);

    void readVersionId(unsigned char* bytes);
    void readProductVersion(unsigned char* bytes);
    void readHdwVersion(unsigned char* bytes);
    void readSensorId(unsigned char* bytes);
    void readStereoCamId(unsigned char* bytes);
    void readOtherCamGUID(unsigned char* bytes);
    void readCamVideoCfg(unsigned char* bytes);
    void readCamIntrinsicFactory(unsigned char* bytes);
    void readCamOpticalCenterUser(unsigned char* bytes);
    void readCamFilterModel(unsigned char* bytes);
    void readTx(unsigned char* bytes, bool factory);
    void readCalibVolume(unsigned char* bytes);
    void readSensorFlags(unsigned char* bytes);
    void readTempCorFuncParams(unsigned char* bytes);
    void readTemperature3DCompensation(unsigned char* bytes);
    void readTemperatureCompensation(unsigned char* bytes);
    void readLastUserAccess(unsigned char* bytes);
    void readTrajChecksum(unsigned char* bytes);
    void readCamStrobeDurations(unsigned char* bytes);
    void readWarpMeshChecksum(unsigned char* bytes);
    void readWarpMeshMaps(unsigned char* bytes, unsigned int length);

    void saveVersionId(Bytes& out) const;
    void saveProductVersion(const SensorDesc& d, Bytes& out) const;
    void saveHdwVersion(const SensorDesc& d, Bytes& out) const;
    void saveSensorId(const SensorDesc& d, Bytes& out) const;
    void saveStereoCamId(Bytes& out) const;
    void saveOtherCamGUID(const SensorDesc& d, Bytes& out) const;
    void saveCamVideoCfg(const CamData& c, Bytes& out) const;
    void saveCamIntrinsicFactory(const CamData& c, Bytes& out) const;
    void saveCamOpticalCenterUser(const CamData& c, Bytes& out) const;
    void saveCamFilterModel(const CamData& c, Bytes& out) const;
    void saveTx(const SensorDesc& d, bool factory, Bytes& out) const;
    void saveCalibVolume(const SensorDesc& d, Bytes& out) const;
    void saveSensorFlags(const SensorDesc& d, Bytes& out) const;
    void saveTempCorFuncParams(const SensorDesc& d, Bytes& out) const;
    void saveTemperature3DCompensation(const SensorDesc& d, Bytes& out) const;
    void saveTemperatureCompensation(const CamData& c, Bytes& out) const;
    void saveLastUserAccess(const SensorDesc& d, Bytes& out) const;
    void saveTrajChecksum(const SensorDesc& d, Bytes& out) const;
    void saveCamStrobeDurations(const CamData& c, Bytes& out) const;
    void saveWarpMeshChecksum(const CamData& c, Bytes& out) const;
    void saveWarpMeshMaps(const CamData& c, Bytes& out) const;

private:
    // Which save is running, for its messages.
    enum SaveKind { SK_Desc, SK_CamData, SK_All, SK_UserTx };

    bool queueReads();
    void queueSave(SensorDataCategory c) { _operations.emplace_back(SER_Save, c); }
    void startSave(SaveKind kind);
    void failCoding();
    void runQueue();
    void endRead(bool ok);
    void endSave(bool ok);
    void takeDescription(const SensorDesc& desc, const char* logPrefix);
    void queueTrajChecksum(const char* logPrefix, bool withChecksum);
    unsigned int otherCamera() const { return _nStereoCamId == 0 ? 1u : 0u; }

    std::deque<Operation> _operations;
    std::bitset<kCategoryCount> _sizeKnown;
    std::vector<std::uint32_t> _packetSizes;
    std::bitset<kCategoryCount> _red;
    CamData _cameraData;
    std::int32_t _nStereoCamId = 2;
    bool _bMapsLoaded = false;
    std::uint16_t _nReadResChecksum = 0;
    std::uint16_t _nKnownResChecksum = 0;
    SensorDesc _pendingDesc;
    CamData _pendingCamData;
    // The queue belongs to a save (else to a read), and which one.
    bool _bSaving = false;
    SaveKind _eSaveKind = SK_All;
};

}  // namespace talvik
