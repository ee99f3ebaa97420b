// The "EDIT" control: single- and multi-line text with selection and scrolling.
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/GuiHooks.h"
#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

// The control's text with its line starts (lines end at "\r\n"), which every
// message needs and which are kept instead of being found again each time; a
// log that grows at its end only adds the starts of what it appended.
class EditText {
public:
    // The line starts are only marked stale and are found again when next asked for. The pointer
    // must not be null.
    EditText& operator=(const char* text)
    {
        m_text = text;
        m_startsValid = false;
        return *this;
    }
    void replace(std::size_t at, std::size_t count, const std::string& with)
    {
        // Only an insertion at the very end leaves the known line starts true. Any other change
        // can move or remove some, so they are dropped.
        const bool appends = at == m_text.size() && count == 0;
        m_text.replace(at, count, with);
        if (!appends || !m_startsValid) {
            m_startsValid = false;
            return;
        }
        // A CR that ended the old text may pair with an LF that starts the new.
        addStarts(at == 0 ? 0 : at - 1);
    }
    void removeAll(char c)
    {
        m_text.erase(std::remove(m_text.begin(), m_text.end(), c), m_text.end());
        // Each removed character shifts what follows it, so no start after it can be kept.
        m_startsValid = false;
    }
    std::size_t size() const { return m_text.size(); }
    const char* data() const { return m_text.data(); }
    std::string substr(std::size_t at, std::size_t count) const { return m_text.substr(at, count); }
    // The count is cut at the end of the text, so asking for two characters at the last one
    // compares a single one and finds no "\r\n". Callers rely on this; at itself must not lie
    // beyond the size.
    int compare(std::size_t at, std::size_t count, const char* s) const { return m_text.compare(at, count, s); }
    // The list is sorted and never empty: an empty text has one line starting at 0, and "ab\r\n"
    // has the starts 0 and 4, the last line being empty. The reference shows later changes to the
    // text only after another call.
    const std::vector<int>& starts() const
    {
        if (!m_startsValid) {
            m_starts.assign(1, 0);
            addStarts(0);
            m_startsValid = true;
        }
        return m_starts;
    }

private:
    // Adds to the list without clearing it, so from must lie past the last pair already recorded,
    // or its start would be entered twice. Appending "c\r\n" to "ab\r\n" scans from 3, finds the
    // CR at 5 and adds 7.
    void addStarts(std::size_t from) const
    {
        const char* const begin = m_text.data();
        const char* const end = begin + m_text.size();
        for (const char* p = begin + from; end - p >= 2;) {
            // The search stops one byte before the end, so p[1] can be read whenever a CR is
            // found.
            p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p - 1)));
            if (!p) break;
            if (p[1] == '\n') {
                m_starts.push_back(static_cast<int>(p - begin + 2));
                p += 2;
            } else {
                // A CR alone is no line break. In "\r\r\n" the first is passed over, and the
                // second gives a start at 3.
                ++p;
            }
        }
    }

    std::string m_text;
    // A cache that const readers may fill. Each method that changes m_text must either extend it
    // or clear m_startsValid.
    mutable std::vector<int> m_starts;
    mutable bool m_startsValid = false;
};

// The state of one control. Positions in the text are byte indexes, with a line break counting as
// two.
struct Edit {
    EditText text;
    int selStart = 0, selEnd = 0;  // anchor and caret
    // Applies to typing, pasting and EM_REPLACESEL. Text set at creation or by WM_SETTEXT may be
    // longer.
    int limit = 30000;
    int marginLeft = 0, marginRight = 0;
    int firstLine = 0;
    int page = 0;  // lines in view when the scroll range was last set
    // Pixels the text is shifted to the left, kept at 0 or more.
    int xOffset = 0;
    bool modified = false;
    // Borrowed from the sender of WM_SETFONT and not deleted here; painting uses the system font
    // while it is null.
    HFONT font = nullptr;
    char passwordChar = 0;  // ES_PASSWORD: the echo of every character
};

// A std::map keeps its elements in place when others are added or erased. editProc depends on
// that, as it uses an element after the lock is released.
std::map<HWND, Edit>& edits()
{
    static auto* m = new std::map<HWND, Edit>;
    return *m;
}

