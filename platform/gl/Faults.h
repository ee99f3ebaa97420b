#pragma once

// Test hook: while set, the process has no usable display: pixel-format and
// context calls fail with ERROR_NOT_SUPPORTED, and the Direct3D-like device
// cannot be created. Contexts made before keep working.
namespace wingl {

void simulateMissingDisplay(bool missing);

}  // namespace wingl
