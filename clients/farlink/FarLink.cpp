// The remote-client C API over the library's own client core and its own
// hidden copy of the asynchronous C API.

#include "clients/farlink/FarLink.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/MeasureLink.h"
#include "clients/measurelink/async/LibraryEntry.h"

#define FARLINK_EXPORT __attribute__((visibility("default")))

namespace {

log4cplus::Logger& farLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("IMT2");
    return logger;
}

void entry(const char* name) { LOG4CPLUS_INFO(farLogger(), "ORC - " << name); }

FarMeasureCB g_hostMeasure = nullptr;

void forwardMeasure(double* position, double* direction, int mode)
{
    if (FarMeasureCB f = g_hostMeasure) f(position, direction, mode);
}

const char* const s_errors[] = {
    "IEEE1394 cameras connection error; check video cables and press ok",
    "RS232 connection error; check serial cable and press ok",
    "power supply rupture",
    "invalid serial port",
    "tcp-ip disconnection; check network cable and press ok",
    "invalid probe identifier",
    "TCP-IP address not found in .ini file",
    "local port identifier not found in .ini file",
};

__attribute__((constructor)) void farLinkLoaded()
{
    measurelink::attachLibrary("libFarLink.so", reinterpret_cast<const void*>(&farLinkLoaded));
}

}  // namespace

extern "C" {

FARLINK_EXPORT void initCallBackMeasure(FarMeasureCB f)
{
    entry("initCallBackMeasure");
    g_hostMeasure = f;
    setMeasureCB(&forwardMeasure);
}

FARLINK_EXPORT void initCallBackConnectionToServerOpened(FarConnectionCB f)
{
    entry("initCallBackConnectionToServerOpened");
    setConnectionCB(f);
}

FARLINK_EXPORT void initCallBackCancelLastMeasure(FarEventCB f)
{
    entry("initCallBackCancelLastMeasure");
    setCancelCB(f);
}

FARLINK_EXPORT void initCallBackServerReady(FarEventCB) { entry("initCallBackServerReady"); }
FARLINK_EXPORT void initCallBackError(FarEventCB) { entry("initCallBackError"); }
FARLINK_EXPORT void initCallBackProbeCalibrated(FarEventCB) { entry("initCallBackProbeCalibrated"); }
FARLINK_EXPORT void initCallBackMeasureSystemCalibrated(FarEventCB)
{
    entry("initCallBackMeasureSystemCalibrated");
}
FARLINK_EXPORT void initCallBackProbeActivated(FarEventCB) {}
FARLINK_EXPORT void initCallBackProbeVisible(FarEventCB) { entry("initCallBackProbeVisible"); }

FARLINK_EXPORT void openOmbrelServer(void)
{
    entry("openOmbrelServer");
    openOmbrelConnection("MetrologXG");
}

FARLINK_EXPORT void closeOmbrelServer(void)
{
    entry("closeOmbrelServer");
    closeOmbrelConnection();
}

FARLINK_EXPORT void resetOmbrelServer(void) { entry("resetOmbrelServer"); }

FARLINK_EXPORT void activateProbe(const char* tipName)
{
    entry("activateProbe");
    activateStylus(tipName ? tipName : "", 0.0, 1);
}

FARLINK_EXPORT int calibrateProbe(void)
{
    entry("calibrateProbe");
    return calibrateStylus();
}

FARLINK_EXPORT int calibrateMeasureSystem(void) { return calibrateOmbrelSystem(); }

FARLINK_EXPORT const char* getErrorMessage(unsigned int code)
{
    entry("getErrorMessage");
    return code < sizeof s_errors / sizeof s_errors[0] ? s_errors[code] : "unknown error";
}

}  // extern "C"
