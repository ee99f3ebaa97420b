#pragma once

// The target-tracking view's status (an integer on the wire). No program of
// the system gives the values a meaning yet.
class TargetsTrackingData {
public:
    enum Status : int {
        StatusNone = 0,
    };
};
