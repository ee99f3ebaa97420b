/*
 * Wraps a Win32 list box: each method sends the matching message or makes the matching window
 * call, and the entries live in the control alone. Indexes count from 0, and -1 stands for no
 * selection. The object owns the font but does not destroy the window.
 */
#include "ui/components/bodyforge/CustomListBox.h"

#include <vector>

#include "platform/mfc/Windows.h"
#include "ui/components/bodyforge/BodyForgeError.h"
#include "ui/components/bodyforge/BodyForgeLibrary.h"

using namespace win;

CustomListBox::CustomListBox(HWND parent, int x, int y, int width, int height, int id)
{
    // LBS_NOTIFY makes the control report selection changes and double clicks to its parent.
    _hWnd = CreateWindowEx(0, "listbox", "",
                           WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, x, y, width,
                           height, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           bodyforge::moduleInstance(), nullptr);
    if (!_hWnd) throw BodyForgeError(14, "customlistbox", bodyforge::lastErrorText());
    SetWindowLongPtr(_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    setFontSize(14.0);
}

CustomListBox::~CustomListBox()
{
    if (IsWindow(_hWnd)) SetWindowLongPtr(_hWnd, GWLP_USERDATA, 0);
    if (_hFont) DeleteObject(_hFont);
}

void CustomListBox::insertString(int index, const std::string& text)
{
    // LB_INSERTSTRING does not sort, even with LBS_SORT set. An index of -1 appends at the end.
    SendMessage(_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void CustomListBox::deleteString(int index)
{
    SendMessage(_hWnd, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void CustomListBox::resetContent()
{
    SendMessage(_hWnd, LB_RESETCONTENT, 0, 0);
}

int CustomListBox::getCount() const
{
    return static_cast<int>(SendMessage(_hWnd, LB_GETCOUNT, 0, 0));
}

int CustomListBox::getCurSel() const
{
    // Gives -1 (LB_ERR) when no entry is selected.
    return static_cast<int>(SendMessage(_hWnd, LB_GETCURSEL, 0, 0));
}

void CustomListBox::setCurSel(int index)
{
    // An index of -1 removes the selection. A selection made by this message is not reported to
    // the parent.
    SendMessage(_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CustomListBox::getText(int index, std::string& text) const
{
    text.clear();
    // An invalid index gives LB_ERR, which is negative, and leaves `text` empty. The length does
    // not count the terminating null, hence one more place in the buffer.
    const LRESULT length = SendMessage(_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return;
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(_hWnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text = buffer.data();
}

void CustomListBox::show(bool show)
{
    ShowWindow(_hWnd, show ? SW_SHOW : SW_HIDE);
}

void CustomListBox::enable(bool enable)
{
    EnableWindow(_hWnd, enable);
}

void CustomListBox::setFocus()
{
    SetFocus(_hWnd);
}

void CustomListBox::redraw()
{
    if (!IsWindow(_hWnd)) return;
    RECT r;
    GetClientRect(_hWnd, &r);
    HWND parent = GetParent(_hWnd);
    // Two points are converted, the corners of the rectangle. The area is invalidated in the
    // parent, in the parent's coordinates.
    MapWindowPoints(_hWnd, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
}

void CustomListBox::setFontSize(double points)
{
    _fFontSize = points;
    HFONT old = _hFont;
    // The old font is deleted only after the control has received the new one.
    _hFont = bodyforge::applyFont(_hWnd, points);
    if (old) DeleteObject(old);
}
