#pragma once

#include <memory>
#include <string>

#include "platform/mfc/Afx.h"

class CustomButton;

// The About box: the program's version and an information text, modeless,
// on dialog template 100 without a parent. Its one button closes it.
class CAboutDlg : public CDialog {
public:
    enum { IDD = 100, IDC_VERSION = 1129, IDC_ICON = 1132, IDC_OK = 1134, IDC_INFO = 1152 };
    static constexpr COLORREF kBackground = 0xE4E3DD;

    CAboutDlg();
    ~CAboutDlg() override;

    // Places the controls for their texts in the dialog's font and sizes the
    // window around them (top-most, not moved).
    void layout();

    // "32-bit Edition Version 1.1 Build 1112 2010-02-08 " (the last field,
    // empty, leaves the trailing blank).
    static std::string versionString();
    // Text 189 with "X.X.X" replaced by the version string (unchanged
    // without the placeholder).
    static std::string versionLabel(const std::string& text189);
    // Every line of the text followed by CR LF (the last one too); empty for
    // an empty text.
    static std::string infoText(const std::string& text190);

    CustomButton* okButton() const { return _pOk.get(); }
    CEdit& infoEdit() { return _info; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // Control 1132: the program's icon 128 centred on the dialog's brush.
    class IconControl : public CWnd {
    public:
        void OnPaint() override;
    };

    CBrush _brush;
    std::unique_ptr<CustomButton> _pOk;
    CEdit _info;
    IconControl _icon;
};

afx::DialogTemplate aboutTemplate();

// Tray command 29: a new About box, the previous one deleted first.
void showAboutBox();
// Deletes the About box when there is one (the tray window's end).
void closeAboutBox();
// The one shown, or null.
CAboutDlg* aboutBox();
