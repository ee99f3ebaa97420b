#pragma once

#include "ui/app/StaticWnd.h"

// A coloured state panel of the main window: state 0 white with black text
// and frame, 1 green, 2 red, 3 orange (white text and frame). Its font
// follows its width: 2.9 / 72 of it in pixels.
class CPanel : public StaticWnd {
public:
    // Created at once as a visible child of `parent` at `rect`, text "Text".
    CPanel(const RECT* rect, CWnd* parent);
    ~CPanel() override;

    // Colours for 0 to 3; other states are only stored.
    void setState(int state);
    int state() const { return _state; }
    // The static window's setter, then the font is fitted in every case.
    bool setText(const std::string& text) override;
    void fitFont();

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    int _state = 0;
};
