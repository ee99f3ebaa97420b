/*
 * Reads and writes the edit boxes that hold real numbers. checkRealBox ties the steps together: it
 * parses the text, stores the outcome in the caller's field and lets the page's Update show it. No
 * state is kept between calls.
 */
#include "tools/prefpages/RealBoxRules.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdio>

namespace prefpages {

bool parseRealStrictly(const std::string& text, const RealLimits& limits, double& value)
{
    double parsed = 0.0;
    try {
        parsed = boost::lexical_cast<double>(text);
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
    // lexical_cast also accepts "inf" and "nan", and NaN would slip through both range
    // comparisons, which are false for it.
    if (!std::isfinite(parsed) || parsed < limits.low || parsed > limits.high) return false;
    value = parsed;
    return true;
}

std::string realText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

void showRealBox(CWnd& page, unsigned id, double value, bool always)
{
    if (value == 0.0 && !always) return;
    CWnd* box = page.GetDlgItem(static_cast<int>(id));
    if (!box) return;
    CString current;
    box->GetWindowText(current);
    const std::string text = realText(value);
    if (current.str() != text) box->SetWindowText(text.c_str());
}

void checkRealBox(CSettPage& page, unsigned id, const RealLimits& limits, double& field, double applied)
{
    CWnd* box = page.GetDlgItem(static_cast<int>(id));
    CString text;
    if (box) box->GetWindowText(text);
    // A missing box leaves the text empty; that does not parse, so the field takes `applied`.
    double value = applied;
    const bool valid = parseRealStrictly(text.str(), limits, value);
    field = valid ? value : applied;
    page.Update();
    if (!valid && box) page.GotoDlgCtrl(box);
}

void enterAsTab(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == static_cast<WPARAM>(VK_RETURN))
        msg->wParam = static_cast<WPARAM>(VK_TAB);
}

}  // namespace prefpages
