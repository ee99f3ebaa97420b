/*
 * Gives the settings pages shared helpers for reading, checking and writing their controls, and
 * for building the templates that hold them. Real values pass from a box's text through parseReal
 * to a field, and back through realText and showReal. When a check fails, refocus moves the focus
 * under a flag that all pages share, and refocusing() lets the checks see it. The flag has no
 * lock, so these calls belong on the user-interface thread.
 */
#include "tools/prefpages/PageControls.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdio>

namespace prefpages {

namespace {
bool g_refocusing = false;  // the user-interface thread's only
}

bool isChecked(const CWnd& page, unsigned boxId) { return page.IsDlgButtonChecked(static_cast<int>(boxId)) != 0; }

bool parseReal(const std::string& text, double& value)
{
    double parsed = 0.0;
    try {
        parsed = boost::lexical_cast<double>(text);
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
    // lexical_cast takes "inf" and "nan".
    if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool parseRealStrictly(const std::string& text, const RealLimits& limits, double& value)
{
    double parsed = 0.0;
    if (!parseReal(text, parsed) || parsed < limits.low || parsed > limits.high) return false;
    value = parsed;
    return true;
}

std::string realText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

void showReal(CWnd& page, unsigned boxId, double value, bool copiesReplaced)
{
    // Typing "0.2" keeps the field at 0.0 until the box loses the focus; a write here would turn
    // the half-typed text into "0.000000".
    if (value == 0.0 && !copiesReplaced) return;
    const std::string text = realText(value);
    CString shown;
    if (CWnd* box = page.GetDlgItem(static_cast<int>(boxId))) box->GetWindowText(shown);
    // Setting a box's text raises EN_CHANGE and resets the caret, so an equal text is not written
    // again.
    if (shown.str() != text) page.SetDlgItemText(static_cast<int>(boxId), text.c_str());
}

bool refocusing() { return g_refocusing; }

void refocus(CWnd& page, unsigned boxId)
{
    // GotoDlgCtrl sends the focus messages before it returns, and a handler may call refocus
    // again; restoring the earlier value keeps the flag up until the outermost call ends.
    const bool outer = g_refocusing;
    g_refocusing = true;
    page.GotoDlgCtrl(page.GetDlgItem(static_cast<int>(boxId)));
    g_refocusing = outer;
}

void selectByData(CComboBox& list, DWORD_PTR data)
{
    DWORD_PTR current = 0;
    // Where two entries carry the same data, this keeps the one already chosen; the loop below
    // would jump to the last.
    if (selectedData(list, current) && current == data) return;
    int found = -1;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemData(i) == data) found = i;
    list.SetCurSel(found);
}

bool selectedData(const CComboBox& list, DWORD_PTR& data)
{
    const int selected = list.GetCurSel();
    if (selected < 0) return false;
    data = list.GetItemData(selected);
    return true;
}

namespace {
// RECT holds edges, not sizes: at(183, 7, 73, 14) gives right 256 and bottom 21.
RECT at(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }
}  // namespace

afx::DialogTemplate pageTemplate()
{
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    return t;
}

afx::DialogItemTemplate centredText(unsigned id, int x, int y, int w, int h, const char* caption)
{
    return {"STATIC", static_cast<int>(id), at(x, y, w, h), WS_CHILD | WS_VISIBLE | SS_CENTER, caption};
}

afx::DialogItemTemplate editBox(unsigned id, int x, int y, int w, int h, bool digitsOnly)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (digitsOnly ? ES_NUMBER : 0);
    return {"EDIT", static_cast<int>(id), at(x, y, w, h), style, ""};
}

afx::DialogItemTemplate checkBox(unsigned id, int x, int y, int w, int h, const char* caption)
{
    return {"BUTTON", static_cast<int>(id), at(x, y, w, h), WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT,
            caption};
}

afx::DialogItemTemplate dropDownList(unsigned id, int x, int y, int w, int h, bool sorted)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | (sorted ? CBS_SORT : 0);
    return {"COMBOBOX", static_cast<int>(id), at(x, y, w, h), style, ""};
}

afx::DialogItemTemplate groupBox(unsigned id, int x, int y, int w, int h, const char* caption)
{
    return {"BUTTON", static_cast<int>(id), at(x, y, w, h), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, caption};
}

void enterAsTab(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_RETURN))
        msg->wParam = static_cast<WPARAM>(VK_TAB);
}

BOOL enterActsAsTab(CPropertyPage& page, MSG* msg)
{
    enterAsTab(msg);
    // The qualified name skips virtual dispatch; a page whose PreTranslateMessage calls this
    // function would otherwise be called again without end.
    return page.CPropertyPage::PreTranslateMessage(msg);
}

}  // namespace prefpages
