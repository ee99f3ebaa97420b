#pragma once

#include <memory>
#include <string>

#include "ui/components/lumiscene/GLEntity.h"

class GL3DFont;

// Text at a 3D point, facing the viewer, `size` world units high, drawn with
// a shared outline font.
class GLString : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLString)
public:
    // 1 centres the text on the position, 2 ends it there, others start it there.
    enum Alignment { LEFT = 0, CENTER = 1, RIGHT = 2 };

    GLString() = default;
    void create() override {}
    void draw() override;

    void useFont(std::shared_ptr<GL3DFont> font) { _font = std::move(font); }
    void setText(const std::string& text) { _text = text; }
    const std::string& getText() const { return _text; }
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setSize(double size) { _fSize = size; }
    double getSize() const { return _fSize; }
    void setAlignment(Alignment alignment) { _alignment = alignment; }
    Alignment getAlignment() const { return _alignment; }

private:
    std::shared_ptr<GL3DFont> _font;
    std::string _text;
    double _pos[3] = {0, 0, 0};
    double _fSize = 1.0;
    Alignment _alignment = CENTER;
};
