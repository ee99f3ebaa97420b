/*
 * Links the rigid-body editing service to the creation window. onSetRB makes the window and hands
 * it the cb functions; until then _pWnd is empty, and targets, button presses, imports and
 * transforms are dropped. In the other direction the cb functions carry the window's requests to
 * the editing coder. They are plain functions without an object, so they look the coder up through
 * the OSPCtrl singleton at each call, as it may be gone once the action has ended.
 */
#include "ui/app/OspRBEditToUCB.h"

#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <sstream>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mishap/Error.h"
#include "support/lang/TxtData.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"

namespace {

// The entry and exit lines of a handler at trace level.
class RBEditTrace {
public:
    explicit RBEditTrace(const char* operation) : _operation(operation)
    {
        LOG4CPLUS_TRACE(g_logger, "OspRBEditToUCB::" << _operation << " begin");
    }
    // As a destructor it writes the end line on an early return or an exception too.
    ~RBEditTrace() { LOG4CPLUS_TRACE(g_logger, "OspRBEditToUCB::" << _operation << " end"); }
    RBEditTrace(const RBEditTrace&) = delete;
    RBEditTrace& operator=(const RBEditTrace&) = delete;

private:
    // Only the pointer is kept, so the text must outlive the object, as a string literal does.
    const char* _operation;
};

// p must point to at least three values. onTargets converts tip and direction even when the probe
// is not seen, so both must be valid then too.
Vector rbEditVector3(const double* p) { return Vector(p, 3); }

// The editing coder of the running action, or null (logged) once it ended.
boost::shared_ptr<oisa::UforRBEditDoorCoder> rbEditCoderFor(const char* callback)
{
    // Stays empty as well when there is no controller. The shared pointer returned keeps the coder
    // alive while the caller uses it.
    boost::shared_ptr<oisa::UforRBEditDoorCoder> coder;
    if (const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance()) coder = ctrl->rbEditCoder();
    if (!coder) LOG4CPLUS_WARN(g_logger, callback << ": no rigid-body editing running, nothing sent");
    return coder;
}

// "Row(r) x Col(c)" and one line per row, fixed with six decimals.
std::string matrixLines(const MatrixTH& m)
{
    std::ostringstream os;
    os << "Row(" << m.getRow() << ") x Col(" << m.getCol() << ")";
    for (int i = 0; i < m.getRow(); ++i) {
        os << "\n";
        for (int j = 0; j < m.getCol(); ++j) {
            // snprintf cuts a longer number to 63 characters. A matrix of one row with 1 and 0.5
            // gives "Row(1) x Col(2)" and, on the next line, "1.000000  0.500000".
            char value[64];
            std::snprintf(value, sizeof value, "%.6f", m.at(i, j));
            os << (j ? "  " : "") << value;
        }
    }
    return os.str();
}

}  // namespace

OspRBEditToUCB::OspRBEditToUCB() = default;

OspRBEditToUCB::~OspRBEditToUCB() { _pWnd.reset(); }

void OspRBEditToUCB::onTargets(bool probeSeen, const double* tip, const double* direction,
                               const std::vector<Vector>& targets, const std::vector<unsigned short>& states)
{
    RBEditTrace trace("onTargets");
    if (!_pWnd) return;
    _pWnd->Update(probeSeen, rbEditVector3(tip), rbEditVector3(direction), targets, states);
}

void OspRBEditToUCB::onError(RBEditData::Error error)
{
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    LOG4CPLUS_INFO(g_logger, "rigid-body editing error " << static_cast<int>(error));
    // The reference need not rest on a body that exists already.
    if (ctrl->editExisting() && error == RBEditData::RBNotOnReference) return;
    // The error's number is the index, so error 2 shows text 215. The range check below has to
    // follow the size of this table.
    static const unsigned texts[4] = {131, 132, 215, 264};
    const int e = static_cast<int>(error);
    if (e < 0 || e > 3) return;
    ctrl->showMessage(TxtData::getInstance().gettext(texts[e]));
    // Of the errors shown here only this one aborts the editing, and it does so after the message.
    if (error == RBEditData::RBNotOnReference && ctrl->rbEditCoder()) ctrl->rbEditCoder()->onAbort();
}

void OspRBEditToUCB::onProbeAct(int button)
{
    RBEditTrace trace("onProbeAct");
    if (_pWnd) _pWnd->OnProbeButton(button);
}

