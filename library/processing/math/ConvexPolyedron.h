#pragma once

#include <map>
#include <vector>

#include "library/processing/math/Vector.h"

// Convex region of space as the intersection of half-spaces. A plane is
// (a, b, c, d) for a x + b y + c z + d = 0; a point is inside its half-space
// when a x + b y + c z + d is at most the tolerance, so (a, b, c) points out
// of the region. Planes are kept as given (not normalised). The vertices
// ("tops") and their order around each face are computed on demand and
// dropped when a plane is added.
class ConvexPolyedron {
public:
    ConvexPolyedron();
    ConvexPolyedron(const ConvexPolyedron& other);
    ConvexPolyedron& operator=(const ConvexPolyedron& other);
    ~ConvexPolyedron();

    // Tolerance of every geometric test; vertices already computed keep the
    // old one until the next plane is added.
    void setEpsilon(double epsilon);
    double getEpsilon() const;

    void addPlane(const Vector& plane);
    // The plane through p1, p2, p3 with normal (p2 - p1) x (p3 - p1), moved by
    // offset against its normal: a positive offset shrinks the region.
    void addPlane(const Vector& p1, const Vector& p2, const Vector& p3, double offset);
    unsigned int getNbPlanes() const;
    Vector getPlane(unsigned int index) const;

    bool contain(const double& x, const double& y, const double& z) const;
    bool contain(const Vector& point) const;

    // Every intersection of three planes inside the region, once per triple.
    std::vector<Vector> getTops();
    unsigned int getNbTops();
    Vector getTop(unsigned int index);
    // The vertices on a plane in ascending angle around their centroid
    // (clockwise seen from outside), duplicates dropped.
    std::vector<Vector> getTopsOnPlane(unsigned int index);

    // min and max hold 3 elements; filled from the vertices.
    void computeBoundingBox(Vector& min, Vector& max);
    // Bounding box volume times the share of grid samples (spacing step > 0)
    // inside the region.
    double computeVolume(double step);
    // The same; maxErr receives half the share of border samples among the
    // inside ones, in percent.
    double computeVolumeAndMaxErr(double& maxErr, double step);

protected:
    void computeTops();
    void computeTopsByPlane();

private:
    double planeValue(unsigned int plane, double x, double y, double z) const;
    double estimateVolume(double step, double* maxErr, const char* unit);

    std::vector<Vector> _listOfPlanes;
    std::vector<Vector> _listOfVertices;
    std::vector<std::map<double, unsigned int>> _verticesByPlane;  // angle -> vertex index
    double _epsilon = 1.4901161193847656e-08;                      // 2^-26
};
