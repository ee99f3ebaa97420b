/*
 * Draws the probe's state as a picture with the tip's name and diameter, and below it a second
 * picture for the reference when its state is not zero. State setters and UpdateInfo store what is
 * to be shown and invalidate the window; OnPaint then draws from these members. getRatio ties
 * width to height and depends on whether one or two pictures are shown, so sizing, size limits and
 * stored sizes all go through it. adaptFont finds one font size for both text bands whenever texts
 * or size change, and OnPaint relies on that result. Double clicks on the hot area are sent as
 * commands to the parent's window.
 */
#include "ui/app/OspGui/CWndProbeDetection.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/OspGui/ProbeDetectionPictures.h"

namespace {

constexpr win::COLORREF kProbeBackground = win::RGB(221, 227, 228);
// Limits of the window's width in pixels; the matching heights come from getRatio.
constexpr int kProbeMinWidth = 50, kProbeMaxWidth = 400;
// Between the tip's name and its diameter, in pixels.
constexpr int kProbeTextGap = 5;
// Tray commands the double clicks send.
constexpr win::UINT kTipDBCommand = 23, kRigidBodyDBCommand = 24;

// The entry and exit lines of an operation at trace level.
class ProbeTrace {
public:
    // Only the pointer to the operation's name is kept, so the text must outlive the object, as a
    // string literal does.
    explicit ProbeTrace(const char* operation, const std::string& arguments = {}) : _operation(operation)
    {
        LOG4CPLUS_TRACE(g_logger, "CWndProbeDetection::" << _operation << " begin" << arguments);
    }
    ~ProbeTrace()
    {
        // After end() has logged the exit line with a result, the destructor adds no second one.
        if (!_ended) LOG4CPLUS_TRACE(g_logger, "CWndProbeDetection::" << _operation << " end");
    }
    void end(const std::string& result)
    {
        _ended = true;
        LOG4CPLUS_TRACE(g_logger, "CWndProbeDetection::" << _operation << " end" << result);
    }
    // A copy would log another exit line for the same operation.
    ProbeTrace(const ProbeTrace&) = delete;
    ProbeTrace& operator=(const ProbeTrace&) = delete;

private:
    const char* _operation;
    bool _ended = false;
};

std::string probeText(unsigned id) { return TxtData::getInstance().gettext(id); }

// Three decimals, without the trailing zeros of the fraction and then
// without a trailing point.
std::string diameterText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string s = buffer;
    // 6 becomes "6.000" and then "6"; 2.5 becomes "2.500" and then "2.5"; 10 becomes "10.000" and
    // then "10", because the point stops the loop before the zero of the whole number.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// A bold font of `points` on the screen's vertical resolution.
void makeProbeFont(afx::CFont& font, afx::CDC& dc, const char* face, double points, bool fixedPitch)
{
    win::LOGFONT lf{};
    // A negative height asks for the character height without the internal leading. 10 points at
    // 96 dots per inch give 960 / 72, cut to 13, so -13.
    lf.lfHeight = -static_cast<win::LONG>(points * dc.GetDeviceCaps(win::LOGPIXELSY) / 72);
    lf.lfWeight = win::FW_BOLD;
    lf.lfCharSet = win::DEFAULT_CHARSET;
    if (fixedPitch) lf.lfPitchAndFamily = win::FIXED_PITCH;
    // The structure starts zeroed and its last byte is not written, so the name stays terminated
    // even when it is cut.
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    font.CreateFontIndirect(&lf);
}

}  // namespace

