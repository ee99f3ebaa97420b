#pragma once

#include <cstddef>

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/ArgReader.h"
#include "comm/oadi/Coder.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// A message id of a service's enumeration (enum class ...Msg : int) as the
// wire carries it.
template <class Msg>
constexpr int msgId(Msg msg)
{
    return static_cast<int>(msg);
}

// One received message of coder C: its id and its decoder.
template <class C, class Msg>
struct MsgDecoder {
    Msg id;
    void (C::*decode)(const oadi::StPacket& packet, unsigned int sockId);
};

// Registers every id of the table with the coder.
template <class C, class Msg, std::size_t N>
void handleAll(C& coder, const MsgDecoder<C, Msg> (&table)[N])
{
    for (const auto& entry : table) coder.handle(msgId(entry.id));
}

// Calls the decoder of the packet's id; the dispatch's error (badMessageId
// with coderName, at file and line) for an id the table does not hold.
template <class C, class Msg, std::size_t N>
void dispatch(C& coder, const MsgDecoder<C, Msg> (&table)[N], const oadi::StPacket& packet,
              unsigned int sockId, const char* coderName, const char* file, int line)
{
    const int id = packet.getMsgId();
    for (const auto& entry : table)
        if (msgId(entry.id) == id) return (coder.*entry.decode)(packet, sockId);
    badMessageId(coderName, id, file, line);
}

// A message without arguments: its handler, once one is set (any arguments
// the packet carries are ignored). Each coder's bare<&CB::onX> decoder.
template <class CB>
void callBare(const boost::shared_ptr<CB>& callback, const oadi::StPacket& packet,
              void (CB::*handler)())
{
    requireHandler(bool(callback), packet.getMsgId());
    ((*callback).*handler)();
}

// Sends a message that carries no argument.
template <class Msg>
void sendBare(oadi::Coder& coder, Msg msg, unsigned int destSockId)
{
    coder.sendPacket(oadi::StPacket(msgId(msg)), destSockId);
}

}  // namespace oisa
