// The standard controls ("EDIT", "BUTTON", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX")
// and dialogs ("#32770"), with their own window procedures, so that a
// subclasser sees every message; menus and message boxes.
#include <log4cplus/loggingmacros.h>

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>

#include "platform/mfc/Gui.h"
#include "platform/mfc/MfcLogger.h"
#include "platform/mfc/MfcQt.h"
#include "platform/win/GuiHooks.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

DWORD controlStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

void notifyParent(HWND hwnd, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                    reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH controlBrush(HWND hwnd, HDC dc, UINT message)
{
    HWND parent = GetParent(hwnd);
    LRESULT brush = parent ? SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd))
                           : 0;
    return brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_WINDOW);
}

// ---- EDIT ----

struct Edit {
    std::string text;
    int selStart = 0, selEnd = 0;  // anchor and caret
    int limit = 30000;
    int marginLeft = 0, marginRight = 0;
    int firstLine = 0;
    int xOffset = 0;
    bool modified = false;
    HFONT font = nullptr;
};

std::map<HWND, Edit>& edits()
{
    static auto* m = new std::map<HWND, Edit>;
    return *m;
}

Edit* editOf(HWND hwnd)
{
    const auto it = edits().find(hwnd);
    return it == edits().end() ? nullptr : &it->second;
}

// Line starts of the text (lines end at "\r\n").
std::vector<int> lineStarts(const std::string& text)
{
    std::vector<int> starts{0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(static_cast<int>(i + 2));
    return starts;
}

int lineOf(const std::string& text, int index)
{
    const auto starts = lineStarts(text);
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) - 1;
}

int lineLength(const std::string& text, int line)
{
    const auto starts = lineStarts(text);
    if (line < 0 || line >= static_cast<int>(starts.size())) return 0;
    const int end = line + 1 < static_cast<int>(starts.size()) ? starts[line + 1] - 2 : static_cast<int>(text.size());
    return end - starts[line];
}

QRect formatRect(HWND hwnd, const Edit& e)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return QRect(r.left + e.marginLeft, r.top, std::max(0, int(r.right - r.left) - e.marginLeft - e.marginRight),
                 r.bottom - r.top);
}

int lineHeight(const Edit& e)
{
    return QFontMetrics(qtFont(e.font)).height();
}

int visibleLines(HWND hwnd, const Edit& e)
{
    return std::max(1, formatRect(hwnd, e).height() / std::max(1, lineHeight(e)));
}

int textWidth(const Edit& e, const std::string& s)
{
    return QFontMetrics(qtFont(e.font)).horizontalAdvance(fromAnsi(s.data(), static_cast<int>(s.size())));
}

QPoint posOfChar(HWND hwnd, const Edit& e, int index)
{
    const int line = lineOf(e.text, index);
    const int start = lineStarts(e.text)[static_cast<std::size_t>(line)];
    const QRect fr = formatRect(hwnd, e);
    return QPoint(fr.left() - e.xOffset + textWidth(e, e.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start))),
                  fr.top() + (line - e.firstLine) * lineHeight(e));
}

int charFromPos(HWND hwnd, const Edit& e, QPoint pt, int* lineOut)
{
    const auto starts = lineStarts(e.text);
    const QRect fr = formatRect(hwnd, e);
    int line = e.firstLine + (pt.y() - fr.top()) / std::max(1, lineHeight(e));
    line = std::max(0, std::min(line, static_cast<int>(starts.size()) - 1));
    const int start = starts[static_cast<std::size_t>(line)];
    const int len = lineLength(e.text, line);
    int best = start;
    for (int i = 0; i <= len; ++i) {
        const int x = fr.left() - e.xOffset + textWidth(e, e.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i)));
        if (x <= pt.x()) best = start + i;
    }
    if (lineOut) *lineOut = line;
    return best;
}

void updateEditScroll(HWND hwnd, Edit& e)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = static_cast<int>(lineStarts(e.text).size()) - 1;
    si.nPage = static_cast<UINT>(visibleLines(hwnd, e));
    si.nPos = e.firstLine;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void scrollToCaret(HWND hwnd, Edit& e)
{
    const DWORD style = controlStyleOf(hwnd);
    const int line = lineOf(e.text, e.selEnd);
    const int visible = visibleLines(hwnd, e);
    if (style & ES_MULTILINE) {
        if (line < e.firstLine) e.firstLine = line;
        else if (line >= e.firstLine + visible) e.firstLine = line - visible + 1;
    }
    const QPoint caret = posOfChar(hwnd, e, e.selEnd);
    const QRect fr = formatRect(hwnd, e);
    if (caret.x() < fr.left()) e.xOffset -= fr.left() - caret.x();
    else if (caret.x() > fr.right()) e.xOffset += caret.x() - fr.right();
    e.xOffset = std::max(0, e.xOffset);
}

void editChanged(HWND hwnd, Edit& e, bool notify)
{
    e.modified = true;
    const QPoint caret = posOfChar(hwnd, e, e.selEnd);
    if (GetFocus() == hwnd) SetCaretPos(caret.x(), caret.y());
    updateEditScroll(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify) {
        notifyParent(hwnd, EN_UPDATE);
        notifyParent(hwnd, EN_CHANGE);
    }
}

void replaceSelection(HWND hwnd, Edit& e, std::string with, bool limited)
{
    const DWORD style = controlStyleOf(hwnd);
    if (!(style & ES_MULTILINE)) with.erase(std::remove(with.begin(), with.end(), '\n'), with.end());
    const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
    const int room = e.limit - (static_cast<int>(e.text.size()) - (b - a));
    if (limited && static_cast<int>(with.size()) > room) {
        with.resize(static_cast<std::size_t>(std::max(room, 0)));
        notifyParent(hwnd, EN_MAXTEXT);
    }
    e.text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), with);
    e.selStart = e.selEnd = a + static_cast<int>(with.size());
    scrollToCaret(hwnd, e);
}

