#pragma once

// Enumerations of the rigid-body editing service (integers on the wire;
// values outside them are carried as they are).
class RBEditData {
public:
    // The error of the server's editing module.
    enum Error : int {
        RBNotRead = 0,        // not readable from the rigid-body database
        RBNotSaved = 1,       // cannot be saved
        RBNotOnReference = 2, // the reference system does not rest on the reference body
        ReflectorsNotImported = 3,
    };

    // State of the user side's creation window, 0 to 4 as it reports them.
    enum Status : int {
        Status0 = 0,
        Status4 = 4,
    };
};
