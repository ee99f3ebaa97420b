#pragma once

#include <cstdint>

#include "sensor/SensorDataCoder.h"

// Coder of the first-generation sensor, whose stored data live in the camera
// base unit as one record of data version 4 (oldest layout) or 5 and 6
// (newer layout). A read takes the version (2 bytes at 0), then the whole
// record; a save writes the packets it changes, each at its own offset, and
// reports once after the last answer. Saves need the data read first, in
// the output version (setOutputVersion: 4 or 5), unless everything is saved.
class SensorDataV1Coder : public SensorDataCoder {
public:
    static constexpr unsigned short _nClassVersion = 5;

    SensorDataV1Coder();

    static unsigned short getClassVersion() { return _nClassVersion; }

    void setOutputVersion(unsigned short version) override;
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

    void onDataRed(bool ok, unsigned long offset, unsigned long size,
                   unsigned char* bytes) override;
    void onDataSaved(bool ok, unsigned long offset, unsigned long size,
                     unsigned char* bytes) override;

private:
    enum class SaveKind { Desc, Cam, All, UserTx };

    // Starts the read of the whole record; false when none was started (a
    // version this coder does not read), which is reported at once unless
    // chained.
    bool startReadAll(bool chained);
    // Codes the packets of a save and writes them; a coding failure ends the
    // save with onSaved(false).
    void writeSave(SaveKind kind, unsigned int version, const SensorDesc& desc, const CamData& cam0,
                   const CamData& cam1, int camera);
    void decodeRun(unsigned int version, unsigned long offset, unsigned long size,
                   const unsigned char* bytes, SensorDesc& desc, CamData& cam0, CamData& cam1,
                   const char* refusal) const;
};
