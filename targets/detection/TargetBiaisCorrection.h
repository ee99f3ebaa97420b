#pragma once

class Vector;

namespace tgt {

// Causes of the offset between a circular target's image centre and the
// projection of its 3D centre.
enum TargetBiasType {
    EccentricityBias = 0,
    MaskThicknessBias = 1,
    ViewAngleRetroBias = 2,
};

// All vectors are 3-vectors in the camera frame (origin the camera centre,
// z the optical axis): P the target's centre, N its normal (any non-zero
// length), D its diameter and T the mask's thickness, in one length unit; out
// receives the correction in that unit. A null normal raises Error "Normal
// must not be null" and leaves out untouched; degenerate geometry gives the
// zero vector.

// Eccentricity of the projected circle: in the target's plane, along the
// optical axis projected onto it.
void computeTargetEccentricity(const Vector& P, const Vector& N, double D, Vector& out);
// Shadow of the mask around the reflective disc.
void computeTargetMaskThicknessBiais(const Vector& P, const Vector& N, double D, double T,
                                     Vector& out);
// 0.0008 length units along the normal per degree of view angle; P at the
// camera centre gives the zero vector.
void computeViewAngleRetroTargetBiais(const Vector& P, const Vector& N, Vector& out);

}  // namespace tgt
