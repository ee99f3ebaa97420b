#pragma once

#include "platform/mfc/Afx.h"

// A modeless panel of three large buttons standing for the stylus buttons;
// they do nothing.
class CDlgProbeButtons : public CDialog {
public:
    enum { IDD = 145, IDC_BUTTON1 = 1012, IDC_BUTTON2 = 1013, IDC_BUTTON3 = 1014 };

    explicit CDlgProbeButtons(CWnd* parent = nullptr);
    ~CDlgProbeButtons() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

afx::DialogTemplate probeButtonsTemplate();
