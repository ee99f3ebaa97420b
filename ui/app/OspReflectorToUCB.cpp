/*
 * Shows the server's reflector measurement in a window that the constructor creates and the
 * destructor destroys, so the event methods use it without a null check. Target events refresh its
 * contents, a start event pops the highlight on at a position, and a measured point or error 2 or
 * 3 takes it off again.
 */
#include "ui/app/OspReflectorToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "library/processing/math/Vector.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OSPSettings.h"
#include "ui/app/OspGui/CReflectorWnd.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/TrovixApp.h"

namespace {

const char* const kReflectorPlacement = "ReflectorWnd";

}  // namespace

OspReflectorToUCB::OspReflectorToUCB()
{
    afx::CWnd* parent = nullptr;
    // Without a controller or a main window the parent stays null.
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance())
        if (ctrl->mainWindow()) parent = ctrl->mainWindow()->getTrayReceiver();
    _pWnd.reset(new CReflectorWnd(parent));
    int x = 0, y = 0, w = 400, h = 450;
    if (!theApp.settingsStore() || !theApp.settingsStore()->windowRect(kReflectorPlacement, x, y, w, h)) {
        // All four values are set again, so a lookup that fails after writing some of them leaves
        // no mixed rectangle.
        x = y = 0;
        w = 400;
        h = 450;
    }
    _pWnd->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER);
    _pWnd->ShowWindow(SW_SHOW);
}

OspReflectorToUCB::~OspReflectorToUCB()
{
    // The rectangle has to be read while the window still exists. With no handle nothing is
    // stored, and the earlier entry stays as it was.
    if (_pWnd && _pWnd->GetSafeHwnd()) {
        afx::CRect r;
        _pWnd->GetWindowRect(&r);
        if (theApp.settingsStore()) theApp.settingsStore()->setWindowRect(kReflectorPlacement, r.left, r.top, r.Width(), r.Height());
        _pWnd->DestroyWindow();
    }
    _pWnd.reset();
}

void OspReflectorToUCB::onTargets(bool probeVisible, double* const tip, double* const direction,
                                  const std::vector<Vector>& positions, const std::vector<unsigned short>& states,
                                  int selected)
{
    // Both pointers must lead to three values, as each Vector is built from exactly that many.
    _pWnd->setTargets(probeVisible, Vector(tip, 3), Vector(direction, 3), positions, states, selected);
}

void OspReflectorToUCB::onStartMeasure(double* const position) { _pWnd->PopOn(position); }

void OspReflectorToUCB::onError(ReflectorData::Error error)
{
    LOG4CPLUS_INFO(g_logger, "reflector error " << static_cast<int>(error));
    // Error 1 shows a message, 2 and 3 flash the window and end the highlight, and other codes are
    // only logged.
    switch (static_cast<int>(error)) {
    case 1:
        if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance())
            ctrl->showMessage(TxtData::getInstance().gettext(221));
        break;
    case 2:
    case 3:
        _pWnd->flash(5);
        _pWnd->PopOff();
        break;
    default: break;
    }
}

void OspReflectorToUCB::onMeasure(double* const, double* const, OAData::ProbeMode)
{
    // Points stream while the probe is seen: only the end of a measurement
    // switches the highlight off.
    if (_pWnd->highlightShown()) _pWnd->PopOff();
}
