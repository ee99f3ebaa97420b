/*
 * Gives tests a simulated base with a connected master and turns what reaches the user side into
 * lines of text that can be compared in order. SetUp connects the base before installing the
 * callback, so the log starts with the probes' own events. knownProbe then registers a probe,
 * whose initialisation hook hands it the shared record and the sequence recorder. Both recorders
 * write through references into vectors of the fixture, and TearDown detaches the callback before
 * it removes the probes, the base and the link.
 */
#pragma once

// Probes behind master base 0 of the simulator on "COM1", reached through the
// registries, on the manual clock: a small concrete probe record, a recorder
// of the probe registry's callbacks and of a commander's sequences.

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "serial/CmdSerializer.h"
#include "serial/OEBaseServer.h"
#include "serial/OProbeServer.h"
#include "serial/OmbrelEyesBase.h"
#include "serial/OmbrelProbeBase.h"
#include "serial/ProbeStoredData.h"
#include "serial/SerialComManager.h"
#include "serial/tests/SerializerOnSim.h"

namespace probetest {

// A probe record of the tests' own: item 1 the version block (offset 0, 8
// bytes), item 2 a 32-bit length (offset 8), item 3 an 8-character name
// (offset 12); message m at 300 + 12 m.
class TestProbeRecord : public osc::ProbeStoredData {
public:
    enum Item { Version = 1, Length = 2, Name = 3 };

    TestProbeRecord() = default;
    // The base constructor cannot reach this class's copy() override, because the derived part
    // does not exist yet, so the own fields are copied here.
    TestProbeRecord(const TestProbeRecord& other) : osc::ProbeStoredData(other) { copyOwn(other); }
    // Assigns no own field itself: they travel through the copy() override when the base operator
    // calls it.
    TestProbeRecord& operator=(const TestProbeRecord& other)
    {
        osc::ProbeStoredData::operator=(other);
        return *this;
    }

    void handlePhysicalAddress(unsigned short address) override { physical = address; }
    bool isConnected() const override { return connected; }
    unsigned short getMessageAddress(int message) const override
    {
        return static_cast<unsigned short>(300 + 12 * message);
    }
    // An item other than Length and Name falls back to offset 0, and below to a size of 8, the
    // values of Version.
    unsigned int getOffset(int item) const override { return item == Name ? 12 : item == Length ? 8 : 0; }
    unsigned int getPacketSize(int item) const override { return item == Length ? 4 : 8; }
    void set(int item, unsigned char* bytes) override
    {
        if (item == Version) setVersionRaw(bytes);
        // Low byte first: 0x10 0x27 0 0 gives 0x2710, or 10000. The top byte is widened to an
        // unsigned type before its shift, since 128 or more shifted by 24 would not fit a signed
        // int.
        if (item == Length)
            length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
        if (item == Name) name.assign(reinterpret_cast<const char*>(bytes), 8);
    }
    void get(int item, unsigned char* bytes) const override
    {
        if (item == Version) getVersionRaw(bytes);
        if (item == Length)
            for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(length >> (8 * i));
        if (item == Name) {
            // A short name is padded with spaces and a long one cut at 8. The padding is not
            // removed by set(), so "AB" comes back as "AB" and six spaces.
            std::memset(bytes, ' ', 8);
            std::memcpy(bytes, name.data(), name.size() < 8 ? name.size() : 8);
        }
    }

    std::uint32_t length = 0;
    std::string name;
    bool connected = true;
    unsigned short physical = 0;

protected:
    void copy(const osc::ProbeStoredData& other) override
    {
        osc::ProbeStoredData::copy(other);
        // A record of another type passes the base part alone and leaves the own fields as they
        // were.
        if (const auto* own = dynamic_cast<const TestProbeRecord*>(&other)) copyOwn(*own);
    }

private:
    void copyOwn(const TestProbeRecord& other)
    {
        length = other.length;
        name = other.name;
        connected = other.connected;
        physical = other.physical;
    }
};

// Every call of the registry's callbacks, in order, as text ("wakeUp 3 1").
class ProbeEvents : public OPServerCB {
public:
    explicit ProbeEvents(std::vector<std::string>& calls) : _calls(calls) {}
    bool isValid(unsigned char a) override
    {
        add("isValid", a);
        return valid.count(a) != 0;
    }
    void onReleaseButton(unsigned char a) override { add("release", a); }
    void onPrevButton(unsigned char a) override { add("prev", a); }
    void onNextButton(unsigned char a) override { add("next", a); }
    void onUnknownButton(unsigned char a) override { add("unknown", a); }
    void onButtonEventClick(unsigned char a, unsigned short b) override { add("click", a, b); }
    void onButtonEventLongPress(unsigned char a, unsigned short b) override { add("long", a, b); }
    void onButtonEventReleasePress(unsigned char a, unsigned short b) override
    {
        add("releasePress", a, b);
    }
    void onDefineInitSequence(unsigned char a) override
    {
        add("define", a);
        // The call is recorded before the hook runs, so it stays in the list even if the hook
        // throws.
        if (define) define(a);
    }
    void onInitialize(unsigned char a) override
    {
        add("initialize", a);
        if (initialize) initialize(a);
    }
    void onWakeUp(unsigned char a, bool connected) override { add("wakeUp", a, connected); }
    void onShutdown(unsigned char a) override { add("shutdown", a); }
    void onNoProbeFound() override { _calls.push_back("noProbeFound"); }

