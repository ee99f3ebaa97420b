#pragma once

#include <string>

#include "platform/mfc/AfxExt.h"

// The small top-most window the operator keeps beside the part: the stylus
// picture of the probe detection state with the tip's name and diameter,
// and, while a reference is tracked, the reference picture below with its
// name and visible-target count. No caption; dragged by its face, sized by
// its border at a fixed aspect ratio. Created hidden; owned by the
// controller (its shared pointer deletes it, which destroys the window).
class CWndProbeDetection : public afx::CFrameWnd {
public:
    explicit CWndProbeDetection(afx::CWnd* parent = nullptr);
    ~CWndProbeDetection() override;

    void SetProbeState(int nState);
    void SetDynRBState(int nState);
    void SetMeasureEnabled(bool bYesNo);
    // The four texts again from the controller, the fonts fitted, redrawn now.
    void UpdateInfo();
    // cx := ratio x cy (truncated).
    void adaptToRatio(int& cx, int& cy);
    double getRatio();
    void getTipRect(win::RECT& rect);
    void getRefRect(win::RECT& rect);
    void adaptFont();

    // A stored size made fit: kept when the window can have it (within the
    // tracking limits and the ratio to a pixel), else the width from the
    // height by the ratio, kept within the limits, the height then from the
    // width.
    void adaptStoredSize(int& cx, int& cy);

    int probeState() const { return _nProbeState; }
    int dynRBState() const { return _nDynRBState; }
    bool measureEnabled() const { return _bMeasureEnabled; }
    double fontSize() const { return _dFontSize; }
    const std::string& tipName() const { return _sTipName; }
    const std::string& tipInfo() const { return _sTipInfo; }
    const std::string& refName() const { return _sRefName; }
    const std::string& refInfo() const { return _sRefInfo; }
    int bitmapWidth() const { return _nBitmapWidth; }
    int bitmapHeight() const { return _nBitmapHeight; }

    // Handlers (public for the tests that call them without a message).
    BOOL OnEraseBkgnd(afx::CDC* dc) override;
    void OnSize(win::UINT type, int cx, int cy) override;
    void OnPaint() override;
    win::LRESULT OnNcHitTest(afx::CPoint point) override;
    void OnGetMinMaxInfo(win::MINMAXINFO* info) override;
    void OnSizing(win::UINT side, win::RECT* rect);
    void OnRButtonDown(win::UINT flags, afx::CPoint point) override;
    void OnNcLButtonDblClk(win::UINT hitTest, afx::CPoint point);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    // The measured size of a text in a font of `points` (bold): the
    // measuring font, or the one painted.
    void measure(afx::CDC& dc, const char* face, double points, const std::string& text, int& w, int& h,
                 bool painted = false);
    // The point size of the large font at which a pair of texts fits its
    // band beside each other, inside the margins (0 when the band is too low).
    double fit(afx::CDC& dc, const win::RECT& band, const std::string& info, const std::string& name);
    // The band's width left for the two texts.
    int textRoom(const win::RECT& band) const;
    void drawBand(afx::CDC& dc, const win::RECT& band, const std::string& info, const std::string& name,
                  afx::CFont& large, afx::CFont& small);
    void drawPicture(afx::CDC& dc, unsigned id, int x, int y, int w, int h, int srcY);
    void invalidateIfVisible();

    int _nProbeState = 0;
    int _nDynRBState = 0;
    bool _bMeasureEnabled = false;
    int _nBitmapWidth = 0;
    int _nBitmapHeight = 0;
    int _nTextMargin = 5;
    double _dFontSize = 10.0;
    std::string _sTipName;
    std::string _sRefName;
    std::string _sTipInfo;
    std::string _sRefInfo;
    win::RECT _rcHotArea{60, 40, 210, 165};
    // Where the double clicks' commands go: the parent (the tray window).
    win::HWND _hCommandWnd = nullptr;
};
