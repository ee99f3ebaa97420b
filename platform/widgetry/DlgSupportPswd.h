#pragma once

#include <string>

#include "platform/mfc/Afx.h"

// The modal password dialog: a password box (typed characters show as '*')
// under the caption `title`, with OK and Cancel. DoModal answers IDOK or
// IDCANCEL (-1 when the dialog cannot be made); after IDOK, GetPswd is the
// typed text. The text is neither logged nor kept after the object goes.
class CDlgSupportPswd : public CDialog {
public:
    // The template id of the dialog and the id of its password box.
    static constexpr UINT IDD = 30100;
    static constexpr int IDC_PSWD = 30101;

    explicit CDlgSupportPswd(const std::string& title, CWnd* parent = nullptr);
    ~CDlgSupportPswd() override;

    INT_PTR DoModal() override;
    std::string GetPswd() const { return m_sPswd; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_sTitle;
    std::string m_sPswd;
};
