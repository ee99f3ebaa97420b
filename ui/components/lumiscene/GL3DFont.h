#pragma once

#include <memory>
#include <string>

#include "platform/mfc/WinGdi.h"

namespace win {
struct GLYPHMETRICSFLOAT;
}

// 256 display lists of outline glyphs of a font, built with the OpenGL
// context current at `create`; they live as long as the font.
class GL3DFont {
public:
    GL3DFont();
    ~GL3DFont();
    GL3DFont(const GL3DFont&) = delete;
    GL3DFont& operator=(const GL3DFont&) = delete;

    // At most 31 characters are kept.
    void setName(const std::string& name);
    void getName(std::string& name) const;
    bool create();
    bool isFontCreated() const { return _nListBase != -1; }
    int getFontListBase() const { return _nListBase; }
    // Advance of the character in em units; 0 before create.
    double getCharacterWidth(char c) const;

private:
    win::LOGFONTA _logFont;
    std::unique_ptr<win::GLYPHMETRICSFLOAT[]> _pMetrics;
    int _nListBase = -1;
};
