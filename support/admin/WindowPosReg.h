#pragma once

#include <map>
#include <string>
#include <vector>

namespace admin {

// Positions and sizes of named windows of one product and version, kept per
// screen resolution under
//   HKEY_CURRENT_USER \ SOFTWARE \ "Tolvane 3D" \ product \ version.release \ PARAMS \ X<w>Y<h>
// one text value "x:y:width:height" per window (pixels). The table lives in
// memory; only readWinPos and saveWinPos touch the registry.
class WindowPosReg {
public:
    explicit WindowPosReg(const std::string& productName = "",
                          const std::string& productVersion = "");
    WindowPosReg(const WindowPosReg& other);
    WindowPosReg& operator=(const WindowPosReg& other);
    ~WindowPosReg();

    void SetProductName(const std::string& name);
    std::string GetProductName() const;
    void SetProductVersion(const std::string& version);
    std::string GetProductVersion() const;

    // Position and size of a known window; the position becomes 0, 0 when the
    // window would lie outside the desktop's work area.
    bool getProp(const std::string& name, int& x, int& y, int& w, int& h) const;
    void setProp(const std::string& name, int x, int y, int w, int h);

    // Adds the windows stored for the current resolution (known windows keep their values).
    bool readWinPos();
    // Writes every window of the table for the current resolution.
    bool saveWinPos();

private:
    std::string buildNameFromResolution() const;

    std::map<std::string, int> _windows;  // window name -> slot
    std::vector<int> _slots;              // x, y, width, height per slot
    std::string _sProductName;
    std::string _sProductVersion;
};

}  // namespace admin
