#pragma once

#include <bitset>
#include <boost/shared_ptr.hpp>
#include <functional>
#include <string>

#include "comm/doortalk/OAData.h"
#include "comm/oadi/CommServer.h"
#include "devices/gearhub/GearHubCB.h"
#include "devices/gearhub/GearHubTypes.h"
#include "platform/win/WinTypes.h"

class AppSettings;
class GearHub;
class GearHubFactory;
class LogDlg;
class OACtrl;
class OisSettings;
class RBProbe;
namespace ows {
class OwadServer;
}
namespace oisa {
class OAForUDoorCoder;
}

// Hands every device event of the device manager to the central controller.
class OSPDevicesCB : public GearHubCB {
public:
    void setCore(boost::shared_ptr<OACtrl> core) { _core = std::move(core); }
    void clearCore() { _core.reset(); }

    void onSensorFound() override;
    void onSensorFailed() override;
    void onSensorDataKnown(bool known) override;
    void onSensorDataSaved() override;
    void onSensorDataError() override;
    void onProbeStreamOpened(bool ok) override;
    void onVideoReady() override;
    void onVideoFailed() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& img0,
                  const ImageSample& img1) override;

private:
    boost::shared_ptr<OACtrl> _core;
};

// The TCP server's connection events: ignored.
class OAOwadServerCB : public oadi::CommServerCB {
public:
    void onClientConnection(bool, int, const std::string&) override {}
    void onClientDisconnection(int, const std::string&) override {}
};

// The tracker server as one object: the settings, the language texts, the
// session logs and the usage history, the probe model, the device manager,
// the TCP server with the application-control service and the central
// controller, made in that order and taken down in reverse. The devices
// start when the server program calls initHWCB, through the timer that
// startLater arms. Server main thread only.
//
// givenOptions: bit 0 language, 1 serial port, 2 TCP port, 3 sensor
// address, 4 hardware letters.
class Conductor {
public:
    Conductor(const std::string& version, const std::string& build, std::bitset<5> givenOptions,
              std::string& language, unsigned int& serialPort, unsigned int& commPort,
              unsigned int& sensorId, std::string& hardware, std::function<void()> startLater);
    ~Conductor();
    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    void initHWCB();
    void resetHardware();
    void terminate();
    void killMainAction(OAData::Actions action);
    void setShutdownFunction(std::function<void()> function);
    void setConsole(boost::shared_ptr<LogDlg> console);
    win::HWND getCommHwnd() const { return commHwnd; }
    void closeClientConnections();

    // The factory of the device objects of the next Conductor's device
    // manager; empty for the built-in variants.
    static void setDeviceFactory(boost::shared_ptr<GearHubFactory> factory);

    // For the server program and the tests.
    boost::shared_ptr<OACtrl> getController() const { return controller; }
    boost::shared_ptr<GearHub> getDevices() const { return devices; }
    boost::shared_ptr<RBProbe> getProbe() const { return probe; }
    boost::shared_ptr<AppSettings> getAppSettings() const { return settings; }
    unsigned short getListenPort() const;
    // The seven device codes in the order of the hardware letters.
    std::string deviceCodes() const;

protected:
    bool initHardware(const OisSettings& ois);
    void stopHWCB();
    void stopHardware();

private:
    // Undoes the steps of a constructor that failed after the history start.
    void abandon();

    boost::shared_ptr<AppSettings> settings;
    boost::shared_ptr<RBProbe> probe;
    boost::shared_ptr<GearHub> devices;
    boost::shared_ptr<ows::OwadServer> server;
    boost::shared_ptr<oisa::OAForUDoorCoder> oaCoder;
    boost::shared_ptr<OACtrl> controller;
    win::HWND commHwnd = nullptr;
    SensorDeviceTypes sensorDataType = SDTTalvik;
    SensorDeviceTypes sensorTempType = SDTTalvik;
    SensorDeviceTypes sensorTrigType = SDTTalvik;
    SensorDeviceTypes videoSensorType = SDTTalvik;
    VideoDeviceTypes videoType = VDTFlyCap;
    ProbeDeviceTypes probeDataType = PDTTalvik;
    ProbeDeviceTypes probeUIType = PDTTalvik;
};
