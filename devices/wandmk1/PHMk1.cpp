#include "devices/wandmk1/PHMk1.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <string>

#include "devices/wandmk1/OmbrelProbeStoredData.h"
#include "devices/wandmk1/WandMk1Logger.h"
#include "platform/hwgate/ButtonRecords.h"
#include "platform/hwgate/ProbeHandlerCB.h"
#include "platform/win/Sound.h"
#include "serial/OmbrelProbeBase.h"

namespace v1 {

namespace {

constexpr unsigned long kMaxProbeId = 7;
constexpr unsigned int kLedDurationMs = 300;

std::string withNumber(const char* text, unsigned long n)
{
    return text + std::to_string(n);
}

// Button code to the index of the button records; -1 for an unknown code.
int buttonIndex(unsigned short code)
{
    switch (code) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    default: return -1;
    }
}

}  // namespace

PHMk1::PHMk1() = default;

PHMk1::~PHMk1() = default;

void PHMk1::setCurrentProbe(unsigned long id)
{
    if (id > kMaxProbeId) WANDMK1_THROW(withNumber("PHMk1::setCurrentProbe() invalid id ", id));
    ProbeHandler::setCurrentProbe(id);
}

void PHMk1::listenExcl(unsigned long id)
{
    if (!isListeningAllItems())
        WANDMK1_THROW(withNumber("PHMk1::listenExcl() already exclusive for ", getCurrentProbe()));
    if (id > kMaxProbeId) WANDMK1_THROW(withNumber("PHMk1::listenExcl() invalid id ", id));
    ProbeHandler::listenExcl(id);
}

void PHMk1::listenAllItems()
{
    ProbeHandler::listenAllItems();
}

bool PHMk1::isInputAllowed(unsigned long id) const
{
    return isListeningAllItems() || id == getCurrentProbe();
}

boost::shared_ptr<OmbrelProbeBase> PHMk1::probe() const
{
    const unsigned long current = getCurrentProbe();
    if (current > kMaxProbeId) WANDMK1_THROW("PHMk1::probe() no current probeId");
    return oprobeServer().getBase(static_cast<unsigned char>(current), false);
}

void PHMk1::notifyMeasured(bool ok)
{
    const boost::shared_ptr<OmbrelProbeBase> base = probe();
    if (!base) WANDMK1_THROW("PHMk1::probe() no current probeId");
    base->setProbeLED(ok, true, kLedDurationMs);
}

void PHMk1::notifyVisibleState(bool visible)
{
    if (visible) {
        win::Beep(750, 50);
        win::Beep(1300, 75);
        win::Beep(750, 50);
    } else {
        win::Beep(1300, 200);
        win::Beep(750, 50);
        win::Beep(1300, 200);
    }
}

bool PHMk1::isProbeDefined() const
{
    const unsigned long current = getCurrentProbe();
    if (current > kMaxProbeId) return false;
    const boost::shared_ptr<OmbrelProbeBase> base =
        oprobeServer().getBase(static_cast<unsigned char>(current), false);
    return base && base->isProbeKnown();
}

void PHMk1::attachProbeToDongle() const
{
    const boost::shared_ptr<ProbeHandlerCB> cb = getCB();
    if (!cb) WANDMK1_THROW("PHMk1::attachProbeToDongle CB function to be defined first");
    // The probe talks to the camera base unit: there is no dongle.
    cb->onAttachementFailed();
}

bool PHMk1::isValid(unsigned char id)
{
    const boost::shared_ptr<OmbrelProbeBase> base = oprobeServer().getBase(id, false);
    if (base && !base->isDefined())
        base->setProbeStoredData(
            boost::shared_ptr<osc::ProbeStoredData>(new osc::OmbrelProbeStoredData));
    return base && base->isProbeKnown();
}

void PHMk1::onButtonEvent(const char* name, Press kind, unsigned char id, unsigned short button)
{
    const boost::shared_ptr<ProbeHandlerCB> cb = getCB();
    if (!cb) WANDMK1_THROW(std::string(name) + " CB function to be defined first");
    if (isListeningAllItems()) setCurrentProbe(id);
    const int index = buttonIndex(button);
    if (index < 0) {
        LOG4CPLUS_ERROR(g_wandMk1Logger,
                        name << " " << unsigned(id) << " Bad button " << button);
        return;
    }
    if (!isInputAllowed(id)) return;
    ButtonsStatus status = {{1, 1, 1}};
    ButtonsEvents events = {{0, 0, 0}};
    switch (kind) {
    case Press::Click: events.button[index] = 1; break;
    case Press::LongPress:
        status.button[index] = 0;
        events.button[index] = 2;
        break;
    case Press::Release: events.button[index] = 3; break;
    }
    cb->onButton(id, status, events);
}

void PHMk1::onButtonEventClick(unsigned char id, unsigned short button)
{
    onButtonEvent("PHMk1::onButtonEventClick", Press::Click, id, button);
}

void PHMk1::onButtonEventLongPress(unsigned char id, unsigned short button)
{
    onButtonEvent("PHMk1::onButtonEventLongPress", Press::LongPress, id, button);
}

void PHMk1::onButtonEventReleasePress(unsigned char id, unsigned short button)
{
    onButtonEvent("PHMk1::onButtonEventReleasePress", Press::Release, id, button);
}

void PHMk1::onWakeUp(unsigned char id, bool connected)
{
    const boost::shared_ptr<ProbeHandlerCB> cb = getCB();
    if (!cb) WANDMK1_THROW("PHMk1::onWakeUp CB function to be defined first");
    if (!isInputAllowed(id) || !connected) return;
    if (isListeningAllItems()) setCurrentProbe(id);
    // Reported as a click of index 1.
    cb->onWakeUp(id, ButtonsStatus{{1, 1, 1}}, ButtonsEvents{{0, 1, 0}});
}

void PHMk1::onShutdown(unsigned char id)
{
    const boost::shared_ptr<ProbeHandlerCB> cb = getCB();
    if (!cb) WANDMK1_THROW("PHMk1::onShutdown CB function to be defined first");
    if (isInputAllowed(id)) cb->onShutdown(id);
}

void PHMk1::onReleaseButton(unsigned char)
{
    if (!getCB()) WANDMK1_THROW("PHMk1::onReleaseButton CB function to be defined first");
}

void PHMk1::onPrevButton(unsigned char)
{
    if (!getCB()) WANDMK1_THROW("PHMk1::onPrevButton CB function to be defined first");
}

void PHMk1::onNextButton(unsigned char)
{
    if (!getCB()) WANDMK1_THROW("PHMk1::onNextButton CB function to be defined first");
}

void PHMk1::onUnknownButton(unsigned char id)
{
    LOG4CPLUS_INFO(g_wandMk1Logger, "PHMk1::onUnknownButton " << unsigned(id) << " ignored ");
}

void PHMk1::onNoProbeFound()
{
    LOG4CPLUS_INFO(g_wandMk1Logger, "PHMk1::onNoProbeFound ignored ");
}

}  // namespace v1
