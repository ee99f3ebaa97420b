/*
 * Stores the geometry and fill of the shapes that can be laid over a viewer's image, in image
 * coordinates. The inline setters just write fields, without checking ranges or asking for a
 * repaint; the stored values matter when a shape's draw() is given a viewer and a device context.
 * The circle and the ellipse take centre and fill from a common base, while the rectangle keeps
 * its own fill because it has edges instead of a centre. The point also overrides isPicked().
 */
#pragma once

#include "ui/components/picturescope/Entity2D.h"

namespace imgv {

// What the circle and the ellipse share: a centre and a fill colour.
class CentredShape2D : public Entity2D {
public:
    void setXPos(double x) { _x = x; }
    void setYPos(double y) { _y = y; }
    void setPos(double x, double y) { _x = x; _y = y; }
    double getXPos() const { return _x; }
    double getYPos() const { return _y; }
    // Writing a channel leaves _transparent alone, so a hollow shape stays hollow until
    // setContentColor() turns its fill on.
    void setContentRed(unsigned char v) { _fill[0] = v; }
    void setContentGreen(unsigned char v) { _fill[1] = v; }
    void setContentBlue(unsigned char v) { _fill[2] = v; }
    unsigned char getContentRed() const { return _fill[0]; }
    unsigned char getContentGreen() const { return _fill[1]; }
    unsigned char getContentBlue() const { return _fill[2]; }
    bool isTransparent() const { return _transparent; }
    // 0: no fill; 1 to 14: that fill; other values change nothing.
    void setContentColor(Color c);

protected:
    // The constructors are protected because this class serves as a base and is not created by
    // itself.
    CentredShape2D() = default;
    explicit CentredShape2D(unsigned int id) : Entity2D(id) {}

    double _x = 0, _y = 0;
    unsigned char _fill[3] = {0, 0, 0};
    bool _transparent = true;
};

// A circle of `radius` image pixels, hollow while transparent.
class Circle2D : public CentredShape2D {
public:
    Circle2D() = default;
    explicit Circle2D(unsigned int id) : CentredShape2D(id) {}
    Circle2D(const Circle2D& other) = default;
    Circle2D& operator=(const Circle2D& other) = default;
    ~Circle2D() override = default;

    // In image pixels, so the size on screen follows the zoom: radius 3 at zoom 2 spans 12 window
    // pixels.
    void setRadius(int r) { _radius = r; }
    int getRadius() const { return _radius; }

protected:
    void draw(const PictureScope& viewer, HDC dc) const override;

private:
    int _radius = 0;
};

class Ellipse2D : public CentredShape2D {
public:
    Ellipse2D() = default;
    explicit Ellipse2D(unsigned int id) : CentredShape2D(id) {}
    Ellipse2D(const Ellipse2D& other) = default;
    Ellipse2D& operator=(const Ellipse2D& other) = default;
    ~Ellipse2D() override = default;

    void setDims(int rx, int ry) { _rx = rx; _ry = ry; }
    // Overwrites both arguments with the half-axes; they are 0 and 0 until setDims() is called.
    void getRadius(int& rx, int& ry) const { rx = _rx; ry = _ry; }

protected:
    void draw(const PictureScope& viewer, HDC dc) const override;

private:
    int _rx = 0, _ry = 0;
};

class Line2D : public Entity2D {
public:
    Line2D() = default;
    explicit Line2D(unsigned int id) : Entity2D(id) {}
    Line2D(const Line2D& other) = default;
    Line2D& operator=(const Line2D& other) = default;
    ~Line2D() override = default;

    // The ends A and B are set separately. Until then both lie at (0, 0), which makes a line of no
    // length.
    void setAPos(double x, double y) { _ax = x; _ay = y; }
    void setBPos(double x, double y) { _bx = x; _by = y; }

protected:
    void draw(const PictureScope& viewer, HDC dc) const override;

private:
    double _ax = 0, _ay = 0, _bx = 0, _by = 0;
};

// A marker of fixed window size; the only pickable shape.
class Point2D : public Entity2D {
public:
    enum Symbol { PLUS = 0, CROSS, STAR, CIRCLE, SQUARE, STAR4, DIAGONAL_STAR4 };

    Point2D() = default;
    explicit Point2D(unsigned int id) : Entity2D(id) {}
    Point2D(const Point2D& other) = default;
    Point2D& operator=(const Point2D& other) = default;
    ~Point2D() override = default;

    double xPos() const { return _x; }
    // A non-const point selects this overload even for reading, and assigning through it writes
    // the field directly.
    double& xPos() { return _x; }
    double yPos() const { return _y; }
    double& yPos() { return _y; }
    void setPos(double x, double y) { _x = x; _y = y; }
    Symbol symbol() const { return _symbol; }
    Symbol& symbol() { return _symbol; }

protected:
    void draw(const PictureScope& viewer, HDC dc) const override;
    // Hands back the distance as well as the verdict, so that hits can be ordered. A point at (15,
    // 10) asked about from (10, 10) lies at distance 5.
    bool isPicked(double x, double y, double tolerance, double& distance) const override;

private:
    double _x = 0, _y = 0;
    Symbol _symbol = PLUS;
};

class Rect2D : public Entity2D {
public:
    Rect2D() = default;
    explicit Rect2D(unsigned int id) : Entity2D(id) {}
    Rect2D(const Rect2D& other) = default;
    Rect2D& operator=(const Rect2D& other) = default;
    ~Rect2D() override = default;

    // The four edges are independent and nothing here keeps left below right or top below bottom.
    double left() const { return _left; }
    double& left() { return _left; }
    double right() const { return _right; }
    double& right() { return _right; }
    double top() const { return _top; }
    double& top() { return _top; }
    double bottom() const { return _bottom; }
    double& bottom() { return _bottom; }
    unsigned char contentRed() const { return _fill[0]; }
    unsigned char& contentRed() { return _fill[0]; }
    unsigned char contentGreen() const { return _fill[1]; }
    unsigned char& contentGreen() { return _fill[1]; }
    unsigned char contentBlue() const { return _fill[2]; }
    unsigned char& contentBlue() { return _fill[2]; }
    bool isTransparent() const { return _transparent; }
    // A value outside the colour range, such as -1, leaves the rectangle as it was.
    void setContentColor(Color c);

protected:
    void draw(const PictureScope& viewer, HDC dc) const override;

private:
    double _left = 0, _right = 0, _top = 0, _bottom = 0;
    unsigned char _fill[3] = {0, 0, 0};
    bool _transparent = true;
};

}  // namespace imgv
