/*
 * Implements a slider that maps a mouse position to an integer and draws itself on its parent.
 * WindowProc finds the object through the pointer stored with the window and passes clicks and
 * moves to setPosFromPoint, which computes the value with valueAt and posts it to the parent. draw
 * does the reverse mapping from value to pixel. Setting a value from code neither posts a message
 * nor repaints.
 */
#include "server/conductor/controls/TransSlider.h"

#include "platform/mfc/Windows.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/controls/ControlWindow.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "TransSlider.cpp"

namespace {

const char* const kSliderClass = "TransSliderClass";

// (max - min) * offset / span + min; min when the span is empty.
int valueAt(int min, int max, long long offset, long long span)
{
    if (span <= 0) return min;
    // With limits 0 and 100, offset 50 in a span of 200 gives 100 * 50 / 200 + 0 = 25. The
    // widening to long long keeps max - min from overflowing for limits far apart.
    return static_cast<int>((static_cast<long long>(max) - min) * offset / span + min);
}

}  // namespace

// One message number serves all sliders, so a parent with several of them tells them apart by the
// id in wParam.
unsigned int TransSlider::_nMsgPosUpdated = WM_APP + 1;

TransSlider::TransSlider(HWND parent)
{
    controls::registerControlClass(kSliderClass, &TransSlider::WindowProc);
    _hWnd = controls::createControlWindow(kSliderClass, parent, this);
}

TransSlider::~TransSlider()
{
    controls::destroyControlWindow(kSliderClass, _hWnd);
}

void TransSlider::setId(unsigned int id)
{
    _nId = id;
}

void TransSlider::setPos(unsigned int x, unsigned int y)
{
    SetWindowPos(_hWnd, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

void TransSlider::setSize(unsigned int width, unsigned int height)
{
    SetWindowPos(_hWnd, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER);
}

void TransSlider::show(bool visible)
{
    ShowWindow(_hWnd, visible ? SW_SHOW : SW_HIDE);
}

bool TransSlider::isVisible() const
{
    return IsWindowVisible(_hWnd) != 0;
}

void TransSlider::setLimits(int min, int max)
{
    if (min > max) CONDUCTOR_THROW("min can't be greater than max");
    _nMin = min;
    _nMax = max;
    // The old value might lie outside the new limits, so it is replaced without a notification.
    _nPos = min;
}

void TransSlider::setPos(int pos)
{
    if (pos < _nMin || pos > _nMax) CONDUCTOR_THROW("pos is out of limits");
    _nPos = pos;
}

int TransSlider::getPos() const
{
    return _nPos;
}

void TransSlider::getLimits(int& min, int& max) const
{
    min = _nMin;
    max = _nMax;
}

void TransSlider::draw(HDC dc)
{
    RECT r;
    GetClientRect(_hWnd, &r);
    // The DC belongs to the parent, so the client rectangle is moved into the parent's
    // coordinates; the 2 stands for the rectangle's two corner points.
    MapWindowPoints(_hWnd, GetParent(_hWnd), reinterpret_cast<POINT*>(&r), 2);
    const int mid = (r.top + r.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 255, 0));
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, r.left, mid, nullptr);
    LineTo(dc, r.right, mid);
    // left + (pos - min) * width / (max - min); the left end for equal limits.
    const long long range = static_cast<long long>(_nMax) - _nMin;
    // With limits 0 to 100, value 25, left edge 10 and width 200, the cursor stands at 10 + 25 *
    // 200 / 100 = 60.
    const int x = range == 0 ? r.left
                             : r.left + static_cast<int>((static_cast<long long>(_nPos) - _nMin) *
                                                         (r.right - r.left) / range);
    MoveToEx(dc, x, mid - 3, nullptr);
    LineTo(dc, x, mid + 3);
    // The pen has to leave the DC before it is deleted, as GDI does not delete a selected pen.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void TransSlider::draw()
{
    HWND parent = GetParent(_hWnd);
    HDC dc = GetDC(parent);
    draw(dc);
    ReleaseDC(parent, dc);
}

void TransSlider::notifyPosUpdated()
{
    // Posting returns at once, and the message carries the value of this moment, so later moves do
    // not alter it.
    PostMessage(GetParent(_hWnd), _nMsgPosUpdated, _nId, _nPos);
}

void TransSlider::setPosFromPoint(const POINT& point)
{
    RECT r;
    GetClientRect(_hWnd, &r);
    _nPos = valueAt(_nMin, _nMax, point.x, r.right - r.left);
    notifyPosUpdated();
}

void TransSlider::onLButtonDown(unsigned int, const POINT& point)
{
    setPosFromPoint(point);
}

void TransSlider::onMouseMove(unsigned int flags, const POINT& point)
{
    // Moves without the left button held are ignored, so hovering changes nothing.
    if (flags & MK_LBUTTON) setPosFromPoint(point);
}

LRESULT TransSlider::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until createControlWindow has stored the pointer; messages that arrive earlier go
    // straight to the default handling.
    auto* slider = reinterpret_cast<TransSlider*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (slider && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN)) {
        POINT point;
        point.x = LOWORD(static_cast<std::uintptr_t>(lParam));
        point.y = HIWORD(static_cast<std::uintptr_t>(lParam));
        const auto flags = static_cast<unsigned int>(wParam);
        if (message == WM_MOUSEMOVE)
            slider->onMouseMove(flags, point);
        else
            slider->onLButtonDown(flags, point);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
