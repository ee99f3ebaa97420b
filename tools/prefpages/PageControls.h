#pragma once

#include <cstdlib>
#include <limits>
#include <string>

#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxExt.h"

// What several settings pages do with their controls: real-valued boxes,
// failed checks, lists chosen by item data, Enter taken as Tab.
namespace prefpages {

// The number typed into a box (atoi of its text), cut to the field's width.
template <class Field>
Field typedNumber(const CWnd& page, unsigned boxId)
{
    CString text;
    if (CWnd* box = page.GetDlgItem(static_cast<int>(boxId))) box->GetWindowText(text);
    return static_cast<Field>(std::atoi(text.str().c_str()));
}
// Whether a check box is checked.
bool isChecked(const CWnd& page, unsigned boxId);

// The whole text as one finite decimal number: no blank, no comma, nothing
// before or after it. False (value untouched) for anything else.
bool parseReal(const std::string& text, double& value);

// Both limits included.
struct RealLimits {
    double low;
    double high = std::numeric_limits<double>::infinity();
};
// As parseReal, within the limits.
bool parseRealStrictly(const std::string& text, const RealLimits& limits, double& value);

// The boxes' form of a real value ("%f").
std::string realText(double value);

// Writes "%f" of a real field into its box where the text differs. While the
// operator types, the field is held at exactly 0.0 and the box keeps his
// text; once the page's copies were replaced (`copiesReplaced`) the box shows
// the value whatever it is, 0.0 included.
void showReal(CWnd& page, unsigned boxId, double value, bool copiesReplaced);

// True while a failed check puts the focus back into its box: the checks of
// the box that loses the focus then do nothing, so that two boxes holding
// values out of their limits cannot send the focus back and forth for ever.
bool refocusing();
// The focus back into the box of a failed check.
void refocus(CWnd& page, unsigned boxId);

// A failed check: the field takes its applied value, the page shows it and
// the focus goes back into the box.
template <class Page, class Field>
void revertAndRefocus(Page& page, unsigned boxId, Field& user, const Field& applied)
{
    user = applied;
    page.Update();
    refocus(page, boxId);
}

// The check of a real box as it loses the focus: its text, read strictly and
// accepted by `valid`, becomes the field; anything else is reverted silently.
template <class Page, class Valid>
void checkReal(Page& page, unsigned boxId, double& user, const double& applied, Valid valid)
{
    if (refocusing()) return;
    CString text;
    if (CWnd* box = page.GetDlgItem(static_cast<int>(boxId))) box->GetWindowText(text);
    double value = 0.0;
    if (parseReal(text.str(), value) && valid(value)) {
        user = value;
        page.Update();
    } else {
        revertAndRefocus(page, boxId, user, applied);
    }
}

// checkReal accepting the values within `limits`.
template <class Page>
void checkRealBox(Page& page, unsigned boxId, const RealLimits& limits, double& user, double applied)
{
    checkReal(page, boxId, user, applied,
              [&limits](double v) { return v >= limits.low && v <= limits.high; });
}

// Keeps the list's selection when its item data is `data`, else selects the
// last entry of that data, else none (the entries may be sorted).
void selectByData(CComboBox& list, DWORD_PTR data);
// The item data of the selection; false when nothing is selected.
bool selectedData(const CComboBox& list, DWORD_PTR& data);

// Pieces of the pages' dialog templates, positions in dialog units (x, y,
// width, height). The check boxes have their text left of the box and are
// hidden until SetRights shows them.
afx::DialogTemplate pageTemplate();  // a child page of 309 by 220, "MS Shell Dlg" 8
afx::DialogItemTemplate centredText(unsigned id, int x, int y, int w, int h, const char* caption);
afx::DialogItemTemplate editBox(unsigned id, int x, int y, int w, int h, bool digitsOnly);
afx::DialogItemTemplate checkBox(unsigned id, int x, int y, int w, int h, const char* caption);
afx::DialogItemTemplate dropDownList(unsigned id, int x, int y, int w, int h, bool sorted);
afx::DialogItemTemplate groupBox(unsigned id, int x, int y, int w, int h, const char* caption);

// Enter acts as Tab: a key-down of VK_RETURN becomes one of VK_TAB, in place.
void enterAsTab(MSG* msg);
// A page's PreTranslateMessage on which Enter acts as Tab, before the page's
// own handling moves the focus.
BOOL enterActsAsTab(CPropertyPage& page, MSG* msg);

}  // namespace prefpages
