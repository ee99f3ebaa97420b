/*
 * Shows a topmost console window whose edit control displays either live program output or a
 * loaded file. While logging, std::cout and std::wcout write through buffers tied to the edit
 * control, and stopping puts the saved buffers back. Each update of the edit sends EN_UPDATE to
 * the window procedure, which adds the new text to a running height and widest line and then
 * decides which scroll bars to show. A height of -1 means the size is unknown and the whole text
 * must be measured again.
 */
#include "ui/components/tools/LogDlg.h"

#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/mfc/Afx.h"
#include "platform/mfc/Windows.h"
#include "ui/components/tools/ToolsLibrary.h"
#include "ui/components/tools/UIToolsError.h"

namespace {

constexpr const char* kLogDlgClass = "LogDlgClass";
constexpr DWORD kErrorClassDoesNotExist = 1411;

LogDlg* logDlgOf(HWND hwnd)
{
    // Null until the constructor has stored the pointer, and again after the destructor clears it.
    // The window procedure therefore tests it before each use.
    return reinterpret_cast<LogDlg*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

// The device context of the edit window with its font selected.
struct EditDc {
    HWND hwnd;
    HDC dc;
    HGDIOBJ old = nullptr;
    explicit EditDc(HWND edit) : hwnd(edit), dc(GetDC(edit))
    {
        // A fresh device context holds the system font, so without this the measured sizes would
        // not match the text on screen.
        if (auto font = reinterpret_cast<HGDIOBJ>(SendMessage(edit, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
    }
    ~EditDc()
    {
        if (old) SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    int startWidth() const
    {
        // In the default MM_TEXT mode the width starts at 0. In other modes it starts at the left
        // margin, the low word of the reply.
        return GetMapMode(dc) != MM_TEXT ? LOWORD(static_cast<std::uintptr_t>(SendMessage(hwnd, EM_GETMARGINS, 0, 0))) : 0;
    }
    SIZE extent(const std::string& line) const
    {
        SIZE size;
        GetTextExtentPoint32(dc, line.c_str(), static_cast<int>(line.size()), &size);
        return size;
    }
};

}  // namespace

LogDlg::LogDlg(HINSTANCE instance, int fontHeight)
    : m_editLog(nullptr, 500), m_narrowBuf(m_editLog), m_wideBuf(m_editLog)
{
    WNDCLASSEX cls;
    // The class is registered by the first dialog and found by later ones. Any lookup error other
    // than a missing class is thrown.
    if (!GetClassInfoEx(instance, kLogDlgClass, &cls)) {
        if (GetLastError() != kErrorClassDoesNotExist) throw UIToolsError(32, "LogDlg", uitools::lastErrorText());
        WNDCLASSEX wc;
        wc.style = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = &LogDlg::WindowProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // No background is erased for this class; the WM_PAINT handler fills the client area
        // itself.
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        wc.lpszClassName = kLogDlgClass;
        if (!RegisterClassEx(&wc)) throw UIToolsError(48, "LogDlg", uitools::lastErrorText());
    }
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    // A work area 1000 wide gives a window of 900, while 1920 gives the fixed 1500.
    const int width = workWidth < 1500 ? static_cast<int>(0.9 * workWidth) : 1500;
    const int height = workHeight < 300 ? static_cast<int>(0.2 * workHeight) : 300;
    m_hMainWnd = CreateWindowEx(WS_EX_TOPMOST, kLogDlgClass, "Console", WS_CAPTION | WS_THICKFRAME, 0, 0, width,
                                height, nullptr, nullptr, instance, nullptr);
    // On failure the object exists without any window, and both handles need checking before use.
    if (!m_hMainWnd) return;
    SetWindowLongPtr(m_hMainWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_main = std::make_unique<CWnd>();
    m_main->Attach(m_hMainWnd);
    LOGFONT lf;
    lf.lfHeight = fontHeight;
    lf.lfWeight = 700;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::strcpy(lf.lfFaceName, "Lucinda Console");
    // Kept as a member because WM_SETFONT passes only a handle: the windows draw with this very
    // font and don't copy it.
    m_font = std::make_unique<CFont>();
    m_font->CreateFontIndirect(&lf);
    SendMessage(m_hMainWnd, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*m_font)), 0);
    RECT client;
    GetClientRect(m_hMainWnd, &client);
    m_hEditWnd = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                client.left, client.top, client.right - client.left, client.bottom - client.top,
                                m_hMainWnd, nullptr, instance, nullptr);
    if (m_hEditWnd) {
        m_edit = std::make_unique<CEdit>();
        m_edit->Attach(m_hEditWnd);
        SendMessage(m_hEditWnd, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*m_font)), 0);
    }
}

LogDlg::~LogDlg()
{
    // Must come first, or the standard streams would keep pointing at buffers that are destroyed
    // with this object.
    stopLog();
    if (m_hMainWnd && IsWindow(m_hMainWnd) && logDlgOf(m_hMainWnd) == this)
        SetWindowLongPtr(m_hMainWnd, GWLP_USERDATA, 0);
    // Detached wrappers no longer hold the handles, so their destructors leave the windows alone.
    if (m_edit) m_edit->Detach();
    if (m_main) m_main->Detach();
}

void LogDlg::showIt(bool show)
{
    ShowWindow(m_hMainWnd, show ? SW_SHOW : SW_HIDE);
}

bool LogDlg::isVisible() const
{
    return IsWindowVisible(m_hMainWnd) == 1;
}

void LogDlg::setTitleBarText(std::string text)
{
    SetWindowText(m_hMainWnd, text.c_str());
}

void LogDlg::startLog()
{
    // A second start must not save the stream buffers again, because it would store this dialog's
    // own buffers as the ones to restore.
    if (m_logging) return;
    clean();
    m_editLog.SetEditCtrl(m_hEditWnd);
    m_savedNarrow = std::cout.rdbuf(&m_narrowBuf);
    m_savedWide = std::wcout.rdbuf(&m_wideBuf);
    m_logging = true;
}

void LogDlg::stopLog()
{
    // Makes repeated calls harmless: the destructor, viewFile and WM_DESTROY all call this without
    // checking.
    if (!m_logging) return;
    std::cout.rdbuf(m_savedNarrow);
    std::wcout.rdbuf(m_savedWide);
    m_logging = false;
}

void LogDlg::clean()
{
    // A read-only edit ignores WM_CLEAR, so the style is lifted for the deletion and put back
    // afterwards.
    const bool readOnly = (GetWindowLongPtr(m_hEditWnd, GWL_STYLE) & ES_READONLY) != 0;
    if (readOnly) SendMessage(m_hEditWnd, EM_SETREADONLY, FALSE, 0);
    SendMessage(m_hEditWnd, EM_SETSEL, 0, -1);
    SendMessage(m_hEditWnd, EM_SCROLLCARET, 0, 0);
    SendMessage(m_hEditWnd, WM_CLEAR, 0, 0);
    if (readOnly) SendMessage(m_hEditWnd, EM_SETREADONLY, TRUE, 0);
    // Marks the size as unknown, so the next handleEditScrollBar measures from scratch.
    m_textHeight = -1;
    m_widestLine = -1;
}

void LogDlg::addText(std::string text)
{
    if (!m_hEditWnd || text.empty()) return;
    EditDc dc(m_hEditWnd);
    int width = dc.startWidth(), height = 0;
    std::size_t from = 0;
    // Each line adds its height, and the widest one sets the width. For "ab\ncdef" that is two
    // line heights and the width of "cdef". A final newline adds no extra line, as the loop ends
    // there.
    while (from < text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        const SIZE size = dc.extent(text.substr(from, to - from));
        width = std::max<int>(width, size.cx);
        height += size.cy;
        from = to + 1;
    }
    m_textHeight += height;
    m_widestLine = std::max(m_widestLine, width);
}

void LogDlg::handleEditScrollBar()
{
    if (!m_hEditWnd) return;
    // The full measurement runs only when the size is unknown. Otherwise the totals kept by
    // addText or viewFile are used, which spares rereading a growing log on each update.
    if (m_textHeight == -1) {
        int width = 0, height = 0;
        if (SendMessage(m_hEditWnd, WM_GETFONT, 0, 0)) {
            EditDc dc(m_hEditWnd);
            width = dc.startWidth();
            const int length = GetWindowTextLength(m_hEditWnd);
            // One more character makes room for the terminator that GetWindowText writes; it is
            // trimmed off again below.
            std::string all(static_cast<std::size_t>(length) + 1, '\0');
            GetWindowText(m_hEditWnd, all.data(), length + 1);
            all.resize(static_cast<std::size_t>(length));
            CString piece;
            for (int i = 0; AfxExtractSubString(piece, all.c_str(), i, '\n'); ++i) {
                std::string line(static_cast<const char*>(piece));
                // Splitting at the newline leaves the carriage return on each line. "a\r\nb\r\n"
                // gives "a\r", "b\r" and an empty rest, which is skipped, so two lines are
                // measured.
                if (line.empty()) continue;
                if (line.back() == '\r') line.pop_back();
                const SIZE size = dc.extent(line);
                width = std::max<int>(width, size.cx);
                height += size.cy;
            }
        }
        m_textHeight = height;
        m_widestLine = width;
    }
    RECT r;
    SendMessage(m_hEditWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // A bar appears only when the text exceeds the edit's formatting rectangle: from 0 to 600, a
    // widest line of 700 shows the horizontal bar and one of 500 hides it.
    m_hBarShown = (r.right - r.left + 1) < m_widestLine;
    m_vBarShown = (r.bottom - r.top + 1) < m_textHeight;
    ShowScrollBar(m_hEditWnd, SB_HORZ, m_hBarShown);
    ShowScrollBar(m_hEditWnd, SB_VERT, m_vBarShown);
    SendMessage(m_hEditWnd, EM_SETMODIFY, TRUE, 0);
}

void LogDlg::viewFile(std::string path)
{
    // Ends the redirection first, so program output can't mix with the file's text.
    stopLog();
    SendMessage(m_hMainWnd, WM_SETREDRAW, FALSE, 0);
    SendMessage(m_hEditWnd, WM_SETREDRAW, FALSE, 0);
    clean();
    const bool readOnly = (GetWindowLongPtr(m_hEditWnd, GWL_STYLE) & ES_READONLY) != 0;
    // clean has already put the read-only style back, so it is lifted again for the loading.
    if (readOnly) SendMessage(m_hEditWnd, EM_SETREADONLY, FALSE, 0);
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    try {
        std::ifstream file(path);
        if (!file.is_open()) throw UIToolsError(337, "LogDlg", "Can't open file to translate " + path);
        // Zero sets the text limit to the control's maximum.
        SendMessage(m_hEditWnd, EM_SETLIMITTEXT, 0, 0);
        EditDc dc(m_hEditWnd);
        m_textHeight = 0;
        m_widestLine = dc.startWidth();
        std::string text, line;
        while (std::getline(file, line)) {
            // Lines may end in either style. The carriage return is removed before measuring, and
            // "\r\n" is added to each line because the edit control breaks lines only there.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            text += line;
            text += "\r\n";
            const SIZE size = dc.extent(line);
            m_widestLine = std::max<int>(m_widestLine, size.cx);
            m_textHeight += size.cy;
        }
        if (file.bad()) throw UIToolsError(337, "LogDlg", "Can't read file " + path);
        SetWindowText(m_hEditWnd, text.c_str());
    } catch (const std::exception&) {
        // Discards the partly measured size, so the error text is measured anew. The exception
        // stops here, and the steps below restore the cursor, the style and the redrawing on
        // success and failure alike.
        clean();
        const int length = GetWindowTextLength(m_hEditWnd);
        SendMessage(m_hEditWnd, EM_SETSEL, length, length);
        SendMessage(m_hEditWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("Error while loading Log file"));
    }
    SetCursor(previous);
    if (readOnly) SendMessage(m_hEditWnd, EM_SETREADONLY, TRUE, 0);
    SendMessage(m_hEditWnd, WM_SETREDRAW, TRUE, 0);
    SendMessage(m_hMainWnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_hMainWnd, nullptr, TRUE);
}

LRESULT LogDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LogDlg* self = logDlgOf(hwnd);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (self && IsWindow(self->m_hMainWnd)) {
                RECT client;
                GetClientRect(hwnd, &client);
                HBRUSH brush = CreateSolidBrush(RGB(0, 0, 192));
                FillRect(dc, &client, brush);
                DeleteObject(brush);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_DESTROY:
            // The streams get their own buffers back before the edit control is gone.
            if (self) self->stopLog();
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_SIZE: {
            // The default handling goes first and its result is returned. The edit is then fitted
            // to the new client area before the scroll bars are judged, since they depend on its
            // size.
            const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
            if (self && self->m_hMainWnd && self->m_hEditWnd) {
                RECT r;
                GetClientRect(self->m_hMainWnd, &r);
                SetWindowPos(self->m_hEditWnd, nullptr, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1,
                             SWP_NOZORDER | SWP_FRAMECHANGED);
                self->handleEditScrollBar();
            }
            return result;
        }
        case WM_COMMAND:
            if (self && self->m_hEditWnd && reinterpret_cast<HWND>(lParam) == self->m_hEditWnd &&
                HIWORD(wParam) == EN_UPDATE) {
                // The new text is counted before the bars are updated. Outside logging there is
                // nothing to add, and the stored or freshly measured size is used.
                if (self->m_logging) self->addText(self->m_editLog.GetAddedText());
                self->handleEditScrollBar();
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
