#pragma once

#include <memory>
#include <string>

#include "platform/mfc/AfxExt.h"
#include "ui/components/tools/Display.h"

// A window showing an 8-bit grey image fitted (zoom 0) or magnified by an
// integer factor, with scroll bars, panning, keyboard and wheel zoom. The
// caller creates the window with imageZoomClassName and keeps the image
// alive while the window may paint.
class ImageZoom : public CWnd, public CDisplay {
public:
    static const char* imageZoomClassName;
    static HICON hIcon;
    static CWnd* CreateObject() { return new ImageZoom; }

    ImageZoom();
    ~ImageZoom() override;

    // A null pointer is ignored.
    virtual void setImage(int width, int height, const BYTE* bits);
    virtual void Draw(bool draw, CDC* dc);

    // Below 0 is ignored.
    void setGros(int zoom);
    void setCentre(CPoint centre) { m_centre = centre; }
    void defineFromPos(int x, int y, bool updateBars);
    bool adaptWinZoom();
    void changeWindowText();
    void setText(const std::string& title);

    int zoom() const { return m_zoom; }
    CPoint centre() const { return m_centre; }
    CPoint origin() const { return m_origin; }
    CSize clientSize() const { return m_client; }
    bool horizontalBar() const { return m_hBar; }
    bool verticalBar() const { return m_vBar; }
    const BYTE* shownImage() const { return m_image; }

protected:
    bool calcWinSize(int& w, int& h, int& windowW, int& windowH);
    void checkImCentre();
    void checkWidth();
    double zoomX(double x) const;
    double zoomY(double y) const;
    double zoomXInv(double x) const;
    double zoomYInv(double y) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCT* cs) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    void OnClose() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnSizing(UINT side, RECT* rect);

private:
    // Client and non-client sizes of the window now, the shown bars moved
    // into the client.
    void measure(CSize& client, CSize& nonClient) const;
    // The client size the rules give for a proposed one.
    void fitClient(int& w, int& h) const;

    const BYTE* m_image = nullptr;
    std::unique_ptr<BYTE[]> m_padded;
    CPoint m_centre{0, 0};
    int m_zoom = 0;
    CSize m_imageSize{0, 0};
    CSize m_client{0, 0};
    CPoint m_origin{0, 0};
    bool m_vBar = false;
    bool m_hBar = false;
    int m_adapting = 0;
    CPoint m_lastMouse{-1, -1};
    std::string m_title;
};

extern const CRuntimeClass classImageZoom;
