#include "clients/scriptbridge/ScriptEditor.h"

#include "platform/win/LastError.h"
#include "platform/win/ShellExecute.h"

namespace scriptbridge {

bool OpenScriptInEditor(win::HWND owner, const std::string& path)
{
    win::SHELLEXECUTEINFO info;
    info.cbSize = sizeof info;
    info.fMask = win::SEE_MASK_FLAG_NO_UI | win::SEE_MASK_FLAG_DDEWAIT;
    info.hwnd = owner;
    info.lpVerb = "edit";
    info.lpFile = path.c_str();
    info.nShow = 5;  // SW_SHOW
    if (win::ShellExecuteEx(&info)) return true;
    if (win::GetLastError() == win::ERROR_NO_ASSOCIATION) info.lpVerb = "open";
    info.fMask = win::SEE_MASK_FLAG_DDEWAIT;
    win::ShellExecuteEx(&info);
    return false;
}

}  // namespace scriptbridge
