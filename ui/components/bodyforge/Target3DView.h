#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "ui/components/lumiscene/CustomGLWnd.h"

class GL3DFont;

// Key -> (position, partner or class) of the targets a view draws.
using TargetMap = std::map<unsigned int, std::pair<Vector, int>>;

// Colour `index` of the views' table (13 entries; others leave the values).
void lookupTargetColor(int index, int& red, int& green, int& blue);

// An OpenGL view of targets as spheres (name = key) with the probe's tip (-1)
// and shaft (-2), a blue highlight sphere (65535), a background whose lower
// edge flashes red, a camera that can follow the tip, and a right-click menu
// of viewpoints. Lengths in the sensor's unit. Deletes itself with its window.
class Target3DView : public CustomGLWnd {
public:
    Target3DView(win::HWND parent, unsigned int style, const win::RECT& rect);
    ~Target3DView() override;

    void setProbeGeom(double tipRadius, double shaftRadius, double shaftLength);
    void getProbeGeom(double& tipRadius, double& shaftRadius, double& shaftLength) const;
    void setTargetsRadius(double radius) { _fTargetsRadius = radius; }
    double getTargetsRadius() const { return _fTargetsRadius; }
    void clearScene();
    void focusCameraOnProbe(bool follow) { _bCameraFollowsProbe = follow; }
    bool isCameraFocusedOnProbe() const { return _bCameraFollowsProbe; }
    void allowFocusCameraOnProbe(bool allow) { _bFollowAllowed = allow; }
    // Euler angles (rad) then translation.
    void setTransfoFromCam0ToCam1(const Vector& transform);
    // The next n repaints draw the lower edge of the background red.
    void flash(int n) { _nFlashCount = n; }
    void popOn(const double* point);
    void popOff() { _bHighlightShown = false; }
    bool highlightShown() const { return _bHighlightShown; }
    // Entries with key < limit in class colours (0 white, 1 orange, 2 dark red).
    void setTargetsColored(const TargetMap& targets, unsigned int limit, int selectedKey);
    // The shaft lies behind the tip, opposite to `direction`; a following
    // camera looks at the tip from `distance` along its viewing direction.
    void setProbeTip(const Vector& tip, const Vector& direction, double distance);

protected:
    void onDrawInCamRef() override;
    void onRButtonDown(unsigned int wParam, int lParam) override;
    void onCommand(unsigned int wParam, int lParam) override;
    virtual void displayPopupMenu();
    // Moves the camera along its axis until every drawn sphere fits.
    void viewAll();
    // A filled sphere of the targets radius, name = key; remembered for viewAll.
    void drawSphere(unsigned int key, const Vector& p, int red, int green, int blue);

    std::shared_ptr<GL3DFont> _labelFont;

private:
    void addPopSphere();

    // A new filled sphere of that radius, a copy of a compiled one (per
    // radius) sharing its display list: a scene rebuilt per event compiles
    // none.
    GLEntityPtr newSphere(double radius);

    std::map<double, std::unique_ptr<GLEntityPtr>> _spherePrototypes;
    MatrixTH _cam0ToCam1;
    double _fTargetsRadius = 5.0;
    double _fTipRadius = 5.0;
    double _fShaftRadius = 2.0;
    double _fShaftLength = 30.0;
    win::HMENU _hMenu = nullptr;
    bool _bCameraFollowsProbe = true;
    bool _bFollowAllowed = false;
    bool _bHighlightShown = false;
    double _highlight[3] = {0, 0, 0};
    int _nFlashCount = 0;
    std::vector<Vector> _drawnPositions;
};

// The view of the rigid-body creation window: free live targets and the body
// targets with "C<id>" labels (name key + 10000), faded by visibility.
class BodyForge3DView : public Target3DView {
public:
    BodyForge3DView(win::HWND parent, unsigned int style, const win::RECT& rect);
    ~BodyForge3DView() override;

    // Keys below liveCount are live targets (drawn only when free), the
    // others body targets of id key - liveCount.
    void setTargets(const TargetMap& targets, unsigned int liveCount, int selectedKey,
                    const std::vector<unsigned short>& classes, const std::map<int, int>& visibility);
};