    std::set<unsigned char> valid;  // addresses isValid answers true for
    std::function<void(unsigned char)> define, initialize;

private:
    // The parentheses build a std::string first; joining the two character pointers directly would
    // not compile.
    void add(const char* what, unsigned a) { _calls.push_back(what + (" " + std::to_string(a))); }
    void add(const char* what, unsigned a, unsigned b)
    {
        _calls.push_back(what + (" " + std::to_string(a)) + " " + std::to_string(b));
    }
    std::vector<std::string>& _calls;
};

// The sequences of a commander that reach its user ("success -47 0").
class SequenceRecorder : public OmbrelBaseCommanderCB {
public:
    explicit SequenceRecorder(std::vector<std::string>& calls) : _calls(calls) {}
    void onCmdSuccessful(int id, int value) override
    {
        _calls.push_back("success " + std::to_string(id) + " " + std::to_string(value));
    }
    void onConnectionError(int id, int value) override
    {
        _calls.push_back("error " + std::to_string(id) + " " + std::to_string(value));
    }

private:
    std::vector<std::string>& _calls;
};

using serializertest::serializer;

// Base 0 on "COM1" is the connected master; no probe is registered at first.
class ProbeOnSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oeBaseServer().reset("COM1");
        base = &oeBaseServer().createBase(0);
        base->setBaseMaster();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(base->isBaseConnected());
        events.reset(new ProbeEvents(calls));
        oprobeServer().setCallback(events);
    }
    // Pending commands end first. The probes are listed before being destroyed, so the loop does
    // not walk the registry while it shrinks, and the base they talk through goes after them.
    void TearDown() override
    {
        EXPECT_TRUE(settled());
        oprobeServer().clearCB();
        std::list<unsigned char> probes;
        oprobeServer().getListBases(probes);
        for (unsigned char a : probes) oprobeServer().destroyBase(a);
        oeBaseServer().destroyBase(0);
        serializertest::closeLink();
    }
    static bool settled() { return serializertest::settled(); }
    // Lets `count` host frames in a row go unanswered, each after its wait.
    bool silence(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            // Counted anew in each round, so a frame sent before the round began is not taken for
            // the awaited one; the clock moves once the new frame is out.
            const std::size_t before = sim.frames().size();
            if (!win::pumpMessagesUntil([&] { return sim.frames().size() > before; })) return false;
            clock.advance(200);
        }
        return true;
    }
    // Only the probes listed are present.
    void onlyProbes(std::initializer_list<std::uint8_t> present)
    {
        for (std::uint8_t p = 0; p < 8; ++p) sim.setProbePresent(p, false);
        for (std::uint8_t p : present) sim.setProbePresent(p, true);
    }
    // A probe registered at `address`, known, with a connected test record.
    boost::shared_ptr<OmbrelProbeBase> knownProbe(unsigned char address, std::uint16_t physical)
    {
        // Written before createBase, because initialisation reads this word as the physical
        // address.
        sim.setMemoryWord(0, address, 0, physical);
        // Replaces a hook set earlier by the test and is cleared again below, so a test that needs
        // its own hook must set it after this call. Each probe made here shares the one record.
        events->initialize = [this](unsigned char a) {
            oprobeServer().getBase(a, false)->setProbeStoredData(record);
            oprobeServer().getBase(a, false)->setUserCB(user);
        };
        oprobeServer().createBase(address);
        EXPECT_TRUE(settled());
        events->initialize = nullptr;
        return oprobeServer().getBase(address, false);
    }

    timekeep::ManualClock clock;
    basesim::BaseUnitSim sim{"COM1"};
    OmbrelEyesBase* base = nullptr;
    std::vector<std::string> calls;
    // Declared after calls, which it refers to, so the list outlives the fixture's hold on it.
    boost::shared_ptr<ProbeEvents> events;
    boost::shared_ptr<TestProbeRecord> record{new TestProbeRecord};
    std::vector<std::string> sequences;
    boost::shared_ptr<SequenceRecorder> user{new SequenceRecorder(sequences)};
};

}  // namespace probetest
