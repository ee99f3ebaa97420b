#pragma once

#include "platform/pixops/Point.h"

namespace drw {

class Rectangle;

// A flat shape described in a frame of its own. Containment is inclusive: a
// point on the outline is inside.
class AbstractShape2D {
public:
    virtual ~AbstractShape2D();

    // Axis-aligned bounds in the shape frame.
    virtual void getBounds(double& xmin, double& ymin, double& xmax, double& ymax) const = 0;
    virtual bool contains(const Ipp::Point<double>& p) const;
    virtual bool contains(double x, double y) const = 0;

    void getBounds(Ipp::Point<double>& min, Ipp::Point<double>& max) const;
    // The bounds as a rectangle (centre, width, height).
    Rectangle getBounds() const;

protected:
    AbstractShape2D() = default;
    AbstractShape2D(const AbstractShape2D&) = default;
    AbstractShape2D& operator=(const AbstractShape2D&) = default;
};

// A shape inscribed in an axis-aligned box given by its centre, width and
// height (shape-frame units).
class RectangularShape : public AbstractShape2D {
public:
    RectangularShape();
    RectangularShape(double width, double height);
    RectangularShape(const Ipp::Point<double>& centre, double width, double height);
    RectangularShape(const RectangularShape& other);
    RectangularShape& operator=(const RectangularShape& other);
    ~RectangularShape() override;

    using AbstractShape2D::getBounds;
    void getBounds(double& xmin, double& ymin, double& xmax, double& ymax) const override;

    double getMinX() const { return _cx - _width / 2; }
    double getMaxX() const { return _cx + _width / 2; }
    double getMinY() const { return _cy - _height / 2; }
    double getMaxY() const { return _cy + _height / 2; }
    double getWidth() const { return _width; }
    double getHeight() const { return _height; }
    double getCenterX() const { return _cx; }
    double getCenterY() const { return _cy; }

    // Box with the corners p and q: centre their midpoint, width q.x - p.x and
    // height q.y - p.y (signed: pass the min corner first).
    void setFrameFromDiag(const Ipp::Point<double>& p, const Ipp::Point<double>& q);

protected:
    double _cx = 0.0;
    double _cy = 0.0;
    double _width = 0.0;
    double _height = 0.0;
};

class Rectangle : public RectangularShape {
public:
    Rectangle();
    Rectangle(double width, double height);
    Rectangle(const Ipp::Point<double>& centre, double width, double height);
    Rectangle(const Rectangle& other);
    Rectangle& operator=(const Rectangle& other) = default;
    ~Rectangle() override;

    using AbstractShape2D::contains;
    bool contains(double x, double y) const override;
};

// Ellipse with its axes along x and y; width and height are its diameters.
class Ellipse : public RectangularShape {
public:
    Ellipse();
    Ellipse(double width, double height);
    Ellipse(const Ipp::Point<double>& centre, double width, double height);
    Ellipse(const Ellipse& other);
    Ellipse& operator=(const Ellipse& other) = default;
    ~Ellipse() override;

    using AbstractShape2D::contains;
    bool contains(double x, double y) const override;
};

// Horizontal stadium: two half-discs of diameter height joined by straight
// sides, total length width.
class Oblong : public RectangularShape {
public:
    Oblong();
    Oblong(const Oblong& other);
    Oblong& operator=(const Oblong& other) = default;
    ~Oblong() override;

    // Sets the size, keeping the centre; refuses width < height (equal gives a
    // disc).
    void setOblong(double width, double height);
    void setOblong(const Ipp::Point<double>& centre, double width, double height);

    using AbstractShape2D::contains;
    bool contains(double x, double y) const override;
};

// Rectangle with rounded corners of one radius.
class RndRectangle : public RectangularShape {
public:
    RndRectangle();
    RndRectangle(const RndRectangle& other);
    RndRectangle& operator=(const RndRectangle& other);
    ~RndRectangle() override;

    // Sets the size and radius, keeping the centre; refuses
    // 2 radius > min(width, height).
    void setRndRectangle(double width, double height, double radius);
    void setRndRectangle(const Ipp::Point<double>& centre, double width, double height,
                         double radius);

    using AbstractShape2D::contains;
    bool contains(double x, double y) const override;

protected:
    double _radius = 0.0;
};

}  // namespace drw
