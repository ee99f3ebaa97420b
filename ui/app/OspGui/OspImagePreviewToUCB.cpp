/*
 * Keeps one control panel for its whole life: the constructor creates it with the tray window as
 * parent, or with none when there is no OSPCtrl, onStart shows it and puts its controls back to
 * their initial choice, and onEnd only hides it.
 */
#include "ui/app/OspGui/OspImagePreviewToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/ImagePreviewWnd.h"

namespace {

win::HWND previewPanelParent()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    return ctrl ? ctrl->trayWindowHandle() : nullptr;
}

}  // namespace

OspImagePreviewToUCB::OspImagePreviewToUCB() : _pWnd(new ImagePreviewWnd(previewPanelParent())) {}

OspImagePreviewToUCB::~OspImagePreviewToUCB()
{
    if (_pWnd && win::IsWindow(_pWnd->hwnd())) win::SendMessage(_pWnd->hwnd(), win::WM_CLOSE, 0, 0);
    _pWnd.reset();
}

void OspImagePreviewToUCB::onStart()
{
    LOG4CPLUS_TRACE(g_logger, "OspImagePreviewToUCB::onStart");
    _pWnd->show(true);
    _pWnd->reset();
}

void OspImagePreviewToUCB::onEnd()
{
    LOG4CPLUS_TRACE(g_logger, "OspImagePreviewToUCB::onEnd");
    _pWnd->show(false);
}
