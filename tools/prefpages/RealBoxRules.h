#pragma once

#include <limits>
#include <string>

#include "tools/prefpages/SettPage.h"

// What the pages' real-valued edit boxes share: the strict parse of a typed
// value, the kill-focus check that reverts and refocuses, the writing of a
// box (the 0 rule) and Enter acting as Tab.
namespace prefpages {

// Both limits included.
struct RealLimits {
    double low;
    double high = std::numeric_limits<double>::infinity();
};

// The whole text as one finite decimal number (no blank, no comma, nothing
// after it) within the limits; false otherwise, `value` then untouched.
bool parseRealStrictly(const std::string& text, const RealLimits& limits, double& value);

// The box's text in the pages' form ("%f").
std::string realText(double value);

// Writes a real-valued box of `page` when its text differs: always when
// `always`, else only when the value is not 0, so that what the operator
// types (the field held at 0 meanwhile) stays.
void showRealBox(CWnd& page, unsigned id, double value, bool always);

// The silent kill-focus check of a real-valued box: the field takes the
// box's value when it parses within the limits, else `applied`; the page is
// re-shown and, when the value was refused, the focus goes back to the box.
void checkRealBox(CSettPage& page, unsigned id, const RealLimits& limits, double& field, double applied);

// Enter acts as Tab: a key-down of VK_RETURN becomes one of VK_TAB, in place,
// before the page's own PreTranslateMessage sees it.
void enterAsTab(MSG* msg);

}  // namespace prefpages
