#pragma once

#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/win/WinTypes.h"

// A child window drawing target positions as discs on black: green when
// seen, red when not, or all yellow. Its window owns it: the object goes
// when the window is destroyed (create it with new).
class TargetsViewer {
public:
    // OmbrelServerPanelError when the class cannot be looked up or the
    // window cannot be made; a failed registration is logged.
    TargetsViewer(win::HWND parent, int x, int y, int width, int height);
    TargetsViewer(const TargetsViewer&) = delete;
    TargetsViewer& operator=(const TargetsViewer&) = delete;

    void show(bool bShow);
    void update();
    void setBounds(int xMin, int yMin, int xMax, int yMax);
    void setRadius(int radius) { _nRadius = radius; }
    // A position without a flag counts as not seen.
    void setTargets(const std::vector<Vector>& targets, const std::vector<bool>& visible, bool singleColour);
    void clear();

    win::HWND hwnd() const { return _hWnd; }
    const std::vector<Vector>& targets() const { return _pTargets; }
    const std::vector<bool>& visible() const { return _pVisible; }
    bool singleColour() const { return _bSingleColour; }

    static constexpr const char* kClassName = "TargetsViewerClass2";

private:
    ~TargetsViewer() = default;
    static win::LRESULT windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void paint();

    std::vector<Vector> _pTargets;
    std::vector<bool> _pVisible;
    int _nXMin = 0, _nYMin = 0, _nXMax = 0, _nYMax = 0;
    int _nRadius = 3;
    win::HWND _hWnd = nullptr;
    bool _bSingleColour = false;
};
