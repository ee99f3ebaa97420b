#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// A list box in the library's font; entries inserted at an index keep their
// place. Owned by its creator.
class CustomListBox {
public:
    CustomListBox(win::HWND parent, int x, int y, int width, int height, int id);
    ~CustomListBox();
    CustomListBox(const CustomListBox&) = delete;
    CustomListBox& operator=(const CustomListBox&) = delete;

    void insertString(int index, const std::string& text);
    void deleteString(int index);
    void resetContent();
    int getCount() const;
    int getCurSel() const;
    void setCurSel(int index);
    // The whole entry, however long.
    void getText(int index, std::string& text) const;
    void show(bool show);
    void enable(bool enable);
    void setFocus();
    void redraw();
    void setFontSize(double points);
    double getFontSize() const { return _fFontSize; }
    win::HWND getHandle() const { return _hWnd; }

private:
    double _fFontSize = 14.0;
    win::HWND _hWnd = nullptr;
    win::HGDIOBJ _hFont = nullptr;  // the font given to the control
};
