#include "devices/mockpanel/MockPanelLibrary.h"

#include <log4cplus/logger.h>

#include "platform/mfc/Windows.h"
#include "platform/win/LastError.h"
#include "platform/win/Module.h"

log4cplus::Logger g_mockPanelLogger = log4cplus::Logger::getInstance("MockPanel");

namespace mockpanel {

win::HINSTANCE moduleInstance()
{
    static const win::HINSTANCE instance = win::GetModuleHandle("MockPanel.dll");
    return instance;
}

void registerClass(const char* className, win::WNDPROC proc)
{
    using namespace win;
    WNDCLASSEX cls;
    if (GetClassInfoEx(moduleInstance(), className, &cls)) return;
    const DWORD error = GetLastError();
    if (error != ERROR_CLASS_DOES_NOT_EXIST) MOCKPANEL_THROW(FormatMessage(error));
    WNDCLASSEX reg;
    reg.style = CS_HREDRAW | CS_VREDRAW;
    reg.lpfnWndProc = proc;
    reg.cbClsExtra = 0;
    reg.cbWndExtra = 0;
    reg.hInstance = moduleInstance();
    reg.hIcon = LoadIcon(nullptr, IDI_QUESTION);
    reg.hCursor = LoadCursor(nullptr, IDC_ARROW);
    reg.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    reg.lpszMenuName = nullptr;
    reg.lpszClassName = className;
    reg.hIconSm = nullptr;
    if (!RegisterClassEx(&reg)) MOCKPANEL_THROW(FormatMessage(GetLastError()));
}

}  // namespace mockpanel
