#pragma once

#include <string>

#include "platform/mfc/Afx.h"

namespace std {  // NOLINT: the library's exported name

// Numbers into and out of edit controls, text measuring and fitting.
class GUI {
public:
    enum GuiFormat { Integer = 0, General = 1, Padded = 2 };
    static const char* formats[3];

    static void set(CEdit* edit, int value, GuiFormat format);
    // Precision 3 for Padded, else 2 (toString).
    static void set(CEdit* edit, double value, GuiFormat format);
    // 0 when the text holds no number.
    static int get(CEdit* edit);
    static string toString(double value, int precision);
    static void adaptToText(CWnd* parent, int id, const string& text, int marginX, int marginY, bool centre);
    // The font stays selected.
    static CRect getTextSize(const string& text, CFont* font, CDC* dc);
};

}  // namespace std
