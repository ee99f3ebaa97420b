#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <queue>

#include "serial/BaseCmd.h"
#include "serial/CmdSequence.h"

// What a commander tells its user. Every default does nothing.
class OmbrelBaseCommanderCB {
public:
    OmbrelBaseCommanderCB() = default;
    OmbrelBaseCommanderCB(const OmbrelBaseCommanderCB&) = default;
    OmbrelBaseCommanderCB& operator=(const OmbrelBaseCommanderCB&) = default;
    virtual ~OmbrelBaseCommanderCB() = default;
    // A sequence completed: its id, the value of its last command.
    virtual void onCmdSuccessful(int, int) {}
    // A sequence failed: its id, the value of the failing command.
    virtual void onConnectionError(int, int) {}
    virtual void onHardwareReset() {}
};

// The common base of the unit commanders: queues a unit's commands in
// sequences and hands them one at a time to the command serializer; user
// command lists are sequences defined once and sent any number of times.
// One thread (the serializer's window thread); nothing is locked.
class OmbrelBaseCommander {
public:
    OmbrelBaseCommander(const OmbrelBaseCommander&) = delete;
    OmbrelBaseCommander& operator=(const OmbrelBaseCommander&) = delete;

    // Takes the object over; the object installed before is destroyed unless
    // it is the same.
    void setEventsCB(OmbrelBaseCommanderCB* callbacks);
    bool isBaseConnected() const { return _bConnected; }
    // Unique among the commanders of the process; stamped on each command sent.
    std::uint32_t getSenderId() const { return _nSenderId; }
    bool isListCmdsDefining() const { return _pListCmdsDefining != nullptr; }
    bool isListCmds(unsigned short id) const { return _mListCmds->count(id) != 0; }
    bool isListCmdsValid(unsigned short id) const { return isListCmds(id); }
    virtual void beginListCmds(unsigned short id);
    void endListCmds();
    void sendListCmds(unsigned short id);
    void deleteListCmds(unsigned short id);
    void clearListCmds();
    // The data of the current sequence's only command, for the callbacks;
    // null otherwise (offset and size untouched).
    unsigned char* getCurDataCmd(std::uint32_t& offset, std::uint32_t& size);

protected:
    OmbrelBaseCommander();
    virtual ~OmbrelBaseCommander();

    void onAddCmd(const BaseCmd& cmd, int seqId, int value);
    void pushCmdSequence(const CmdSequence& sequence);
    void processFrontCmd();
    // The front command succeeded, or failed.
    void checkCurCmdSequenceCompleted();
    void abortCurCmdSequence();
    int getCurCmdValue() const { return _pCurSequence->empty() ? 0 : _pCurSequence->frontValue(); }
    bool isCmdInProgress() const { return _bCmdInProgress; }
    OmbrelBaseCommanderCB* getEventsCB() const { return _pEventsCB.get(); }
    void setConnected(bool connected) { _bConnected = connected; }

private:
    bool isIdle() const { return _qSequences->empty() && _pCurSequence->empty(); }

    std::unique_ptr<OmbrelBaseCommanderCB> _pEventsCB;
    bool _bConnected = false;
    std::unique_ptr<std::queue<CmdSequence>> _qSequences;
    std::unique_ptr<CmdSequence> _pCurSequence;
    std::unique_ptr<std::map<unsigned short, CmdSequence>> _mListCmds;
    std::unique_ptr<CmdSequence> _pListCmdsDefining;
    unsigned short _nListCmdsDefiningId = 0;
    bool _bCmdInProgress = false;
    std::uint32_t _nSenderId;
};
