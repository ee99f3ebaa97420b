#include "ui/app/OSPCtrl.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/SettingsToUCB.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/TrovixApp.h"

OSPCtrl::OSPCtrl() : GuiMsgQueue(&OSPCtrl::onMsgAnswer) {}

OSPCtrl::~OSPCtrl() = default;

boost::shared_ptr<OSPCtrl> OSPCtrl::getInstance() { return theApp.controller(); }

const boost::shared_ptr<OSPCtrl>& OSPCtrl::getInstanceRef() { return theApp.controller(); }

void OSPCtrl::createSettingsWindow(win::HWND)
{
    _pSettingsCoder.reset(new oisa::UforSettingsDoorCoder());
    _pSettingsCoder->setCallback(boost::shared_ptr<oisa::SettingsToUCB>(new oisa::SettingsToUCB()));
}

void OSPCtrl::shutdownServer()
{
    _bShuttingDown = true;
    onShutdownServer();
}

void OSPCtrl::showMessage(const std::string& text) { msgBox(text, 0, 200, MsgWnd::MSG_INFO, "", nullptr); }

void OSPCtrl::onMsgAnswer(int answer, MsgWnd* window)
{
    if (const boost::shared_ptr<OSPCtrl>& self = getInstanceRef()) self->endMsgLess(answer, window);
}
