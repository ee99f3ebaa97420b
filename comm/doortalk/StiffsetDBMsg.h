#pragma once

namespace oisa {

// Message ids of the StiffsetDB service.
enum class StiffsetDBMsg : int {
    ListRigidBodies = 100,
    CopyStiffset = 101,
    DelStiffset = 102,
    ExportStiffset = 103,
    DefStiffset = 104,
    GetStiffset = 105,
    Error = 106,
    StiffsetAck = 107,
    // The request a renaming copy acknowledges (in StiffsetAck).
    RenameStiffset = 107,
    StiffsetInfo = 108,
    StiffsetList = 109,
};

}  // namespace oisa
