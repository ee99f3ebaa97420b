/*
 * Assembles the server from settings, survey session, device hub, probe, network server and
 * controller, and takes it apart again. The constructor lays the launch options over the stored
 * OIS group, opens the session and the use history, configures the devices, and connects the coder
 * and controller before the server starts listening. The hardware itself is created later by
 * initHWCB, which also routes device and probe events to the controller. stopHardware and stopHWCB
 * undo those links, and the destructor does so in a fixed order before it releases the shared
 * objects.
 */
#include "server/conductor/Conductor.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/make_shared.hpp>
#include <iomanip>
#include <memory>
#include <sstream>

#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/netlink/OwadServer.h"
#include "devices/gearhub/GearHub.h"
#include "devices/gearhub/GearHubFactory.h"
#include "platform/hwgate/ProbeHandler.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBProbe.h"
#include "sensor/SensorDevices.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "settings/LogSettings.h"
#include "settings/OisSettings.h"
#include "settings/SurveySettings.h"
#include "support/lang/TxtData.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "Conductor"

// These handlers pass device events straight to the controller without testing _core, so setCore
// has to be called before the receiver is given to the device hub.
void OSPDevicesCB::onSensorFound() { _core->onSensorFound(); }
void OSPDevicesCB::onSensorFailed() { _core->onSensorFailed(); }
void OSPDevicesCB::onSensorDataKnown(bool known) { _core->onSensorDataKnown(known); }
void OSPDevicesCB::onSensorDataSaved() { _core->onSensorDataSaved(); }
void OSPDevicesCB::onSensorDataError() { _core->onSensorDataError(); }
void OSPDevicesCB::onProbeStreamOpened(bool ok) { _core->onProbeStreamOpened(ok); }
void OSPDevicesCB::onVideoReady() { _core->onVideoReady(); }
void OSPDevicesCB::onVideoFailed() { _core->onVideoFailed(); }
void OSPDevicesCB::onImages(grabMaster::GrabParams& params, const ImageSample& img0,
                            const ImageSample& img1)
{
    _core->onImages(params, img0, img1);
}

namespace {

boost::shared_ptr<GearHubFactory>& deviceFactory()
{
    // A static inside a function exists from its first use, so a factory can be set before any
    // Conductor is built.
    static boost::shared_ptr<GearHubFactory> factory;
    return factory;
}

// One hardware letter: F, V, (A,) S, else the fallback.
int hardwareCode(char c, int a, int s, int other)
{
    // The numbers for A and S are parameters because the device enumerations differ: A is 1 for
    // the sensor types, 2 for the video type and 3 for the probe types.
    switch (c) {
    case 'F': return 0;
    case 'V': return 1;
    case 'A': return a;
    case 'S': return s;
    default: return other;
    }
}

// The stored mapping of an enumeration's numbers, reached through a function
// so that the shared pointer's deleter never runs a destroyed controller.
template <class T, class B>
std::shared_ptr<T> stdShare(const boost::shared_ptr<B>& p)
{
    // The deleter deletes nothing; it holds a copy of the boost pointer. The object therefore
    // lives until the last owner of either kind lets go.
    return std::shared_ptr<T>(p.get(), [keep = p](T*) {});
}

}  // namespace

// Takes effect for a Conductor constructed afterwards, as initHardware reads the factory once. An
// empty pointer brings back the default GearHub.
void Conductor::setDeviceFactory(boost::shared_ptr<GearHubFactory> factory)
{
    deviceFactory() = std::move(factory);
}

