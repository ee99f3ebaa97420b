#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxExt.h"

class ProbeData;

// The wireless-probe configuration dialog: once the dongle's port is open
// (at once, or after a click on the picture, which scans the ports) it finds
// the probe, writes the parameter file and the memory record into it, dumps
// the dongle's and the probe's configuration into the output directory and
// closes. Results go only to the logs and the files.
class CWandDialogDlg : public CDialog {
public:
    enum { IDD = 302 };
    enum { IDC_MYIMAGE1 = 10003, IDC_MYIMAGE2 = 10004 };

    explicit CWandDialogDlg(CWnd* parent = nullptr);
    ~CWandDialogDlg() override;

    // The probe's node id; 0 lets the dialog find the probe.
    void setProbeId(std::uint32_t id) { _probeId = id; }
    // The radio link (true) or the cable is expected; chooses the picture.
    void useWireless(bool wireless) { _wireless = wireless; }
    // The parameter file to write into the probe.
    void setConfigFrom(std::string path);
    // A probe data file whose record becomes the probe's memory, and a
    // rigid-body file whose body replaces the one of the record; either may
    // be empty.
    void setMemoryFrom(std::string probeDataFile, std::string rigidBodyFile);
    // The default direction and the mask thickness (written as 16 bits);
    // all zero: none.
    void setDirAndMask(const double& x, const double& y, const double& z, const std::uint32_t& mask);
    // The directory of the dumps (none when empty); the dump files of an
    // earlier dialog receive nothing more.
    void getOutputTo(std::string directory);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HCURSOR OnQueryDragIcon();
    void OnBnClickedOk() {}
    void OnBnClickedMyimage();

    void doIt();
    bool readProbeId();
    bool setConfigProbe();
    void setProbeMemory();
    bool readStylusMemory(ProbeData& data, std::string& status);
    void getConfig();
    void getConfigDongle();
    void getConfigProbe();

private:
    void updateJob();
    // The dump file `leaf` of the output directory, attached to `logger`.
    void openDump(const char* loggerName, const std::string& leaf);
    std::string outputPath(const std::string& leaf) const;

    std::uint32_t _probeId = 0;
    bool _wireless = true;
    bool _job = false;
    bool _direction = false;
    std::string _configFile;
    std::string _probeDataFile;
    std::string _rigidBodyFile;
    double _dir[3] = {0.0, 0.0, 0.0};
    std::uint32_t _mask = 0;
    std::string _output;
    bool _hasOutput = false;
    std::set<std::uint32_t> _knownDongles;
    std::set<std::uint32_t> _knownProbes;
    bool _newDongle = false;
    HICON _icon = nullptr;
    CBitmapButton _picture;
};
