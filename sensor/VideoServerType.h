#pragma once

// Back end of the video server of the camera discovery device.
// NbVideoServerTypes is the count, never a valid argument; UndefinedVS is
// "no video". FiPkgVS is declared but has no back end.
enum VideoServerType {
    BCAMVS = 0,
    FlyCapVS = 1,
    FiPkgVS = 2,
    NbVideoServerTypes = 3,
    UndefinedVS = 4
};
