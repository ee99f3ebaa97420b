#pragma once

#include <memory>
#include <string>
#include <list>

#include "comm/doortalk/ProbeTipProperties.h"
#include "platform/mfc/Afx.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/TLFrame.h"

class CTipListTreeCtrl;
class MsgWnd;

// The operator's editor of the server's tip database: a modeless dialog on
// template 137 listing every tip (name, diameter, calibration state, "*" on
// the active one) with fields and buttons to create, delete, rename,
// activate and calibrate tips. It changes nothing by itself: each change is
// a request to the server, and the dialog waits (disabled, timer 1 of
// 8000 ms) for the answer, which comes as an event of the tip-database
// service (OspTipDBToUCB). Closing it only hides it.
class DlgTipDBEdit : public CDialog {
public:
    enum { IDD = 137 };
    enum {
        IDC_LIST = 1000, IDC_NAME = 1001, IDC_DIAMETER = 1002, IDC_NEW = 1003, IDC_DELETE = 1004,
        IDC_CALIBRATION = 1006, IDC_NAME_LABEL = 1010, IDC_DIAMETER_LABEL = 1011, IDC_UNIT = 1012,
        IDC_STRAIGHT = 1112, IDC_BENT = 1113, IDC_STRAIGHT_PICTURE = 1137, IDC_BENT_PICTURE = 1135,
        IDC_TREE = 373, IDB_STRAIGHT = 163, IDB_BENT = 164, TIMER_WAIT = 1, WAIT_MS = 8000,
    };
    static constexpr win::COLORREF kBackground = RGB(221, 227, 228);
    static constexpr win::COLORREF kActiveText = RGB(50, 190, 80);

    explicit DlgTipDBEdit(CWnd* parent = nullptr);
    ~DlgTipDBEdit() override;

    // The window (its parent the desktop), its columns, its state.
    void createModeless();
    void setupColumns();
    void refreshState();
    void fillTipList(const std::list<ProbeTipProperties>& tips);
    void freeze();
    void wakeUp();
    bool isWaiting() const { return _bWaiting; }
    // The first top-level item named so in any letter case, or null.
    HTREEITEM findTipItem(const std::string& name) const;
    bool checkTipAbsent(const std::string& name) const;
    // Activates the tip of the name field (no tip for an empty name).
    void activateTip(const std::string& name);
    void askDeleteTip();
    void askResetTipCalibration(const std::string& name);
    void askResetAllCalibrations();
    // The diameter field's value, normalised ("0" when empty or not a
    // number, the absolute value when negative); `reformat` writes it back
    // with at most three decimals.
    double readDiameter(bool reformat);

    // Text forms of a diameter.
    static std::string threeDecimals(double value);
    static std::string seventeenDigits(double value);

    CTipListTreeCtrl* list() const { return _pList; }
    CTLFrame& frame() { return _frame; }
    CustomButton* newButton() const { return _pNewButton.get(); }
    CustomButton* deleteButton() const { return _pDeleteButton.get(); }
    CustomButton* calibrationButton() const { return _pCalibrationButton.get(); }
    std::string nameText() const { return fieldText(IDC_NAME); }
    std::string diameterText() const { return fieldText(IDC_DIAMETER); }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override;
    void OnCancel() override;

protected:
    std::string fieldText(int id) const;
    // Writes a field with the text-changed reaction kept quiet.
    void writeField(int id, const std::string& text);
    bool bentChecked() const { return IsDlgButtonChecked(IDC_BENT) == BST_CHECKED; }
    void onNew();
    void onPicture(int radio, int other);
    // Asks the operator, then sends the request of `kind` on answer 1.
    void confirm(unsigned textId, int kind, const std::string& name);
    static void onConfirmAnswer(int answer, MsgWnd* window);

    CBitmap _straightBitmap;  // the straight radio button's image
    std::unique_ptr<CustomButton> _pNewButton;
    std::unique_ptr<CustomButton> _pDeleteButton;
    std::unique_ptr<CustomButton> _pCalibrationButton;
    unsigned char _dblClick = 1;
    bool _bSuppress = false;
    bool _bWaiting = false;
    CTLFrame _frame;
    CTipListTreeCtrl* _pList = nullptr;  // the frame owns it
    CBrush _background;
    int _pendingKind = 0;
    std::string _pendingName;
};

// The dialog's template (137) and pictures (163, 164), registered while
// the program's resources are.
afx::DialogTemplate tipDBEditTemplate();
