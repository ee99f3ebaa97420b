/*
 * Wraps a Win32 edit control and replaces its window procedure to catch the Tab key. The object's
 * address is kept in the control's user data, through which the static procedure finds the object;
 * other messages go on to the former procedure. Values pass as text in both directions, and
 * getValue throws on text that is not a number.
 */
#include "ui/components/bodyforge/CustomEditBox.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "platform/mfc/Windows.h"
#include "ui/components/bodyforge/BodyForgeError.h"
#include "ui/components/bodyforge/BodyForgeLibrary.h"

using namespace win;

CustomEditBox::CustomEditBox(HWND parent, int x, int y, int width, int height, int id) : _nId(id)
{
    _hWnd = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, x, y, width,
                           height, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           bodyforge::moduleInstance(), nullptr);
    if (!_hWnd) throw BodyForgeError(16, "customeditbox", bodyforge::lastErrorText());
    // The former procedure is kept because WindowProc needs it for normal editing and the
    // destructor puts it back.
    _previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLong(_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CustomEditBox::WindowProc)));
    SetWindowLongPtr(_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    setFontSize(14.0);
}

CustomEditBox::~CustomEditBox()
{
    if (IsWindow(_hWnd)) {
        // The control can outlive this object, so both the pointer and the procedure are taken out
        // of it. If the parent has already destroyed the window, there is nothing to undo.
        SetWindowLongPtr(_hWnd, GWLP_USERDATA, 0);
        SetWindowLong(_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(_previousProc));
    }
    if (_hFont) DeleteObject(_hFont);
}

LRESULT CustomEditBox::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CustomEditBox*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // No object is attached before the constructor stores the pointer or after the destructor
    // clears it; default handling bridges these moments.
    if (!self) return DefWindowProc(hwnd, message, wParam, lParam);
    const WNDPROC previous = self->_previousProc;
    if (message == WM_KEYDOWN && wParam == VK_TAB) {
        // The siblings must have ids 1 to 3 under the same parent. Without such a box the focus
        // stays.
        HWND next = GetDlgItem(GetParent(hwnd), self->_nId % 3 + 1);
        if (next) SetFocus(next);
        SendMessage(hwnd, EM_SETSEL, 0, -1);
    }
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}

void CustomEditBox::setValue(double value, int decimals)
{
    std::ostringstream out;
    // The value is rounded to the decimals: 2.46 with one decimal is shown as "2.5".
    out << std::fixed << std::setprecision(decimals) << value;
    setText(out.str());
}

double CustomEditBox::getValue()
{
    char buffer[512] = {};
    // Reads at most 511 characters plus the terminating null.
    GetWindowText(_hWnd, buffer, 512);
    const std::string text = buffer;
    bool numeric = text.find_first_not_of("0123456789.-") == std::string::npos;
    // Looks for the last minus, so only a single one in front passes: "-5" is accepted, "--5" and
    // "1-2" are not.
    const auto minus = text.rfind('-');
    if (minus != std::string::npos && minus != 0) numeric = false;
    // A box without a digit (empty, "-", ".") holds no number, not 0.
    if (text.find_first_of("0123456789") == std::string::npos) numeric = false;
    if (!numeric) throw BodyForgeError(66, "customeditbox", "invalid numeric value");
    return std::atof(text.c_str());
}

void CustomEditBox::setText(const std::string& text)
{
    SetWindowText(_hWnd, text.c_str());
}

void CustomEditBox::getText(std::string& text)
{
    char buffer[512] = {};
    GetWindowText(_hWnd, buffer, 512);
    text = buffer;
}

void CustomEditBox::show(bool show)
{
    ShowWindow(_hWnd, show ? SW_SHOW : SW_HIDE);
}

void CustomEditBox::enable(bool enable)
{
    EnableWindow(_hWnd, enable);
}

void CustomEditBox::setFocus()
{
    SetFocus(_hWnd);
}

void CustomEditBox::redraw()
{
    if (IsWindow(_hWnd)) InvalidateRect(_hWnd, nullptr, TRUE);
}

void CustomEditBox::setFontSize(double points)
{
    _fFontSize = points;
    HFONT old = _hFont;
    // The control gets the new font before the old one is deleted, so it does not hold a deleted
    // font.
    _hFont = bodyforge::applyFont(_hWnd, points);
    if (old) DeleteObject(old);
}
