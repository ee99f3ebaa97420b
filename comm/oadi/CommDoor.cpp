/*
 * Routes received packets to the coder that handles their id and links coders to the door they
 * send through. Adding a coder makes two links, the dispatcher's to the coder and the coder's to
 * the door, and removing it undoes both. Decoding runs on the thread that calls receivePacket.
 */
#include "comm/oadi/CommDoor.h"

#include <log4cplus/loggingmacros.h>

#include "comm/oadi/Coder.h"
#include "comm/oadi/OadiLogger.h"
#include "comm/oadi/StPacket.h"

namespace oadi {

CommDoor::CommDoor() = default;

CommDoor::~CommDoor() = default;

void CommDoor::sendNumberArgs(int msgId, const NumberArgs& args, int sockId)
{
    StPacket packet(msgId);
    addNumberArgs(packet, args);
    sendPacket(packet, sockId);
}

void CommDoor::addCoder(boost::shared_ptr<Coder> coder, boost::shared_ptr<CommDoor> self, int)
{
    LOG4CPLUS_TRACE(g_oadiLogger, "Add Coder...");
    // A coder that is already in the set stays there once; its door pointer is then set again.
    _dispatcher.addCoder(coder, -1);
    coder->addComm(std::move(self));
    LOG4CPLUS_TRACE(g_oadiLogger, "...add Done");
}

void CommDoor::removeCoder(boost::shared_ptr<Coder> coder, int)
{
    LOG4CPLUS_TRACE(g_oadiLogger, "Remove Coder...");
    _dispatcher.removeCoder(coder, -1);
    coder->delComm();
    LOG4CPLUS_TRACE(g_oadiLogger, "...remove Done");
}

void CommDoor::removeAllCoders()
{
    LOG4CPLUS_TRACE(g_oadiLogger, "Remove All Coders...");
    // The dispatcher calls delComm on each coder itself, so no loop is needed here.
    _dispatcher.removeAllCoders();
    LOG4CPLUS_TRACE(g_oadiLogger, "...coders removed Done");
}

void CommDoor::receivePacket(const StPacket& packet, int sockId)
{
    LOG4CPLUS_TRACE(g_oadiLogger, "receivePacket " << packet.getMsgId());
    const boost::shared_ptr<Coder> coder = _dispatcher.getCoder(packet.getMsgId(), 0);
    if (!coder) return;
    // The handlers may ask whose request they serve; nested deliveries keep
    // the outer one's requester afterwards.
    struct RequesterScope {
        Coder& coder;
        unsigned int previous;
        RequesterScope(Coder& c, unsigned int sockId) : coder(c), previous(c.requesterSockId())
        {
            coder.setRequesterSockId(sockId);
        }
        // Runs after a logged Error and also when another exception passes through. If a packet
        // from 5 is delivered while the same coder decodes one from 3, the inner scope puts 3 back
        // and the outer one then restores the value from before both.
        ~RequesterScope() { coder.setRequesterSockId(previous); }
    } scope(*coder, static_cast<unsigned int>(sockId));
    try {
        coder->receivePacket(packet, static_cast<unsigned int>(sockId));
    } catch (const Error& e) {
        LOG4CPLUS_ERROR(g_oadiLogger, "received Message could not be decoded : "
                                          << packet.getMsgId() << " because " << errorMessage(e));
    }
}

}  // namespace oadi
