/*
 * Passes the server's application-control events on to the OSPCtrl singleton. Handlers that need
 * the controller fetch it as a shared pointer, which keeps it alive while they run, and drop the
 * event when there is none. The class keeps no state of its own between events.
 */
#include "ui/app/OspOAToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/CWndProbeDetection.h"

OspOAToUCB::~OspOAToUCB() = default;

// Leaves a log line only; the controller is not told of the result.
void OspOAToUCB::onIdentify(bool accepted, IdentificationError error)
{
    if (accepted)
        LOG4CPLUS_INFO(g_logger, "identification accepted by the server");
    else
        LOG4CPLUS_INFO(g_logger, "identification refused by the server (error " << error << ")");
}

// The answer picks the text within a group of actions: action 2 with answer 2 gives 101, action 11
// with answer 1 gives 105, and an answer other than 1 or 2 gives 107 in both groups. Action 9 has
// a text for answer 1 only.
unsigned OspOAToUCB::refusalText(int action, int answer)
{
    if (action >= 1 && action <= 3) return answer == 1 ? 100 : answer == 2 ? 101 : 107;
    if (action == 4 || action == 5 || (action >= 10 && action <= 12)) return answer == 1 ? 105 : answer == 2 ? 106 : 107;
    if (action == 9) return answer == 1 ? 107 : 0;
    return 0;
}

void OspOAToUCB::onActionAccept(OAData::Actions action, OAData::Accept answer)
{
    LOG4CPLUS_TRACE(g_logger, "onActionAccept action " << static_cast<int>(action) << "accept "
                                                       << static_cast<int>(answer));
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    if (answer == OAData::Accepted) {
        ctrl->startAction(action, -1);
        if (action == OAData::Measure) ctrl->updateAdvice();
        return;
    }
    if (answer == OAData::Ended) {
        ctrl->endAction(action);
        ctrl->updateAdvice();
        return;
    }
    // Accepted and Ended have returned above, so any other answer is treated as a refusal; an id
    // of 0 shows nothing.
    if (const unsigned id = refusalText(action, answer)) ctrl->showMessage(TxtData::getInstance().gettext(id));
}

void OspOAToUCB::onReferenceFrame(const std::string& name, bool flag)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // Set first, so that the window update below runs with the controller already on the new
    // frame.
    ctrl->setReferenceFrame(name, flag);
    if (ctrl->detectionWindow()) ctrl->detectionWindow()->UpdateInfo();
    ctrl->releaseReferenceSelection();
}

void OspOAToUCB::onInfoAction(OAData::Actions action, int step)
{
    // NoAction itself still passes; values outside the range are dropped before they reach
    // switchAction.
    if (action < OAData::NoAction || action > OAData::FurtherAction12) return;
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->switchAction(action, step);
}

void OspOAToUCB::onModeSet(OAData::OmbrelMode mode)
{
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->setMode(mode);
}

void OspOAToUCB::onSuperUserInfo(bool console, bool images, bool logged)
{
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) {
        ctrl->setSuperUserInfo(console, images);
        ctrl->setImagesLogged(logged);
    }
}

void OspOAToUCB::onAdvice(OAData::OAMessages advice, const std::string& text, bool flag)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // Only value 1 uses text and flag. Values 2 to 4 show fixed texts by their id, and an unknown
    // value does nothing.
    switch (static_cast<int>(advice)) {
    case 0: ctrl->clearAdvice(); break;
    case 1: ctrl->setAdvice(text, flag); break;
    case 2: ctrl->showMessage(TxtData::getInstance().gettext(200)); break;
    case 3: ctrl->showMessage(TxtData::getInstance().gettext(299)); break;
    case 4: ctrl->showMessage(TxtData::getInstance().gettext(201)); break;
    default: break;
    }
}

void OspOAToUCB::onUserLevel(int level)
{
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->forceUserLevel(level);
}

void OspOAToUCB::onRelay(std::string text)
{
    // Any other relayed text is ignored.
    if (text != "openTipDB") return;
    LOG4CPLUS_DEBUG(g_logger, "relay openTipDB");
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->bringTipDBToFront();
}
