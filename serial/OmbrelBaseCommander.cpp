#include "serial/OmbrelBaseCommander.h"

#include <log4cplus/logger.h>

#include <atomic>

#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"
#include "serial/OEBaseServer.h"

namespace {

[[noreturn]] void fail(int line, const char* message)
{
    throw LineTalkError(line, "OmbrelBaseCommander", message, &g_lineTalkLogger, 40000);
}

}  // namespace

OmbrelBaseCommander::OmbrelBaseCommander()
    : _qSequences(new std::queue<CmdSequence>),
      _pCurSequence(new CmdSequence),
      _mListCmds(new std::map<unsigned short, CmdSequence>)
{
    static std::atomic<std::uint32_t> lastSenderId{0};
    _nSenderId = ++lastSenderId;
}

OmbrelBaseCommander::~OmbrelBaseCommander() = default;

void OmbrelBaseCommander::setEventsCB(OmbrelBaseCommanderCB* callbacks)
{
    if (callbacks == _pEventsCB.get()) return;
    _pEventsCB.reset(callbacks);
}

void OmbrelBaseCommander::beginListCmds(unsigned short id)
{
    if (_pListCmdsDefining) fail(__LINE__, "cannot call beginListCmds twice successively");
    if (isListCmds(id)) fail(__LINE__, "sequence id already used");
    _pListCmdsDefining.reset(new CmdSequence(id));
    _nListCmdsDefiningId = id;
}

void OmbrelBaseCommander::endListCmds()
{
    if (!_pListCmdsDefining) fail(__LINE__, "you have to call beginListCmds before");
    if (_pListCmdsDefining->empty()) fail(__LINE__, "cannot create an empty sequence");
    (*_mListCmds)[_nListCmdsDefiningId] = *_pListCmdsDefining;
    _pListCmdsDefining.reset();
}

void OmbrelBaseCommander::sendListCmds(unsigned short id)
{
    if (!oeBaseServer().isSerialPortInitialized()) fail(__LINE__, "serial port not initialized");
    const auto it = _mListCmds->find(id);
    if (it == _mListCmds->end()) fail(__LINE__, "invalid sequence id");
    pushCmdSequence(it->second);
}

void OmbrelBaseCommander::deleteListCmds(unsigned short id)
{
    if (!isListCmds(id)) fail(__LINE__, "invalid sequence id");
    _mListCmds->erase(id);
}

void OmbrelBaseCommander::clearListCmds()
{
    _mListCmds->clear();
}

unsigned char* OmbrelBaseCommander::getCurDataCmd(std::uint32_t& offset, std::uint32_t& size)
{
    if (_pCurSequence->size() != 1 || !_pEventsCB) return nullptr;
    unsigned int o = 0, s = 0;
    unsigned char* data = _pCurSequence->frontCmd().getData(o, s);
    offset = o;
    size = s;
    return data;
}

void OmbrelBaseCommander::onAddCmd(const BaseCmd& cmd, int seqId, int value)
{
    if (_pListCmdsDefining) {
        _pListCmdsDefining->push(cmd, value);
        return;
    }
    CmdSequence sequence(seqId);
    sequence.push(cmd, value);
    pushCmdSequence(sequence);
}

void OmbrelBaseCommander::pushCmdSequence(const CmdSequence& sequence)
{
    const bool idle = isIdle();
    _qSequences->push(sequence);
    if (idle) processFrontCmd();
}

void OmbrelBaseCommander::processFrontCmd()
{
    if (_bCmdInProgress) return;
    if (!_qSequences->empty() && _pCurSequence->empty()) {
        *_pCurSequence = _qSequences->front();
        _qSequences->pop();
    }
    if (_pCurSequence->empty()) return;
    BaseCmd cmd = _pCurSequence->frontCmd();
    cmd.setSender(_nSenderId);
    CmdSerializer::getInstance().addCmd(cmd);
    _bCmdInProgress = true;
}

void OmbrelBaseCommander::checkCurCmdSequenceCompleted()
{
    _bCmdInProgress = false;
    _bConnected = true;
    if (_pCurSequence->empty()) return;
    if (_pCurSequence->size() == 1 && _pEventsCB)
        _pEventsCB->onCmdSuccessful(_pCurSequence->getId(), _pCurSequence->frontValue());
    _pCurSequence->popFront();
    processFrontCmd();
}

void OmbrelBaseCommander::abortCurCmdSequence()
{
    _bCmdInProgress = false;
    _bConnected = false;
    const int value = _pCurSequence->empty() ? 0 : _pCurSequence->frontValue();
    _pCurSequence->clear();
    if (_pEventsCB) _pEventsCB->onConnectionError(_pCurSequence->getId(), value);
    processFrontCmd();
}