void paintEdit(HWND hwnd, Edit& e)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const DWORD style = controlStyleOf(hwnd);
    const UINT colorMessage = (style & ES_READONLY) || !IsWindowEnabled(hwnd) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = controlBrush(hwnd, dc, colorMessage);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    HGDIOBJ old = SelectObject(dc, e.font ? e.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const QRect fr = formatRect(hwnd, e);
    IntersectClipRect(dc, fr.left(), fr.top(), fr.left() + fr.width(), fr.top() + fr.height());
    const auto starts = lineStarts(e.text);
    const int h = lineHeight(e);
    const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
    const bool showSel = a != b && (GetFocus() == hwnd || (style & ES_NOHIDESEL));
    for (int line = e.firstLine; line < static_cast<int>(starts.size()); ++line) {
        const int y = fr.top() + (line - e.firstLine) * h;
        if (y >= fr.bottom() + 1) break;
        const int start = starts[static_cast<std::size_t>(line)];
        const std::string s = e.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(lineLength(e.text, line)));
        const int x = fr.left() - e.xOffset;
        TextOut(dc, x, y, s.c_str(), static_cast<int>(s.size()));
        if (showSel) {
            const int s0 = std::max(a, start) - start, s1 = std::min(b, start + static_cast<int>(s.size())) - start;
            if (s1 > s0) {
                const int x0 = x + textWidth(e, s.substr(0, static_cast<std::size_t>(s0)));
                const int x1 = x + textWidth(e, s.substr(0, static_cast<std::size_t>(s1)));
                RECT sel{x0, y, x1, y + h};
                FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                const std::string part = s.substr(static_cast<std::size_t>(s0), static_cast<std::size_t>(s1 - s0));
                TextOut(dc, x0, y, part.c_str(), static_cast<int>(part.size()));
                SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            }
        }
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}


LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        Edit e;
        e.text = cs && cs->lpszName ? cs->lpszName : "";
        {
            Lock lock(guiMutex());
            edits()[hwnd] = e;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        Lock lock(guiMutex());
        edits().erase(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    Edit* found;
    {
        Lock lock(guiMutex());
        found = editOf(hwnd);
    }
    if (!found) return DefWindowProc(hwnd, message, wParam, lParam);
    Edit& e = *found;
    const DWORD style = controlStyleOf(hwnd);
    const bool multi = (style & ES_MULTILINE) != 0;
    const int length = static_cast<int>(e.text.size());
    switch (message) {
        case WM_PAINT:
            paintEdit(hwnd, e);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multi ? DLGC_WANTALLKEYS : 0);
        case WM_SETTEXT:
            e.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            if (!multi) e.text.erase(std::remove(e.text.begin(), e.text.end(), '\n'), e.text.end());
            e.selStart = e.selEnd = 0;
            e.firstLine = 0;
            e.xOffset = 0;
            editChanged(hwnd, e, false);
            e.modified = false;
            notifyParent(hwnd, EN_UPDATE);
            if (!multi) notifyParent(hwnd, EN_CHANGE);
            return 1;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || wParam == 0) return 0;
            const std::size_t n = std::min<std::size_t>(e.text.size(), wParam - 1);
            std::memcpy(buffer, e.text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return length;
        case WM_SETFONT:
            e.font = reinterpret_cast<HFONT>(wParam);
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            updateEditScroll(hwnd, e);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(e.font);
        case WM_SIZE:
            updateEditScroll(hwnd, e);
            return 0;
        case EM_GETSEL: {
            const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
            return MAKELONG(static_cast<WORD>(std::min(a, 0xFFFF)), static_cast<WORD>(std::min(b, 0xFFFF)));
        }
        case EM_SETSEL: {
            int a = static_cast<int>(static_cast<std::intptr_t>(wParam));
            int b = static_cast<int>(lParam);
            if (a == -1) {
                e.selStart = e.selEnd;
            } else {
                if (b < 0 || b > length) b = length;
                a = std::min(std::max(a, 0), length);
                e.selStart = a;
                e.selEnd = b;
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            return 1;
        }
        case EM_REPLACESEL:
            if (style & ES_READONLY) return 0;
            replaceSelection(hwnd, e, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
            editChanged(hwnd, e, true);
            return 0;
        case WM_CLEAR:
            if (style & ES_READONLY) return 0;
            if (e.selStart != e.selEnd) {
                replaceSelection(hwnd, e, "", false);
                editChanged(hwnd, e, true);
            }
            return 0;
        case EM_SETLIMITTEXT:
            e.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            return 0;
        case EM_GETLIMITTEXT:
            return e.limit;
        case EM_SETREADONLY:
            win::detail::setStyleBits(hwnd, ES_READONLY, wParam ? ES_READONLY : 0);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 1;
        case EM_GETMODIFY:
            return e.modified ? 1 : 0;
        case EM_SETMODIFY:
            e.modified = wParam != 0;
            return 0;
        case EM_SETMARGINS: {
            const int avg = QFontMetrics(qtFont(e.font)).averageCharWidth() / 2;
            if (wParam & EC_LEFTMARGIN) e.marginLeft = LOWORD(lParam) == EC_USEFONTINFO ? avg : LOWORD(lParam);
            if (wParam & EC_RIGHTMARGIN) e.marginRight = HIWORD(lParam) == EC_USEFONTINFO ? avg : HIWORD(lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case EM_GETMARGINS:
            return MAKELONG(static_cast<WORD>(e.marginLeft), static_cast<WORD>(e.marginRight));
        case EM_GETRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return 0;
            const QRect fr = formatRect(hwnd, e);
            *r = RECT{fr.left(), fr.top(), fr.left() + fr.width(), fr.top() + fr.height()};
            return 0;
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(lineStarts(e.text).size());
        case EM_GETFIRSTVISIBLELINE:
            return multi ? e.firstLine : charFromPos(hwnd, e, formatRect(hwnd, e).topLeft(), nullptr);
        case EM_LINEINDEX: {
            const int line = static_cast<int>(static_cast<std::intptr_t>(wParam)) == -1
                                 ? lineOf(e.text, e.selEnd)
                                 : static_cast<int>(wParam);
            const auto starts = lineStarts(e.text);
            return line >= 0 && line < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(line)] : -1;
        }
        case EM_LINEFROMCHAR: {
            const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
            return lineOf(e.text, index < 0 ? e.selEnd : std::min(index, length));
        }
        case EM_LINELENGTH: {
            const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
            return lineLength(e.text, lineOf(e.text, index < 0 ? e.selEnd : std::min(index, length)));
        }
        case EM_GETLINE: {
            const int line = static_cast<int>(wParam);
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (!buffer || line < 0 || line >= static_cast<int>(lineStarts(e.text).size())) return 0;
            const WORD room = *reinterpret_cast<WORD*>(buffer);
            const int n = std::min<int>(lineLength(e.text, line), room);
            std::memcpy(buffer, e.text.data() + lineStarts(e.text)[static_cast<std::size_t>(line)], static_cast<std::size_t>(n));
            return n;
        }
        case EM_LINESCROLL: {
            if (!multi) return 0;
            const int lines = static_cast<int>(lineStarts(e.text).size());
            e.firstLine = std::max(0, std::min(e.firstLine + static_cast<int>(lParam), lines - 1));
            e.xOffset = std::max(0, e.xOffset + static_cast<int>(static_cast<std::intptr_t>(wParam)) *
                                                    QFontMetrics(qtFont(e.font)).averageCharWidth());
            updateEditScroll(hwnd, e);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 1;
        }
        case EM_SCROLLCARET:
            scrollToCaret(hwnd, e);
            updateEditScroll(hwnd, e);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 1;
        case EM_CHARFROMPOS: {
            int line = 0;
            const int index = charFromPos(hwnd, e, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &line);
            return MAKELONG(static_cast<WORD>(index), static_cast<WORD>(line));
        }
        case EM_POSFROMCHAR: {
            const QPoint p = posOfChar(hwnd, e, std::min(static_cast<int>(wParam), length));
            return MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y()));
        }
        case WM_VSCROLL: {
            const int lines = static_cast<int>(lineStarts(e.text).size());
            const int page = visibleLines(hwnd, e);
            int first = e.firstLine;
            switch (LOWORD(wParam)) {
                case SB_LINEUP: --first; break;
                case SB_LINEDOWN: ++first; break;
                case SB_PAGEUP: first -= page; break;
                case SB_PAGEDOWN: first += page; break;
                case SB_TOP: first = 0; break;
                case SB_BOTTOM: first = lines - page; break;
                case SB_THUMBPOSITION: case SB_THUMBTRACK: first = HIWORD(wParam); break;
                default: return 0;
            }
            e.firstLine = std::max(0, std::min(first, std::max(0, lines - page)));
            updateEditScroll(hwnd, e);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_SETFOCUS: {
            CreateCaret(hwnd, nullptr, 1, lineHeight(e));
            const QPoint caret = posOfChar(hwnd, e, e.selEnd);
            SetCaretPos(caret.x(), caret.y());
            InvalidateRect(hwnd, nullptr, FALSE);
            notifyParent(hwnd, EN_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS:
            DestroyCaret();
            InvalidateRect(hwnd, nullptr, FALSE);
            notifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            e.selStart = e.selEnd = charFromPos(hwnd, e, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), nullptr);
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == hwnd && (wParam & MK_LBUTTON)) {
                e.selEnd = charFromPos(hwnd, e, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), nullptr);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        case WM_CHAR: {
            const char c = static_cast<char>(wParam);
            if (style & ES_READONLY) return 0;
            if (c == '\b') {
                if (e.selStart == e.selEnd && e.selEnd > 0) {
                    const bool crlf = e.selEnd >= 2 && e.text.compare(static_cast<std::size_t>(e.selEnd - 2), 2, "\r\n") == 0;
                    e.selStart = e.selEnd - (crlf ? 2 : 1);
                }
                if (e.selStart != e.selEnd) {
                    replaceSelection(hwnd, e, "", false);
                    editChanged(hwnd, e, true);
                }
                return 0;
            }
            if (c == '\r') {
                if (!multi) return 0;
                replaceSelection(hwnd, e, "\r\n", true);
                editChanged(hwnd, e, true);
                return 0;
            }
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return 0;
            replaceSelection(hwnd, e, std::string(1, c), true);
            editChanged(hwnd, e, true);
            return 0;
        }
        case WM_KEYDOWN: {
            const bool shift = GetKeyState(VK_SHIFT) < 0;
            int caret = e.selEnd;
            const int line = lineOf(e.text, caret);
            const auto starts = lineStarts(e.text);
            const int lineStart = starts[static_cast<std::size_t>(line)];
            switch (static_cast<int>(wParam)) {
                case VK_LEFT:
                    if (caret > 0) caret -= (caret >= 2 && e.text.compare(static_cast<std::size_t>(caret - 2), 2, "\r\n") == 0) ? 2 : 1;
                    break;
                case VK_RIGHT:
                    if (caret < length) caret += e.text.compare(static_cast<std::size_t>(caret), 2, "\r\n") == 0 ? 2 : 1;
                    break;
                case VK_HOME: caret = lineStart; break;
                case VK_END: caret = lineStart + lineLength(e.text, line); break;
                case VK_UP:
                case VK_DOWN: {
                    const int target = line + (wParam == static_cast<WPARAM>(VK_UP) ? -1 : 1);
                    if (target < 0 || target >= static_cast<int>(starts.size())) break;
                    caret = starts[static_cast<std::size_t>(target)] + std::min(caret - lineStart, lineLength(e.text, target));
                    break;
                }
                case VK_DELETE:
                    if (style & ES_READONLY) return 0;
                    if (e.selStart == e.selEnd && e.selEnd < length)
                        e.selEnd += e.text.compare(static_cast<std::size_t>(e.selEnd), 2, "\r\n") == 0 ? 2 : 1;
                    if (e.selStart != e.selEnd) {
                        replaceSelection(hwnd, e, "", false);
                        editChanged(hwnd, e, true);
                    }
                    return 0;
                default:
                    return 0;
            }
            e.selEnd = caret;
            if (!shift) e.selStart = caret;
            scrollToCaret(hwnd, e);
            updateEditScroll(hwnd, e);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- BUTTON ----

struct Button {
    WPARAM check = BST_UNCHECKED;
    bool pushed = false;
    HFONT font = nullptr;
};

std::map<HWND, Button>& buttons()
{
    static auto* m = new std::map<HWND, Button>;
    return *m;
}

void paintButton(HWND hwnd, Button& b)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const DWORD style = controlStyleOf(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    if ((style & BS_TYPEMASK) == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (b.pushed ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        EndPaint(hwnd, &ps);
        return;
    }
    HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORBTN);
    FillRect(dc, &r, (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON ? GetSysColorBrush(COLOR_BTNFACE) : brush);
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    HGDIOBJ old = SelectObject(dc, b.font ? b.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const DWORD type = style & BS_TYPEMASK;
    if (type <= BS_DEFPUSHBUTTON) {
        DrawEdge(dc, &r, b.pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else if (type == BS_GROUPBOX) {
        RECT frame = r;
        frame.top += 6;
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT t{r.left + 8, r.top, r.right, r.top + 14};
        DrawText(dc, text, -1, &t, DT_LEFT | DT_SINGLELINE);
    } else {
        RECT box{r.left, r.top + (r.bottom - r.top - 13) / 2, r.left + 13, r.top + (r.bottom - r.top - 13) / 2 + 13};
        FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
        if (b.check == BST_CHECKED) {
            RECT mark = box;
            InflateRect(&mark, -3, -3);
            FillRect(dc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        RECT t = r;
        t.left += 17;
        DrawText(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

void clickButton(HWND hwnd, Button& b)
{
    const DWORD type = controlStyleOf(hwnd) & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) b.check = b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    if (type == BS_AUTORADIOBUTTON) b.check = BST_CHECKED;
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyParent(hwnd, BN_CLICKED);
}

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        Lock lock(guiMutex());
        buttons()[hwnd] = Button{};
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        Lock lock(guiMutex());
        buttons().erase(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    Button* found = nullptr;
    {
        Lock lock(guiMutex());
        const auto it = buttons().find(hwnd);
        if (it != buttons().end()) found = &it->second;
    }
    if (!found) return DefWindowProc(hwnd, message, wParam, lParam);
    Button& b = *found;
    switch (message) {
        case WM_PAINT: paintButton(hwnd, b); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: b.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(b.font);
        case WM_GETDLGCODE:
            return DLGC_BUTTON | ((controlStyleOf(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case BM_GETCHECK: return static_cast<LRESULT>(b.check);
        case BM_SETCHECK: b.check = wParam; InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case BM_GETSTATE: return static_cast<LRESULT>(b.check) | (b.pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
        case BM_SETSTATE: b.pushed = wParam != 0; InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case BM_CLICK: clickButton(hwnd, b); return 0;
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            b.pushed = true;
            SetCapture(hwnd);
            SetFocus(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_LBUTTONUP: {
            const bool was = b.pushed;
            b.pushed = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            RECT r;
            GetClientRect(hwnd, &r);
            InvalidateRect(hwnd, nullptr, TRUE);
            if (was && PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) clickButton(hwnd, b);
            return 0;
        }
        case WM_KEYUP:
            if (wParam == static_cast<WPARAM>(VK_SPACE)) clickButton(hwnd, b);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- STATIC ----

std::map<HWND, HFONT>& staticFonts()
{
    static auto* m = new std::map<HWND, HFONT>;
    return *m;
}

LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_NCDESTROY: {
            Lock lock(guiMutex());
            staticFonts().erase(hwnd);
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        case WM_SETFONT: {
            Lock lock(guiMutex());
            staticFonts()[hwnd] = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            Lock lock(guiMutex());
            const auto it = staticFonts().find(hwnd);
            return it == staticFonts().end() ? 0 : reinterpret_cast<LRESULT>(it->second);
        }
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            const DWORD type = controlStyleOf(hwnd) & SS_TYPEMASK;
            if (type == SS_ETCHEDHORZ) {
                RECT line{r.left, r.top, r.right, r.top + 1};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                line.top += 1, line.bottom += 1;
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                FillRect(dc, &r, GetStockObject(type == SS_BLACKRECT ? BLACK_BRUSH : type == SS_GRAYRECT ? GRAY_BRUSH : WHITE_BRUSH));
            } else {
                HBRUSH brush = controlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
                FillRect(dc, &r, brush);
                char text[1024];
                GetWindowText(hwnd, text, sizeof text);
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0)));
                if (!old) old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
                SetBkMode(dc, TRANSPARENT);
                const UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
                DrawText(dc, text, -1, &r, align | DT_WORDBREAK | ((controlStyleOf(hwnd) & SS_NOPREFIX) ? DT_NOPREFIX : 0));
                SelectObject(dc, old);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCHITTEST:
            return (controlStyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
            notifyParent(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            notifyParent(hwnd, STN_DBLCLK);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- LISTBOX ----

struct ListBox {
    std::vector<std::pair<std::string, LPARAM>> items;
    int selected = -1;
    int top = 0;
    HFONT font = nullptr;
};

std::map<HWND, ListBox>& listBoxes()
{
    static auto* m = new std::map<HWND, ListBox>;
    return *m;
}

int itemHeight(const ListBox& l)
{
    return QFontMetrics(qtFont(l.font)).height();
}

int compareNoCase(const std::string& a, const std::string& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void selectItem(HWND hwnd, ListBox& l, int index, bool notify)
{
    if (index == l.selected) return;
    l.selected = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify && (controlStyleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_SELCHANGE);
}

LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        Lock lock(guiMutex());
        listBoxes()[hwnd] = ListBox{};
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        Lock lock(guiMutex());
        listBoxes().erase(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    ListBox* found = nullptr;
    {
        Lock lock(guiMutex());
        const auto it = listBoxes().find(hwnd);
        if (it != listBoxes().end()) found = &it->second;
    }
    if (!found) return DefWindowProc(hwnd, message, wParam, lParam);
    ListBox& l = *found;
    const int count = static_cast<int>(l.items.size());
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            int at = count;
            if (message == LB_ADDSTRING && (controlStyleOf(hwnd) & LBS_SORT)) {
                at = 0;
                while (at < count && compareNoCase(l.items[static_cast<std::size_t>(at)].first, text) <= 0) ++at;
            } else if (message == LB_INSERTSTRING && index >= 0) {
                if (index > count) return LB_ERR;
                at = index;
            }
            l.items.insert(l.items.begin() + at, {text, 0});
            if (l.selected >= at) ++l.selected;
            InvalidateRect(hwnd, nullptr, TRUE);
            return at;
        }
        case LB_DELETESTRING:
            if (index < 0 || index >= count) return LB_ERR;
            l.items.erase(l.items.begin() + index);
            if (l.selected == index) l.selected = -1;
            else if (l.selected > index) --l.selected;
            InvalidateRect(hwnd, nullptr, TRUE);
            return count - 1;
        case LB_RESETCONTENT:
            l.items.clear();
            l.selected = -1;
            l.top = 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETCOUNT: return count;
        case LB_GETCURSEL: return l.selected;
        case LB_SETCURSEL:
            if (index < -1 || index >= count) {
                selectItem(hwnd, l, -1, false);
                return LB_ERR;
            }
            selectItem(hwnd, l, index, false);
            return index == -1 ? LB_ERR : index;
        case LB_GETSEL: return index >= 0 && index < count ? (l.selected == index ? 1 : 0) : LB_ERR;
        case LB_GETTEXT:
            if (index < 0 || index >= count || !lParam) return LB_ERR;
            std::strcpy(reinterpret_cast<char*>(lParam), l.items[static_cast<std::size_t>(index)].first.c_str());
            return static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].first.size());
        case LB_GETTEXTLEN:
            return index >= 0 && index < count ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(index)].first.size()) : LB_ERR;
        case LB_GETITEMDATA: return index >= 0 && index < count ? l.items[static_cast<std::size_t>(index)].second : LB_ERR;
        case LB_SETITEMDATA:
            if (index < 0 || index >= count) return LB_ERR;
            l.items[static_cast<std::size_t>(index)].second = lParam;
            return 0;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT: {
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            for (int k = 0; k < count; ++k) {
                const int i = (index + 1 + k + count) % std::max(count, 1);
                const std::string& item = l.items[static_cast<std::size_t>(i)].first;
                const bool match = message == LB_FINDSTRINGEXACT ? compareNoCase(item, text) == 0
                                                                 : compareNoCase(item.substr(0, text.size()), text) == 0;
                if (match) return i;
            }
            return LB_ERR;
        }
        case LB_GETTOPINDEX: return l.top;
        case LB_SETTOPINDEX:
            if (index < 0 || index >= std::max(count, 1)) return LB_ERR;
            l.top = index;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETITEMHEIGHT: return itemHeight(l);
        case LB_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || index < 0 || index >= count) return LB_ERR;
            RECT c;
            GetClientRect(hwnd, &c);
            const int h = itemHeight(l);
            *r = RECT{0, (index - l.top) * h, c.right, (index - l.top + 1) * h};
            return 0;
        }
        case LB_ITEMFROMPOINT: {
            const int i = l.top + GET_Y_LPARAM(lParam) / std::max(1, itemHeight(l));
            return i < count ? i : MAKELONG(static_cast<WORD>(std::max(count - 1, 0)), 1);
        }
        case WM_SETFONT: l.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, controlBrush(hwnd, dc, WM_CTLCOLORLISTBOX));
            HGDIOBJ old = SelectObject(dc, l.font ? l.font : GetStockObject(SYSTEM_FONT));
            SetBkMode(dc, TRANSPARENT);
            const int h = itemHeight(l);
            for (int i = l.top; i < count; ++i) {
                RECT item{0, (i - l.top) * h, r.right, (i - l.top + 1) * h};
                if (item.top >= r.bottom) break;
                const bool sel = i == l.selected;
                if (sel) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
                item.left += 2;
                const std::string& text = l.items[static_cast<std::size_t>(i)].first;
                DrawText(dc, text.c_str(), static_cast<int>(text.size()), &item, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
            SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            const int i = l.top + GET_Y_LPARAM(lParam) / std::max(1, itemHeight(l));
            if (i < count) selectItem(hwnd, l, i, true);
            if (message == WM_LBUTTONDBLCLK && (controlStyleOf(hwnd) & LBS_NOTIFY)) notifyParent(hwnd, LBN_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN: {
            int i = l.selected;
            if (wParam == static_cast<WPARAM>(VK_UP)) i = std::max(0, i - 1);
            else if (wParam == static_cast<WPARAM>(VK_DOWN)) i = std::min(count - 1, i + 1);
            else if (wParam == static_cast<WPARAM>(VK_HOME)) i = 0;
            else if (wParam == static_cast<WPARAM>(VK_END)) i = count - 1;
            else return 0;
            if (count > 0) selectItem(hwnd, l, i, true);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- SCROLLBAR ----

LRESULT scrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool vertical = (controlStyleOf(hwnd) & SBS_VERT) != 0;
    switch (message) {
        case SBM_SETSCROLLINFO:
            return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
        case SBM_GETSCROLLINFO:
            return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
        case SBM_SETPOS: {
            SCROLLINFO si;
            si.fMask = SIF_POS;
            GetScrollInfo(hwnd, SB_CTL, &si);
            const int old = si.nPos;
            si.nPos = static_cast<int>(wParam);
            SetScrollInfo(hwnd, SB_CTL, &si, static_cast<BOOL>(lParam));
            return old;
        }
        case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
        case SBM_SETRANGE: SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            {
                Lock lock(guiMutex());
                GuiWindow* w = guiWindow(hwnd);
                if (!w || w->surface.isNull()) return 0;
                QPainter p(&w->surface);
                paintBar(p, w->client, vertical, w->bars[SB_CTL].info);
            }
            surfaceChanged(hwnd);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            int code;
            {
                Lock lock(guiMutex());
                const GuiWindow* w = guiWindow(hwnd);
                if (!w) return 0;
                code = scrollBarHit(QRect(QPoint(0, 0), w->client.size()), vertical, w->bars[SB_CTL].info,
                                    QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            }
            if (code < 0) return 0;
            HWND parent = GetParent(hwnd);
            const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
            if (parent) {
                SendMessage(parent, msg, MAKEWPARAM(static_cast<WORD>(code), 0), reinterpret_cast<LPARAM>(hwnd));
                SendMessage(parent, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
            }
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---- COMBOBOX ----

struct ComboBox {
    std::vector<std::pair<std::string, LPARAM>> items;
    int selected = -1;
    HFONT font = nullptr;
};

constexpr int comboFieldHeight = 21;

std::map<HWND, ComboBox>& comboBoxes()
{
    static auto* m = new std::map<HWND, ComboBox>;
    return *m;
}

int comboCompare(const std::string& a, const std::string& b)
{
    return compareNoCase(a, b);
}

void paintComboBox(HWND hwnd, ComboBox& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    const bool enabled = IsWindowEnabled(hwnd);
    FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    const int arrowWidth = std::min<int>(17, (r.right - r.left) / 2);
    RECT arrow{r.right - 2 - arrowWidth, r.top + 2, r.right - 2, r.bottom - 2};
    FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &arrow, EDGE_RAISED, BF_RECT);
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    POINT tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tri, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, c.font ? c.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT t{r.left + 3, r.top, arrow.left - 1, r.bottom};
    DrawText(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        Lock lock(guiMutex());
        comboBoxes()[hwnd] = ComboBox{};
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == WM_CREATE) {
        // The template's height includes the list; the window is the field.
        RECT r;
        GetWindowRect(hwnd, &r);
        if ((controlStyleOf(hwnd) & 0x3) != CBS_SIMPLE && r.bottom - r.top > comboFieldHeight)
            SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, comboFieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowScrollBar(hwnd, SB_VERT, FALSE);  // the list's, not the field's
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        Lock lock(guiMutex());
        comboBoxes().erase(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    ComboBox* found = nullptr;
    {
        Lock lock(guiMutex());
        const auto it = comboBoxes().find(hwnd);
        if (it != comboBoxes().end()) found = &it->second;
    }
    if (!found) return DefWindowProc(hwnd, message, wParam, lParam);
    ComboBox& c = *found;
    const int count = static_cast<int>(c.items.size());
    const auto valid = [count](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (message) {
        case WM_PAINT: paintComboBox(hwnd, c); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: c.font = reinterpret_cast<HFONT>(wParam); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            int at = count;
            if (message == CB_INSERTSTRING) {
                if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) <= count) at = static_cast<int>(wParam);
            } else if (controlStyleOf(hwnd) & CBS_SORT) {
                at = 0;
                while (at < count && comboCompare(c.items[static_cast<std::size_t>(at)].first, text) <= 0) ++at;
            }
            c.items.insert(c.items.begin() + at, {text, 0});
            if (c.selected >= at) ++c.selected;
            return at;
        }
        case CB_DELETESTRING:
            if (!valid(wParam)) return CB_ERR;
            c.items.erase(c.items.begin() + static_cast<int>(wParam));
            if (c.selected == static_cast<int>(wParam)) c.selected = -1;
            else if (c.selected > static_cast<int>(wParam)) --c.selected;
            return count - 1;
        case CB_RESETCONTENT:
            c.items.clear();
            c.selected = -1;
            return CB_OKAY;
        case CB_GETCOUNT: return count;
        case CB_GETCURSEL: return c.selected;
        case CB_SETCURSEL:
            if (!valid(wParam)) {
                c.selected = -1;
                return CB_ERR;
            }
            c.selected = static_cast<int>(wParam);
            SetWindowText(hwnd, c.items[wParam].first.c_str());
            return c.selected;
        case CB_GETLBTEXTLEN:
            return valid(wParam) ? static_cast<LRESULT>(c.items[wParam].first.size()) : CB_ERR;
        case CB_GETLBTEXT:
            if (!valid(wParam)) return CB_ERR;
            if (lParam) std::strcpy(reinterpret_cast<char*>(lParam), c.items[wParam].first.c_str());
            return static_cast<LRESULT>(c.items[wParam].first.size());
        case CB_GETITEMDATA: return valid(wParam) ? c.items[wParam].second : CB_ERR;
        case CB_SETITEMDATA:
            if (!valid(wParam)) return CB_ERR;
            c.items[wParam].second = lParam;
            return CB_OKAY;
        case CB_FINDSTRINGEXACT: {
            // From the item after `wParam` (-1: the first), wrapping; case-insensitive.
            const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            const int start = valid(wParam) ? static_cast<int>(wParam) + 1 : 0;
            for (int k = 0; k < count; ++k) {
                const int i = (start + k) % count;
                if (comboCompare(c.items[static_cast<std::size_t>(i)].first, text) == 0) return i;
            }
            return CB_ERR;
        }
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            return 0;
        case WM_CHAR: {
            if ((controlStyleOf(hwnd) & 0x3) == CBS_DROPDOWNLIST) return 0;
            char text[256];
            GetWindowText(hwnd, text, sizeof text);
            std::string s = text;
            if (wParam == 8) {
                if (!s.empty()) s.pop_back();
            } else if (wParam >= 32 && wParam < 256) {
                s += static_cast<char>(wParam);
            } else {
                return 0;
            }
            SetWindowText(hwnd, s.c_str());
            notifyParent(hwnd, CBN_EDITCHANGE);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void registerControlClasses()
{
    auto reg = [](const char* name, WNDPROC proc, UINT style, HBRUSH brush) {
        WNDCLASSEX cls;
        cls.style = style | CS_GLOBALCLASS;
        cls.lpfnWndProc = proc;
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.hbrBackground = brush;
        cls.lpszClassName = name;
        RegisterClassEx(&cls);
    };
    reg("EDIT", &editProc, CS_DBLCLKS, nullptr);
    reg("BUTTON", &buttonProc, CS_DBLCLKS, nullptr);
    reg("STATIC", &staticProc, 0, nullptr);
    reg("LISTBOX", &listBoxProc, CS_DBLCLKS, nullptr);
    reg("SCROLLBAR", &scrollBarProc, 0, nullptr);
    reg("COMBOBOX", &comboBoxProc, CS_DBLCLKS, nullptr);
    reg("#32770", &DefDlgProc, CS_DBLCLKS, colorBrush(COLOR_BTNFACE));
}

}  // namespace detail

namespace {

std::mutex g_responders;
MessageBoxResponder g_messageBox;
PopupMenuResponder g_popupMenu;

struct Menu {
    std::vector<MenuItem> items;
};

std::map<win::HMENU, Menu>& menus()
{
    static auto* m = new std::map<win::HMENU, Menu>;
    return *m;
}

}  // namespace

void setMessageBoxResponder(MessageBoxResponder responder)
{
    std::lock_guard<std::mutex> lock(g_responders);
    g_messageBox = std::move(responder);
}

void setPopupMenuResponder(PopupMenuResponder responder)
{
    std::lock_guard<std::mutex> lock(g_responders);
    g_popupMenu = std::move(responder);
}

int defaultMessageBoxAnswer(win::UINT type)
{
    using namespace win;
    static const int answers[6][3] = {{IDOK, IDOK, IDOK},         {IDOK, IDCANCEL, IDCANCEL},
                                      {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO, IDNO},         {IDRETRY, IDCANCEL, IDCANCEL}};
    const UINT kind = std::min<UINT>(type & MB_TYPEMASK, 5);
    const UINT button = std::min<UINT>((type & MB_DEFMASK) >> 8, 2);
    return answers[kind][button];
}

}  // namespace mfc

namespace win {

using mfc::detail::guiMutex;
using Lock = std::lock_guard<std::recursive_mutex>;

int MessageBox(HWND hwnd, const char* text, const char* caption, UINT type)
{
    mfc::MessageBoxRequest request{hwnd, text ? text : "", caption ? caption : "Error", type};
    mfc::MessageBoxResponder responder;
    {
        std::lock_guard<std::mutex> lock(mfc::g_responders);
        responder = mfc::g_messageBox;
    }
    if (responder) return responder(request);
    LOG4CPLUS_INFO(mfc::logger(), "message box \"" << request.caption << "\": " << request.text);
    std::cerr << request.text << std::endl;
    return mfc::defaultMessageBoxAnswer(type);
}

BOOL MessageBeep(UINT)
{
    return 1;
}

HMENU CreatePopupMenu()
{
    static std::uintptr_t last = 0x300000;
    Lock lock(guiMutex());
    last += 4;
    const auto menu = reinterpret_cast<HMENU>(last);
    mfc::menus()[menu] = mfc::Menu{};
    return menu;
}

HMENU CreateMenu()
{
    return CreatePopupMenu();
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) {
        SetLastError(1401);  // ERROR_INVALID_MENU_HANDLE
        return 0;
    }
    it->second.items.push_back(mfc::MenuItem{flags, idOrPopup, (text && !(flags & MF_SEPARATOR)) ? text : ""});
    return 1;
}

BOOL DestroyMenu(HMENU menu)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) {
        SetLastError(1401);
        return 0;
    }
    for (const auto& item : it->second.items)
        if (item.flags & MF_POPUP) mfc::menus().erase(reinterpret_cast<HMENU>(item.id));
    mfc::menus().erase(menu);
    return 1;
}

int GetMenuItemCount(HMENU menu)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    return it == mfc::menus().end() ? -1 : static_cast<int>(it->second.items.size());
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) return 0xFFFFFFFF;
    auto& items = it->second.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool hit = (check & MF_BYPOSITION) ? i == item : items[i].id == item;
        if (!hit) continue;
        const UINT old = items[i].flags & MF_CHECKED;
        items[i].flags = (items[i].flags & ~MF_CHECKED) | (check & MF_CHECKED);
        return old;
    }
    return 0xFFFFFFFF;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    Lock lock(guiMutex());
    const auto it = mfc::menus().find(menu);
    if (it == mfc::menus().end()) return -1;
    for (std::size_t i = 0; i < it->second.items.size(); ++i) {
        auto& entry = it->second.items[i];
        if ((enable & MF_BYPOSITION) ? i == item : entry.id == item) {
            const UINT old = entry.flags & (MF_GRAYED | MF_DISABLED);
            entry.flags = (entry.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
            return static_cast<BOOL>(old);
        }
    }
    return -1;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*)
{
    mfc::PopupMenuRequest request;
    {
        Lock lock(guiMutex());
        const auto it = mfc::menus().find(menu);
        if (it == mfc::menus().end()) {
            SetLastError(1401);
            return 0;
        }
        request.items = it->second.items;
    }
    request.owner = hwnd;
    request.x = x;
    request.y = y;
    request.flags = flags;
    mfc::PopupMenuResponder responder;
    {
        std::lock_guard<std::mutex> lock(mfc::g_responders);
        responder = mfc::g_popupMenu;
    }
    const UINT chosen = responder ? responder(request) : 0;
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && hwnd && !(flags & TPM_NONOTIFY)) PostMessage(hwnd, WM_COMMAND, chosen, 0);
    return chosen ? 1 : 0;
}

// ---- dialogs ----

namespace {

struct DialogState {
    bool ended = false;
    INT_PTR result = 0;
};

// The dialog's font (WM_SETFONT), and the template's font it owns.
struct DialogFont {
    HFONT font = nullptr;
    HFONT owned = nullptr;
};

std::map<HWND, DialogFont>& dialogFonts()
{
    static auto* m = new std::map<HWND, DialogFont>;
    return *m;
}

std::map<HWND, DialogState>& dialogs()
{
    static auto* m = new std::map<HWND, DialogState>;
    return *m;
}

}  // namespace

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND:
            if (lParam == 0 || LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)
                    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) EndDialog(hwnd, LOWORD(wParam));
            }
            return 0;
        case WM_CLOSE:
            SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        case WM_SETFONT: {
            Lock lock(guiMutex());
            dialogFonts()[hwnd].font = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            Lock lock(guiMutex());
            const auto it = dialogFonts().find(hwnd);
            return it == dialogFonts().end() ? 0 : reinterpret_cast<LRESULT>(it->second.font);
        }
        case WM_NCDESTROY: {
            HFONT owned = nullptr;
            {
                Lock lock(guiMutex());
                dialogs().erase(hwnd);
                const auto it = dialogFonts().find(hwnd);
                if (it != dialogFonts().end()) owned = it->second.owned;
                dialogFonts().erase(hwnd);
            }
            if (owned) DeleteObject(owned);
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void adoptDialogFont(HWND dialog, HFONT font)
{
    HFONT previous = nullptr;
    {
        Lock lock(guiMutex());
        DialogFont& f = dialogFonts()[dialog];
        previous = f.owned;
        f.font = f.owned = font;
    }
    if (previous && previous != font) DeleteObject(previous);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Lock lock(guiMutex());
    DialogState& d = dialogs()[dialog];
    d.ended = true;
    d.result = result;
    return 1;
}

bool dialogEnded(HWND dialog, INT_PTR* result)
{
    Lock lock(guiMutex());
    const auto it = dialogs().find(dialog);
    if (it == dialogs().end() || !it->second.ended) return false;
    if (result) *result = it->second.result;
    return true;
}

void resetDialogEnd(HWND dialog)
{
    Lock lock(guiMutex());
    dialogs()[dialog] = DialogState{};
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> stops;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(stops.size());
    const std::ptrdiff_t i = it - stops.begin();
    return stops[static_cast<std::size_t>((i + (previous ? n - 1 : 1)) % n)];
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return 0;
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return 0;
    const LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return 0;
    if (msg->message == WM_CHAR) {
        const char c = static_cast<char>(msg->wParam);
        if (c == '\r' || c == '\x1b' || c == '\t') return 1;
        return 0;
    }
    switch (static_cast<int>(msg->wParam)) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) return 0;
            if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0)) {
                SetFocus(next);
                if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
            }
            return 1;
        case VK_RETURN:
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            return 1;
        case VK_ESCAPE:
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 1;
        default:
            return 0;
    }
}

BOOL MapDialogRect(HWND, RECT* rect)
{
    if (!rect) return 0;
    // Fixed base units: 6 x 13 pixels (MS Sans Serif 8 at 96 dpi).
    rect->left = MulDiv(rect->left, 6, 4);
    rect->right = MulDiv(rect->right, 6, 4);
    rect->top = MulDiv(rect->top, 13, 8);
    rect->bottom = MulDiv(rect->bottom, 13, 8);
    return 1;
}

}  // namespace win