void OspRBEditToUCB::onSetRB(const Rb::Stiffset& body)
{
    RBEditTrace trace("onSetRB");
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // Starts as the whole screen, which remains the size if SystemParametersInfo fails. A work
    // area of 0 to 1920 by 0 to 1040 gives a window of 1920 by 1040.
    win::RECT area{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &area, 0);
    const boost::shared_ptr<DlgRBDBEdit> dialog = ctrl->stiffsetDBWindow();
    const win::HWND parent = dialog ? dialog->GetSafeHwnd() : nullptr;
    boost::shared_ptr<BodyForgeByVisionWnd> wnd;
    try {
        wnd.reset(new BodyForgeByVisionWnd(parent, 0, 0, area.right - area.left, area.bottom - area.top,
                                           !ctrl->editExisting()));
    } catch (const Error& e) {
        // Without its window the editing cannot go on: it ends.
        LOG4CPLUS_ERROR(g_logger, "the rigid-body creation window cannot be created: " << e.what());
        // Drops a window kept from an earlier onSetRB too, so that later events find none.
        _pWnd.reset();
        if (ctrl->rbEditCoder()) ctrl->rbEditCoder()->onAbort();
        return;
    }
    // Assigned only once the creation has succeeded; this also releases the hold on an earlier
    // window.
    _pWnd = wnd;
    wnd->setColors(0xE4E3DD, 0x000000, 0x0000FF, 0xFFFFFF);
    wnd->_pView->setTargetsRadius(8.0);
    wnd->_pView->setProjectionPlane(ctrl->revertCameraY() ? CustomGLWnd::EYE_NEG_Z_UP_POS_Y
                                                          : CustomGLWnd::EYE_NEG_Z_UP_NEG_Y);
    wnd->_pView->setProbeGeom(8.0, 4.0, 20.0);
    wnd->setRB(body);
    wnd->setCBCreateRB(&cbCreateRB);
    wnd->setCBQuit(&cbQuit);
    wnd->setCBImportRBReq(&cbImportRBReq);
    wnd->setCBStatus(&cbStatus);
    wnd->setConfusedTargetsDistanceThreshold(ctrl->confusedTargetsThreshold());
    // Painted again in the colours set after its creation.
    win::InvalidateRect(wnd->_hWnd, nullptr, TRUE);
    win::ShowWindow(wnd->_hWnd, win::SW_SHOW);
}

void OspRBEditToUCB::onSaved(std::string id, int count)
{
    LOG4CPLUS_INFO(g_logger, "rigid body " << id << " saved with " << count << " targets");
    const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
    if (!ctrl) return;
    // A negative count becomes 0; converted directly, -1 would turn into the largest unsigned
    // value.
    const unsigned n = count > 0 ? static_cast<unsigned>(count) : 0u;
    ctrl->setStiffsetTargetCount(id, n);
    if (const boost::shared_ptr<DlgRBDBEdit> dialog = ctrl->stiffsetDBWindow()) dialog->addOrUpdate(id, n);
}

void OspRBEditToUCB::onImportReflectors(const std::vector<Vector>& positions)
{
    RBEditTrace trace("onImportReflectors");
    if (_pWnd) _pWnd->onImportReflectors(positions);
}

void OspRBEditToUCB::onRefToSensorTransf(const MatrixTH& refToSensor)
{
    RBEditTrace trace("onRefToSensorTransf");
    // The macro evaluates its text only when trace level is on, so the matrix is not formatted
    // otherwise.
    LOG4CPLUS_TRACE(g_logger, matrixLines(refToSensor));
    if (_pWnd) _pWnd->onRefToSensorTransf(refToSensor);
}

void cbCreateRB(const std::vector<Vector>& positions)
{
    const boost::shared_ptr<oisa::UforRBEditDoorCoder> coder = rbEditCoderFor("cbCreateRB");
    if (!coder) return;
    // The controller's body to edit is the starting point, and the positions are inserted into
    // this local object. Their ids count from 1 in the order given: three positions get 1, 2 and
    // 3.
    Rb::Stiffset body(OSPCtrl::getInstance()->stiffsetToEdit());
    int id = 1;
    for (const Vector& p : positions) body.insertTarget(id++, p[0], p[1], p[2]);
    coder->onSave(body);
}

void cbQuit()
{
    // A missing controller fails this test as well and falls through to rbEditCoderFor, which logs
    // a warning and returns an empty pointer.
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef(); ctrl && !ctrl->serverConnected()) {
        // No server to end the editing: it ends here.
        ctrl->leaveActionWithoutServer();
        return;
    }
    if (const boost::shared_ptr<oisa::UforRBEditDoorCoder> coder = rbEditCoderFor("cbQuit")) coder->onAbort();
}

void cbImportRBReq(win::HWND window)
{
    // Asked first, so that no file dialog opens when no editing is running. The pointer is not
    // kept, as the modal dialog goes on handling messages and the coder may change meanwhile.
    if (!rbEditCoderFor("cbImportRBReq")) return;
    const std::string title = TxtData::getInstance().gettext(263);
    afx::CFileDialog dialog(TRUE, ".csv", nullptr, win::OFN_HIDEREADONLY | win::OFN_OVERWRITEPROMPT,
                            "CSV (*.csv)|*.csv|TXT (*.txt)|*.txt||", afx::CWnd::FromHandle(window));
    // Only the pointer is stored, so title must live until DoModal has returned.
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != win::IDOK) return;
    // Just the path is sent on; the chosen file is not opened here.
    const std::string path(dialog.GetPathName());
    // The action may have ended while the dialog was open.
    if (const boost::shared_ptr<oisa::UforRBEditDoorCoder> coder = rbEditCoderFor("cbImportRBReq"))
        coder->onImportReflectors(path);
}

void cbStatus(unsigned short status)
{
    // Once the action has ended a status is dropped, with a warning in the log.
    if (const boost::shared_ptr<oisa::UforRBEditDoorCoder> coder = rbEditCoderFor("cbStatus"))
        coder->onStatus(static_cast<RBEditData::Status>(status));
}
