#pragma once

#include <memory>

#include "platform/cmmdriver/ProtocolStatus.h"
#include "platform/mfc/Afx.h"

namespace scriptbridge {

// "Script Information" (template 208): whether the script runs, its path
// and the engine version, read-only; "Edit..." opens the script in its
// editor (OpenScriptInEditor), "Close" ends the dialog.
class CScriptInfoDialog : public CDialog {
public:
    static constexpr UINT IDD = 208;
    static constexpr int IDC_RUNNING = 201, IDC_SCRIPT_PATH = 202, IDC_ENGINE_VERSION = 203, IDC_EDIT_SCRIPT = 204;

    explicit CScriptInfoDialog(CWnd* parent = nullptr);

    int m_running = 0;
    CString m_scriptPath;
    UINT m_engineVersion = 0;

protected:
    // The standard steps (the framework's CDialog leaves them to the
    // dialog): the values shown at initialisation.
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// "Probe Selection" (template 209): asks for a probe number (spin range 1
// to 32767; a typed number outside it is taken as typed). The host's
// modeless windows stay disabled while the object lives; its parent is the
// status's host window.
class CProbeSelectionDialog : public CDialog {
public:
    static constexpr UINT IDD = 209;
    static constexpr int IDC_PROBE_NUMBER = 202, IDC_PROBE_SPIN = 203;

    explicit CProbeSelectionDialog(CMMDriverLib::CThreadSafeCMMProtocolStatus& status);

    int m_probeNumber = 0;

protected:
    // The spin's range, then the number shown; OK reads it back (a refused
    // text keeps the dialog open).
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    CMMDriverLib::CClientDisableModeless _modeless;
};

}  // namespace scriptbridge
