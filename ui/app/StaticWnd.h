#pragma once

#include <string>

#include "platform/mfc/Afx.h"

// The program's owner-drawn text window: a rectangle with a 3-pixel frame
// and a background in their colours, and one text centred in Verdana at a
// size in points. Every setter may come before the window exists; the
// values are used at the first paint.
class StaticWnd : public CWnd {
public:
    StaticWnd() = default;
    ~StaticWnd() override = default;

    // Stores a text other than the current one (exact comparison) and
    // repaints; answers whether it changed.
    virtual bool setText(const std::string& text);
    const std::string& getText() const { return _sText; }

    void setTextColor(const COLORREF& color);
    void setBackColor(const COLORREF& color);
    void setFrameColor(const COLORREF& color);
    void setFontSize(double points);

    COLORREF textColor() const { return _textColor; }
    COLORREF backColor() const { return _backColor; }
    COLORREF frameColor() const { return _frameColor; }
    double fontSize() const { return _dFontSize; }

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    void repaint();

    COLORREF _textColor = 0;
    COLORREF _backColor = 0xFFFFFF;
    COLORREF _frameColor = 0;
    std::string _sText;
    double _dFontSize = 10.0;
};