// The caller holds guiMutex during the search. The pointer is good until onNcDestroy erases the
// entry.
Edit* editOf(HWND hwnd)
{
    const auto it = edits().find(hwnd);
    return it == edits().end() ? nullptr : &it->second;
}

// The reference is to the text's own cache, so a caller that needs the list across a change has to
// copy it.
const std::vector<int>& lineStarts(const EditText& text)
{
    return text.starts();
}

int lineOf(const EditText& text, int index)
{
    const auto& starts = lineStarts(text);
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) - 1;
}

int lineLength(const EditText& text, int line)
{
    const auto& starts = lineStarts(text);
    if (line < 0 || line >= static_cast<int>(starts.size())) return 0;
    const int end = line + 1 < static_cast<int>(starts.size()) ? starts[line + 1] - 2 : static_cast<int>(text.size());
    return end - starts[line];
}

// The client area less the margins, with a width of at least 0. QRect's right() and bottom() name
// the last pixel inside, so code that fills a RECT adds width() and height() instead.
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

// Counts whole lines: 100 pixels at a height of 16 give 6. At least 1 is returned, so paging still
// moves in a very flat control.
int visibleLines(HWND hwnd, const Edit& e)
{
    return std::max(1, formatRect(hwnd, e).height() / std::max(1, lineHeight(e)));
}

// What the control shows of a part of its text: the text, or as many echo
// characters.
std::string shown(const Edit& e, const std::string& s)
{
    // One echo character a byte keeps the indexes of the shown string equal to those of the text.
    return e.passwordChar ? std::string(s.size(), e.passwordChar) : s;
}

int textWidth(const Edit& e, const std::string& raw)
{
    const std::string s = shown(e, raw);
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
    // A point above or below the text falls to the first or last line, so the lookups that follow
    // have a valid index.
    line = std::max(0, std::min(line, static_cast<int>(starts.size()) - 1));
    const int start = starts[static_cast<std::size_t>(line)];
    const int len = lineLength(e.text, line);
    int best = start;
    // Measures each prefix of the line, including the whole of it, so the place after the last
    // character can be hit. The last boundary not right of the point wins: with characters 8 wide
    // starting at 0, x = 20 gives index 2. A point left of the line gives its start.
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
    // The range holds line numbers, so its end is the last line and not the count.
    si.nMax = static_cast<int>(lineStarts(e.text).size()) - 1;
    si.nPage = static_cast<UINT>(visibleLines(hwnd, e));
    si.nPos = e.firstLine;
    // Kept for onSize, which needs the number of lines that were in view before a change of size.
    e.page = static_cast<int>(si.nPage);
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Changes only firstLine and xOffset. The caller updates the scroll bar and repaints.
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
    // The offset changes by the distance the caret lies outside. With a right edge of 99 and the
    // caret at 130, it grows by 31 and the caret lands on 99.
    if (caret.x() < fr.left()) e.xOffset -= fr.left() - caret.x();
    else if (caret.x() > fr.right()) e.xOffset += caret.x() - fr.right();
    e.xOffset = std::max(0, e.xOffset);
}

// Runs after the text and the selection have changed, as it looks up the caret from selEnd, which
// must already fit the new text.
void editChanged(HWND hwnd, Edit& e, bool notify)
{
    e.modified = true;
    const QPoint caret = posOfChar(hwnd, e, e.selEnd);
    // The caret is touched only with the focus; otherwise it may belong to another window.
    if (GetFocus() == hwnd) SetCaretPos(caret.x(), caret.y());
    updateEditScroll(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
    // onSetText passes false because it sends its own notifications.
    if (notify) {
        notifyParent(hwnd, EN_UPDATE);
        notifyParent(hwnd, EN_CHANGE);
    }
}

// The common path for typing, pasting and deleting. It changes the text, the selection and the
// view; the caller follows it with editChanged for the repaint and the notifications.
void replaceSelection(HWND hwnd, Edit& e, std::string with, bool limited)
{
    const DWORD style = controlStyleOf(hwnd);
    if (!(style & ES_MULTILINE)) with.erase(std::remove(with.begin(), with.end(), '\n'), with.end());
    const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
    // The selected characters count as free because they are about to go: with a limit of 10, a
    // length of 8 and 3 selected, 5 fit.
    const int room = e.limit - (static_cast<int>(e.text.size()) - (b - a));
    if (limited && static_cast<int>(with.size()) > room) {
        // The room is negative when the text is already over the limit, and nothing is inserted
        // then. The selection is still removed.
        with.resize(static_cast<std::size_t>(std::max(room, 0)));
        // Sent before the text changes, so a parent that reads the control now gets the old text.
        notifyParent(hwnd, EN_MAXTEXT);
    }
    e.text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), with);
    e.selStart = e.selEnd = a + static_cast<int>(with.size());
    scrollToCaret(hwnd, e);
}

