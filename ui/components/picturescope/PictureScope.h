/*
 * Holds the state from which one image window is painted, together with the conversions between
 * window and image pixels that drawing and input handling share. Camera and zoom decide where an
 * image point lands; paint() stretches the image bitmap into a back buffer, draws the entities
 * over it and copies the result to the window. A PictureScopeEvtCB turns mouse and keyboard input
 * into calls on the zoom, camera and palette methods, then requests the repaint through
 * invalidate().
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/handleref/TCountedPtr.h"
#include "platform/mfc/Windows.h"
#include "ui/components/picturescope/Entity2D.h"

class IImage;

namespace imgv {

class PictureScopeEvtCB;

// A window that shows one 8-bit grey image through a 256-entry logical
// palette (luminance, contrast, a binarisation threshold painting the levels
// at or above it red), zoomed and panned around a camera position, with
// overlay entities keyed by id. Used on the thread that owns its window.
class PictureScope {
public:
    static constexpr UINT WM_VIEWER_CLOSED = WM_APP + 1;

    PictureScope();
    // Has to stay out of line: IImage is only forward-declared here, and deleting it through
    // _ownImage needs the complete type.
    ~PictureScope();
    // The object holds raw window, palette, device context and bitmap handles; a copy would share
    // them with the original.
    PictureScope(const PictureScope&) = delete;
    PictureScope& operator=(const PictureScope&) = delete;

    // Window.
    void create(HWND parent, int x, int y, int width, int height, unsigned int style);
    HWND getHwnd() const { return _hwnd; }
    void show(bool show);
    void setActive();
    bool isVisible() const;
    void setPos(unsigned int x, unsigned int y);
    void getPos(unsigned int& x, unsigned int& y);
    void getWindowRect(RECT* rect);
    bool setPosition(int x, int y, int width, int height);
    // The normal-position rectangle; the result is false, as callers expect.
    bool getPosition(int& x, int& y, int& width, int& height);
    int getWidth() const;
    int getHeight() const;
    void invalidate();
    void setTitle(const std::string& title);
    const std::string& getTitle() const { return _title; }
    void setAdditionalInfo(const std::string& info);
    void updateTitle();

    // Image.
    void setImg(const unsigned char* pixels, unsigned int width, unsigned int height);
    void setImg(IImage* image);
    void clearScreen();
    // Null while there is no image, which paint() and the event receiver use as their test for
    // one. The pointer is the viewer's own buffer, not a copy.
    unsigned char* getImgBuffer() const { return _imgData; }
    int getImgWidth() const { return _imgWidth; }
    int getImgHeight() const { return _imgHeight; }
    void getImgSize(unsigned int& width, unsigned int& height) const;

    // View.
    void setZoomFactor(double zoom);
    double getZoomFactor() const { return _zoom; }
    double getMaxZoomFactor() const { return _maxZoom; }
    void zoom(bool in);
    void fitImgToWnd(bool byWidth);
    void fitWndToImg();
    void displayMaxImageArea();
    void centerImgOnPoint(double x, double y);
    void getCamPos(double& x, double& y) const;
    bool getMouseCursorPosInWnd(double& x, double& y) const;
    bool getMouseCursorPosInImg(double& x, double& y) const;
    // Whole numbers are pixel centres: column c covers c - 0.5 to c + 0.5, so drawImg takes width
    // - 0.5 as the right edge of the image. With zoom 4, camera x 5 and a client width of 100, the
    // left edge falls at -5 * 4 + 50 = 30 and the centre of column 0 at 32.
    double fromImgToVP_X(double x) const;
    double fromImgToVP_Y(double y) const;
    double fromWndToImg_X(double u) const;
    double fromWndToImg_Y(double v) const;
    double fromWndToVP_X(double u) const { return u; }
    void drawCentralCross(bool draw);
    void toggleCentralCross();
    static bool isCentralCrossDrawn() { return _bDrawCentralCross; }
    void setEllipse(int x, int y, int rx, int ry);
    void displayCoordinatesWithOffset(double dx, double dy);

    // Palette.
    void setLuminance(int luminance);
    void setContrast(unsigned int contrast);
    void setBinarisationThreshold(unsigned char threshold);
    int getLuminance() const { return _luminance; }
    unsigned int getContrast() const { return _contrast; }
    HPALETTE getPalette() const { return _palette; }
    void setPalette(HPALETTE palette);
    void setCurrentVisuParamsAsDefault();
    void resetVisuParams();
    // Shows the parameter overlay for 800 ms (window timer 0).
    void displayPaletteParams();
    bool isDisplayingPaletteParams() const { return _displayParams; }

    // Entities.
    void addEntity(TCountedPtr<Entity2D> entity);
    void removeEntity(unsigned int id);
    Entity2D& entity(unsigned int id);
    const Entity2D& entity(unsigned int id) const;
    bool doesEntityExist(unsigned int id) const;
    void clearEntities();
    // Hits are sorted by their double key, smallest first, and equal keys are kept side by side.
    // The right-click handler reads the first hit whenever the result is true, so true requires at
    // least one hit.
    bool pick(double x, double y, std::multimap<double, unsigned int>& hits) const;

    // Events: the viewer owns the receiver (null removes it).
    void setEvtCB(PictureScopeEvtCB* receiver);
    PictureScopeEvtCB* getEvtCB() const { return _evtCB; }

protected:
    void onUpdateImageDC();
    void drawImg(HDC dc);
    void drawEntities(HDC dc);
    void drawLine(HDC dc, unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1,
                  COLORREF color, bool unused);
    void drawEllipse(HDC dc, unsigned int x, unsigned int y, unsigned int rx, unsigned int ry,
                     COLORREF color, bool unused);
    void modifyPalette();
    void displayPaletteParams(HDC dc);
    std::string getSuffixTitle(bool withGrey);
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void paint();
    void onSizing(WPARAM edge, RECT* rect);
    int clientWidth() const;
    int clientHeight() const;

    HPALETTE _palette = nullptr;
    bool _ownsPalette = true;
    int _luminance = 0;
    unsigned int _contrast = 10;
    unsigned char _threshold = 0;
    int _defLuminance = 0;
    unsigned int _defContrast = 10;
    unsigned char _defThreshold = 0;
    BITMAPINFO* _bmi = nullptr;
    unsigned char* _imgData = nullptr;
    std::string _title;
    int _imgWidth = 0;
    int _imgHeight = 0;
    int _ellipse[4] = {0, 0, 0, 0};
    // The image point shown at the middle of the client area, measured from the image's outer
    // edge: 0 puts the left or top edge there, half the image size centres the image.
    double _camX = 0, _camY = 0;
    double _zoom = 1.0;
    const double _maxZoom = 1000.0;
    bool _displayParams = false;
    std::unique_ptr<IImage> _ownImage;
    std::map<unsigned int, TCountedPtr<Entity2D>> _entities;
    double _pickTolerance = 5.0;
    PictureScopeEvtCB* _evtCB = nullptr;
    double _offsetX = 0, _offsetY = 0;
    HDC _imgDC = nullptr;
    HBITMAP _imgBitmap = nullptr;
    HGDIOBJ _imgDCOldBitmap = nullptr;
    int _imgBitmapW = 0, _imgBitmapH = 0;
    HDC _backDC = nullptr;
    HBITMAP _backBitmap = nullptr;
    // Bitmap the DC held at creation. It has to be selected back before _backBitmap is deleted,
    // because GDI does not delete a bitmap that is still selected.
    HGDIOBJ _backDCOldBitmap = nullptr;
    int _backW = 0, _backH = 0;
    std::string _additionalInfo;
    HWND _hwnd = nullptr;
    HWND _notifyWnd = nullptr;
    // Static, so one switch applies to every viewer; the others show the change at their next
    // paint.
    static bool _bDrawCentralCross;
};

}  // namespace imgv
