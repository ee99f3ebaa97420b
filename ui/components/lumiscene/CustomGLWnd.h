#pragma once

#include <memory>

#include "ui/components/lumiscene/GLEntity.h"
#include "ui/components/lumiscene/GLWnd.h"

class GL3DFont;

// The scene view: entities drawn over a gradient background, picking by
// mouse with notifications (0x8001 click, 0x8002 double click, LPARAM the
// entity id) to a receiver window.
class CustomGLWnd : public GLWnd {
public:
    CustomGLWnd(win::HWND parent, unsigned int style, const win::RECT& rect, bool showReferenceFrame);
    ~CustomGLWnd() override;

    GLContainer& entities() { return *_pEntities; }
    void setMsgReceiver(win::HWND receiver) { _hReceiver = receiver; }
    void setDefaultCamParams(double px, double py, double pz, double tx, double ty, double tz,
                             double ux, double uy, double uz);
    void getDefaultCamParams(double& px, double& py, double& pz, double& tx, double& ty, double& tz,
                             double& ux, double& uy, double& uz) const;
    void activateSmoothTransition(bool active) { _bSmoothTransition = active; }
    bool isSmoothTransitionActive() const { return _bSmoothTransition; }

protected:
    GLContainer& reservedEntities() { return *_pReservedEntities; }
    int initGL() override;
    void onDrawInCamRef() override;
    void onDrawInWorldRef() override;
    void onSize(unsigned int wParam, int lParam) override;
    void onLButtonDown(unsigned int wParam, int lParam) override;
    void onLButtonUp(unsigned int wParam, int lParam) override;
    void onLButtonDblClick(unsigned int wParam, int lParam) override;
    void onMouseMove(unsigned int wParam, int lParam) override;

    void drawWorldEntities();
    void updateSelection(int x, int y, int& pickedName);

    GLContainer* _pEntities;
    GLContainer* _pReservedEntities;
    GLCamera _defaultCamera;
    double _fOrbitDistance = 1000.0;
    win::HWND _hReceiver = nullptr;
    bool _bSmoothTransition = false;
    bool _bShowReferenceFrame;
    bool _bDragged = false;
    std::shared_ptr<GL3DFont> _referenceFont;
};
