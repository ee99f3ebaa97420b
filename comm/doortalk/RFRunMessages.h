#pragma once

#include "comm/doortalk/MsgTable.h"

namespace oadi {
class Coder;
}

namespace oisa {

// What the user side's coders of the reference-frame detector and extension
// services share: the requests without arguments they send (retry, abort,
// moved) to the reserved destination, traced.

void traceRFRunRequest(const char* trace);

template <class Msg>
void sendRFRunRequest(oadi::Coder& coder, Msg msg, const char* trace)
{
    sendBare(coder, msg, coder.reservedSockId());
    traceRFRunRequest(trace);
}

}  // namespace oisa
