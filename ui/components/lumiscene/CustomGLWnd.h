#pragma once

#include <memory>
#include <string>

#include "ui/components/lumiscene/GLEntity.h"
#include "ui/components/lumiscene/GLWnd.h"

class GL3DFont;
class MatrixTH;
class Quaternion;
class Vector;

// The scene view: entities drawn over a gradient background, picking by
// mouse with notifications (0x8001 click, 0x8002 double click, LPARAM the
// entity id) to a receiver window; orbit, pan (Ctrl) and dolly (Shift) with
// the left button, wheel, Home, and an axis triad in the lower left corner.
class CustomGLWnd : public GLWnd {
public:
    // Views along the world Z axis at the default target: the side of the eye
    // (+Z or -Z) and the up direction.
    enum ProjPlane {
        EYE_POS_Z_UP_POS_Y = 0,
        EYE_NEG_Z_UP_POS_Y = 1,
        EYE_NEG_Z_UP_NEG_Y = 2,
        EYE_POS_Z_UP_NEG_Y = 3,
        EYE_NEG_Z_UP_POS_X = 4,
        EYE_POS_Z_UP_POS_X = 5,
        EYE_POS_Z_UP_NEG_X = 6,
        EYE_NEG_Z_UP_NEG_X = 7,
    };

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

    void setCamParams(const Vector& pos, const Vector& target, const Vector& up, bool smooth);
    void setCamParams(const GLCamera& camera, bool smooth);
    void getCamParams(Vector& pos, Vector& target, Vector& up) const;
    // Moves the camera to the plane view and makes it the default camera;
    // values outside the enumeration change nothing.
    void setProjectionPlane(ProjPlane plane);
    // Animated camera change over 500 ms; returns when it is finished.
    void smoothTransition(Vector pos, Vector target, Vector up);
    void createReferenceFrame();
    void updateReferenceFrame();
    // Frames built afterwards use these texts.
    static void setLabels(const std::string& x, const std::string& y, const std::string& z);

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
    void onMouseWheel(unsigned int wParam, int lParam) override;
    void onKeyDown(unsigned int key, int data) override;

    static void transitionQuaternion(const Quaternion& q0, const Quaternion& q1, double s,
                                     Quaternion& result);
    static void getMatrixFromCamera(const Vector& target, const Vector& position, Vector up,
                                    MatrixTH& result);

    // The gradient behind the scene, `red`/`green`/`blue` at its lower edge.
    void drawBackground(unsigned char red, unsigned char green, unsigned char blue);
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
    static std::string _vLabels[3];

private:
    void updateReferenceFrameIfShown();
    // Right, up and backward axes of the camera in world coordinates.
    void cameraAxes(double r[3], double u[3], double b[3]);
    void referenceAnchor(double p[3]) const;
};
