#pragma once

#include "platform/gl/Wgl.h"
#include "platform/win/WinTypes.h"

// Eye, target and up of a view.
struct GLCamera {
    double _pos[3] = {0, 0, 0};
    double _target[3] = {0, 0, 1};
    double _up[3] = {0, 1, 0};

    void setParams(double px, double py, double pz, double tx, double ty, double tz, double ux,
                   double uy, double uz);
    // Each stores one vector, then makes up perpendicular to the view.
    void setPos(double x, double y, double z);
    void setTarget(double x, double y, double z);
    void setUp(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void getTarget(double& x, double& y, double& z) const;
    void getUp(double& x, double& y, double& z) const;

private:
    void orthogonaliseUp();
};

// A child window of class "GLWndClass" with its own OpenGL context (every
// view's context is in one share group: lists and textures serve all), a camera
// and a perspective projection; messages become virtual handlers. The object
// belongs to its window: destroying the window deletes it.
class GLWnd {
public:
    GLWnd(win::HWND parent, unsigned int style, const win::RECT& rect);
    virtual ~GLWnd();
    GLWnd(const GLWnd&) = delete;
    GLWnd& operator=(const GLWnd&) = delete;

    void init();

    void setCameraPos(double x, double y, double z) { _camera.setPos(x, y, z); }
    void setCameraTarget(double x, double y, double z) { _camera.setTarget(x, y, z); }
    void setCameraUp(double x, double y, double z) { _camera.setUp(x, y, z); }
    void getCameraPos(double& x, double& y, double& z) const { _camera.getPos(x, y, z); }
    void getCameraTarget(double& x, double& y, double& z) const { _camera.getTarget(x, y, z); }
    void getCameraUp(double& x, double& y, double& z) const { _camera.getUp(x, y, z); }
    void setFieldOfViewY(double fovy) { _fFovy = static_cast<float>(fovy); }
    void getPerspectiveRatios(float& fovy, float& aspect) const;
    void invalidate();
    win::HDC getDC() const { return _hDC; }
    win::HWND getHWnd() const { return _hWnd; }
    // Makes the view's context current on the calling thread.
    bool makeCurrent() const;

protected:
    virtual int initGL();
    virtual void onDrawInCamRef() {}
    virtual void onDrawInWorldRef() {}
    virtual void onProjectionMode(int width, int height);
    virtual void onSize(unsigned int wParam, int lParam);
    virtual void onLButtonDown(unsigned int, int) {}
    virtual void onLButtonUp(unsigned int, int) {}
    virtual void onLButtonDblClick(unsigned int, int) {}
    virtual void onRButtonDown(unsigned int, int) {}
    virtual void onMouseMove(unsigned int, int) {}
    virtual void onMouseWheel(unsigned int, int) {}
    virtual void onKeyDown(unsigned int, int) {}
    virtual void onKeyUp(unsigned int, int) {}
    virtual void onChar(unsigned int, int) {}
    virtual void onCommand(unsigned int, int) {}
    virtual void onClose();
    virtual long onMessage(unsigned int message, unsigned int wParam, int lParam);

    int drawGLScene();
    void resizeGLScene(int width, int height);
    void killGLWindow();
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    // Detaches the object from its window, so the window's end deletes nothing.
    void detachFromWindow();

    win::HWND _hWnd = nullptr;
    win::HDC _hDC = nullptr;
    win::HGLRC _hRC = nullptr;
    int _nLastX = 0;
    int _nLastY = 0;
    GLCamera _camera;
    float _fFovy = 45.0f;
    float _fAspect = 1.0f;

private:
    // Full parameters of the message being dispatched to onMessage, whose
    // int argument cannot carry a pointer.
    win::WPARAM _msgWParam = 0;
    win::LPARAM _msgLParam = 0;
    void failConstruction(int line, const char* message);
};
