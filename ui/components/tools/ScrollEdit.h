#pragma once

#include <string>

#include "platform/mfc/Afx.h"

// A multi-line edit control that shows each scroll bar only while its text
// needs it, checked after every key and whenever the text is set through it.
class CScrollEdit : public CEdit {
public:
    static const UINT UWM_CHECKTEXT;

    CScrollEdit() = default;
    ~CScrollEdit() override = default;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Margins 0, the bars fitted to the new text, then the text.
    void SetWindowText(const char* text);
    void ShowHorizScrollBar(BOOL show);
    void ShowVertScrollBar(BOOL show);
    void CheckScrolling(const char* text);

    BOOL horizontalBarShown() const { return m_hShown; }
    BOOL verticalBarShown() const { return m_vShown; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    LRESULT OnCheckText(WPARAM wParam, LPARAM lParam);

    BOOL m_hShown = TRUE;
    BOOL m_vShown = TRUE;
};
