#pragma once

// Camera base unit commanders of the registry on "COM1", bound to the
// base-unit simulator, on the manual clock, with a recorder of their reports.

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/timekeep/Clock.h"
#include "serial/CmdSerializer.h"
#include "serial/OEBaseServer.h"
#include "serial/OmbrelEyesBase.h"
#include "serial/SerialComManager.h"
#include "serial/tests/SerializerOnSim.h"

namespace eyestest {

using serializertest::Report;
using serializertest::serializer;

class Recorder : public OmbrelEyesBaseCB {
public:
    explicit Recorder(std::vector<Report>& reports) : _reports(reports) {}
    using OmbrelEyesBaseCB::onCmdSuccessful;
    using OmbrelEyesBaseCB::onConnectionError;
    void onCmdSuccessful(int id, osc::BaseDataType value) override
    {
        _reports.push_back({"success", id, static_cast<int>(value)});
    }
    void onConnectionError(int id, osc::BaseDataType value) override
    {
        _reports.push_back({"error", id, static_cast<int>(value)});
    }
    void onHardwareReset() override { _reports.push_back({"hardwareReset", 0, 0}); }

private:
    std::vector<Report>& _reports;
};

// Status register words as a unit stores them.
constexpr std::uint16_t kAlways = 0x8000, kNotOneShot = 1 << 1, kMaster = 1 << 3,
                        kMeasure = 1 << 6, kRadio = 1 << 10, kInterruption = 1 << 11;

class EyesOnSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oeBaseServer().reset("COM1");
        base = &oeBaseServer().createBase(0);
        base->setEventsCB(new Recorder(reports));
    }
    void TearDown() override
    {
        EXPECT_TRUE(settled());
        std::list<unsigned char> all;
        oeBaseServer().getListBases(all);
        for (unsigned char a : all) oeBaseServer().destroyBase(a);
        serializertest::closeLink();
    }
    static bool settled() { return serializertest::settled(); }
    // A unit's configuration words.
    void configure(std::uint8_t unit, std::uint16_t physical, std::uint8_t rx, std::uint8_t tx,
                   std::uint16_t status, std::uint16_t country, std::uint16_t widthWord,
                   std::uint16_t periodWord)
    {
        sim.setMemoryWord(1, unit, 0, physical);
        sim.setMemoryWord(1, unit, 2, static_cast<std::uint16_t>(rx << 4 | tx));
        sim.setMemoryWord(1, unit, 6, status);
        sim.setMemoryWord(1, unit, 16, country);
        sim.setMemoryWord(1, unit, 48, widthWord);
        sim.setMemoryWord(1, unit, 50, periodWord);
    }
    // Connection, reset and status, as a device starts a unit.
    void start(OmbrelEyesBase& unit)
    {
        unit.requestConnection();
        unit.softwareReset();
        unit.requestStatus();
        ASSERT_TRUE(settled());
    }
    // The host frames that wrote word `address` of the base side, their data.
    std::vector<std::uint16_t> writesOf(std::uint16_t address) const
    {
        std::vector<std::uint16_t> data;
        for (const auto& f : sim.frames())
            if (f.system == 1 && f.layout == 'B' && !f.read && f.memoryAddress == address)
                data.push_back(f.data);
        return data;
    }

    timekeep::ManualClock clock;
    basesim::BaseUnitSim sim{"COM1"};
    OmbrelEyesBase* base = nullptr;
    std::vector<Report> reports;
};

}  // namespace eyestest
