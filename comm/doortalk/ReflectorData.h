#pragma once

// The reflector service's error (an integer on the wire).
class ReflectorData {
public:
    enum Error : int {
        NotReady = 0,        // the request cannot be taken now
        OutOfVolume = 1,     // the point lies outside the measuring volume
        DetectionFailed = 2,  // image processing during the detection
        DetectionFailedToo = 3,
    };
};
