#pragma once

// Enumerations of the part-alignment view service (integers on the wire).
// No program of the system gives the statuses a meaning yet.
class PartAlignementData {
public:
    enum Status : int {
        StatusNone = 0,
    };

    // The service's own error; 0 to 4 on the same message are ActionError.
    enum Error : int {
        AlignementError = 10,
    };
};