// ---- the clipboard: the desktop's, as text with the line breaks of the desktop ----

std::string selectedText(const Edit& e)
{
    // The caret may lie before the anchor, as after a drag to the left, so the two are put in
    // order first.
    const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
    return e.text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

// WM_COPY: the selection goes to the clipboard; a password edit keeps it.
void copySelection(HWND hwnd, const Edit& e)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || e.selStart == e.selEnd || (controlStyleOf(hwnd) & ES_PASSWORD)) return;
    QString text = fromAnsi(selectedText(e).c_str(), -1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    clipboard->setText(text);
}

// WM_CLEAR: the selection removed; a read-only edit keeps it.
void clearSelection(HWND hwnd, Edit& e)
{
    if ((controlStyleOf(hwnd) & ES_READONLY) || e.selStart == e.selEnd) return;
    replaceSelection(hwnd, e, "", false);
    editChanged(hwnd, e, true);
}

// WM_CUT: copies and clears; nothing on a read-only edit.
void cutSelection(HWND hwnd, Edit& e)
{
    // The password style has to be tested here as well: copySelection would refuse it, but
    // clearSelection would still remove the text, and it would be lost.
    if (controlStyleOf(hwnd) & (ES_READONLY | ES_PASSWORD)) return;
    copySelection(hwnd, e);
    clearSelection(hwnd, e);
}

// An empty text passes.
bool digitsOnly(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// WM_PASTE: the clipboard's text replaces the selection, up to the limit; a
// single-line edit takes the first line, a multi-line one CR LF breaks; an
// ES_NUMBER edit refuses text that is not all digits.
void paste(HWND hwnd, Edit& e)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const DWORD style = controlStyleOf(hwnd);
    if (!clipboard || (style & ES_READONLY)) return;
    QString text = clipboard->text();
    if (text.isEmpty()) return;
    // Breaks are first brought to LF alone. Otherwise a CR LF already in the clipboard would
    // become CR CR LF in the step for a multi-line edit.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Text without a break gives an index of -1 in the single-line case, and QString::left then
    // returns the whole string.
    if (style & ES_MULTILINE)
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    else
        text = text.left(text.indexOf(QLatin1Char('\n')));
    std::string ansi = toAnsi(text);
    // Tested after the cut to one line, so later lines of the clipboard cannot cause a refusal.
    // The refused text leaves the selection as it is.
    if ((style & ES_NUMBER) && !digitsOnly(ansi)) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    replaceSelection(hwnd, e, ansi, true);
    editChanged(hwnd, e, true);
}

// Ctrl+C, Ctrl+X, Ctrl+V and their older twins Ctrl+Insert, Shift+Delete,
// Shift+Insert as the clipboard messages; false for other keys.
bool clipboardKey(HWND hwnd, WPARAM key)
{
    // GetKeyState is negative while the key is down.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    UINT message = 0;
    if (ctrl && !shift && key == 'C') message = WM_COPY;
    else if (ctrl && !shift && key == 'X') message = WM_CUT;
    else if (ctrl && !shift && key == 'V') message = WM_PASTE;
    else if (ctrl && !shift && key == VK_INSERT) message = WM_COPY;
    else if (shift && !ctrl && key == VK_DELETE) message = WM_CUT;
    else if (shift && !ctrl && key == VK_INSERT) message = WM_PASTE;
    if (!message) return false;
    // Sent as a message rather than called directly, so a procedure placed in front of this one
    // sees the key as it would see a menu command. true is returned even if the handler then
    // declines.
    SendMessage(hwnd, message, 0, 0);
    return true;
}

