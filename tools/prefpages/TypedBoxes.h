#pragma once

#include "tools/prefpages/SettPage.h"

namespace prefpages {

// The end of a change handler of a box that stores each keystroke: the page
// is re-shown (Update), and when that rewrote the box (a leading zero
// dropped, a number put in its shown form) the caret goes to the end of the
// new text, so that what the operator types next follows it.
void updateAfterTyping(CSettPage& page, unsigned id);

}  // namespace prefpages
