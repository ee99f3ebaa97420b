/*
 * Shows the reflectors in a 3D child view and turns picks in that view into a selection or a
 * measuring request. setTargets replaces the scene and the recorded selection; the view's messages
 * come back through WindowProc and name a reflector by its id. recordSphere serves both kinds of
 * pick and takes the position from the scene. The view pointer is empty before the view is made
 * and after the window is destroyed, so the methods that use it later test it first.
 */
#include "ui/app/OspGui/CReflectorWnd.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace {

// The view's pick notifications.
constexpr win::UINT kReflectorPicked = 0x8000 + 1, kReflectorAction = 0x8000 + 2;
// The view's command: projection plane preset 2, camera fitted.
constexpr win::WPARAM kReflectorPresetCommand = 3;
// Passed to setProbeTip together with the tip's direction, in the same unit as the positions.
constexpr double kReflectorTipLength = 200.0;

}  // namespace

CReflectorWnd::CReflectorWnd(afx::CWnd* parent) : _selectedPos(3)
{
    const char* cls = afx::AfxRegisterWndClass(win::CS_HREDRAW | win::CS_VREDRAW, win::LoadCursor(nullptr, IDC_ARROW));
    if (!Create(cls, TxtData::getInstance().gettext(220).c_str(),
                win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME, afx::CRect(0, 0, 100, 100),
                parent))
        throw KorvoError(__LINE__, "CReflectorWnd", "Create");
    ::win::SetWindowPos(m_hWnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    afx::CRect client;
    GetClientRect(&client);
    // The pointer is not deleted in this class; OnDestroy only clears it, because the view goes
    // with its window.
    _pView = new Target3DView(m_hWnd, win::WS_CHILD | win::WS_VISIBLE, client);
    _pView->init();
    _pView->setMsgReceiver(m_hWnd);
    _pView->setCameraTarget(0, 0, 1500);
    // The eye at the sensor's origin looking along +z, y up.
    _pView->setDefaultCamParams(0, 0, 0, 0, 0, 1500, 0, 1, 0);
    _pView->setProjectionPlane(CustomGLWnd::EYE_POS_Z_UP_NEG_Y);
    _pView->allowFocusCameraOnProbe(true);
    _pView->setTargetsRadius(8.0);
    _pView->setProbeGeom(8.0, 4.0, 20.0);
    // SendMessage returns after the view has handled the command, so the preset is in force before
    // the window is updated.
    win::SendMessage(_pView->getHWnd(), win::WM_COMMAND, kReflectorPresetCommand, 0);
    UpdateWindow();
    Invalidate();
}

CReflectorWnd::~CReflectorWnd() = default;

void CReflectorWnd::OnDestroy()
{
    // The view goes with its window.
    _pView = nullptr;
    afx::CFrameWnd::OnDestroy();
}

void CReflectorWnd::PostNcDestroy()
{
    // The object stays: the receiver's shared pointer deletes it.
}

void CReflectorWnd::setTargets(bool probeVisible, const Vector& tip, const Vector& direction,
                               const std::vector<Vector>& positions, const std::vector<unsigned short>& states,
                               int selected)
{
    _nTargets = static_cast<unsigned short>(positions.size());
    // The map's key is the index in the list, the same number that selected uses.
    _targets.clear();
    for (std::size_t i = 0; i < positions.size(); ++i)
        _targets[static_cast<unsigned int>(i)] = {positions[i], i < states.size() ? states[i] : 0};
    // An index the list does not hold selects nothing.
    if (selected < -1 || selected >= static_cast<int>(positions.size())) {
        // With three positions, 3 and -2 end here and become -1, while -1 itself is a valid "none"
        // and passes without a warning.
        LOG4CPLUS_WARN(g_logger, "ReflectorWnd : selected index " << selected << " of " << positions.size()
                                                                  << " reflectors taken as none");
        selected = -1;
    }
    _nSelectedTarget = selected;
    // Without a selection the earlier position stays, so _selectedPos has a meaning only while
    // _nSelectedTarget is not -1.
    if (selected >= 0) _selectedPos = positions[static_cast<std::size_t>(selected)];
    // The members are set before this test, so the getters give the new list even when the view is
    // gone.
    if (!_pView) return;
    _pView->clearScene();
    _pView->setTargetsColored(_targets, _nTargets, selected);
    if (probeVisible) _pView->setProbeTip(tip, direction, kReflectorTipLength);
    _pView->invalidate();
}

void CReflectorWnd::PopOn(const double* position)
{
    LOG4CPLUS_INFO(g_logger, "ReflectorWnd : PopOn");
    if (!_pView) return;
    _pView->popOn(position);
    _pView->invalidate();
}

void CReflectorWnd::PopOff()
{
    LOG4CPLUS_INFO(g_logger, "ReflectorWnd : PopOff");
    if (_pView) _pView->popOff();
}

void CReflectorWnd::flash(int redraws)
{
    if (_pView) _pView->flash(redraws);
}

void CReflectorWnd::OnSize(win::UINT type, int cx, int cy)
{
    // Sizing can happen while the constructor is still creating the window, before the view
    // exists; hence the test that follows.
    afx::CFrameWnd::OnSize(type, cx, cy);
    if (_pView)
        win::SendMessage(_pView->getHWnd(), win::WM_SIZE, type, win::MAKELPARAM(cx, cy));
    UpdateWindow();
    Invalidate();
}

win::LRESULT CReflectorWnd::OnNcHitTest(afx::CPoint point)
{
    // The high bit of the key state means that the button is down now. Reporting the caption hands
    // the drag to Windows' own move loop; with the button up the area stays a client area.
    win::LRESULT hit = afx::CFrameWnd::OnNcHitTest(point);
    // Dragging the client area moves the window.
    if (hit == win::HTCLIENT && (win::GetAsyncKeyState(win::VK_LBUTTON) & 0x8000)) hit = win::HTCAPTION;
    return hit;
}

// The base class is not called, so the close button does not destroy the window by itself. Without
// a controller nothing happens.
void CReflectorWnd::OnClose()
{
    // The window goes when the server ends the reflector measuring.
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) ctrl->onReqMode(OAData::ProbeMeasure);
}

