// The asynchronous C API over the client core of the library that carries
// this unit. Every entry takes a null text as an empty one.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <sstream>
#include <string>
#include <vector>

#include "clients/measurelink/MeasureLink.h"
#include "clients/measurelink/async/LibraryEntry.h"
#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"

// Each C call becomes a call on the shared client core and returns without waiting for the server,
// whose answers come later through the registered callbacks. Registrations and
// openOmbrelConnection first ask the core for asynchronous mode; the other calls leave the mode
// alone. A host therefore registers its callbacks, opens the connection, then sends requests.
// Without a core a call does nothing apart from logging, and the int results are 0 either way.
#define MEASURELINK_EXPORT __attribute__((visibility("default")))

namespace {

// The unnamed namespace keeps this helper private to the unit, so a function of the same name
// elsewhere in the library does not clash at link time.
std::string text(const char* s) { return s ? s : ""; }

// Callers build the message before the logger's level is tested, so its text is assembled even
// when INFO is off.
void info(const std::string& message)
{
    LOG4CPLUS_INFO(g_measureLinkLogger, message);
}

// Streams print a double with six significant digits by default: 1234.5678 becomes 1234.57. That
// suits log records; the core is given the full value.
template <class T>
std::string str(T value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

// Asynchronous mode (refused when synchronous), then the core's setter.
template <class F>
void registerCallback(const char* logText, void (MetroOmbrelClient::*setter)(F), F f)
{
    info(logText);
    MetroOmbrelClient* core = measurelink::libraryCore();
    if (!core) return;
    // The mode comes before the setter, so the first registration already fixes the flavour, even
    // one that passes null.
    core->setInterfaceMode(MetroOmbrelClient::Asynchronous);
    (core->*setter)(f);
}

}  // namespace

extern "C" {

MEASURELINK_EXPORT void setMeasureCB(MeasureCB f)
{
    registerCallback("setMeasureCB", &MetroOmbrelClient::setCbkMeasure, f);
}
MEASURELINK_EXPORT void setPoseCB(PoseCB f)
{
    registerCallback("setPoseCB", &MetroOmbrelClient::setCbkPose, f);
}
MEASURELINK_EXPORT void setConnectionCB(ConnectionCB f)
{
    registerCallback("setConnectionCB", &MetroOmbrelClient::setCbkConnection, f);
}
MEASURELINK_EXPORT void setStylusCB(StylusCB f)
{
    registerCallback("setStylusCB", &MetroOmbrelClient::setCbkStylusInfo, f);
}
// F is deduced from both the setter and f, so a setter for another callback type does not compile.
// The four button registrations share ButtonCB, and there the compiler cannot notice two setters
// being swapped.
MEASURELINK_EXPORT void setValidateCB(ButtonCB f)
{
    registerCallback("setValidateCB", &MetroOmbrelClient::setCbkValidate, f);
}
MEASURELINK_EXPORT void setCancelCB(ButtonCB f)
{
    registerCallback("setCancelCB", &MetroOmbrelClient::setCbkCancel, f);
}
MEASURELINK_EXPORT void setLValidateCB(ButtonCB f)
{
    registerCallback("setLValidateCB", &MetroOmbrelClient::setCbkLValidate, f);
}
MEASURELINK_EXPORT void setLCancelCB(ButtonCB f)
{
    registerCallback("setLCancelCB", &MetroOmbrelClient::setCbkLCancel, f);
}
MEASURELINK_EXPORT void setStyliiDBCB(StyliiDBCB f)
{
    registerCallback("setStyliiDBCB", &MetroOmbrelClient::setCbkStyliiDB, f);
}
MEASURELINK_EXPORT void setStatusCB(StatusCB f)
{
    registerCallback("setCbkStatusCB", &MetroOmbrelClient::setCbkStatus, f);
}
MEASURELINK_EXPORT void setDetectObjectCB(DetectObjectCB f)
{
    registerCallback("setDetectObjectCB", &MetroOmbrelClient::setCbkDetectSet, f);
}
MEASURELINK_EXPORT void setFrameRateCB(FrameRateCB f)
{
    registerCallback("setFrameRateCB", &MetroOmbrelClient::setCbkFrameRate, f);
}
MEASURELINK_EXPORT void setWCSSetCB(WCSSetCB f)
{
    registerCallback("setWCSSetCB", &MetroOmbrelClient::setCbkWCS, f);
}

// Sets no mode, so it can be called before either flavour is chosen. "MLL_4", for example, selects
// debug.
MEASURELINK_EXPORT void initMeasureLink(const char* level, const char* modules)
{
    if (MetroOmbrelClient* core = measurelink::libraryCore())
        core->setLogLevel(text(level).c_str(), text(modules).c_str());
}

MEASURELINK_EXPORT void openOmbrelConnection(const char* clientName)
{
    info("openOmbrelConnection");
    MetroOmbrelClient* core = measurelink::libraryCore();
    if (!core) return;
    core->setInterfaceMode(MetroOmbrelClient::Asynchronous);
    // Set before connect, since the identification uses this name.
    core->setMetrologyId(text(clientName).c_str());
    core->connect(true);
}

// Returns before the connection is down; the connection callback reports false afterwards.
MEASURELINK_EXPORT void closeOmbrelConnection(void)
{
    info("closeOmbrelConnection");
    if (MetroOmbrelClient* core = measurelink::libraryCore()) core->connect(false);
}

MEASURELINK_EXPORT void detectObject(const char* name, int count, const double* values, int a, int b,
                                     int c, int d)
{
    info("detectObject " + text(name));
    // A negative count, or values missing behind a positive one, would read
    // outside the host's array.
    if (count < 0 || (!values && count > 0)) {
        LOG4CPLUS_ERROR(g_measureLinkLogger,
                        "detectObject: " << count << " values at " << values << " dropped");
        return;
    }
    MetroOmbrelClient* core = measurelink::libraryCore();
    if (!core) return;
    // The cast keeps the low 16 bits: 70000 becomes 70000 - 65536 = 4464. The result is never
    // larger than count, so the copy stays inside the host's array.
    const std::uint16_t n = static_cast<std::uint16_t>(count);
    // The copy means the core is not handed the host's pointer. Null values can reach this line
    // only with a count of 0, which gives an empty vector.
    const std::vector<double> taken(values, values + n);
    // Here a, c and d are flags, true for any nonzero value, while b keeps its low 16 bits, so -1
    // is passed as 65535.
    core->detectObject(text(name), taken, a != 0, static_cast<unsigned short>(b), c != 0, d != 0);
}

MEASURELINK_EXPORT int setFrameRate(double hertz)
{
    info("setFrameRate " + str(hertz));
    if (MetroOmbrelClient* core = measurelink::libraryCore()) core->setFrameRate(hertz);
    // Returned with or without a core; the frequency actually set comes through FrameRateCB.
    return 0;
}

MEASURELINK_EXPORT int setStandBy(int on)
{
    info("setStandBy " + str(on));
    if (MetroOmbrelClient* core = measurelink::libraryCore()) core->setStandBy(on != 0);
    return 0;
}

MEASURELINK_EXPORT void setWCS(const char* name, int flag)
{
    info("setWCS " + text(name) + " " + str(flag));
    if (MetroOmbrelClient* core = measurelink::libraryCore())
        core->setWCS(text(name), flag != 0);
}

// Uses the same core request as setStylusCalib, but lets the host choose the bended flag.
MEASURELINK_EXPORT void activateStylus(const char* name, double diameter, int bended)
{
    info("activateStylus " + text(name));
    if (MetroOmbrelClient* core = measurelink::libraryCore())
        core->requestUseStylus(text(name), diameter, bended != 0);
}

// With a tip listed as SIMTIP, the name "simtip" activates it but does not delete it.
MEASURELINK_EXPORT void deleteStylus(const char* name)
{
    info("deleteStylus " + text(name));
    if (MetroOmbrelClient* core = measurelink::libraryCore()) core->deleteStylus(text(name));
}

MEASURELINK_EXPORT void renameStylus(const char* oldName, const char* newName, int createNew)
{
    info("renameStylus " + text(oldName) + " to " + text(newName) + " create new " +
         str(createNew));
    if (MetroOmbrelClient* core = measurelink::libraryCore())
        core->renameStylus(text(oldName), text(newName).c_str(), createNew != 0);
}

MEASURELINK_EXPORT int openStylusDatabase(void)
{
    info("openStylusDatabase ");
    if (MetroOmbrelClient* core = measurelink::libraryCore()) core->openStylusDB();
    return 0;
}

// Makes the same core request as setActionS with code 7, without waiting for the server to accept
// it.
MEASURELINK_EXPORT int calibrateStylus(void)
{
    info("calibrateStylus ");
    if (MetroOmbrelClient* core = measurelink::libraryCore()) core->calibrateStylus();
    return 0;
}

// The counterpart of setActionS with code 6, again without a wait; the 0 says nothing about the
// outcome.
MEASURELINK_EXPORT int calibrateOmbrelSystem(void)
{
    info("calibrateOmbrelSystem ");
    if (MetroOmbrelClient* core = measurelink::libraryCore()) core->calibrateOmbrelSystem();
    return 0;
}

}  // extern "C"
