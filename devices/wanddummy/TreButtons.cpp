#include "devices/wanddummy/TreButtons.h"

#include "devices/wanddummy/FakeProbeTalvikDlg.h"
#include "devices/wanddummy/WandDummyLogger.h"
#include "ui/components/tools/CustomButton.h"

namespace {

const char* const stripClass = "TreButtonsDlgWnd";

HINSTANCE stripInstance()
{
    return GetModuleHandle("WandDummy.dll");
}

}  // namespace

TreButtons::TreButtons(HWND parent, int x, int y, int width, int height)
{
    const HINSTANCE instance = stripInstance();
    WNDCLASSEX cls;
    if (!GetClassInfoEx(instance, stripClass, &cls)) {
        const DWORD error = GetLastError();
        if (error != ERROR_CLASS_DOES_NOT_EXIST) WANDDUMMY_THROW(FormatMessage(error));
        WNDCLASSEX reg;
        reg.style = CS_HREDRAW | CS_VREDRAW;
        reg.lpfnWndProc = &TreButtons::WindowProc;
        reg.hInstance = instance;
        reg.hIcon = LoadIcon(nullptr, IDI_QUESTION);
        reg.hCursor = LoadCursor(nullptr, IDC_ARROW);
        reg.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
        reg.lpszMenuName = nullptr;
        reg.lpszClassName = stripClass;
        RegisterClassEx(&reg);
    }
    m_hWnd = CreateWindowEx(0, stripClass, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr,
                            instance, nullptr);
    if (!m_hWnd) return;
    SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    HDC dc = GetDC(m_hWnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(m_hWnd, dc);
    m_fontHeight = dpi > 0 ? 1344 / dpi : 14;
    static const char* const texts[3] = {"Accepter", "Mesurer", "Annuler"};
    static const int centres[3] = {60, 160, 260};
    for (int i = 0; i < 3; ++i) {
        m_buttons[static_cast<std::size_t>(i)] =
            std::make_unique<CustomPushButton>(m_hWnd, centres[i], 17, static_cast<UINT>(i), texts[i]);
        m_buttons[static_cast<std::size_t>(i)]->SetFontHeight(m_fontHeight);
    }
    ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
    SetFocus(m_hWnd);
    SetForegroundWindow(m_hWnd);
}

TreButtons::~TreButtons()
{
    destroy();
}

void TreButtons::destroy()
{
    for (auto& b : m_buttons) b.reset();
    if (m_hWnd && IsWindow(m_hWnd)) {
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
    if (m_hWnd) UnregisterClass(stripClass, stripInstance());
    m_hWnd = nullptr;
}

LRESULT TreButtons::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TreButtons*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH brush = CreateSolidBrush(RGB(221, 227, 228));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_COMMAND: {
            const UINT id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            CFakeProbeTalvikDlg* owner = self ? self->m_owner : nullptr;
            if (code == 0) {
                if (owner && id <= 2) owner->OnRangeClickButton(id);
                return 0;
            }
            if (code == 2) {
                if (owner) owner->OnRangePushButton(id);
                return 0;
            }
            if (code == 3) {
                if (owner) owner->OnRangeUnpushButton(id);
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                ShowWindow(hwnd, SW_HIDE);
                return 0;
            }
            return DefWindowProc(hwnd, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
