#pragma once

// What the tests of the tip database dialog share: the program's message
// loop, the rows of the list and the points the operator clicks.

#include <string>
#include <vector>

#include "platform/mfc/Afx.h"
#include "testing/InputDriver.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/TipListTreeCtrl.h"

namespace korvotest {

// The program's message loop: each message is offered to the windows'
// PreTranslateMessage before it is dispatched.
inline int pumpThroughPreTranslate()
{
    int total = 0;
    for (int round = 0; round < 1000; ++round) {
        int n = 0;
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            ++n;
            if (!AfxPreTranslateMessage(&msg)) {
                win::TranslateMessage(&msg);
                win::DispatchMessage(&msg);
            }
        }
        n += testsupport::settleGui();
        total += n;
        if (n == 0) break;
    }
    return total;
}

// The four columns of a row.
inline std::vector<std::string> tipRow(const DlgTipDBEdit& dlg, HTREEITEM item)
{
    std::vector<std::string> out;
    for (int c = 0; c < 4; ++c) out.push_back(dlg.list()->GetItemText(item, c));
    return out;
}

inline std::vector<std::vector<std::string>> tipRows(const DlgTipDBEdit& dlg)
{
    std::vector<std::vector<std::string>> out;
    for (HTREEITEM i = dlg.list()->GetRootItem(); i; i = dlg.list()->GetNextSiblingItem(i))
        out.push_back(tipRow(dlg, i));
    return out;
}

// The centre of a window in its own client coordinates.
inline win::POINT centreOf(win::HWND window)
{
    win::RECT r;
    win::GetClientRect(window, &r);
    return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Points of a row in the list: on its label, and in the diameter's column
// (a click there never starts editing the label).
inline win::POINT onLabel(const DlgTipDBEdit& dlg, HTREEITEM item)
{
    win::RECT label;
    dlg.list()->GetItemRect(item, &label, TRUE);
    return win::POINT{label.left + 3, (label.top + label.bottom) / 2};
}
inline win::POINT inDiameterColumn(const DlgTipDBEdit& dlg, HTREEITEM item)
{
    win::RECT label;
    dlg.list()->GetItemRect(item, &label, TRUE);
    return win::POINT{dlg.list()->GetColumnWidth(0) + 5, (label.top + label.bottom) / 2};
}

// Replaces the text of a field as the operator does: click, select all, type.
inline std::string fieldText(const DlgTipDBEdit& dlg, int id)
{
    char text[256] = {};
    ::win::GetWindowText(dlg.GetDlgItem(id)->GetSafeHwnd(), text, sizeof text);
    return text;
}

inline void typeInto(testsupport::InputDriver& input, const DlgTipDBEdit& dlg, int id, const std::string& text)
{
    CWnd* field = dlg.GetDlgItem(id);
    input.click(field->GetSafeHwnd(), {4, 4});
    field->SendMessage(EM_SETSEL, 0, -1);
    input.type(QString::fromStdString(text));
}

}  // namespace korvotest