void paintEdit(HWND hwnd, Edit& e)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const DWORD style = controlStyleOf(hwnd);
    // A read-only or disabled edit asks for colours as a static text does, so the parent can give
    // it another background.
    const UINT colorMessage = (style & ES_READONLY) || !IsWindowEnabled(hwnd) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    // These defaults go in before controlBrush gets the DC, so that colours set on it there are
    // not overwritten.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH brush = controlBrush(hwnd, dc, colorMessage);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    HGDIOBJ old = SelectObject(dc, e.font ? e.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const QRect fr = formatRect(hwnd, e);
    // Keeps text shifted by xOffset out of the margins.
    IntersectClipRect(dc, fr.left(), fr.top(), fr.left() + fr.width(), fr.top() + fr.height());
    const auto starts = lineStarts(e.text);
    const int h = lineHeight(e);
    const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
    // Without the focus the selection is hidden, unless ES_NOHIDESEL asks for it to stay.
    const bool showSel = a != b && (GetFocus() == hwnd || (style & ES_NOHIDESEL));
    for (int line = e.firstLine; line < static_cast<int>(starts.size()); ++line) {
        const int y = fr.top() + (line - e.firstLine) * h;
        // bottom() + 1 is the first row below the area, so a last line that fits only in part is
        // still painted.
        if (y >= fr.bottom() + 1) break;
        const int start = starts[static_cast<std::size_t>(line)];
        const std::string s = shown(e, e.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(lineLength(e.text, line))));
        const int x = fr.left() - e.xOffset;
        TextOut(dc, x, y, s.c_str(), static_cast<int>(s.size()));
        if (showSel) {
            const int s0 = std::max(a, start) - start, s1 = std::min(b, start + static_cast<int>(s.size())) - start;
            if (s1 > s0) {
                const int x0 = x + textWidth(e, s.substr(0, static_cast<std::size_t>(s0)));
                const int x1 = x + textWidth(e, s.substr(0, static_cast<std::size_t>(s1)));
                RECT sel{x0, y, x1, y + h};
                // The line is already drawn whole; the highlight covers the selected part, whose
                // text is then drawn again on top.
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

// Handlers of editProc, one a message.
namespace edit {

int textLength(const Edit& e) { return static_cast<int>(e.text.size()); }

bool isMultiline(HWND hwnd) { return (controlStyleOf(hwnd) & ES_MULTILINE) != 0; }

bool isReadOnly(HWND hwnd) { return (controlStyleOf(hwnd) & ES_READONLY) != 0; }

LRESULT onNcCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    Edit e;
    e.text = cs && cs->lpszName ? cs->lpszName : "";
    // The echo is for single-line edits only; ES_PASSWORD has no effect on the display of a
    // multi-line one.
    if (cs && (cs->style & ES_PASSWORD) && !(cs->style & ES_MULTILINE)) e.passwordChar = '*';
    {
        Lock lock(guiMutex());
        // The entry has to exist before other messages arrive, because editProc hands messages for
        // a window without one to the default procedure.
        edits()[hwnd] = e;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Ends the life of the Edit, so editProc calls this before it looks up a reference to it.
LRESULT onNcDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Lock lock(guiMutex());
    edits().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT getDlgCode(HWND hwnd)
{
    // In a dialog, DLGC_WANTALLKEYS lets a multi-line edit keep Enter and Tab, and DLGC_HASSETSEL
    // has its text selected when Tab brings the focus.
    return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (isMultiline(hwnd) ? DLGC_WANTALLKEYS : 0);
}

LRESULT onSetText(HWND hwnd, Edit& e, LPARAM lParam)
{
    const bool multi = isMultiline(hwnd);
    e.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    if (!multi) e.text.removeAll('\n');
    // Reset before editChanged runs, as the old caret could lie beyond the end of the new text.
    e.selStart = e.selEnd = 0;
    e.firstLine = 0;
    e.xOffset = 0;
    editChanged(hwnd, e, false);
    // editChanged has just set the flag, but text set by the program does not count as modified by
    // the user.
    e.modified = false;
    notifyParent(hwnd, EN_UPDATE);
    // A multi-line edit reports WM_SETTEXT with EN_UPDATE alone, which is why editChanged was told
    // not to notify.
    if (!multi) notifyParent(hwnd, EN_CHANGE);
    return 1;
}

LRESULT onGetText(const Edit& e, WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer || wParam == 0) return 0;
    // wParam counts the terminator: "hello" with wParam 4 is returned as "hel" and 3. The check
    // for 0 above keeps the subtraction from wrapping.
    const std::size_t n = std::min<std::size_t>(e.text.size(), wParam - 1);
    std::memcpy(buffer, e.text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT onSetFont(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam)
{
    e.font = reinterpret_cast<HFONT>(wParam);
    if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
    // Another line height changes how many lines fit, so the page of the scroll bar is set again.
    updateEditScroll(hwnd, e);
    return 0;
}

LRESULT onSize(HWND hwnd, Edit& e)
{
    // A caret in view stays in view (a scroll bar that appears must not
    // hide the last line of a log that follows its text).
    const int caretLine = lineOf(e.text, e.selEnd);
    if (caretLine >= e.firstLine && caretLine < e.firstLine + e.page) scrollToCaret(hwnd, e);
    updateEditScroll(hwnd, e);
    return 0;
}

LRESULT getSel(const Edit& e, WPARAM wParam, LPARAM lParam)
{
    const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
    // Either pointer may be null. The exact positions are given only here, as the result has 16
    // bits for each and stops at 65535.
    if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
    if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
    return MAKELONG(static_cast<WORD>(std::min(a, 0xFFFF)), static_cast<WORD>(std::min(b, 0xFFFF)));
}

LRESULT setSel(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam)
{
    const int length = textLength(e);
    // The step through a signed type turns a WPARAM of -1 back into -1.
    int a = static_cast<int>(static_cast<std::intptr_t>(wParam));
    int b = static_cast<int>(lParam);
    if (a == -1) {
        e.selStart = e.selEnd;
    } else {
        // 0 and -1 select everything, since a negative end means the end of the text. The start
        // may be greater than the end; the caret is then before the anchor.
        if (b < 0 || b > length) b = length;
        a = std::min(std::max(a, 0), length);
        e.selStart = a;
        e.selEnd = b;
    }
    // The view is not scrolled to the new caret; that is left to EM_SCROLLCARET.
    InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

LRESULT replaceSel(HWND hwnd, Edit& e, LPARAM lParam)
{
    if (isReadOnly(hwnd)) return 0;
    // A null text is taken as empty and so just removes the selection.
    replaceSelection(hwnd, e, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
    editChanged(hwnd, e, true);
    return 0;
}

LRESULT setReadOnly(HWND hwnd, WPARAM wParam)
{
    // The mask limits the change to this one bit. The repaint is needed because paintEdit picks
    // its colours by it.
    win::detail::setStyleBits(hwnd, ES_READONLY, wParam ? ES_READONLY : 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

LRESULT setMargins(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam)
{
    const int avg = QFontMetrics(qtFont(e.font)).averageCharWidth() / 2;
    // wParam tells which margins to set, and the other keeps its value. EC_USEFONTINFO stands for
    // half the average character width of the present font; a later font does not change the
    // margin.
    if (wParam & EC_LEFTMARGIN) e.marginLeft = LOWORD(lParam) == EC_USEFONTINFO ? avg : LOWORD(lParam);
    if (wParam & EC_RIGHTMARGIN) e.marginRight = HIWORD(lParam) == EC_USEFONTINFO ? avg : HIWORD(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

LRESULT getRect(HWND hwnd, const Edit& e, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r) return 0;
    // The right and bottom edges are built from the width and height, as a RECT's edges lie one
    // past the last pixel.
    const QRect fr = formatRect(hwnd, e);
    *r = RECT{fr.left(), fr.top(), fr.left() + fr.width(), fr.top() + fr.height()};
    return 0;
}

LRESULT firstVisibleLine(HWND hwnd, Edit& e)
{
    // For a single-line edit the answer is a character index, not a line: the one at the left edge
    // of the view.
    return isMultiline(hwnd) ? e.firstLine : charFromPos(hwnd, e, formatRect(hwnd, e).topLeft(), nullptr);
}

// -1 asks for the line of the caret. A line that does not exist is answered with -1.
LRESULT lineIndex(const Edit& e, WPARAM wParam)
{
    const int line = static_cast<int>(static_cast<std::intptr_t>(wParam)) == -1
                         ? lineOf(e.text, e.selEnd)
                         : static_cast<int>(wParam);
    const auto starts = lineStarts(e.text);
    return line >= 0 && line < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(line)] : -1;
}

// The line of a character index; a negative index is the caret's.
int lineOfIndex(const Edit& e, WPARAM wParam)
{
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    return lineOf(e.text, index < 0 ? e.selEnd : std::min(index, textLength(e)));
}

LRESULT getLine(const Edit& e, WPARAM wParam, LPARAM lParam)
{
    const int line = static_cast<int>(wParam);
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer || line < 0 || line >= static_cast<int>(lineStarts(e.text).size())) return 0;
    // The sender puts the size of the buffer in its first WORD, which must be read before the text
    // overwrites it. No terminator is written; the sender goes by the returned count.
    const WORD room = *reinterpret_cast<WORD*>(buffer);
    const int n = std::min<int>(lineLength(e.text, line), room);
    std::memcpy(buffer, e.text.data() + lineStarts(e.text)[static_cast<std::size_t>(line)], static_cast<std::size_t>(n));
    return n;
}

LRESULT lineScroll(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam)
{
    if (!isMultiline(hwnd)) return 0;
    const int lines = static_cast<int>(lineStarts(e.text).size());
    // The last line may be scrolled up to the top here, while onVScroll stops when the last page
    // is full.
    e.firstLine = std::max(0, std::min(e.firstLine + static_cast<int>(lParam), lines - 1));
    // The horizontal amount is in characters and may be negative; it is turned into pixels by the
    // average width.
    e.xOffset = std::max(0, e.xOffset + static_cast<int>(static_cast<std::intptr_t>(wParam)) *
                                            QFontMetrics(qtFont(e.font)).averageCharWidth());
    updateEditScroll(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

LRESULT scrollCaret(HWND hwnd, Edit& e)
{
    scrollToCaret(hwnd, e);
    // The bar takes its position from firstLine, so it is set after the view has moved.
    updateEditScroll(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

LRESULT charFromPosMessage(HWND hwnd, Edit& e, LPARAM lParam)
{
    int line = 0;
    const int index = charFromPos(hwnd, e, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &line);
    // The index goes in the low word and the line in the high word, each cut to 16 bits.
    return MAKELONG(static_cast<WORD>(index), static_cast<WORD>(line));
}

LRESULT posFromChar(HWND hwnd, Edit& e, WPARAM wParam)
{
    const QPoint p = posOfChar(hwnd, e, std::min(static_cast<int>(wParam), textLength(e)));
    // A place scrolled out of view can have negative coordinates, so the receiver has to read both
    // words as signed.
    return MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y()));
}

LRESULT onVScroll(HWND hwnd, Edit& e, WPARAM wParam)
{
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
        // The thumb position comes in the high word of the message and so has 16 bits.
        case SB_THUMBPOSITION: case SB_THUMBTRACK: first = HIWORD(wParam); break;
        default: return 0;
    }
    // Stops with the last page full: 100 lines and a page of 20 give a firstLine of at most 80.
    // Text shorter than a page stays at 0.
    e.firstLine = std::max(0, std::min(first, std::max(0, lines - page)));
    updateEditScroll(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

LRESULT onSetFocus(HWND hwnd, Edit& e)
{
    // The caret gets the line height of the present font and must exist before it can be placed.
    CreateCaret(hwnd, nullptr, 1, lineHeight(e));
    const QPoint caret = posOfChar(hwnd, e, e.selEnd);
    SetCaretPos(caret.x(), caret.y());
    // The selection is shown only with the focus, so gaining it calls for a repaint, and losing it
    // does too.
    InvalidateRect(hwnd, nullptr, FALSE);
    notifyParent(hwnd, EN_SETFOCUS);
    return 0;
}

LRESULT onKillFocus(HWND hwnd)
{
    DestroyCaret();
    InvalidateRect(hwnd, nullptr, FALSE);
    notifyParent(hwnd, EN_KILLFOCUS);
    return 0;
}

LRESULT onLButtonDown(HWND hwnd, Edit& e, LPARAM lParam)
{
    SetFocus(hwnd);
    // Anchor and caret start at the same place, and a drag then moves only the caret.
    e.selStart = e.selEnd = charFromPos(hwnd, e, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), nullptr);
    // With the capture, moves outside the control still arrive, so the selection can go on there.
    SetCapture(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

LRESULT onMouseMove(HWND hwnd, Edit& e, WPARAM wParam, LPARAM lParam)
{
    if (GetCapture() == hwnd && (wParam & MK_LBUTTON)) {
        // The anchor stays where the button went down, so dragging to the left leaves selEnd below
        // selStart.
        e.selEnd = charFromPos(hwnd, e, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), nullptr);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 0;
}

LRESULT onLButtonUp(HWND hwnd)
{
    if (GetCapture() == hwnd) ReleaseCapture();
    return 0;
}

// Removes the selection, or else the character before the caret (a line
// break whole).
void backspace(HWND hwnd, Edit& e)
{
    if (e.selStart == e.selEnd && e.selEnd > 0) {
        // In "ab\r\n" with the caret at 4, the anchor goes back to 2 and the whole break is
        // removed. At the start of the text nothing is selected and no notification is sent.
        const bool crlf = e.selEnd >= 2 && e.text.compare(static_cast<std::size_t>(e.selEnd - 2), 2, "\r\n") == 0;
        e.selStart = e.selEnd - (crlf ? 2 : 1);
    }
    if (e.selStart != e.selEnd) {
        replaceSelection(hwnd, e, "", false);
        editChanged(hwnd, e, true);
    }
}

LRESULT onChar(HWND hwnd, Edit& e, WPARAM wParam)
{
    const DWORD style = controlStyleOf(hwnd);
    const char c = static_cast<char>(wParam);
    if (style & ES_READONLY) return 0;
    // Handled before the ES_NUMBER test, so a digits-only edit can still be corrected.
    if (c == '\b') {
        backspace(hwnd, e);
        return 0;
    }
    if (c == '\r') {
        if (!(style & ES_MULTILINE)) return 0;
        // Both characters are needed, as a CR alone does not start a line in EditText.
        replaceSelection(hwnd, e, "\r\n", true);
        editChanged(hwnd, e, true);
        return 0;
    }
    // Ctrl with a letter also arrives as a character (Ctrl+C as 3) and is dropped here; onKeyDown
    // has dealt with the key. The cast keeps characters from 0x80 up, negative where char is
    // signed, from being taken for control characters.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return 0;
    if ((style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
        MessageBeep(0xFFFFFFFF);
        return 0;
    }
    replaceSelection(hwnd, e, std::string(1, c), true);
    editChanged(hwnd, e, true);
    return 0;
}

// Removes the selection, or else the character after the caret (a line
// break whole).
void deleteForward(HWND hwnd, Edit& e)
{
    // At the end of the text nothing is selected, so neither the text nor the parent hears of the
    // key.
    if (e.selStart == e.selEnd && e.selEnd < textLength(e))
        e.selEnd += e.text.compare(static_cast<std::size_t>(e.selEnd), 2, "\r\n") == 0 ? 2 : 1;
    if (e.selStart != e.selEnd) {
        replaceSelection(hwnd, e, "", false);
        editChanged(hwnd, e, true);
    }
}

LRESULT onKeyDown(HWND hwnd, Edit& e, WPARAM wParam)
{
    // Comes first, or Shift+Delete would reach the VK_DELETE case and remove the selection without
    // copying it.
    if (clipboardKey(hwnd, wParam)) return 0;
    const int length = textLength(e);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    int caret = e.selEnd;
    const int line = lineOf(e.text, caret);
    const auto starts = lineStarts(e.text);
    const int lineStart = starts[static_cast<std::size_t>(line)];
    switch (static_cast<int>(wParam)) {
        case VK_LEFT:
            // A line break is passed in one step, so that the caret does not stop between CR and
            // LF.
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
            // Keeps the column as a count of characters, cut to the length of the target line:
            // from column 7 to a line of 4 the caret goes to 4. The old column is not remembered
            // for the next step.
            caret = starts[static_cast<std::size_t>(target)] + std::min(caret - lineStart, lineLength(e.text, target));
            break;
        }
        case VK_DELETE:
            if (!isReadOnly(hwnd)) deleteForward(hwnd, e);
            // deleteForward has already updated the view, so the caret code below is skipped.
            return 0;
        default:
            return 0;
    }
    e.selEnd = caret;
    // With Shift the anchor stays and the selection grows or shrinks; without it the selection
    // collapses at the new caret.
    if (!shift) e.selStart = caret;
    scrollToCaret(hwnd, e);
    updateEditScroll(hwnd, e);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

}  // namespace edit

}  // namespace

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Creation and destruction come before the lookup, as they add and remove the entry it would
    // find.
    if (message == WM_NCCREATE) return edit::onNcCreate(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) return edit::onNcDestroy(hwnd, message, wParam, lParam);
    Edit* found;
    {
        // The lock covers the search alone. The handlers then work on the entry without it, so
        // they must not use it once the window is destroyed.
        Lock lock(guiMutex());
        found = editOf(hwnd);
    }
    if (!found) return DefWindowProc(hwnd, message, wParam, lParam);
    Edit& e = *found;
    switch (message) {
        case WM_PAINT: paintEdit(hwnd, e); return 0;
        // paintEdit fills the whole client area itself; claiming the erase avoids a second fill
        // and its flicker.
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return edit::getDlgCode(hwnd);
        case WM_SETTEXT: return edit::onSetText(hwnd, e, lParam);
        case WM_GETTEXT: return edit::onGetText(e, wParam, lParam);
        case WM_GETTEXTLENGTH: return edit::textLength(e);
        case WM_SETFONT: return edit::onSetFont(hwnd, e, wParam, lParam);
        case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
        case WM_SIZE: return edit::onSize(hwnd, e);
        case EM_GETSEL: return edit::getSel(e, wParam, lParam);
        case EM_SETSEL: return edit::setSel(hwnd, e, wParam, lParam);
        case EM_REPLACESEL: return edit::replaceSel(hwnd, e, lParam);
        case WM_CLEAR: clearSelection(hwnd, e); return 0;
        case WM_COPY: copySelection(hwnd, e); return 0;
        case WM_CUT: cutSelection(hwnd, e); return 0;
        case WM_PASTE: paste(hwnd, e); return 0;
        // 0 asks for no limit and sets one just below the largest int, so the room in
        // replaceSelection can still be worked out as an int.
        case EM_SETLIMITTEXT: e.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam); return 0;
        case EM_GETLIMITTEXT: return e.limit;
        case EM_SETREADONLY: return edit::setReadOnly(hwnd, wParam);
        case EM_GETMODIFY: return e.modified ? 1 : 0;
        case EM_SETMODIFY: e.modified = wParam != 0; return 0;
        case EM_SETMARGINS: return edit::setMargins(hwnd, e, wParam, lParam);
        case EM_GETMARGINS: return MAKELONG(static_cast<WORD>(e.marginLeft), static_cast<WORD>(e.marginRight));
        case EM_GETRECT: return edit::getRect(hwnd, e, lParam);
        case EM_GETLINECOUNT: return static_cast<LRESULT>(lineStarts(e.text).size());
        case EM_GETFIRSTVISIBLELINE: return edit::firstVisibleLine(hwnd, e);
        case EM_LINEINDEX: return edit::lineIndex(e, wParam);
        case EM_LINEFROMCHAR: return edit::lineOfIndex(e, wParam);
        // wParam is a character index, not a line number, so it is turned into its line first.
        case EM_LINELENGTH: return lineLength(e.text, edit::lineOfIndex(e, wParam));
        case EM_GETLINE: return edit::getLine(e, wParam, lParam);
        case EM_LINESCROLL: return edit::lineScroll(hwnd, e, wParam, lParam);
        case EM_SCROLLCARET: return edit::scrollCaret(hwnd, e);
        case EM_CHARFROMPOS: return edit::charFromPosMessage(hwnd, e, lParam);
        case EM_POSFROMCHAR: return edit::posFromChar(hwnd, e, wParam);
        case WM_VSCROLL: return edit::onVScroll(hwnd, e, wParam);
        case WM_SETFOCUS: return edit::onSetFocus(hwnd, e);
        case WM_KILLFOCUS: return edit::onKillFocus(hwnd);
        case WM_LBUTTONDOWN: return edit::onLButtonDown(hwnd, e, lParam);
        case WM_MOUSEMOVE: return edit::onMouseMove(hwnd, e, wParam, lParam);
        case WM_LBUTTONUP: return edit::onLButtonUp(hwnd);
        case WM_CHAR: return edit::onChar(hwnd, e, wParam);
        case WM_KEYDOWN: return edit::onKeyDown(hwnd, e, wParam);
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc
