/*
 * Shows an 8-bit grey image in a window of its own, with zoom, an adjustable palette and overlay
 * entities that can be picked. setImg copies the pixels into a padded buffer, and onUpdateImageDC
 * transfers them to a bitmap through the palette that modifyPalette builds from luminance,
 * contrast and threshold. The view is a camera position in image coordinates plus a zoom factor,
 * and the coordinate conversions, zooming, fitting and cursor read-out all rest on these.
 * WindowProc finds the viewer through the window's user data and hands input to the event
 * receiver, which the viewer owns.
 */
#include "ui/components/picturescope/PictureScope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <vector>

#include "platform/pixops/IImage.h"
#include "ui/components/picturescope/PictureScopeEvtCB.h"
#include "ui/components/picturescope/PictureScopeLogger.h"

namespace imgv {

// Shared by all viewers: changing it through one viewer changes it for the others too, though just
// the viewer that was called is invalidated.
bool PictureScope::_bDrawCentralCross = false;

namespace {

const char kClassName[] = "PictureScopeClass";

HINSTANCE moduleInstance()
{
    return GetModuleHandle(nullptr);
}

int strideOf(int width)
{
    // Rounds up to a multiple of 4, because Windows expects each DIB row to start on a 4-byte
    // boundary: 5 becomes 8, 8 stays 8.
    return (width + 3) & ~3;
}

// Scope of one public operation's "begin" and "end" trace events.
class TraceScope {
public:
    explicit TraceScope(const char* name) : _name(name)
    {
        traceEvent(_name + " begin");
    }
    // Being a destructor, this also reports the end on an early return or an exception.
    ~TraceScope() { traceEvent(_name + " end"); }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::string _name;
};

}  // namespace

PictureScope::PictureScope() : _bmi(new BITMAPINFO), _ownImage(std::make_unique<IImage>())
{
    TraceScope trace("PictureScope::PictureScope");
    _bmi->bmiHeader = BITMAPINFOHEADER();
    _bmi->bmiHeader.biSize = 40;
    _bmi->bmiHeader.biPlanes = 1;
    _bmi->bmiHeader.biBitCount = 8;
    _bmi->bmiHeader.biCompression = BI_RGB;
    // With DIB_PAL_COLORS, which onUpdateImageDC uses, the colour table holds 16-bit palette
    // indices and not colours. The identity table makes pixel value v use palette entry v.
    WORD indices[256];
    for (int i = 0; i < 256; ++i) indices[i] = static_cast<WORD>(i);
    for (RGBQUAD& q : _bmi->bmiColors) q = RGBQUAD();
    std::memcpy(_bmi->bmiColors, indices, sizeof(indices));
    modifyPalette();
}

PictureScope::~PictureScope()
{
    // The viewer owns its receiver, see setEvtCB.
    delete _evtCB;
    _evtCB = nullptr;
    delete _bmi;
    if (_hwnd) {
        // Cut the link first: messages sent while the window is being destroyed then go to
        // DefWindowProc and not to a half-destroyed viewer.
        SetWindowLongPtr(_hwnd, GWL_USERDATA, 0);
        DestroyWindow(_hwnd);
    }
    if (_ownsPalette && _palette) DeleteObject(_palette);
    if (_imgDC) {
        // GDI does not delete a bitmap that is selected into a DC, so the original one goes back
        // in before the DC and the bitmap are deleted. The back buffer below follows the same
        // order.
        SelectObject(_imgDC, _imgDCOldBitmap);
        DeleteDC(_imgDC);
    }
    if (_imgBitmap) DeleteObject(_imgBitmap);
    if (_backDC) {
        SelectObject(_backDC, _backDCOldBitmap);
        DeleteDC(_backDC);
    }
    if (_backBitmap) DeleteObject(_backBitmap);
    // Windows refuses this while another window of the class exists, so the class stays registered
    // until the last viewer goes.
    UnregisterClass(kClassName, moduleInstance());
}

// ---- window ----

void PictureScope::create(HWND parent, int x, int y, int width, int height, unsigned int style)
{
    TraceScope trace("PictureScope::create");
    // This window later receives WM_VIEWER_CLOSED.
    _notifyWnd = parent;
    WNDCLASSEX wc;
    // The class is shared by all viewers of the module; just the first one has to register it.
    if (!GetClassInfoEx(moduleInstance(), kClassName, &wc)) {
        wc = WNDCLASSEX();
        // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK.
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_BYTEALIGNWINDOW;
        wc.lpfnWndProc = &PictureScope::WindowProc;
        wc.hInstance = moduleInstance();
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A hollow brush leaves the background unpainted, so nothing flashes up before the image
        // is drawn.
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
        wc.lpszClassName = kClassName;
        if (!RegisterClassEx(&wc)) {
            char buffer[256] = {};
            FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), 0x400, buffer,
                          sizeof(buffer), nullptr);
            pictureScopeLogger();  // the failure is otherwise ignored
        }
    }
    _hwnd = CreateWindowEx(0, kClassName, "", style, x, y, width, height, parent, nullptr,
                           moduleInstance(), nullptr);
    // Messages sent during CreateWindowEx arrive before this link exists; WindowProc gives them to
    // DefWindowProc.
    if (_hwnd) SetWindowLongPtr(_hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void PictureScope::show(bool show)
{
    ShowWindow(_hwnd, show ? SW_SHOW : SW_HIDE);
}

void PictureScope::setActive()
{
    SetActiveWindow(_hwnd);
}

bool PictureScope::isVisible() const
{
    return IsWindowVisible(_hwnd) != 0;
}

void PictureScope::setPos(unsigned int x, unsigned int y)
{
    SetWindowPos(_hwnd, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

// GetWindowRect reports screen coordinates, while setPos takes coordinates relative to the parent
// if the viewer is a child window.
void PictureScope::getPos(unsigned int& x, unsigned int& y)
{
    RECT r{};
    GetWindowRect(_hwnd, &r);
    x = static_cast<unsigned int>(r.left);
    y = static_cast<unsigned int>(r.top);
    traceEvent("PictureScope::getPos end (x = " + std::to_string(x) + " / y = " + std::to_string(y) + ")");
}

void PictureScope::getWindowRect(RECT* rect)
{
    GetWindowRect(_hwnd, rect);
}

bool PictureScope::setPosition(int x, int y, int width, int height)
{
    SetWindowPos(_hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
    return true;
}

bool PictureScope::getPosition(int& x, int& y, int& width, int& height)
{
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (GetWindowPlacement(_hwnd, &wp)) {
        x = wp.rcNormalPosition.left;
        y = wp.rcNormalPosition.top;
        width = wp.rcNormalPosition.right - wp.rcNormalPosition.left;
        height = wp.rcNormalPosition.bottom - wp.rcNormalPosition.top;
    }
    return false;
}

int PictureScope::clientWidth() const
{
    RECT r{};
    // A viewer without a window counts as having an empty client area.
    if (!_hwnd || !GetClientRect(_hwnd, &r)) return 0;
    return r.right - r.left;
}

int PictureScope::clientHeight() const
{
    RECT r{};
    if (!_hwnd || !GetClientRect(_hwnd, &r)) return 0;
    return r.bottom - r.top;
}

int PictureScope::getWidth() const { return clientWidth(); }
int PictureScope::getHeight() const { return clientHeight(); }

void PictureScope::invalidate()
{
    if (_hwnd) InvalidateRect(_hwnd, nullptr, FALSE);
}

// Stores the text without touching the window; it appears with the next updateTitle, for example
// from setImg.
void PictureScope::setTitle(const std::string& title)
{
    TraceScope trace("PictureScope::setTitle");
    _title = title;
}

void PictureScope::setAdditionalInfo(const std::string& info)
{
    _additionalInfo = info;
    invalidate();
}

void PictureScope::updateTitle()
{
    if (!_hwnd) return;
    const std::string suffix = getSuffixTitle(true);
    std::string text;
    // The two texts compared here must stay equal to those getSuffixTitle returns. With the title
    // "A" and the cursor on the image the result reads like "A - x = 3.00; y = 4.00; gl = 17".
    if (_title.empty())
        text = suffix;
    else if (suffix == "no image" || suffix == "cursor out of image")
        text = _title;
    else
        text = _title + " - " + suffix;
    SetWindowText(_hwnd, text.c_str());
}

std::string PictureScope::getSuffixTitle(bool withGrey)
{
    if (!_imgData) return "no image";
    double x = 0, y = 0;
    // Pixel centres lie on whole numbers, so the image reaches from -0.5 to size - 0.5 in each
    // direction.
    if (!getMouseCursorPosInImg(x, y) || x < -0.5 || x > _imgWidth - 0.5 || y < -0.5 ||
        y > _imgHeight - 0.5) {
        traceEvent("PictureScope::updateTitle -Cursor out of image end");
        return "cursor out of image";
    }
    std::ostringstream out;
    // The display offset changes the printed numbers; the grey value below is still looked up at
    // the real position.
    out << std::fixed << std::setprecision(2) << "x = " << x + _offsetX << "; y = " << y + _offsetY;
    if (withGrey) {
        // At exactly w - 0.5 (h - 0.5) the rounding names the column (row)
        // past the image: clamp to the last one.
        const int col = std::min(static_cast<int>(x + 0.5), _imgWidth - 1);
        const int row = std::min(static_cast<int>(y + 0.5), _imgHeight - 1);
        // Rows in the buffer are strideOf(_imgWidth) bytes apart, not _imgWidth.
        out << "; gl = " << static_cast<int>(_imgData[static_cast<std::size_t>(row) * strideOf(_imgWidth) + col]);
    }
    return out.str();
}

// ---- image ----

void PictureScope::setImg(const unsigned char* pixels, unsigned int width, unsigned int height)
{
    TraceScope trace("PictureScope::setImg");
    // The upper limit keeps the rounding in strideOf within the range of int. A null or empty
    // image clears the view instead.
    if (!pixels || width == 0 || height == 0 || width > 0x7FFFFFFF / 4 || height > 0x7FFFFFFF / 4) {
        clearScreen();
        return;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int s = strideOf(w);
    // The buffer is as wide as the stride, not the image: a 5 by 3 image needs 8 by 3. It is
    // reused while size and type fit.
    if (_ownImage->getWidth() != s || _ownImage->getHeight() != h ||
        _ownImage->getDataType() != IDataType::UChar) {
        _ownImage->setDataType(IDataType::UChar);
        _ownImage->setSize(s, h);
    }
    // Points into _ownImage and has to be fetched again after each setSize. The rows are then
    // copied from packed to padded, so the caller may free its pixels after the call.
    _imgData = static_cast<unsigned char*>(_ownImage->getData());
    for (int r = 0; r < h; ++r)
        std::memcpy(_imgData + static_cast<std::size_t>(r) * s, pixels + static_cast<std::size_t>(r) * w, w);
    // Compared with the size of the bitmap, not of the last image shown, since clearScreen keeps
    // the bitmap.
    const bool sizeChanged = w != _imgBitmapW || h != _imgBitmapH;
    _imgWidth = w;
    _imgHeight = h;
    // Comes after the new data and size are set, because the title may read the pixel under the
    // cursor.
    updateTitle();
    if (isVisible()) invalidate();
    if (!_imgDC) {
        HDC wdc = GetDC(_hwnd);
        _imgDC = CreateCompatibleDC(wdc);
        ReleaseDC(_hwnd, wdc);
    }
    if (sizeChanged || !_imgBitmap) {
        _bmi->bmiHeader.biWidth = w;
        // A negative height declares the rows as top-down, which is how the buffer holds them.
        _bmi->bmiHeader.biHeight = -h;
        if (_imgBitmap) {
            // Take the bitmap out of the DC before deleting it; this also lets the SelectObject
            // below return the DC's original bitmap again.
            SelectObject(_imgDC, _imgDCOldBitmap);
            DeleteObject(_imgBitmap);
        }
        _imgBitmap = CreateCompatibleBitmap(_imgDC, w, h);
        _imgDCOldBitmap = SelectObject(_imgDC, _imgBitmap);
        _imgBitmapW = w;
        _imgBitmapH = h;
    }
    onUpdateImageDC();
}

void PictureScope::setImg(IImage* image)
{
    // Null is ignored and keeps the current image, whereas an image without size or data clears
    // the view.
    if (!image) return;
    const int w = image->getWidth(), h = image->getHeight();
    if (w <= 0 || h <= 0 || !image->getData()) {
        clearScreen();
        return;
    }
    // Other data types than UChar and Float leave the view unchanged. The pixels are copied, so
    // the image stays the caller's.
    if (image->getDataType() == IDataType::UChar) {
        // The overload called below expects rows exactly w bytes apart, so each row is fetched on
        // its own and packed.
        std::vector<unsigned char> packed(static_cast<std::size_t>(w) * h);
        for (int r = 0; r < h; ++r)
            std::memcpy(&packed[static_cast<std::size_t>(r) * w], image->row<unsigned char>(r), w);
        setImg(packed.data(), static_cast<unsigned int>(w), static_cast<unsigned int>(h));
    } else if (image->getDataType() == IDataType::Float) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h);
        // Adding 0.5 before the cut to int rounds to the nearest grey: 12.6 becomes 13.1 and then
        // 13.
        for (int r = 0; r < h; ++r) {
            const float* row = image->row<float>(r);
            for (int c = 0; c < w; ++c)
                bytes[static_cast<std::size_t>(r) * w + c] = static_cast<unsigned char>(static_cast<int>(row[c] + 0.5));
        }
        setImg(bytes.data(), static_cast<unsigned int>(w), static_cast<unsigned int>(h));
    }
}

// A null _imgData is what marks "no image". The bitmap and the size are kept, so getImgSize goes
// on reporting the last image.
void PictureScope::clearScreen()
{
    TraceScope trace("PictureScope::clearScreen");
    _imgData = nullptr;
    updateTitle();
    invalidate();
}

void PictureScope::getImgSize(unsigned int& width, unsigned int& height) const
{
    width = static_cast<unsigned int>(_imgWidth);
    height = static_cast<unsigned int>(_imgHeight);
}

void PictureScope::onUpdateImageDC()
{
    // modifyPalette also calls this when there is no image yet.
    if (!_imgDC || !_imgBitmap || !_imgData) return;
    // The indices in _bmi refer to the palette selected into the DC, so ours must be selected and
    // realized before the transfer.
    HPALETTE old = SelectPalette(_imgDC, _palette, FALSE);
    RealizePalette(_imgDC);
    SetDIBits(_imgDC, _imgBitmap, 0, static_cast<UINT>(_imgHeight), _imgData, _bmi, DIB_PAL_COLORS,
              static_cast<std::size_t>(strideOf(_imgWidth)) * _imgHeight);
    // Puts the former palette back so that ours is not left selected in the DC.
    SelectPalette(_imgDC, old, FALSE);
}

// ---- view ----

double PictureScope::fromImgToVP_X(double x) const
{
    // The camera position lands in the middle of the client area. With _camX = 50, zoom 2 and a
    // client width of 200, the left edge of the image at -0.5 maps to 0 and x = 50 maps to 101.
    return (x - _camX + 0.5) * _zoom + clientWidth() / 2.0;
}

double PictureScope::fromImgToVP_Y(double y) const
{
    return (y - _camY + 0.5) * _zoom + clientHeight() / 2.0;
}

double PictureScope::fromWndToImg_X(double u) const
{
    // Inverse of fromImgToVP_X: with the same numbers, u = 101 gives 50 - (-0.5 + 0.5) = 50.
    return _camX - ((clientWidth() / 2.0 - u) / _zoom + 0.5);
}

double PictureScope::fromWndToImg_Y(double v) const
{
    return _camY - ((clientHeight() / 2.0 - v) / _zoom + 0.5);
}

void PictureScope::setZoomFactor(double zoom)
{
    // Values out of range are ignored and the old factor stays.
    if (zoom > 0 && zoom <= _maxZoom) _zoom = zoom;
}

void PictureScope::centerImgOnPoint(double x, double y)
{
    _camX = x;
    _camY = y;
}

void PictureScope::getCamPos(double& x, double& y) const
{
    x = _camX;
    y = _camY;
}

bool PictureScope::getMouseCursorPosInWnd(double& x, double& y) const
{
    // x and y are written on success alone; zoom relies on its start values surviving a failure.
    if (!_hwnd) return false;
    POINT p{};
    if (!GetCursorPos(&p) || !ScreenToClient(_hwnd, &p)) return false;
    RECT r{};
    GetClientRect(_hwnd, &r);
    // The right and bottom edges do not count as inside.
    if (!PtInRect(&r, p)) return false;
    x = p.x;
    y = p.y;
    return true;
}

bool PictureScope::getMouseCursorPosInImg(double& x, double& y) const
{
    double u = 0, v = 0;
    if (!getMouseCursorPosInWnd(u, v)) return false;
    x = fromWndToImg_X(u);
    y = fromWndToImg_Y(v);
    return true;
}

// Doubles or halves the factor and keeps the image point under the cursor in place where it can.
// It does not invalidate, so the caller has to ask for the repaint.
void PictureScope::zoom(bool in)
{
    TraceScope trace("PictureScope::zoom");
    double px = -1, py = -1;
    // With the cursor outside the window px and py stay -1, as do qx and qy later, and the camera
    // is then not shifted.
    getMouseCursorPosInImg(px, py);
    const double z = in ? _zoom * 2 : _zoom / 2;
    if (z > 0 && z <= _maxZoom) _zoom = z;
    const int W = clientWidth(), H = clientHeight();
    // Follow the cursor if the image exceeds the client area in both directions; otherwise centre
    // it.
    if (W < _imgWidth * _zoom && H < _imgHeight * _zoom) {
        double qx = -1, qy = -1;
        getMouseCursorPosInImg(qx, qy);
        // Shifts the camera by what the point under the cursor moved. With _camX = 50, width 200,
        // cursor at 150 and zoom going from 1 to 2, the point moves from 99.5 to 74.5; _camX
        // becomes 75 and the cursor is on 99.5 again.
        _camX += px - qx;
        _camY += py - qy;
        displayMaxImageArea();
    } else {
        centerImgOnPoint(_imgWidth / 2, _imgHeight / 2);
    }
}

void PictureScope::fitImgToWnd(bool byWidth)
{
    TraceScope trace("PictureScope::fitImgToWnd");
    if (!_imgData) return;
    // The chosen side fills the window and the other may stick out or leave a margin: 640 client
    // pixels for a 320 pixel wide image give zoom 2.
    const double z = byWidth ? static_cast<double>(clientWidth()) / (_imgWidth ? _imgWidth : 1)
                             : static_cast<double>(clientHeight()) / (_imgHeight ? _imgHeight : 1);
    // A hidden or minimised window has no client area: keep the zoom.
    if (z > 0) _zoom = z;
    centerImgOnPoint(_imgWidth / 2, _imgHeight / 2);
    invalidate();
}

void PictureScope::fitWndToImg()
{
    RECT r{0, 0, static_cast<LONG>(_imgWidth * _zoom), static_cast<LONG>(_imgHeight * _zoom)};
    // Grows the wanted client size to the outer window size that SetWindowPos expects.
    AdjustWindowRect(&r, 0x00CF0000, FALSE);
    centerImgOnPoint(_imgWidth / 2, _imgHeight / 2);
    SetWindowPos(_hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

// Shifts the camera, each axis on its own, so that a large image leaves no margin at a window edge
// and a small one is not cut off.
void PictureScope::displayMaxImageArea()
{
    const int W = clientWidth(), H = clientHeight();
    const double w = _imgWidth, h = _imgHeight;
    const double xL = fromWndToImg_X(0), xR = fromWndToImg_X(W - 1);
    if (W < w * _zoom) {
        // Image wider than the window: a margin on one side is closed. With w = 100, zoom 4, W =
        // 200 and _camX = 20, xL is -5.5, so _camX becomes 25 and the image edge meets the window
        // edge.
        if (xL < -0.5)
            _camX -= xL + 0.5;
        else if (xR > w - 0.5)
            _camX += w - 0.5 - xR;
    } else {
        // Image fits: if its left part is cut off, its left edge moves to the window's left edge,
        // else the same is done on the right.
        if (xL > -0.5)
            _camX -= xL + 0.5;
        else if (xR < w - 0.5)
            _camX += w - 0.5 - xR;
    }
    const double yT = fromWndToImg_Y(0), yB = fromWndToImg_Y(H - 1);
    if (H < h * _zoom) {
        if (yT < -0.5)
            _camY -= yT + 0.5;
        else if (yB > h - 0.5)
            _camY += h - 0.5 - yB;
    } else {
        if (yT > -0.5)
            _camY -= yT + 0.5;
        else if (yB < h - 0.5)
            _camY += h - 0.5 - yB;
    }
}

void PictureScope::drawCentralCross(bool draw)
{
    _bDrawCentralCross = draw;
    invalidate();
}

void PictureScope::toggleCentralCross()
{
    _bDrawCentralCross = !_bDrawCentralCross;
    invalidate();
}

void PictureScope::setEllipse(int x, int y, int rx, int ry)
{
    _ellipse[0] = x;
    _ellipse[1] = y;
    _ellipse[2] = rx;
    _ellipse[3] = ry;
}

void PictureScope::displayCoordinatesWithOffset(double dx, double dy)
{
    _offsetX = dx;
    _offsetY = dy;
}

// ---- palette ----

void PictureScope::modifyPalette()
{
    TraceScope trace("PictureScope::modifyPalette");
    LOGPALETTE lp;
    lp.palVersion = 0x300;
    lp.palNumEntries = 256;
    // Threshold 0 switches binarisation off, and all 256 entries stay grey.
    const unsigned int n = _threshold ? _threshold : 256;
    for (unsigned int i = 0; i < 256; ++i) {
        PALETTEENTRY& e = lp.palPalEntry[i];
        // AnimatePalette changes just the entries that carry this flag.
        e.peFlags = PC_RESERVED;
        if (i < n) {
            // Contrast counts in tenths: luminance 20 and contrast 15 turn grey 100 into 20 + 150
            // = 170. The cast to long keeps the sum signed, so luminance -50 with contrast 10
            // gives -40 for grey 10, which is clamped to 0.
            const long v = std::clamp<long>(_luminance + static_cast<long>((i * _contrast) / 10), 0, 255);
            e.peRed = e.peGreen = e.peBlue = static_cast<BYTE>(v);
        } else {
            // Greys from the threshold up are shown in red: with 128, entries 0 to 127 stay grey
            // and 128 to 255 turn red.
            e.peRed = 255;
            e.peGreen = e.peBlue = 0;
        }
    }
    // An existing palette is changed in place, so its handle stays the same.
    if (_palette)
        AnimatePalette(_palette, 0, 256, lp.palPalEntry);
    else
        _palette = CreatePalette(&lp);
    // The bitmap received its colours through the old palette entries, so the pixels are
    // transferred again before the window is redrawn.
    onUpdateImageDC();
    if (_hwnd) RedrawWindow(_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void PictureScope::setLuminance(int luminance)
{
    if (luminance < -100 || luminance > 200) return;
    _luminance = luminance;
    modifyPalette();
}

// 10 leaves the greys as they are and 100 multiplies them by ten; values outside are ignored.
void PictureScope::setContrast(unsigned int contrast)
{
    if (contrast < 10 || contrast > 100) return;
    _contrast = contrast;
    modifyPalette();
}

void PictureScope::setBinarisationThreshold(unsigned char threshold)
{
    _threshold = threshold;
    modifyPalette();
}

// The caller keeps ownership: the destructor will not delete this palette, but modifyPalette
// changes its entries from now on.
void PictureScope::setPalette(HPALETTE palette)
{
    if (_ownsPalette && _palette) DeleteObject(_palette);
    _palette = palette;
    _ownsPalette = false;
}

void PictureScope::setCurrentVisuParamsAsDefault()
{
    _defLuminance = _luminance;
    _defContrast = _contrast;
    _defThreshold = _threshold;
}

void PictureScope::resetVisuParams()
{
    _luminance = _defLuminance;
    _contrast = _defContrast;
    _threshold = _defThreshold;
    modifyPalette();
}

void PictureScope::displayPaletteParams()
{
    _displayParams = true;
    // WM_TIMER clears the flag after 800 ms. Another call within that time restarts the wait,
    // since the timer id is the same.
    if (_hwnd) SetTimer(_hwnd, 0, 800);
}

// ---- entities ----

void PictureScope::addEntity(TCountedPtr<Entity2D> entity)
{
    if (!entity.getPointer()) throwPictureScopeError(__LINE__, __FILE__, "entity is null");
    // The id is read once, here. A later setId on the entity does not move it in the map, so it is
    // still found and removed under the old id.
    const unsigned int id = entity->id();
    if (_entities.count(id))
        throwPictureScopeError(__LINE__, __FILE__, "entity id already exists in entities collection");
    _entities.emplace(id, entity);
}

void PictureScope::removeEntity(unsigned int id)
{
    if (!_entities.erase(id))
        throwPictureScopeError(__LINE__, __FILE__, "entity id doesn't exist in entities collection");
}

// The reference stays valid until the entity is removed, unless the caller holds a counted pointer
// to it too.
Entity2D& PictureScope::entity(unsigned int id)
{
    auto it = _entities.find(id);
    if (it == _entities.end())
        throwPictureScopeError(__LINE__, __FILE__, "entity id doesn't exist in entities collection");
    return *it->second;
}

const Entity2D& PictureScope::entity(unsigned int id) const
{
    // The cast lets both versions share one look-up, which changes nothing in the viewer.
    return const_cast<PictureScope*>(this)->entity(id);
}

bool PictureScope::doesEntityExist(unsigned int id) const
{
    return _entities.count(id) != 0;
}

void PictureScope::clearEntities()
{
    _entities.clear();
}

// Fills hits with the nearest entity first, and entities at the same distance are all kept.
// Earlier contents are dropped, even when nothing is hit.
bool PictureScope::pick(double x, double y, std::multimap<double, unsigned int>& hits) const
{
    hits.clear();
    for (const auto& [id, e] : _entities) {
        double distance = 0;
        if (e->isPicked(x, y, _pickTolerance, distance)) hits.emplace(distance, id);
    }
    return !hits.empty();
}

// ---- events ----

void PictureScope::setEvtCB(PictureScopeEvtCB* receiver)
{
    // The viewer takes over the receiver and deletes it when it is replaced, so the one passed in
    // must differ from the current one. Null is allowed and leaves input to the default handling.
    PictureScopeEvtCB* old = _evtCB;
    _evtCB = receiver;
    // The old receiver may hold the last reference to this viewer: nothing
    // of the viewer is touched after it goes.
    delete old;
}

// Changes the rectangle proposed during a resize so that the client area keeps the image's
// proportions. For a 400 by 200 image B is 2, and a client width of 300 gives a height of 150.
void PictureScope::onSizing(WPARAM edge, RECT* r)
{
    if (!_imgData || _imgWidth == 0 || _imgHeight == 0 || !r) return;
    const double B = static_cast<double>(_imgWidth) / _imgHeight;
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    const int hc = GetSystemMetrics(SM_CYCAPTION);
    const int clientH = r->bottom - r->top - hc - fy;
    const int clientW = r->right - r->left - 2 * fx;
    switch (edge) {
        case WMSZ_LEFT:
        case WMSZ_RIGHT:
            r->bottom = r->top + hc + fy + static_cast<LONG>(clientW / B);
            break;
        // For these edges the height decides, and the right edge gives way.
        case WMSZ_TOP:
        case WMSZ_BOTTOM:
        case WMSZ_TOPRIGHT:
        case WMSZ_BOTTOMRIGHT:
            r->right = r->left + 2 * fx + static_cast<LONG>(B * clientH);
            break;
        // At the left corners the left edge gives way instead, so the right one stays put.
        case WMSZ_TOPLEFT:
        case WMSZ_BOTTOMLEFT:
            r->left = r->right - 2 * fx - static_cast<LONG>(B * clientH);
            break;
        default:
            break;
    }
}

LRESULT PictureScope::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<PictureScope*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    if (!self) return DefWindowProc(hwnd, message, wParam, lParam);
    // Taken once for this message. After a callback returns, just the window handle and the
    // message values are used, because a callback may replace the receiver.
    PictureScopeEvtCB* cb = self->_evtCB;
    // Meaningful for mouse messages alone. The macros keep the sign, so positions left of or above
    // the window come out negative.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    const auto flags = static_cast<unsigned int>(wParam);
    switch (message) {
        case WM_PAINT:
            self->paint();
            return 0;
        case WM_CLOSE:
            // Closing hides the window and tells the parent. Returning 0 keeps DefWindowProc from
            // destroying the window, so the viewer can be shown again.
            if (self->_hwnd) ShowWindow(self->_hwnd, SW_HIDE);
            PostMessage(self->_notifyWnd, WM_VIEWER_CLOSED, 0, reinterpret_cast<LPARAM>(self));
            return 0;
        case WM_KEYDOWN:
            if (cb) cb->onKeyDown(static_cast<unsigned int>(wParam));
            break;
        case WM_CHAR:
            if (cb) cb->onChar(static_cast<unsigned int>(wParam));
            break;
        case WM_MOUSEMOVE:
            if (cb) cb->onMouseMove(flags, x, y);
            break;
        case WM_LBUTTONDOWN:
            if (cb) cb->onLButtonDown(flags, x, y);
            break;
        case WM_LBUTTONUP:
            if (cb) cb->onLButtonUp(flags, x, y);
            break;
        case WM_LBUTTONDBLCLK:
            if (cb) cb->onLButtonDblClick(flags, x, y);
            break;
        case WM_RBUTTONDOWN:
            if (cb) cb->onRButtonDown(flags, x, y);
            break;
        case WM_MBUTTONDOWN:
            if (cb) cb->onMButtonDown(flags, x, y);
            break;
        case WM_MOUSEWHEEL:
            // For the wheel, lParam holds screen coordinates, unlike in the other mouse messages,
            // and they are not passed on.
            if (cb) cb->onMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam));
            break;
        case WM_TIMER:
            if (wParam == 0) {
                self->_displayParams = false;
                self->invalidate();
                // Windows timers repeat until they are killed; this one is needed once.
                KillTimer(hwnd, 0);
            }
            break;
        case WM_SIZING:
            // lParam points to the rectangle itself, so the changes made in onSizing take effect
            // directly.
            self->onSizing(wParam, reinterpret_cast<RECT*>(lParam));
            break;
        default:
            break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace imgv
