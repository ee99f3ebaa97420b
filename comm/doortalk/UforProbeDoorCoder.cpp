/*
 * Routes the four probe-button messages to their callbacks through one table, with no argument
 * decoding in between.
 */
#include "comm/doortalk/UforProbeDoorCoder.h"

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ProbeMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// Each row instantiates the template bare with its own callback method, so a further button
// message needs a row and no separate decoder body.
const MsgDecoder<UforProbeDoorCoder, ProbeMsg> UforProbeDoorCoder::kDecoders[] = {
    {Msg::ProbeOk, &UforProbeDoorCoder::bare<&ProbeToUCB::onProbeOk>},
    {Msg::ProbeCancel, &UforProbeDoorCoder::bare<&ProbeToUCB::onProbeCancel>},
    {Msg::ProbeOkLong, &UforProbeDoorCoder::bare<&ProbeToUCB::onProbeOkLong>},
    {Msg::ProbeCancelLong, &UforProbeDoorCoder::bare<&ProbeToUCB::onProbeCancelLong>},
};

UforProbeDoorCoder::UforProbeDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforProbeDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforProbeDoorCoder", __FILE__, __LINE__);
}

}  // namespace oisa
