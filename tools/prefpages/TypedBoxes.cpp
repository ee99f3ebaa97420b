#include "tools/prefpages/TypedBoxes.h"

namespace prefpages {

void updateAfterTyping(CSettPage& page, unsigned id)
{
    CWnd* box = page.GetDlgItem(static_cast<int>(id));
    CString typed;
    if (box) box->GetWindowText(typed);
    page.Update();
    if (!box) return;
    CString shown;
    box->GetWindowText(shown);
    if (shown.str() == typed.str()) return;
    const auto end = static_cast<LPARAM>(shown.str().size());
    box->SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
}

}  // namespace prefpages
