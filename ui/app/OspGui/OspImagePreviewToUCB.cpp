#include "ui/app/OspGui/OspImagePreviewToUCB.h"

#include <log4cplus/loggingmacros.h>

#include "ui/app/KorvoGlobals.h"
#include "ui/app/OspGui/ImagePreviewWnd.h"

// The panel's parent is the tray window once the main window gives it.
OspImagePreviewToUCB::OspImagePreviewToUCB() : _pWnd(new ImagePreviewWnd(nullptr)) {}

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