bool CReflectorWnd::recordSphere(int id)
{
    if (!_pView) return false;
    // The cast gives null for an entity that is no sphere, and the method then returns before it
    // touches the old selection.
    auto* sphere = dynamic_cast<GLSphere*>(_pView->entities().getEntity(id));
    if (!sphere) return false;
    double p[3] = {0, 0, 0};
    sphere->getPos(p[0], p[1], p[2]);
    _nSelectedTarget = id;
    _selectedPos = Vector(p, 3);
    return true;
}

void CReflectorWnd::selectTarget(int id) { recordSphere(id); }

void CReflectorWnd::onTargetAction(int id)
{
    LOG4CPLUS_INFO(g_logger, "onTargetAction " << id);
    // The selection is recorded first, so it changes even when no measuring is running and nothing
    // is sent.
    if (!recordSphere(id)) return;
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    const boost::shared_ptr<oisa::UforReflectorDoorCoder> coder = ctrl ? ctrl->reflectorCoder() : nullptr;
    if (!coder) {
        LOG4CPLUS_WARN(g_logger, "onTargetAction: no reflector measuring running, nothing sent");
        return;
    }
    // The request carries the sphere's centre, not its id, so the server does not depend on the
    // numbering of this list.
    double p[3] = {_selectedPos[0], _selectedPos[1], _selectedPos[2]};
    coder->onDetectTarget(p);
}

win::LRESULT CReflectorWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case kReflectorPicked: selectTarget(static_cast<int>(lParam)); return 0;
    case kReflectorAction: onTargetAction(static_cast<int>(lParam)); return 0;
    default: return afx::CFrameWnd::WindowProc(message, wParam, lParam);
    }
}
