#pragma once

#include <string>

#include "sensor/SensorDataCoder.h"

// Coder of a simulated sensor, whose stored data live in one stream (the
// stream form of the newer base record; streams of the oldest record are
// read too) read and written in one piece through the data handler. Every
// save rewrites the whole stream. Input version 2 after a newer stream, 1
// after an oldest one; partial saves need the output version to match.
class SensorDataSimuCoder : public SensorDataCoder {
public:
    static constexpr unsigned short _nClassVersion = 2;

    SensorDataSimuCoder();

    void setOutputVersion(unsigned short version) override;
    // Always refused: the stream has no version of its own to read.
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

protected:
    // The three objects as a stream of the newer record; false (logged) when
    // they cannot be coded.
    bool codeStream(const SensorDesc& desc, const CamData& cam0, const CamData& cam1,
                    std::string& out);
    // Replaces the held records with those of the stream; false (logged, the
    // held records unchanged, the input version unknown) when it is neither
    // record's stream or does not convert.
    bool decodeStream(const std::string& stream);
};
