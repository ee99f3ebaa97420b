#pragma once

#include "devices/wanddummy/EyeMockInterface.h"
#include "platform/mfc/Afx.h"

// "Sensor Simulator": the operator plays the sensor of the simulated sensor
// device (connected or not, its physical address, the dropped stored-data and
// temperature files). Modeless; template 8100.
class EyeMockDlg : public CDialog, public EyeMockInterface {
public:
    enum { IDD = 8100 };

    // Creates the window at once.
    explicit EyeMockDlg(CWnd* parent = nullptr);
    ~EyeMockDlg() override;

    void setCB(EyeMockDlgCB* receiver) override { m_receiver = receiver; }
    void postFindDevice() override;
    bool isConnectedOn() override { return m_connected == 1; }
    std::string getDataFileName() override { return m_dataFileName.str(); }
    std::string getTempFileName() override { return m_tempFileName.str(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnOK() override;
    void OnCancel() override;

    void OnConnectedClicked();
    LRESULT OnFindDevice();
    void OnDropFiles(HDROP drop);

    EyeMockDlgCB* m_receiver = nullptr;
    int m_connected = 0;
    CString m_dataFileName;
    CString m_tempFileName;
    UINT m_physicalAddress = 0;
};
