#pragma once

#include <boost/tuple/tuple.hpp>

#include "library/processing/math/Vector.h"

namespace ttool {

// Temperature compensation of triangulated points. Vectors: image positions
// (u, v) in full-frame pixels; camera parameters (10) and inverse-distortion
// parameters (5) of the vision library; the stereo transformation (6: Euler
// angles roll, pitch, yaw in radians, then x, y, z) maps camera-0
// coordinates into camera-1 coordinates; points (3) in the camera-0 frame.
// The 3D model (11 values): reference temperatures of cameras 0 and 1, the
// change per degree of the six transformation values, and of x, y, z per
// degree and per unit of distance.

// (a + b) * 0.5: the head's temperature from its two cameras'.
double stereotx_temp(double a, double b);

// tx[k] + (T - Tref) m[k + 2], k = 0..5.
Vector rigidtx_temp_compensation(const Vector& stereoTx, double T, double Tref,
                                 const Vector& model);

// p[i] + |p| m[8 + i] (T - Tref), i = 0..2.
Vector temp_xyz_correction(const Vector& point, double T, double Tref, const Vector& model);

// Intersection of the two rays with the transformation moved to temperature
// T, the point then shifted: (point, gap, intersected). Without an
// intersection (parallel rays) point and gap carry no meaning.
boost::tuple<Vector, Vector, bool> temp_comp_intersect(const Vector& uv0, const Vector& uv1,
                                                       const Vector& camParams0,
                                                       const Vector& camParams1,
                                                       const Vector& stereoTx, double T,
                                                       double Tref, const Vector& model);
// The same at the mean of the camera temperatures and of the references.
boost::tuple<Vector, Vector, bool> temp_comp_intersect(const Vector& uv0, const Vector& uv1,
                                                       const Vector& camParams0,
                                                       const Vector& camParams1,
                                                       const Vector& stereoTx, double T0,
                                                       double T1, double Tref0, double Tref1,
                                                       const Vector& model);

// Distorted full-frame positions of a point in cameras 0 and 1.
boost::tuple<Vector, Vector> projection(const Vector& point, const Vector& stereoTx,
                                        const Vector& camParams0, const Vector& invParams0,
                                        const Vector& camParams1, const Vector& invParams1);

// The measured positions moved by the image displacement the compensation
// causes: uv + projection(compensated) - projection(uncompensated); as they
// are when the rays do not meet.
boost::tuple<Vector, Vector> temp_comp_uv(const Vector& uv0, const Vector& uv1,
                                          const Vector& camParams0, const Vector& invParams0,
                                          const Vector& camParams1, const Vector& invParams1,
                                          const Vector& stereoTx, double T, double Tref,
                                          const Vector& model);
boost::tuple<Vector, Vector> temp_comp_uv(const Vector& uv0, const Vector& uv1,
                                          const Vector& camParams0, const Vector& invParams0,
                                          const Vector& camParams1, const Vector& invParams1,
                                          const Vector& stereoTx, double T0, double T1,
                                          double Tref0, double Tref1, const Vector& model);

struct Detection;
class Sensor;

namespace detail {
// Undistorted unit position of a pixel position.
Vector unitPosition(const Vector& uv, const Vector& camParams);

// Stereo observation (d0 of camera 0, d1 of camera 1) triangulated with the
// nine coefficients (model indices 2..10, reference temperatures 0) at the
// mean of the two detection temperatures against the sensor's stereo
// temperature, after removing each camera's residual meshes when loaded:
// (point, gap). std::runtime_error "Can't intersect point" for parallel rays;
// std::logic_error when the sensor has no stereo transformation or
// temperature yet.
boost::tuple<Vector, Vector> intersect(const Detection& d0, const Detection& d1,
                                       const Sensor& sensor, const Vector& coefficients);
// The temperature-corrected positions of both detections (meshes kept).
boost::tuple<Vector, Vector> uv(const Detection& d0, const Detection& d1, const Sensor& sensor,
                                const Vector& coefficients);
}  // namespace detail

}  // namespace ttool
