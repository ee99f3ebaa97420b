#pragma once

// Camera of the stereo head; per-camera arrays are indexed by it.
enum CamIdx : unsigned { CamIdx0 = 0, CamIdx1 = 1 };
