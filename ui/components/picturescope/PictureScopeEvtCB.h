#pragma once

#include <boost/shared_ptr.hpp>

namespace imgv {

class PictureScope;

// The standard mouse and keyboard interaction of one viewer: drag to pan,
// wheel and arrows to zoom or change luminance and contrast, double click or
// Home to fit, right click to pick, V for the central cross. The receiver
// shares the viewer, which owns the receiver: the viewer's holder breaks the
// cycle with setEvtCB(nullptr).
class PictureScopeEvtCB {
public:
    // Throws "Viewer is null!" for a null viewer.
    explicit PictureScopeEvtCB(boost::shared_ptr<PictureScope> viewer);
    PictureScopeEvtCB(const PictureScopeEvtCB& other) = default;
    PictureScopeEvtCB& operator=(const PictureScopeEvtCB& other) = default;
    // Virtual: the viewer deletes derived receivers through this class.
    virtual ~PictureScopeEvtCB();

    boost::shared_ptr<PictureScope> getViewer() const { return _viewer; }

    virtual void onEntityPicked(unsigned int id, bool control);
    virtual void onLButtonDown(unsigned int flags, int x, int y);
    virtual void onLButtonUp(unsigned int flags, int x, int y);
    virtual void onRButtonDown(unsigned int flags, int x, int y);
    virtual void onMButtonDown(unsigned int flags, int x, int y);
    virtual void onLButtonDblClick(unsigned int flags, int x, int y);
    virtual void onMouseMove(unsigned int flags, int x, int y);
    virtual void onMouseWheel(unsigned long flags, short delta);
    virtual void onKeyDown(unsigned int key);
    virtual void onChar(unsigned int character);

private:
    void afterKey();

    boost::shared_ptr<PictureScope> _viewer;
    bool _dragging = false;
    int _lastX = 0;
    int _lastY = 0;
};

}  // namespace imgv
