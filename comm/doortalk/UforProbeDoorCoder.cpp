#include "comm/doortalk/UforProbeDoorCoder.h"

#include "comm/doortalk/ArgReader.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

UforProbeDoorCoder::UforProbeDoorCoder()
{
    for (int id : {66, 67, 68, 69}) handle(id);
}

void UforProbeDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int)
{
    const int id = packet.getMsgId();
    if (id < 66 || id > 69) badMessageId("UforProbeDoorCoder", id, __FILE__, __LINE__);
    requireHandler(bool(_pCallback), id);
    switch (id) {
    case 66: _pCallback->onProbeOk(); break;
    case 67: _pCallback->onProbeCancel(); break;
    case 68: _pCallback->onProbeOkLong(); break;
    default: _pCallback->onProbeCancelLong(); break;
    }
}

}  // namespace oisa