Conductor::Conductor(const std::string& version, const std::string& build,
                     std::bitset<5> givenOptions, std::string& language, unsigned int& serialPort,
                     unsigned int& commPort, unsigned int& sensorId, std::string& hardware,
                     std::function<void()> startLater)
{
    // Comes first because the text root, the survey folder, the log levels and the hardware
    // parameters are all read from it.
    settings = boost::make_shared<AppSettings>("Korvo", version, build);

    OisSettings ois;
    settings->getSettings(OAData::SETTINGS_OIS, &ois);
    // Bits 0 to 3 say which launch values were really given; the others keep their stored setting.
    // The sensor id is cut to its low 8 bits, so 300 becomes 44.
    if (givenOptions[0]) ois._sLanguage = language;
    if (givenOptions[1]) ois._nSerialPort = serialPort;
    if (givenOptions[2]) ois._nCommPort = commPort;
    if (givenOptions[3]) ois._nSensorId = static_cast<std::uint8_t>(sensorId & 0xff);

    // Needs at least seven letters, one per device; a shorter string is ignored as a whole, and
    // letters after the seventh are not read. For example "FVASFAS" gives 0, 1, 1, 2 for the three
    // sensor roles and the video sensor, 0 for video, then 3 and 2 for probe data and probe UI.
    if (givenOptions[4] && hardware.size() >= 7) {
        const char* h = hardware.c_str();
        sensorDataType = static_cast<SensorDeviceTypes>(hardwareCode(h[0], 1, 2, 1));
        sensorTempType = static_cast<SensorDeviceTypes>(hardwareCode(h[1], 1, 2, 1));
        sensorTrigType = static_cast<SensorDeviceTypes>(hardwareCode(h[2], 1, 2, 1));
        videoSensorType = static_cast<SensorDeviceTypes>(hardwareCode(h[3], 1, 2, 1));
        videoType = static_cast<VideoDeviceTypes>(hardwareCode(h[4], 2, 3, 1));
        probeDataType = static_cast<ProbeDeviceTypes>(hardwareCode(h[5], 3, 2, 3));
        probeUIType = static_cast<ProbeDeviceTypes>(hardwareCode(h[6], 3, 2, 3));
    }

    TxtData& texts = TxtData::getInstance();
    texts.setRoot(settings->getRootPath());
    texts.setLanguage(ois._sLanguage);

    const std::string surveyRoot = settings->getSurveyPath();
    SurveySettings survey;
    settings->getSettings(OAData::SETTINGS_SURVEY, &survey);
    OmbrelSurvey& session = OmbrelSurvey::getInstance();
    session.setDataFolder(settings->getDataPath());
    // Without a survey folder (logged) there is neither session nor history.
    const bool surveyed = session.init(surveyRoot, survey);

    LogSettings logs;
    settings->getSettings(OAData::SETTINGS_LOG, &logs);
    for (std::uint32_t i = 0; i < logs.moduleCount(); ++i) {
        const std::string& name = logs.moduleName(i);
        if (!session.addLogModule(name, logs.level(static_cast<OAData::LogModules>(i))))
            LOG4CPLUS_ERROR(conductorLogger(), "Cannot add Log module " << name);
    }
    session.startItemLog(OmbrelSurvey::TEMPERATURE);
    session.startItemLog(OmbrelSurvey::PROBE_STATS);

    {
        std::ostringstream line;
        line << "Launched with " << version << ' ' << build << ' ';
        // Written from bit 4 down, so the leftmost digit stands for the hardware string and the
        // rightmost for the language: "10001" means that just these two were given.
        for (int bit = 4; bit >= 0; --bit) line << (givenOptions[bit] ? '1' : '0');
        line << ' ' << language << ' ' << serialPort << ' ' << commPort << ' ' << sensorId << ' '
             << hardware;
        LOG4CPLUS_INFO(conductorLogger(), line.str());
    }

    HistoryUseLog& history = HistoryUseLog::getInstance();
    if (surveyed) history.StartLog(surveyRoot);
    history.Info(conductor::useHistoryEntry(";Start;", version));

    // From here a failure closes the history and takes back what was attached.
    try {
        // Makes the launch values the current OIS group, so later readers of the store see them.
        // They are pending values and reach the configuration files only through saveSettings.
        settings->setSettings(OAData::SETTINGS_OIS, &ois);
        if (!initHardware(ois)) CONDUCTOR_THROW("Cannot initialize Hardware");

        server = boost::make_shared<ows::OwadServer>();
        commHwnd = server->getHWnd();
        server->setCallback(boost::make_shared<OAOwadServerCB>());
        oaCoder = boost::make_shared<oisa::OAForUDoorCoder>();
        server->addCoder(oaCoder, server, -1);
        // Built after the devices, server and coder, because it takes all of them. The monitor and
        // the coder get it as their callback just below.
        controller = boost::make_shared<OACtrl>(settings, devices, server, oaCoder);
        OmbrelMonitor::getInstance().setCallback(stdShare<OmbrelMonitorCB>(controller));
        oaCoder->setCallback(controller);
        server->setListenAddress(ois._sServerAddress);
        // Listening starts once the coder has its callback, so a client that connects immediately
        // already finds a controller behind it.
        server->start(static_cast<unsigned short>(ois._nCommPort));
        controller->setProbe(probe);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the links are
        // undone here before the error goes on to the caller.
        abandon();
        throw;
    }
    if (startLater) startLater();
}

// Can be entered after a failure at any step of the assembly, hence the test of each pointer. The
// server is stopped first, so that clients no longer reach the callbacks while these are removed.
void Conductor::abandon()
{
    if (server) server->stop();
    if (oaCoder) oaCoder->removeCB();
    OmbrelMonitor::getInstance().removeCB();
    if (controller) {
        controller->clearCB(false);
        controller->clearWindows();
    }
    if (server) server->removeAllCoders();
    HistoryUseLog::getInstance().Info(conductor::useHistoryEntry(";Stop;"));
    HistoryUseLog::getInstance().StopLog();
}

