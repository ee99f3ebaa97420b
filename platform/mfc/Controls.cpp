// The standard controls ("EDIT", "BUTTON", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX")
// and dialogs ("#32770"), with their own window procedures, so that a
// subclasser sees every message; menus and message boxes.
// Each control has a file of its own; this one holds what they share and
// registers their classes.
#include <cctype>

#include "platform/mfc/detail/ControlSupport.h"

namespace mfc {
namespace detail {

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

int compareNoCase(const std::string& a, const std::string& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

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
}  // namespace mfc
