/*
 * Stands in for sensors, probes and a temperature grabber, so that a test can check which calls
 * the manager makes and in what order. When FakeFactory makes a device, it passes on its own
 * Journal reference and keeps a pointer in a slot the test can reach. Through that slot the test
 * sets the answers or failures that come next. Receiver sits at the other end and keeps the
 * manager's events in a separate list. The devices write to the Journal even as they are
 * destroyed, so it must outlive them and the factory.
 */
#pragma once

// Scripted devices for the device manager: every call is recorded in one
// shared journal ("talvik.findDevice", "wandMk1.testDevice"...), and each
// device answers what the test sets. Tests that include this link GearHub.

#include <boost/shared_ptr.hpp>
#include <functional>
#include <string>
#include <vector>

#include "devices/gearhub/GearHubCB.h"
#include "devices/gearhub/GearHubFactory.h"
#include "devices/probe/ProbeDevices.h"
#include "platform/hwgate/TemperatureGrabber.h"
#include "platform/mishap/Error.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "sensor/SensorDevices.h"
#include "testing/ScriptedSensorCoder.h"

namespace ghtest {

using Journal = std::vector<std::string>;

// The enum value is the index into the table, so the texts must stay in the order of the
// enumerators and the value must be 0 to 2.
inline const char* sensorName(SensorDeviceTypes t)
{
    static const char* const names[] = {"eyeMk1", "talvik", "eyeMock"};
    return names[t];
}

inline const char* probeName(ProbeDeviceTypes t)
{
    static const char* const names[] = {"wandMk1", "wandGen2", "wandMock"};
    return names[t];
}

using FakeCoder = testsupport::ScriptedSensorCoder;

// No timer runs behind this grabber: starting and stopping flips the flag and writes an entry, and
// the temperatures stay as the test sets them.
class FakeGrabber : public TemperatureGrabber {
public:
    explicit FakeGrabber(Journal& journal) : _journal(journal) {}
    double temperature[2] = {20.0, 20.0};
    bool grabbing = false;
    void startGrab(unsigned long periodMs) override
    {
        _journal.push_back("grabber.startGrab " + std::to_string(periodMs));
        grabbing = true;
    }
    void stopGrab() override
    {
        _journal.push_back("grabber.stopGrab");
        grabbing = false;
    }
    bool isGrabbing() const override { return grabbing; }
    bool isTemperatureAvailable(unsigned int) const override { return true; }
    // camIdx indexes the two-place array directly, so it must be 0 or 1.
    double getTemperature(unsigned int camIdx) const override { return temperature[camIdx]; }

private:
    Journal& _journal;
};

class FakeSensor final : public SensorDevices {
public:
    FakeSensor(Journal& journal, SensorDeviceTypes type) : _journal(journal), _name(sensorName(type))
    {
    }
    // Runs when the last shared pointer goes. The factory's slot holds one too, so the entry comes
    // after that slot is emptied or refilled, not merely when the manager lets go.
    ~FakeSensor() { _journal.push_back(_name + ".destroyed"); }

    bool available = true;
    bool changed = false;
    // What initDevice raises, when not empty.
    std::string failInit;
    std::string failFind;

    // The entry tells whether a callback was already set at this moment: "talvik.initDevice cb"
    // with one, "talvik.initDevice" without. It is written before the throw, so a failed attempt
    // shows in the journal too.
    void initDevice() override
    {
        log(getCB() ? "initDevice cb" : "initDevice");
        if (!failInit.empty()) throw Error(__LINE__, __FILE__, failInit, nullptr, 40000);
    }
    void findDevice() override
    {
        log("findDevice");
        if (!failFind.empty()) throw Error(__LINE__, __FILE__, failFind, nullptr, 40000);
    }
    void resetDevice() override { log("resetDevice"); }
    void testDevice() override { log("testDevice"); }
    bool isDeviceAvailable() const override { return available; }
    // Journals the call, then runs the base version. The entry leaves out the value of on, so
    // switching on and off read alike; handleVideo does write it.
    void handleData(bool on) override
    {
        log("handleData");
        SensorDevices::handleData(on);
    }
    void handleTrig(bool on) override
    {
        log("handleTrig");
        SensorDevices::handleTrig(on);
    }
    void handleTemperature(bool on) override
    {
        log("handleTemperature");
        SensorDevices::handleTemperature(on);
    }
    void handleVideo(bool on, boost::shared_ptr<DeviceHandlerCB> cb) override
    {
        log(on ? "handleVideo 1" : "handleVideo 0");
        SensorDevices::handleVideo(on, cb);
    }
    void setVideoType(VideoServerType type) override
    {
        log("setVideoType " + std::to_string(type));
        SensorDevices::setVideoType(type);
    }
    // Without realVideo nothing is built and _bCreated is set by hand, so that the base class's
    // flag reads as created. With it, the base does the work.
    void createHandledHdw() override
    {
        log("createHandledHdw");
        if (realVideo) {
            SensorDevices::createHandledHdw();
        } else {
            _bCreated = true;
        }
    }
    void createGrabMaster(const SensorDesc& desc, const CamData& c0, const CamData& c1) override
    {
        log("createGrabMaster");
        if (realVideo) SensorDevices::createGrabMaster(desc, c0, c1);
    }
    void clearHdw() override
    {
        log("clearHdw");
        if (realVideo) SensorDevices::clearHdw();
    }
    void readAll() override { log("readAll"); }
    boost::shared_ptr<DataHandler> getDataHandler() override { return {}; }

