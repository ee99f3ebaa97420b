#pragma once

namespace oisa {

// Message ids of the RBEdit service.
enum class RBEditMsg : int {
    RbId = 130,
    RBSave = 131,
    Abort = 132,
    SetStatus = 133,
    AddTarget = 134,
    DelTarget = 135,
    ImportRef = 136,
    Targets = 137,
    RBEdited = 138,
    RBSaved = 139,
    Error = 140,
    ProbeAct = 141,
    ImportReflectors = 142,
    RefToSensorTransf = 143,
};

}  // namespace oisa
