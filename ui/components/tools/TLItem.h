#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// The data of one tree-list row: the column texts joined by the separator
// 0xB6, a user value, a tool-tip text, and the row's colour, weight and
// multiple-selection mark.
class CTLItem {
public:
    CTLItem();
    CTLItem(const CTLItem&) = default;
    CTLItem& operator=(const CTLItem&) = default;
    ~CTLItem() = default;

    // The text of column n; empty when the row has fewer columns.
    std::string GetSubstring(int n) const;
    // Replaces column n, adding empty columns when needed.
    void SetSubstring(int n, const std::string& text);
    std::string GetItemText() const { return GetSubstring(0); }
    void InsertItem(const std::string& text) { SetSubstring(0, text); }

    const std::string& GetToolTipString() const { return m_toolTip; }
    void SetToolTipString(const std::string& text) { m_toolTip = text; }

    std::string m_itemString;
    win::DWORD m_itemData = 0;
    std::string m_toolTip;
    char m_cSeparator = static_cast<char>(0xB6);
    int m_Bold = 0;
    int m_Selected = 0;
    win::DWORD m_Color;
};
