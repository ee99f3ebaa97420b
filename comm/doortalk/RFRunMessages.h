#pragma once

#include "comm/doortalk/ArgReader.h"

namespace oadi {
class Coder;
}

namespace oisa {

// What the user side's coders of the reference-frame detector and extension
// services share: the requests they send and the three messages that end a
// run.

// Sends request msgId (110 retry, 111 abort, 120 moved) to the reserved
// destination and traces it.
void sendRFRunRequest(oadi::Coder& coder, int msgId, const char* trace);

// 113 done, 114 failed, 115 cancelled, to the events handler; false for any
// other id.
template <class Handler>
bool deliverRFRunEnd(int msgId, Handler* handler)
{
    void (Handler::*event)() = nullptr;
    switch (msgId) {
        case 113:
            event = &Handler::onDone;
            break;
        case 114:
            event = &Handler::onFailed;
            break;
        case 115:
            event = &Handler::onCancelled;
            break;
        default:
            return false;
    }
    requireHandler(handler != nullptr, msgId);
    (handler->*event)();
    return true;
}

}  // namespace oisa
