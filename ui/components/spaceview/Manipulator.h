#pragma once

namespace v3ddx {

class Viewer;

// Mouse input of a viewer; the base does nothing. Keys are the mouse
// message flags (MK_LBUTTON 1, MK_SHIFT 4, MK_CONTROL 8); x and y are client
// coordinates in pixels.
class Manipulator {
public:
    Manipulator() = default;
    Manipulator(const Manipulator&) = default;
    Manipulator& operator=(const Manipulator&) = default;
    virtual ~Manipulator() = default;

    virtual void onLButtonDown(Viewer*, unsigned int, int, int) {}
    virtual void onLButtonUp(Viewer*, unsigned int, int, int) {}
    virtual void onLButtonDblClick(Viewer*, unsigned int, int, int) {}
    virtual void onRButtonDown(Viewer*, unsigned int, int, int) {}
    virtual void onMButtonDown(Viewer*, unsigned int, int, int) {}
    virtual void onMouseMove(Viewer*, unsigned int, int, int) {}
    virtual void onMouseWheel(Viewer*, unsigned int, short, int, int) {}

protected:
    int _nLastX = 0;
    int _nLastY = 0;
};

// Moves the viewer's camera: a left drag orbits about the target, with Ctrl
// pans, with Shift moves along the view; the wheel steps along the view by a
// tenth of the distance to the target.
class SceneManipulator : public Manipulator {
public:
    void onLButtonDown(Viewer* viewer, unsigned int keys, int x, int y) override;
    void onLButtonUp(Viewer* viewer, unsigned int keys, int x, int y) override;
    void onLButtonDblClick(Viewer*, unsigned int, int, int) override {}
    void onMouseMove(Viewer* viewer, unsigned int keys, int x, int y) override;
    void onMouseWheel(Viewer* viewer, unsigned int keys, short delta, int x, int y) override;
};

}  // namespace v3ddx
