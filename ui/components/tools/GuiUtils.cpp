/*
 * Moves numbers into and out of edit controls and measures text to size controls around it. Both
 * measuring methods share one helper, which takes the widest line as the width and the sum of the
 * line heights as the height. A missing control ends a call early, and the getter then returns 0.
 */
#include "ui/components/tools/GuiUtils.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace std {

const char* GUI::formats[3] = {"%d", "%#4.6g", "%0#5.3g"};

namespace {

// The pieces between line feeds; a final line feed starts no further piece.
vector<string> linesOf(const string& text)
{
    vector<string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

SIZE measure(CDC* dc, const string& text)
{
    SIZE total{0, 0};
    for (const string& line : linesOf(text)) {
        SIZE s{0, 0};
        GetTextExtentPoint32(dc->m_hDC, line.c_str(), static_cast<int>(line.size()), &s);
        total.cx = max(total.cx, s.cx);
        total.cy += s.cy;
    }
    return total;
}

}  // namespace

void GUI::set(CEdit* edit, int value, GuiFormat format)
{
    if (!edit) return;
    // A format outside 0 to 2 falls back to plain decimal, because f also indexes the formats
    // table.
    const int f = format >= 0 && format <= 2 ? format : 0;
    char text[64];
    if (f == 0)
        snprintf(text, sizeof text, "%d", value);
    else
        snprintf(text, sizeof text, formats[f], static_cast<double>(value));
    edit->SetWindowText(text);
}

void GUI::set(CEdit* edit, double value, GuiFormat format)
{
    if (!edit) return;
    edit->SetWindowText(toString(value, format == Padded ? 3 : 2).c_str());
}

int GUI::get(CEdit* edit)
{
    if (!edit) return 0;
    CString text;
    edit->GetWindowText(text);
    int value = 0;
    if (sscanf(static_cast<const char*>(text), "%d", &value) != 1) return 0;
    return value;
}

string GUI::toString(double value, int precision)
{
    ostringstream out;
    out.setf(ios::fixed, ios::floatfield);
    out.precision(max(precision, 0));
    // The value is narrowed to float first, so 16777217 at precision 0 comes out as 16777216.
    out << static_cast<float>(value);
    return out.str();
}

void GUI::adaptToText(CWnd* parent, int id, const string& text, int marginX, int marginY, bool centre)
{
    if (!parent) return;
    CWnd* control = parent->GetDlgItem(id);
    if (!control) return;
    control->SetWindowText(text.c_str());
    CRect r;
    control->GetWindowRect(&r);
    SIZE size{0, 0};
    if (CDC* dc = parent->GetDC()) {
        size = measure(dc, text);
        parent->ReleaseDC(dc);
    }
    const int width = size.cx + marginX;
    const int height = size.cy + marginY;
    if (centre) {
        // The right and bottom edges still hold the old box here, so half the difference keeps the
        // middle in place: a height of 40 for text needing 20 moves the top down by 10. Larger
        // text gives a negative shift.
        r.top += (r.Height() - height) / 2;
        r.left += (r.Width() - width) / 2;
    }
    r.right = r.left + width;
    r.bottom = r.top + height;
    // GetWindowRect gave screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates.
    parent->ScreenToClient(&r);
    control->MoveWindow(&r, TRUE);
}

CRect GUI::getTextSize(const string& text, CFont* font, CDC* dc)
{
    if (!dc) return CRect(0, 0, 0, 0);
    if (font) dc->SelectObject(font);
    const SIZE s = measure(dc, text);
    return CRect(0, 0, s.cx, s.cy);
}

}  // namespace std
