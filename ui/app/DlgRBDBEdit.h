#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/mfc/Afx.h"
#include "ui/components/tools/TLFrame.h"

class CustomButton;
class CRbListTreeCtrl;
class MsgWnd;

// The modeless dialog of the server's rigid-body database (template 139):
// the bodies with their target counts and the reference-frame mark, and the
// requests to copy, delete, edit, learn and choose the reference frame. The
// list only follows the server's answers; while a request waits the dialog
// is disabled, until its answer or timer 1 (20 s).
class DlgRBDBEdit : public CDialog {
public:
    enum { IDD = 139 };
    enum ControlId {
        IDC_NAME_LABEL = 1010,
        IDC_NAME = 1012,
        IDC_LIST = 1013,
        IDC_COPY = 1014,
        IDC_EDIT = 1015,
        IDC_DELETE = 1016,
        IDC_STATIC_RF = 1018,
        IDC_DYNAMIC_RF = 1019,
        IDC_SENSOR_RF = 1020,
        IDC_LEARN = 1021,
        IDC_RF_GROUP = 1127,
    };
    static constexpr UINT kTimerId = 1;
    static constexpr UINT kTimerMs = 20000;
    static constexpr COLORREF kBackground = RGB(221, 227, 228);
    static constexpr COLORREF kReferenceColor = RGB(50, 190, 80);

    DlgRBDBEdit();
    ~DlgRBDBEdit() override;

    // The window from template 139 (hidden), the list's columns, refresh.
    BOOL createDialog();
    std::string getName() const;
    std::string getSelectedName() const;
    // The first top-level item whose id equals `name` in any letter case.
    HTREEITEM findItem(const std::string& name) const;
    // True when no item holds the name; else logs "RB DB Item should not
    // exist : " and the name.
    bool mustNotExist(const std::string& name) const;
    void freeze();
    void wakeUp();
    // Every button, radio button and list mark from the controller's state.
    void refresh();
    void fill(const std::list<std::string>& ids, const std::list<unsigned>& counts);
    void addOrUpdate(const std::string& id, unsigned count);

    CRbListTreeCtrl* list() const { return m_pList; }
    CTLFrame& frame() { return m_frame; }
    CEdit& nameField() { return m_editName; }
    CustomButton* button(UINT id) const;
    int refreshCount() const { return m_nRefreshes; }

    // The template, described in code.
    static DialogTemplate dialogTemplate();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnTimer(UINT_PTR id) override;
    // Both end the modeless dialog by hiding it: it lives for the run.
    void OnOK() override;
    void OnCancel() override;

private:
    void buildColumns();
    // Text 289 and the field's text selected for a name refused.
    bool checkName(const std::string& name);
    void onCopy();
    void onEditOrLearn(bool existing);
    void onDelete();
    void onReferenceFrame(UINT id);
    static void onDeleteAnswer(int answer, MsgWnd* window);

    CustomButton* m_pCopy = nullptr;
    CustomButton* m_pEdit = nullptr;
    CustomButton* m_pDelete = nullptr;
    CustomButton* m_pLearn = nullptr;
    CEdit m_editName;
    CBrush m_brush;
    bool m_bSelChanging = false;
    CTLFrame m_frame;
    CRbListTreeCtrl* m_pList = nullptr;  // owned by the frame
    bool m_bRefreshing = false;
    int m_nRefreshes = 0;
};
