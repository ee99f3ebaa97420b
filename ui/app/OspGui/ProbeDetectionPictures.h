#pragma once

#include <cstdint>
#include <vector>

// The pictures of the probe detection window: bitmap resources of the
// program, 291 x 238 pixels on the windows' background, drawn by code.
namespace korvo {

constexpr int kPictureWidth = 291, kPictureHeight = 238;

// Stylus pictures by state 0 to 5, and with measuring off.
constexpr unsigned kStylusPictures[6] = {136, 134, 135, 179, 133, 189};
constexpr unsigned kStylusOffPicture = 183;
// Reference pictures by state 1 to 5 (index 0 unused), static and dynamic,
// and with measuring off.
constexpr unsigned kReferencePictures[6] = {0, 129, 130, 177, 132, 190};
constexpr unsigned kDynReferencePictures[6] = {0, 172, 174, 178, 173, 191};
constexpr unsigned kReferenceOffPicture = 184, kDynReferenceOffPicture = 182;

// The picture of a probe state (0 for a state without one).
unsigned stylusPicture(int state, bool measuring);
// The picture of a reference state 1 to 5 (0 for 0 and a state without one).
unsigned referencePicture(int state, bool measuring, bool dynamic);

// The pixels (0x00RRGGBB, rows top down) of a picture by its id; empty for
// an id that is not one of them.
std::vector<std::uint32_t> drawPicture(unsigned id);

// Registers every picture under the program's module (once; later calls do
// nothing).
void registerProbeDetectionPictures();

}  // namespace korvo
