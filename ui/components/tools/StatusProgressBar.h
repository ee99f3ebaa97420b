#pragma once

#include <string>

#include "platform/mfc/AfxExt.h"

// A progress control inside one pane of the main frame's status bar, right
// of a message, taking a share of what the message leaves; cleared, it
// hides and gives the pane back its text.
class CProgressBar : public CProgressCtrl {
public:
    CProgressBar() = default;
    CProgressBar(const char* message, int size = 100, int maximum = 100, BOOL smooth = FALSE, int pane = 0);
    ~CProgressBar() override;

    BOOL Create(const char* message, int size = 100, int maximum = 100, BOOL smooth = FALSE, int pane = 0);
    // The main window's status bar, or null.
    static CStatusBar* GetStatusBar();

    BOOL SetText(const char* message);
    BOOL SetSize(int size);
    BOOL SetRange(int lower, int upper, int step = 1);
    int SetPos(int pos);
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();
    COLORREF SetBarColour(COLORREF colour);
    COLORREF SetBkColour(COLORREF colour);
    void Clear();

    static CWnd* CreateObject() { return new CProgressBar; }

protected:
    BOOL Resize();
    BOOL OnEraseBkgnd(CDC* dc) override;

    int m_size = 100;
    int m_pane = 0;
    std::string m_message;
    std::string m_previous;
    CRect m_lastRect{0, 0, 0, 0};

private:
    void show();
};

extern const CRuntimeClass classCProgressBar;
