/*
 * Turns mouse and key input into calls on the viewer. Left button down starts a drag, moves shift
 * the camera by the distance since the last move, and button up ends it; _dragging, _lastX and
 * _lastY carry the drag between the calls. Wheel and key handlers change zoom, contrast or
 * luminance, then show the parameters and request a repaint if an image is loaded.
 */
#include "ui/components/picturescope/PictureScopeEvtCB.h"

#include <map>

#include "ui/components/picturescope/PictureScope.h"
#include "ui/components/picturescope/PictureScopeLogger.h"

namespace imgv {

namespace {

bool keyHeld(int key)
{
    // The high bit tells whether the key is down; the low bit is only its toggle state.
    return (GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

PictureScopeEvtCB::PictureScopeEvtCB(boost::shared_ptr<PictureScope> viewer) : _viewer(std::move(viewer))
{
    // Tests the member because the parameter has been moved from and is empty.
    if (!_viewer) throwPictureScopeError(__LINE__, __FILE__, "Viewer is null!");
}

PictureScopeEvtCB::~PictureScopeEvtCB() = default;

void PictureScopeEvtCB::onEntityPicked(unsigned int, bool) {}

void PictureScopeEvtCB::onMButtonDown(unsigned int, int, int) {}

void PictureScopeEvtCB::onLButtonDown(unsigned int, int x, int y)
{
    // Capture keeps mouse messages coming when the pointer leaves the window, so the button-up
    // that ends the drag is not missed.
    SetCapture(_viewer->getHwnd());
    _dragging = true;
    _lastX = x;
    _lastY = y;
}

void PictureScopeEvtCB::onLButtonUp(unsigned int, int, int)
{
    ReleaseCapture();
    _dragging = false;
}

void PictureScopeEvtCB::onMouseMove(unsigned int, int x, int y)
{
    if (_dragging) {
        double cx = 0, cy = 0;
        _viewer->getCamPos(cx, cy);
        const double z = _viewer->getZoomFactor();
        // The camera moves against the mouse so that the image follows it: at zoom 4, dragging 20
        // pixels to the right moves the camera 5 image pixels to the left.
        cx -= (x - _lastX) / z;
        cy -= (y - _lastY) / z;
        _viewer->centerImgOnPoint(cx, cy);
        _viewer->displayMaxImageArea();
        _lastX = x;
        _lastY = y;
        if (_viewer->getImgBuffer()) _viewer->invalidate();
    } else if (_viewer->getImgBuffer()) {
        _viewer->updateTitle();
    }
}

void PictureScopeEvtCB::onLButtonDblClick(unsigned int, int, int)
{
    _viewer->fitImgToWnd(true);
    _viewer->resetVisuParams();
    _viewer->displayPaletteParams();
}

void PictureScopeEvtCB::onRButtonDown(unsigned int flags, int x, int y)
{
    double px = x, py = y;
    _viewer->getMouseCursorPosInImg(px, py);
    std::multimap<double, unsigned int> hits;
    if (_viewer->pick(px, py, hits)) onEntityPicked(hits.begin()->second, (flags & MK_CONTROL) != 0);
    _viewer->invalidate();
}

void PictureScopeEvtCB::onMouseWheel(unsigned long flags, short delta)
{
    // Only the sign of delta counts: one call is one step whatever its size. Control wins when
    // Shift is held too.
    const int step = delta < 0 ? -5 : 5;
    if (flags & MK_CONTROL)
        _viewer->setContrast(static_cast<unsigned int>(static_cast<int>(_viewer->getContrast()) + step));
    else if (flags & MK_SHIFT)
        _viewer->setLuminance(_viewer->getLuminance() + step);
    else
        _viewer->zoom(delta >= 0);
    _viewer->displayPaletteParams();
    if (_viewer->getImgBuffer()) _viewer->invalidate();
}

void PictureScopeEvtCB::afterKey()
{
    _viewer->displayPaletteParams();
    if (_viewer->getImgBuffer()) _viewer->invalidate();
}

void PictureScopeEvtCB::onKeyDown(unsigned int key)
{
    const bool shift = keyHeld(VK_SHIFT), control = keyHeld(VK_CONTROL);
    const int contrast = static_cast<int>(_viewer->getContrast());
    if (key == static_cast<unsigned int>(VK_UP)) {
        // Shift is tested first here, so it wins over Control, unlike in the wheel handler.
        if (shift)
            _viewer->setLuminance(_viewer->getLuminance() + 5);
        else if (control)
            _viewer->setContrast(static_cast<unsigned int>(contrast + 5));
        else
            _viewer->zoom(false);
    } else if (key == static_cast<unsigned int>(VK_DOWN)) {
        if (shift)
            _viewer->setLuminance(_viewer->getLuminance() - 5);
        else if (control)
            _viewer->setContrast(static_cast<unsigned int>(contrast - 5));
        else
            _viewer->zoom(true);
    } else if (key == static_cast<unsigned int>(VK_HOME)) {
        _viewer->fitImgToWnd(true);
        _viewer->resetVisuParams();
    }
    // Runs for keys without an action too, so any key press brings up the parameters.
    afterKey();
}

void PictureScopeEvtCB::onChar(unsigned int character)
{
    if (character == '+')
        _viewer->zoom(true);
    else if (character == '-')
        _viewer->zoom(false);
    else if (character == 'v' || character == 'V')
        _viewer->toggleCentralCross();
    afterKey();
}

}  // namespace imgv