// Only configures the hub and the probe. The device types and port parameters must be in place
// before initHWCB calls createHdw.
bool Conductor::initHardware(const OisSettings& ois)
{
    probe = boost::make_shared<RBProbe>();
    devices = deviceFactory() ? boost::make_shared<GearHub>(deviceFactory())
                              : boost::make_shared<GearHub>();
    devices->setSensorDataType(sensorDataType);
    devices->setSensorTempType(sensorTempType);
    devices->setSensorTrigType(sensorTrigType);
    devices->setVideoType(videoType, videoSensorType);
    devices->setProbeDataType(probeDataType);
    devices->setProbeUIType(probeUIType);
    devices->setMk1Params(ois._nSerialPort, ois._nSensorId);
    probe->setTipDbPath(settings->getTipDBPath());
    probe->logTipDB(OmbrelSurvey::getInstance().getTipDBFileName());
    return true;
}

// The receiver is attached before createHdw, so events raised while the hardware is being created
// already reach the controller. Parameters follow creation, since there must be devices to take
// them.
void Conductor::initHWCB()
{
    controller->setProbe(probe);
    auto receiver = boost::make_shared<OSPDevicesCB>();
    receiver->setCore(controller);
    devices->setCB(receiver);
    devices->createHdw();
    if (boost::shared_ptr<SensorDevices> sensor = devices->getSensorDevice())
        sensor->setDataPath(settings->getSensorDataPath());
    devices->handleParameters(*settings);
    // Probe data and probe UI may be handled independently of each other, so each is linked on its
    // own. The monitor's status is set here only when the hub handles neither.
    const bool data = devices->isProbeDataHandled();
    const bool ui = devices->isProbeUIHandled();
    if (data) probe->setProbeDevices(devices->getProbeDataDevices());
    if (ui) {
        boost::shared_ptr<ProbeHandler> handler = devices->getPH();
        probe->setProbeHandler(handler);
        if (handler) handler->setCB(probe);
    }
    if (!data && !ui) OmbrelMonitor::getInstance().setProbeStatus(static_cast<StatusData::ProbeStatus>(0));
    probe->setEventsCB(controller);
    // These groups are handed over last, when the devices, the probe and its event callback are
    // all connected.
    controller->considerSettings(OAData::SETTINGS_DETECTOR_2D);
    controller->considerSettings(OAData::SETTINGS_DETECTOR_3D);
    controller->considerSettings(OAData::SETTINGS_OMBREL_MONITOR);
    controller->considerSettings(OAData::SETTINGS_LOG_WORK);
}

// Repeats the whole link-up with a new receiver; clearing the previous hardware is the task of
// stopHardware.
void Conductor::resetHardware() { initHWCB(); }

void Conductor::terminate()
{
    LOG4CPLUS_TRACE(conductorLogger(), "Conductor::terminate()");
    controller->onShutdownServer();
}

void Conductor::killMainAction(OAData::Actions action) { controller->killMainAction(action); }

void Conductor::setShutdownFunction(std::function<void()> function)
{
    controller->setShutdownFunction(std::move(function));
}

void Conductor::setConsole(boost::shared_ptr<LogDlg> console)
{
    controller->setConsole(std::move(console));
}

void Conductor::closeClientConnections() { server->removeAllCoders(); }

void Conductor::stopHWCB() { devices->clearCB(); }

// The controller lets go of the probe and the probe of its event callback before the hardware is
// cleared. The device receiver stays attached; stopHWCB removes that one.
void Conductor::stopHardware()
{
    controller->removeProbe();
    probe->removeEventsCB();
    devices->clearHdw();
}

// Asks the server for its port instead of reading the OIS group, whose value may have been changed
// since the start.
unsigned short Conductor::getListenPort() const { return server->getLocalPort(); }

std::string Conductor::deviceCodes() const
{
    // Uses the same order as the letters of the hardware option: data, temperature, trigger, video
    // sensor, video, probe data, probe UI.
    std::ostringstream s;
    s << sensorDataType << sensorTempType << sensorTrigType << videoSensorType << videoType
      << probeDataType << probeUIType;
    return s.str();
}

// Runs only after a constructor that completed, so the server, coder, controller, devices and
// probe all exist and are used without tests. Stopping the server first keeps clients out during
// the teardown.
Conductor::~Conductor()
{
    server->stop();
    controller->removeProbe();
    probe->removeEventsCB();
    devices->clearHdw();
    stopHWCB();  // the device events' receiver holds the controller
    oaCoder->removeCB();
    // The monitor is a single instance that outlives this object, so its callback has to be
    // removed or it would keep the controller alive.
    OmbrelMonitor::getInstance().removeCB();
    controller->clearCB(false);
    controller->clearWindows();
    server->removeAllCoders();
    HistoryUseLog::getInstance().Info(conductor::useHistoryEntry(";Stop;"));
    HistoryUseLog::getInstance().StopLog();
    // The controller goes first, as it was built on the objects released after it; the settings go
    // last.
    controller.reset();
    oaCoder.reset();
    server.reset();
    devices.reset();
    probe.reset();
    settings.reset();
}
