#pragma once

#include <cstdint>

#include "platform/mfc/Afx.h"

// Display options of an image window.
struct DispData {
    bool b1 = false;
    bool b2 = false;
    bool b3 = false;
    bool b4 = false;
    std::int32_t i1 = 1;
    std::int32_t i2 = 0;
    std::int32_t i3 = 0;
};

// Coloured pens and the bitmap headers that put an 8-bit grey (or a 24-bit)
// image on a device context, with point markers, lines and hollow ellipses.
class CDisplay {
public:
    enum Pinceaux {
        Orange = 0, Gris, Vert, Bleu, Rouge, Noir, Magenta2, Bleu2, Gris4, Jaune,
        Violet, Olive, Canard, Beige, NbPinceaux
    };
    enum PointMode { Droit = 0, Diagonal = 1, Double = 2 };

    CDisplay();
    ~CDisplay();
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // A new 8-bit header (grey palette) and 24-bit header of that size, and
    // the pens (an earlier header block and pens are released first).
    void Init_BitmapInfo(int width, int height);
    // Mode 1: the 8-bit header, mode 3: the 24-bit one; others nothing.
    void Set_BitmapInfo(int width, int height, int mode);
    CPen* pinceau(int index);

    void Affiche(CDC* dc, const void* bits, bool stretch);
    // A negative source height flips the image.
    void Affiche(CDC* dc, const void* bits, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);

    static void SetPoint(CDC* dc, CPoint p, int mode, int size);
    void SetPoint(CDC* dc, CPoint p, int mode, int size, int pen);
    static void SetPoint(CDC* dc, CPoint p, int mode, int size, CPen* pen);
    static void ellipse(CDC* dc, CPoint a, CPoint b);
    void ellipse(CDC* dc, CPoint a, CPoint b, int pen);
    static void ellipse(CDC* dc, CPoint a, CPoint b, CPen* pen);
    static void ligne(CDC* dc, CPoint p, CPoint d);
    void ligne(CDC* dc, CPoint p, CPoint d, int pen);
    static void ligne(CDC* dc, CPoint p, CPoint d, CPen* pen);
    static void segment(CDC* dc, CPoint a, CPoint b);
    void segment(CDC* dc, CPoint a, CPoint b, int pen);
    static void segment(CDC* dc, CPoint a, CPoint b, CPen* pen);

    const BITMAPINFO* bitmapInfo8() const { return m_bitmapInfo; }
    const BITMAPINFOHEADER& bitmapInfo24() const { return m_bitmapInfo24; }
    bool clearPending() const { return m_clear; }

protected:
    CPen m_pens[15];
    bool m_clear = true;
    BITMAPINFO* m_bitmapInfo = nullptr;
    BITMAPINFOHEADER m_bitmapInfo24;
};
