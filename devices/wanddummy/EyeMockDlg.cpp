#include "devices/wanddummy/EyeMockDlg.h"

#include "devices/wanddummy/WandDummy.h"
#include "support/admin/FileTools.h"

EyeMockDlg::EyeMockDlg(CWnd* parent) : CDialog(IDD, parent)
{
    doInitWandDummyDLL();
    Create(IDD, parent);
}

EyeMockDlg::~EyeMockDlg()
{
    if (m_hWnd) DestroyWindow();
}

void EyeMockDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, 8100, m_connected);
    DDX_Text(dx, 8101, m_dataFileName);
    DDX_Text(dx, 8102, m_tempFileName);
    DDX_Text(dx, 8015, m_physicalAddress);
}

BOOL EyeMockDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
    SetFocus();
    DragAcceptFiles(TRUE);
    EnableWindow(TRUE);
    return TRUE;
}

void EyeMockDlg::postFindDevice()
{
    SetTimer(1, 1000);
}

void EyeMockDlg::OnTimer(UINT_PTR id)
{
    KillTimer(id);
    PostMessage(wanddummy::findDeviceMessage());
    CDialog::OnTimer(id);
}

void EyeMockDlg::OnPaint()
{
    CPaintDC dc(this);
}

void EyeMockDlg::OnOK()
{
    if (UpdateData(TRUE)) ShowWindow(SW_HIDE);
}

void EyeMockDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

BOOL EyeMockDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 8100 && HIWORD(wParam) == BN_CLICKED) {
        OnConnectedClicked();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL EyeMockDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == wanddummy::findDeviceMessage()) {
        const LRESULT r = OnFindDevice();
        if (result) *result = r;
        return TRUE;
    }
    if (message == WM_DROPFILES) {
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_QUERYDRAGICON) {
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

LRESULT EyeMockDlg::OnFindDevice()
{
    UpdateData(TRUE);
    if (m_receiver) m_receiver->notifyDeviceFound(m_connected == 1, static_cast<int>(m_physicalAddress));
    return 0;
}

void EyeMockDlg::OnConnectedClicked()
{
    UpdateData(TRUE);
    if (CWnd* address = GetDlgItem(8015)) address->EnableWindow(m_connected == 0);
    if (m_connected == 0 && m_receiver) m_receiver->onNotifyDisconnected();
}

void EyeMockDlg::OnDropFiles(HDROP drop)
{
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 1) {
        std::string path(DragQueryFile(drop, 0, nullptr, 0), '\0');
        DragQueryFile(drop, 0, &path[0], static_cast<UINT>(path.size() + 1));
        const std::string extension = admin::getFileNameExtension(path);
        if (extension == ".bvi" || extension == ".ic0" || extension == ".ic1") {
            m_dataFileName = path.c_str();
            try {
                admin::checkFile(path);
                if (m_receiver) m_receiver->onDataFileChanged();
            } catch (...) {
                m_dataFileName.Empty();
            }
        } else if (extension == ".csv") {
            m_tempFileName = path.c_str();
            try {
                admin::checkFile(path);
                if (m_receiver) m_receiver->onTempFileChanged();
            } catch (...) {
                m_tempFileName.Empty();
            }
        }
    }
    DragFinish(drop);
    if (count == 1) UpdateData(FALSE);
}
