#pragma once

#include "platform/mfc/Windows.h"

namespace imgv {

class PictureScope;

// A 2D overlay of the viewer: an id, a pen colour and a pickable flag.
// Positions are image coordinates (pixel i spans i - 0.5 to i + 0.5).
class Entity2D {
public:
    enum Color {
        NONE = 0, YELLOW, RED, GREEN, BLUE, ORANGE, CYAN, MAGENTA, DARK_RED, DARK_GREEN,
        DARK_BLUE, PURPLE, BLACK, GREY, WHITE
    };
    static constexpr unsigned int INVALID_ID = 0xFFFFFFFFu;

    Entity2D();
    explicit Entity2D(unsigned int id);
    Entity2D(const Entity2D& other) = default;
    Entity2D& operator=(const Entity2D& other) = default;
    virtual ~Entity2D();

    unsigned int id() const { return _id; }
    // Throws "invalid entity id" for INVALID_ID.
    void setId(unsigned int id);
    // 1 to 14 from the colour table; else throws "invalid color".
    void setColor(Color c);

    unsigned char red() const { return _red; }
    unsigned char& red() { return _red; }
    unsigned char green() const { return _green; }
    unsigned char& green() { return _green; }
    unsigned char blue() const { return _blue; }
    unsigned char& blue() { return _blue; }
    bool pickable() const { return _pickable; }
    bool& pickable() { return _pickable; }

    // The table's colour of 1 to 14; false (rgb untouched) for other values.
    static bool colorOf(int c, unsigned char rgb[3]);

protected:
    friend class PictureScope;
    virtual void draw(const PictureScope& viewer, HDC dc) const;
    virtual bool isPicked(double x, double y, double tolerance, double& distance) const;

private:
    unsigned int _id = 0;
    unsigned char _red = 255, _green = 0, _blue = 0;
    bool _pickable = true;
};

}  // namespace imgv
