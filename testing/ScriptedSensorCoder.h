#pragma once

// A sensor data coder whose records the test sets; it counts the reads asked
// for and answers nothing by itself. Tests that include this link Sensor.

#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"

namespace testsupport {

class ScriptedSensorCoder : public SensorDataCoder {
public:
    int reads = 0;
    void setRecords(const SensorDesc& d, const CamData& c0, const CamData& c1)
    {
        _sensorDesc = d;
        _camData[0] = c0;
        _camData[1] = c1;
    }
    void onDataRed(bool, unsigned long, unsigned long, unsigned char*) override {}
    void onDataSaved(bool, unsigned long, unsigned long, unsigned char*) override {}
    void readVersion() override {}
    void readAll() override { ++reads; }
    void saveUserTx(boost::array<double, 6>, double, double, boost::array<double, 10>, bool,
                    boost::tuples::tuple<double, double>, boost::tuples::tuple<double, double>,
                    unsigned short) override
    {
    }
    void save(const SensorDesc&, const CamData&, const CamData&) override {}
    void save(CamIdx, const CamData&) override {}
    void save(const SensorDesc&) override {}
};

}  // namespace testsupport
