#pragma once

namespace Rb {
class Stiffset;
}

namespace oadi {
class StPacket;
}

namespace oisa {

class ArgReader;

// The argument sequence in which a whole rigid body travels: id, target
// count, then per target (ascending id) its id, normal and angle flags,
// position, and the normal and angle when flagged. Internal to the coders.

void addStiffsetRecord(oadi::StPacket& packet, const Rb::Stiffset& rb);

// Reads a record that fills the rest of the packet into `rb` (default
// constructed). Error "rigid-body record truncated" when an announced field
// is missing, "pLArgs->size() == record size" when arguments are left over;
// a target the model refuses raises the model's StiffsetError.
void readStiffsetRecord(ArgReader& args, Rb::Stiffset& rb);

}  // namespace oisa
