#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Afx.h"

class CustomButton;

// The choice of the measurements' reference frame: the sensor's own, or a
// static or dynamic frame carried by a rigid body of the list. OK sends the
// choice to the server (application-control request 6); OK stays disabled
// while a frame of targets has no rigid body selected.
class CDlgSelectRef : public CDialog {
public:
    enum { IDD = 131, IDB_BACKGROUND = 131 };
    enum { IDC_SENSOR = 1001, IDC_STATIC_FRAME = 1002, IDC_DYNAMIC_FRAME = 1003, IDC_BODY = 1004, IDC_BODY_LABEL = 1009 };
    static constexpr int kBackgroundWidth = 900, kBackgroundHeight = 800;

    explicit CDlgSelectRef(CWnd* parent = nullptr);
    ~CDlgSelectRef() override;

    // The rigid bodies to choose from; the selected name stays selected when
    // it is still there.
    void fillBodies(const std::vector<std::string>& names);
    int refKind() const { return _nRefKind; }
    CComboBox& bodies() { return _combo; }
    CustomButton* okButton() const { return _pOk.get(); }
    CustomButton* cancelButton() const { return _pCancel.get(); }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Reads the controls, then enables the combo box and OK as the choice
    // allows.
    void onChoice();
    void updateControls();

    std::unique_ptr<CustomButton> _pOk;
    std::unique_ptr<CustomButton> _pCancel;
    HBRUSH _hollow;
    CComboBox _combo;
    int _nRefKind = -1;
};

// The dialog's template (131) and background picture (131), registered
// with the first dialog.
afx::DialogTemplate selectRefTemplate();
