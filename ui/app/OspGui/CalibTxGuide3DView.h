#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "platform/timekeep/WinChrono.h"
#include "ui/components/spaceview/D3DXMeshContainer.h"
#include "ui/components/spaceview/Manipulator.h"
#include "ui/components/spaceview/Viewer.h"

class CalibTxGuide3DView;

// The guide view's mouse: a left drag turns the view about the camera's up
// axis while it is at rest, a right click asks the turning to stop; no zoom.
class CTG3DViewManipulator : public v3ddx::SceneManipulator {
public:
    explicit CTG3DViewManipulator(CalibTxGuide3DView* view) : _pView(view) {}

    void onLButtonDown(v3ddx::Viewer* viewer, unsigned int keys, int x, int y) override;
    void onLButtonUp(v3ddx::Viewer* viewer, unsigned int keys, int x, int y) override;
    void onLButtonDblClick(v3ddx::Viewer*, unsigned int, int, int) override {}
    void onRButtonDown(v3ddx::Viewer* viewer, unsigned int keys, int x, int y) override;
    void onMouseMove(v3ddx::Viewer* viewer, unsigned int keys, int x, int y) override;
    void onMouseWheel(v3ddx::Viewer*, unsigned int, short, int, int) override {}

private:
    CalibTxGuide3DView* _pView;  // not owned
};

// The small view of the guided stereo calibration showing the head and the
// bar in the orientation asked (step 1 along x, 2 along y, 3 along z down,
// 4 along z up; 0 no bar). While turning, the camera circles the y axis
// through (0, -500, 0) once a period (the stopwatch's milliseconds) and a
// stop request takes effect when the next turn begins, at the rest pose.
class CalibTxGuide3DView : public v3ddx::Viewer {
public:
    enum EntityId { barId = 0, headId = 1 };
    static constexpr win::UINT_PTR kTimerId = 0;
    static constexpr win::UINT kTimerMs = 30;
    static const char* const kMeshFiles[5];

    // KorvoError when Direct3D cannot be set up; meshes that cannot be
    // loaded are left out.
    CalibTxGuide3DView(win::HWND parent, unsigned int style, const win::RECT& rect, std::string meshDirectory);
    ~CalibTxGuide3DView() override;

    void setStep(int step);
    int step() const { return _nStep; }
    void startAnimation(double period);
    // now: stops where the camera is; else at the end of the current turn.
    void stopAnimation(bool now);
    bool isTurning() const { return _bTurning; }
    bool stopRequested() const { return _bStopRequest; }
    // One step of the turning (the timer's).
    void animate();

    long msgProc(unsigned int message, unsigned int wParam, long lParam) override;

    v3ddx::Entity* entity(int id) { return entities().getEntity(id); }
    const boost::shared_ptr<v3ddx::D3DXMeshContainer>& mesh(int i) const { return _meshes[i]; }
    const D3DLIGHT9& light() const { return _light; }

private:
    void initScene();
    void showHead();
    void showBar(const boost::shared_ptr<v3ddx::D3DXMeshContainer>& mesh);
    void restPose();
    void refresh();

    std::string _meshDirectory;
    int _nStep = 0;
    boost::shared_ptr<v3ddx::D3DXMeshContainer> _meshes[5];
    bool _bTurning = false;
    double _period = 5000.0;
    WinChrono _chrono;
    bool _bStopRequest = false;
    unsigned int _nTurns = 0;
    win::UINT_PTR _timer = 0;
};