    // The device found before was not this one.
    void setChanged(bool on) { setError(on ? DS_OtherHardware : DS_None); }
    void setCoder(boost::shared_ptr<SensorDataCoder> coder) { _pSensorDataCoder = coder; }
    void setGrabber(boost::shared_ptr<TemperatureGrabber> g) { _pTemperatureGrabber = g; }
    boost::shared_ptr<DeviceHandlerCB> videoCB() const { return _pVideoCB; }
    VideoServerType videoType() const { return _eVideoType; }
    // Base video part on the camera simulator (createHandledHdw and
    // createGrabMaster of the base run).
    bool realVideo = false;

private:
    void log(const std::string& what) { _journal.push_back(_name + "." + what); }
    Journal& _journal;
    std::string _name;
};

// Simpler than FakeSensor: createUIHandler and clearHdw go on to the base without a switch, and
// the data handler and coder queries answer empty or false without a journal entry.
class FakeProbe final : public ProbeDevices {
public:
    FakeProbe(Journal& journal, ProbeDeviceTypes type) : _journal(journal), _name(probeName(type)) {}
    ~FakeProbe() { _journal.push_back(_name + ".destroyed"); }

    std::string failFind;

    void initDevice() override { log("initDevice"); }
    void findDevice() override
    {
        log("findDevice");
        if (!failFind.empty()) throw Error(__LINE__, __FILE__, failFind, nullptr, 40000);
    }
    void resetDevice() override { log("resetDevice"); }
    void testDevice() override { log("testDevice"); }
    void createUIHandler() override
    {
        log("createUIHandler");
        ProbeDevices::createUIHandler();
    }
    void clearHdw() override
    {
        log("clearHdw");
        ProbeDevices::clearHdw();
    }
    void createDataHandler(unsigned long) override {}
    void clearDataHandler(unsigned long) override {}
    bool isDataHandlerKnown(unsigned long) const override { return false; }
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long) const override { return {}; }
    boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long) const override { return {}; }
    boost::shared_ptr<ProbeHandler> getProbeHandler() const override { return {}; }

private:
    void log(const std::string& what) { _journal.push_back(_name + "." + what); }
    Journal& _journal;
    std::string _name;
};

// Makes the fakes and keeps them in reach of the test.
class FakeFactory : public GearHubFactory {
public:
    explicit FakeFactory(Journal& journal) : _journal(journal) {}
    // Indexed by the enum value. A slot is null until its type is first made, and making the type
    // again replaces the pointer.
    boost::shared_ptr<FakeSensor> sensors[3];
    boost::shared_ptr<FakeProbe> probes[3];
    // Applied to each sensor made.
    bool realVideo = false;

    boost::shared_ptr<SensorDevices> makeSensorDevice(SensorDeviceTypes type) override
    {
        _journal.push_back(std::string("make ") + sensorName(type));
        // The new device is built before the slot lets go of the old one. If nothing else holds
        // the old one, a second make gives "make talvik" followed by "talvik.destroyed".
        sensors[type].reset(new FakeSensor(_journal, type));
        // Copied once, here: changing the factory's flag later leaves the sensors already made as
        // they are.
        sensors[type]->realVideo = realVideo;
        return sensors[type];
    }
    boost::shared_ptr<ProbeDevices> makeProbeDevice(ProbeDeviceTypes type) override
    {
        _journal.push_back(std::string("make ") + probeName(type));
        probes[type].reset(new FakeProbe(_journal, type));
        return probes[type];
    }
    // Records the numbers and leaves the device alone. The address is written as a number, not a
    // character: port 3 and address 16 give "eyeMk1.setParam 3 16".
    void setMk1Params(SensorDevices&, unsigned int port, unsigned char address) override
    {
        _journal.push_back("eyeMk1.setParam " + std::to_string(port) + " " +
                           std::to_string(address));
    }
    void handleParameters(ProbeDevices&, DirectorySettings&) override
    {
        _journal.push_back("wandGen2.handleParameters");
    }

private:
    Journal& _journal;
};

// Records the events in order.
class Receiver : public GearHubCB {
public:
    Journal events;
    // The event is stored before the hook runs, so a hook that looks at events finds this one
    // already at the end.
    void onSensorFound() override
    {
        events.push_back("sensorFound");
        onSensorSeen("sensorFound");
    }
    void onSensorFailed() override
    {
        events.push_back("sensorFailed");
        onSensorSeen("sensorFailed");
    }
    void onSensorDataKnown(bool known) override
    {
        events.push_back(known ? "dataKnown 1" : "dataKnown 0");
    }
    void onSensorDataSaved() override { events.push_back("dataSaved"); }
    void onSensorDataError() override { events.push_back("dataError"); }
    void onProbeStreamOpened(bool ok) override
    {
        events.push_back(ok ? "probeStream 1" : "probeStream 0");
    }
    void onVideoReady() override { events.push_back("videoReady"); }
    void onVideoFailed() override { events.push_back("videoFailed"); }
    void onImages(grabMaster::GrabParams& params, const ImageSample&, const ImageSample&) override
    {
        events.push_back("images");
        onImagesSeen(params);
    }
    // Starts as a function that does nothing, because onImages calls it without a test: an empty
    // std::function would throw std::bad_function_call.
    std::function<void(grabMaster::GrabParams&)> onImagesSeen = [](grabMaster::GrabParams&) {};
    // Called as the sensor is found or fails, before anything else runs.
    std::function<void(const std::string&)> onSensorSeen = [](const std::string&) {};
};

}  // namespace ghtest
