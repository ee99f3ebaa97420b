#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "comm/doortalk/RBEditToUCB.h"
#include "platform/win/WinTypes.h"

class BodyForgeByVisionWnd;

// The receiver of the rigid-body editing's events: the first rigid body the
// server sends opens the creation window over the work area, the live
// targets and the imports go to it. The window lives as long as the
// receiver (or until the next rigid body replaces it).
class OspRBEditToUCB : public oisa::RBEditToUCB {
public:
    OspRBEditToUCB();
    ~OspRBEditToUCB() override;

    void onTargets(bool probeSeen, const double* tip, const double* direction, const std::vector<Vector>& targets,
                   const std::vector<unsigned short>& states) override;
    void onError(RBEditData::Error error) override;
    void onProbeAct(int button) override;
    void onSetRB(const Rb::Stiffset& body) override;
    void onSaved(std::string id, int count) override;
    void onImportReflectors(const std::vector<Vector>& positions) override;
    void onRefToSensorTransf(const MatrixTH& refToSensor) override;

    const boost::shared_ptr<BodyForgeByVisionWnd>& window() const { return _pWnd; }

private:
    boost::shared_ptr<BodyForgeByVisionWnd> _pWnd;
};

// The creation window's callbacks: each sends its editing request through
// the controller's editing coder, and does nothing (logged) once the action
// ended.
void cbCreateRB(const std::vector<Vector>& positions);
void cbQuit();
void cbImportRBReq(win::HWND window);
void cbStatus(unsigned short status);