CWndProbeDetection::CWndProbeDetection(afx::CWnd* parent)
{
    // The pictures must be registered before the first one is loaded below.
    korvo::registerProbeDetectionPictures();
    afx::CBitmap bitmap;
    // The first stylus picture sets the size used for all pictures: for the window's ratio, for
    // the source area in drawPicture and for scaling the hot area. If it cannot be loaded, the
    // members keep their initial size.
    if (bitmap.LoadBitmap(korvo::kStylusPictures[0])) {
        win::BITMAP info{};
        bitmap.GetBitmap(&info);
        _nBitmapWidth = info.bmWidth;
        _nBitmapHeight = info.bmHeight;
    }
    _hCommandWnd = afx::CWnd::safeHwnd(parent);
    // The frame's class, with double clicks (the face's arrive as
    // non-client ones).
    const char* cls = afx::AfxRegisterWndClass(win::CS_DBLCLKS | win::CS_HREDRAW | win::CS_VREDRAW,
                                               win::LoadCursor(nullptr, IDC_ARROW));
    Create(cls, probeText(167).c_str(), win::WS_POPUP | win::WS_THICKFRAME,
           afx::CRect(0, 0, _nBitmapWidth, _nBitmapHeight), parent);
    ::win::SetWindowPos(m_hWnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    _dFontSize = 10.0;
    // In pixels of the unscaled picture, in the order left, top, right, bottom; OnNcLButtonDblClk
    // scales it to the window.
    _rcHotArea = win::RECT{60, 40, 210, 165};
    // This needs the window to exist, since adaptFont measures the texts on its device context.
    UpdateInfo();
    UpdateWindow();
    Invalidate(TRUE);
}

CWndProbeDetection::~CWndProbeDetection() = default;

void CWndProbeDetection::PostNcDestroy()
{
    // The object stays: its owner's shared pointer deletes it.
    ProbeTrace trace("PostNcDestroy");
}

void CWndProbeDetection::invalidateIfVisible()
{
    // No erasing is asked for, because OnPaint covers the whole client area and erasing first
    // would flicker.
    if (m_hWnd && IsWindowVisible()) Invalidate(FALSE);
}

void CWndProbeDetection::SetProbeState(int nState)
{
    ProbeTrace trace("SetProbeState", " (nState = " + std::to_string(nState) + ")");
    // A repeated report of the same state causes no repaint.
    if (nState == _nProbeState) return;
    _nProbeState = nState;
    invalidateIfVisible();
}

void CWndProbeDetection::SetDynRBState(int nState)
{
    ProbeTrace trace("SetDynRBState", " (nState = " + std::to_string(nState) + ")");
    if (nState != _nDynRBState) {
        // Only a change between zero and non-zero adds or removes the lower picture. A change
        // between two non-zero states keeps the window's size.
        const bool halfChanges = nState == 0 || _nDynRBState == 0;
        _nDynRBState = nState;
        if (halfChanges && m_hWnd) {
            afx::CRect r;
            GetWindowRect(&r);
            const int width = r.right - r.left;
            // The width stays and the height follows. The new state must already be stored here,
            // because getRatio reads it.
            const int bottom = static_cast<int>(r.top + width / getRatio());
            ::win::SetWindowPos(m_hWnd, nullptr, 0, 0, width, bottom - r.top,
                                win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        }
    }
    invalidateIfVisible();
}

void CWndProbeDetection::SetMeasureEnabled(bool bYesNo)
{
    ProbeTrace trace("SetMeasureEnabled", std::string(" (bYesNo = ") + (bYesNo ? "true" : "false") + ")");
    _bMeasureEnabled = bYesNo;
    invalidateIfVisible();
}

void CWndProbeDetection::UpdateInfo()
{
    ProbeTrace trace("UpdateInfo");
    // The texts are copied from the controller, so a change there shows only after the next call.
    // Without a controller all four are emptied. An empty info text also hides its band, since
    // adaptFont and OnPaint test the info and not the name.
    if (const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef()) {
        _sTipName = ctrl->activeTip();
        _sRefName = ctrl->referenceFrame();
        if (!_sTipName.empty())
            _sTipInfo = probeText(216) + diameterText(ctrl->activeTipValue()) + probeText(326);
        else
            _sTipInfo.clear();
        // With a count of 3 and 4 reference targets the text is "  3/4".
        if (!_sRefName.empty())
            _sRefInfo = "  " + std::to_string(ctrl->csCount()) + "/" + std::to_string(ctrl->referenceTargetCount());
        else
            _sRefInfo.clear();
    } else {
        _sTipName.clear(), _sTipInfo.clear(), _sRefName.clear(), _sRefInfo.clear();
    }
    // New texts have new widths, so the font is fitted before the redraw.
    adaptFont();
    // RDW_UPDATENOW paints before the call returns instead of waiting for the next paint message.
    if (m_hWnd) RedrawWindow(nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
}

void CWndProbeDetection::adaptToRatio(int& cx, int& cy)
{
    ProbeTrace trace("adaptToRatio", " (cx = " + std::to_string(cx) + ", cy = " + std::to_string(cy) + ")");
    // The height leads and the width passed in is overwritten: at a ratio of 0.5 a height of 300
    // gives a width of 150.
    cx = static_cast<int>(getRatio() * cy);
}

void CWndProbeDetection::adaptStoredSize(int& cx, int& cy)
{
    // The tolerance tested below covers both ways of truncating: a width cut from the height is
    // off by less than 1, and a height cut from the width shifts the product by less than the
    // ratio.
    const double ratio = getRatio();
    // A size the window took (its sizing rules truncate) comes back as it
    // was: fitting it again would take a pixel off at every start.
    if (cx >= kProbeMinWidth && cx <= kProbeMaxWidth && std::abs(cx - cy * ratio) < std::max(1.0, ratio)) return;
    // At a ratio of 0.5 a stored 900 x 1000 becomes 500 wide, is limited to 400 and gets the
    // height 800. The height is computed last so that it fits the limited width.
    adaptToRatio(cx, cy);
    cx = std::clamp(cx, kProbeMinWidth, kProbeMaxWidth);
    cy = static_cast<int>(cx / ratio);
}

double CWndProbeDetection::getRatio()
{
    ProbeTrace trace("getRatio");
    // A second picture doubles the picture height in the divisor. A 200 x 200 picture gives 208 /
    // 207 alone and 208 / 407 with the reference, so at the same width the window gets nearly
    // twice as high.
    const int k = _nDynRBState != 0 ? 2 : 1;
    const double ratio = static_cast<double>(_nBitmapWidth + 8) / (k * _nBitmapHeight + 7);
    trace.end(" (dRatio = " + std::to_string(ratio) + ")");
    return ratio;
}

namespace {
// The height of the upper picture in a client area of height h.
int probeUpperHeight(int h, int dynRBState) { return dynRBState == 0 ? h : h / 2; }
}  // namespace

void CWndProbeDetection::getTipRect(win::RECT& rect)
{
    ProbeTrace trace("getTipRect");
    afx::CRect client;
    GetClientRect(&client);
    const int p = probeUpperHeight(client.Height(), _nDynRBState);
    // The band is the lowest fifth of the upper picture: in a client area 400 high with both
    // pictures p is 200 and the band runs from 160 to 200.
    rect = win::RECT{_nTextMargin, (4 * p) / 5, client.Width(), p};
}

void CWndProbeDetection::getRefRect(win::RECT& rect)
{
    ProbeTrace trace("getRefRect");
    afx::CRect client;
    GetClientRect(&client);
    const int h = client.Height();
    const int p = probeUpperHeight(h, _nDynRBState);
    // The same fifth within the lower picture: at a height of 400 it runs from 360 to 400.
    rect = win::RECT{_nTextMargin, p + (4 * (h - p)) / 5, client.Width(), h};
}

void CWndProbeDetection::measure(afx::CDC& dc, const char* face, double points, const std::string& s, int& w,
                                 int& h, bool painted)
{
    afx::CFont font;
    // The first estimate measures with fixed pitch; with painted set, the font is made exactly as
    // OnPaint makes it, so the result holds for the drawing.
    makeProbeFont(font, dc, face, points, !painted);
    afx::CFont* old = dc.SelectObject(&font);
    const afx::CSize size = dc.GetTextExtent(s.c_str(), static_cast<int>(s.size()));
    // The font must leave the device context before it is destroyed at the end of this method.
    dc.SelectObject(old);
    w = size.cx, h = size.cy;
}

int CWndProbeDetection::textRoom(const win::RECT& band) const
{
    // The left margin is already in band.left. With a margin of 10 and a band from 10 to 200, the
    // room is 200 - 10 - 10 - 5 = 175.
    return band.right - _nTextMargin - band.left - kProbeTextGap;
}

// Finds the point size at which both texts fit side by side in the band, or 0 when they cannot be
// shown. It measures at 10 and 7 points, scales by the tighter of width and height, and then
// checks with the fonts that are painted.
double CWndProbeDetection::fit(afx::CDC& dc, const win::RECT& band, const std::string& info, const std::string& name)
{
    int wA = 0, hA = 0, wB = 0, hB = 0;
    measure(dc, "Verdana", 10, info, wA, hA);
    measure(dc, "Tahoma", 7, name, wB, hB);
    const int room = textRoom(band);
    const int height = band.bottom - band.top;
    // The lower limit of 1 keeps empty texts from causing a division by zero.
    const double rx = static_cast<double>(room) / std::max(1, wA + wB);
    const double ry = static_cast<double>(height) / std::max(1, std::max(hA, hB));
    // A band too low for the 10-point text shows none at all; a lack of width alone only makes the
    // text smaller.
    if (ry < 1 || room <= 0) return 0.0;
    // The fonts have whole pixel heights, so the texts do not scale exactly
    // with the size: the estimate shrinks until the texts measure inside.
    double size = 10 * std::min(rx, ry);
    // With 150 pixels of room for 100 of text, and a height of 30 for 15, the factors are 1.5 and
    // 2 and the search starts at 15 points. Each step takes off 5 percent; below one point it
    // gives up.
    for (int step = 0; step < 80 && size >= 1; ++step, size *= 0.95) {
        measure(dc, "Verdana", size, info, wA, hA, true);
        measure(dc, "Tahoma", 0.7 * size, name, wB, hB, true);
        if (wA + wB <= room && std::max(hA, hB) <= height) return size;
    }
    return 0.0;
}

void CWndProbeDetection::adaptFont()
{
    ProbeTrace trace("adaptFont");
    double size = 0.0;
    if (m_hWnd && (!_sTipInfo.empty() || !_sRefInfo.empty())) {
        afx::CClientDC dc(this);
        win::RECT band;
        bool first = true;
        if (!_sTipInfo.empty()) {
            getTipRect(band);
            size = fit(dc, band, _sTipInfo, _sTipName);
            first = false;
        }
        if (!_sRefInfo.empty()) {
            getRefRect(band);
            const double ref = fit(dc, band, _sRefInfo, _sRefName);
            // Both bands share the smaller size. The flag separates a missing tip text, where the
            // reference decides alone, from a tip text that did not fit, whose 0 hides both texts.
            size = first ? ref : std::min(size, ref);
        }
    }
    _dFontSize = size;
    invalidateIfVisible();
}

BOOL CWndProbeDetection::OnEraseBkgnd(afx::CDC* dc)
{
    ProbeTrace trace("OnEraseBkgnd");
    if (!dc) throw KorvoError(__LINE__, "WndProbeDetection", "The device-context object is incorrect");
    afx::CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kProbeBackground);
    // TRUE tells Windows that the background is done, so it does not erase again.
    return TRUE;
}

void CWndProbeDetection::OnSize(win::UINT type, int cx, int cy)
{
    ProbeTrace trace("OnSize", " (nType = " + std::to_string(type) + ", cx = " + std::to_string(cx) +
                              ", cy = " + std::to_string(cy) + ")");
    afx::CFrameWnd::OnSize(type, cx, cy);
    // The bands scale with the client area, so the font is fitted again after each change of size.
    adaptFont();
}

void CWndProbeDetection::drawPicture(afx::CDC& dc, unsigned id, int x, int y, int w, int h, int srcY)
{
    afx::CBitmap bitmap;
    if (id == 0 || !bitmap.LoadBitmap(id)) {
        // A state without a picture shows the background.
        dc.FillSolidRect(x, y, w, h, kProbeBackground);
        return;
    }
    afx::CDC memory;
    memory.CreateCompatibleDC(&dc);
    afx::CBitmap* old = memory.SelectObject(&bitmap);
    // HALFTONE averages the source pixels, which keeps a shrunken picture smooth.
    dc.SetStretchBltMode(win::HALFTONE);
    dc.StretchBlt(x, y, w, h, &memory, 0, srcY, _nBitmapWidth, _nBitmapHeight, win::SRCCOPY);
    // The bitmap is taken out of the memory context before either object is destroyed.
    memory.SelectObject(old);
}

void CWndProbeDetection::drawBand(afx::CDC& dc, const win::RECT& band, const std::string& info,
                                  const std::string& name, afx::CFont& large, afx::CFont& small)
{
    afx::CFont* old = dc.SelectObject(&large);
    const afx::CSize extent = dc.GetTextExtent(info.c_str(), static_cast<int>(info.size()));
    // A margin on the right as on the left, and a gap between the two texts.
    const int right = band.right - _nTextMargin;
    // The info text is measured first and set against the right margin; the name gets what is left
    // of the band. Both must have been fitted by fit, or the name would be cut.
    win::RECT infoRect{right - extent.cx, band.top, right, band.bottom};
    dc.DrawText(info.c_str(), static_cast<int>(info.size()), &infoRect,
                win::DT_SINGLELINE | win::DT_VCENTER | win::DT_RIGHT);
    dc.SelectObject(&small);
    win::RECT nameRect{band.left, band.top, infoRect.left - kProbeTextGap, band.bottom};
    dc.DrawText(name.c_str(), static_cast<int>(name.size()), &nameRect, win::DT_SINGLELINE | win::DT_LEFT | win::DT_TOP);
    // The two fonts belong to the caller, which destroys them after drawing, so neither may stay
    // selected.
    dc.SelectObject(old);
}

void CWndProbeDetection::OnPaint()
{
    ProbeTrace trace("OnPaint");
    // Constructing this object begins the paint and validates the window; without it Windows would
    // keep sending paint messages.
    afx::CPaintDC dc(this);
    afx::CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    const int p = probeUpperHeight(h, _nDynRBState);
    drawPicture(dc, korvo::stylusPicture(_nProbeState, _bMeasureEnabled), 0, 0, w, p, 0);
    if (_nDynRBState != 0) {
        const bool dynamic = OSPCtrl::getInstanceRef() && OSPCtrl::getInstanceRef()->referenceFrameFlag();
        // The lower picture starts one pixel higher, over the last row of the upper one, and skips
        // its own first row. At h = 401, p is 200: it starts at 199, is 202 high and ends at 401.
        drawPicture(dc, korvo::referencePicture(_nDynRBState, _bMeasureEnabled, dynamic), 0, p - 1, w, h - p + 1, 1);
    }
    // 0 means that there is no text or that it does not fit; the pictures are already drawn.
    if (_dFontSize <= 0) return;
    afx::CFont large, small;
    makeProbeFont(large, dc, "Verdana", _dFontSize, false);
    // The factor 0.7 must equal the one in fit, or the measured widths would not hold for the
    // drawing.
    makeProbeFont(small, dc, "Tahoma", 0.7 * _dFontSize, false);
    // The picture stays visible between the letters.
    dc.SetBkMode(win::TRANSPARENT);
    dc.SetTextColor(win::RGB(0, 0, 0));
    win::RECT band;
    if (!_sTipInfo.empty()) {
        getTipRect(band);
        drawBand(dc, band, _sTipInfo, _sTipName, large, small);
    }
    if (!_sRefInfo.empty()) {
        getRefRect(band);
        drawBand(dc, band, _sRefInfo, _sRefName, large, small);
    }
}

win::LRESULT CWndProbeDetection::OnNcHitTest(afx::CPoint point)
{
    // The answer changes only while the left button is down, so a right click still arrives as a
    // client message in OnRButtonDown. Since left presses count as caption presses, double clicks
    // come as non-client messages.
    win::LRESULT hit = afx::CFrameWnd::OnNcHitTest(point);
    // The whole face drags the window.
    if (hit == win::HTCLIENT && (win::GetAsyncKeyState(win::VK_LBUTTON) & 0x8000)) hit = win::HTCAPTION;
    return hit;
}

void CWndProbeDetection::OnGetMinMaxInfo(win::MINMAXINFO* info)
{
    ProbeTrace trace("OnGetMinMaxInfo");
    const double ratio = getRatio();
    // At a ratio of 0.5 the window can be sized from 50 x 100 to 400 x 800.
    info->ptMinTrackSize = win::POINT{kProbeMinWidth, static_cast<win::LONG>(kProbeMinWidth / ratio)};
    info->ptMaxTrackSize = win::POINT{kProbeMaxWidth, static_cast<win::LONG>(kProbeMaxWidth / ratio)};
    afx::CFrameWnd::OnGetMinMaxInfo(info);
}

void CWndProbeDetection::OnSizing(win::UINT side, win::RECT* rect)
{
    ProbeTrace trace("OnSizing", " (fwSide = " + std::to_string(side) + ")");
    const double ratio = getRatio();
    // The dragged side decides which dimension leads. At the left or right edge the width leads
    // and the bottom moves: 150 wide at a ratio of 0.5 gives 300 high. At the other edges and at
    // the corners the height leads, and the left edge moves for the top sides, the right edge for
    // the bottom sides.
    switch (side) {
    case win::WMSZ_LEFT:
    case win::WMSZ_RIGHT: rect->bottom = static_cast<win::LONG>(rect->top + (rect->right - rect->left) / ratio); break;
    case win::WMSZ_TOP:
    case win::WMSZ_TOPLEFT:
    case win::WMSZ_TOPRIGHT: rect->left = static_cast<win::LONG>(rect->right - (rect->bottom - rect->top) * ratio); break;
    case win::WMSZ_BOTTOM:
    case win::WMSZ_BOTTOMLEFT:
    case win::WMSZ_BOTTOMRIGHT: rect->right = static_cast<win::LONG>(rect->left + (rect->bottom - rect->top) * ratio); break;
    default: break;
    }
}

void CWndProbeDetection::OnRButtonDown(win::UINT flags, afx::CPoint point)
{
    ProbeTrace trace("OnRButtonDown");
    // The tray menu opens with the tray receiver.
    afx::CFrameWnd::OnRButtonDown(flags, point);
}

void CWndProbeDetection::OnNcLButtonDblClk(win::UINT hitTest, afx::CPoint point)
{
    ProbeTrace trace("OnNcLButtonDblClk", " (nHitTest = " + std::to_string(hitTest) + ")");
    // Non-client messages carry screen coordinates, while the hot area is compared in client ones.
    ScreenToClient(&point);
    afx::CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    const bool reference = _nDynRBState != 0;
    bool lower = false;
    double y = point.y;
    // A point in the lower half is moved up by half the height, so one hot area serves both
    // pictures: at h = 400, y = 290 becomes 90 with lower set.
    if (reference && point.y > h / 2) {
        lower = true;
        y -= h / 2;
    }
    // With two pictures each takes half the height, so the vertical scale is halved too.
    const double k = reference ? 0.5 : 1.0;
    // For a picture 300 wide in a client area of 150, the hot area from 60 to 210 becomes 30 to
    // 105.
    const int x0 = (_rcHotArea.left * w) / std::max(1, _nBitmapWidth);
    const int x1 = (_rcHotArea.right * w) / std::max(1, _nBitmapWidth);
    const double y0 = _rcHotArea.top * h * k / std::max(1, _nBitmapHeight);
    const double y1 = _rcHotArea.bottom * h * k / std::max(1, _nBitmapHeight);
    if (x0 < point.x && point.x < x1 && y0 < y && y < y1) {
        const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
        // The reference command is sent without a condition; the tip command needs a controller
        // that allows choosing a tip.
        if (lower)
            ::win::SendMessage(_hCommandWnd, win::WM_COMMAND, kRigidBodyDBCommand, 0);
        else if (ctrl && ctrl->allowTipSelect())
            ::win::SendMessage(_hCommandWnd, win::WM_COMMAND, kTipDBCommand, 0);
    }
}

win::LRESULT CWndProbeDetection::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_SIZING:
        OnSizing(static_cast<win::UINT>(wParam), reinterpret_cast<win::RECT*>(lParam));
        afx::CFrameWnd::WindowProc(message, wParam, lParam);
        // TRUE makes Windows use the rectangle that OnSizing changed, so the base class's own
        // result is not passed on.
        return TRUE;
    case win::WM_NCLBUTTONDBLCLK:
        OnNcLButtonDblClk(static_cast<win::UINT>(wParam), afx::CPoint(lParam));
        // The base class still gets the message after the command was sent.
        return afx::CFrameWnd::WindowProc(message, wParam, lParam);
    default: return afx::CFrameWnd::WindowProc(message, wParam, lParam);
    }
}
