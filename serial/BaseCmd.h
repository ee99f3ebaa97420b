#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/handleref/TCountedPtr.h"
#include "serial/Primitives.h"

// A byte array made with new[], freed as an array by its holder.
class ArrayPtr {
public:
    explicit ArrayPtr(unsigned char* array = nullptr) : _pArray(array) {}
    ~ArrayPtr() { delete[] _pArray; }
    ArrayPtr(const ArrayPtr&) = delete;
    ArrayPtr& operator=(const ArrayPtr&) = delete;

    unsigned char* getArray() const { return _pArray; }

private:
    unsigned char* _pArray;
};

// One message to the serial manager's window: the operation (WM_APP + n), its
// first parameter and its second, a value or the address of the primitive
// held. Copies share the primitive.
class AtomicBaseCmd {
public:
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam, unsigned int lParam);
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<PROGPrimitive> prog);
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam,
                  TCountedPtr<INITFLASHPrimitive> initFlash);
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<FREQInit> freqInit);
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<BurstData> burstData);
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<LCDMsgInit> lcdMsgInit);
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<LCDPrimitive> lcd);
    AtomicBaseCmd(const AtomicBaseCmd& other) = default;
    AtomicBaseCmd& operator=(const AtomicBaseCmd& other) = default;
    // Releases the counted pointers, the last one first.
    virtual ~AtomicBaseCmd();

    std::uint32_t getMsgId() const { return _nMsgId; }
    std::uint32_t getWParam() const { return _nWParam; }
    std::uintptr_t getLParam() const { return _nLParam; }

    // " Msg " and the message number.
    std::string toString() const;

private:
    // The message whose lParam is the primitive's address; holder keeps it.
    template <class P>
    AtomicBaseCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<P> AtomicBaseCmd::*holder,
                  TCountedPtr<P> primitive);

    std::uint32_t _nMsgId;
    std::uint32_t _nWParam;
    std::uintptr_t _nLParam;
    TCountedPtr<ArrayPtr> _pArray;
    TCountedPtr<PROGPrimitive> _pProg;
    TCountedPtr<INITFLASHPrimitive> _pInitFlash;
    TCountedPtr<FREQInit> _pFreqInit;
    TCountedPtr<BurstData> _pBurstData;
    TCountedPtr<RBodyInit> _pRBodyInit;
    TCountedPtr<LCDMsgInit> _pLcdMsgInit;
    TCountedPtr<LCDPrimitive> _pLcd;
};

// One operation on one base unit or probe: its identifier, the unit's logical
// address, the main argument, an optional shared data buffer, and the atomic
// steps that carry it out, front first. Used on one thread.
class BaseCmd {
public:
    static constexpr int NoBaseCmd = -100;

    BaseCmd();
    // Copies the atomic steps; shares the data buffer and the primitives.
    BaseCmd(const BaseCmd& other);
    BaseCmd& operator=(const BaseCmd& other);
    virtual ~BaseCmd();

    // Back to an empty command; the atomic steps go front first.
    void clear();

    void addAtomicCmd(unsigned int msgId, unsigned int wParam, unsigned int lParam);
    void addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<PROGPrimitive> prog);
    void addAtomicCmd(unsigned int msgId, unsigned int wParam,
                      TCountedPtr<INITFLASHPrimitive> initFlash);
    void addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<FREQInit> freqInit);
    void addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<BurstData> burstData);
    void addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<LCDPrimitive> lcd);
    void addAtomicCmd(unsigned int msgId, unsigned int wParam, TCountedPtr<LCDMsgInit> lcdMsgInit);

    // Removes the front step, logging the command before and after on
    // "LineTalk.Queues".
    void popFrontAtomicCmd();
    bool isEmpty() const { return _qAtomicCmds.empty(); }
    // The steps not yet settled.
    std::size_t getAtomicCmdsLeft() const { return _qAtomicCmds.size(); }
    // A copy of the front step; test isEmpty first.
    AtomicBaseCmd getFrontAtomicCmd() const { return _qAtomicCmds.front(); }

    // The first byte of the data buffer (null without one), its offset and size.
    unsigned char* getData(unsigned int& offset, unsigned int& size);

    int getId() const { return _nId; }
    void setId(int id) { _nId = id; }
    std::uint8_t getLogicalAddress() const { return _nLogicalAddress; }
    void setLogicalAddress(std::uint8_t address) { _nLogicalAddress = address; }
    std::uint32_t getValue() const { return _nValue; }
    void setValue(std::uint32_t value) { _nValue = value; }
    int getNbCmds() const { return _nNbCmds; }
    void setNbCmds(int count) { _nNbCmds = count; }
    const TCountedPtr<ArrayPtr>& getDataPtr() const { return _pData; }
    void setDataPtr(const TCountedPtr<ArrayPtr>& data) { _pData = data; }
    std::uint32_t getDataOffset() const { return _nDataOffset; }
    void setDataOffset(std::uint32_t offset) { _nDataOffset = offset; }
    std::uint32_t getDataSize() const { return _nDataSize; }
    void setDataSize(std::uint32_t size) { _nDataSize = size; }
    // The commander that sent it (its sender id); 0 for none.
    std::uint32_t getSender() const { return _nSender; }
    void setSender(std::uint32_t sender) { _nSender = sender; }

    // " Name <name> NbCmds <n> size <left> empty <0|1>[ Front <front step>]".
    std::string toString() const;

private:
    template <class P>
    void append(unsigned int msgId, unsigned int wParam, TCountedPtr<P> primitive);

    int _nId;
    std::uint8_t _nLogicalAddress;
    int _nNbCmds;
    std::deque<AtomicBaseCmd> _qAtomicCmds;
    std::uint32_t _nValue;
    TCountedPtr<ArrayPtr> _pData;
    std::uint32_t _nDataOffset;
    std::uint32_t _nDataSize;
    std::uint32_t _nSender = 0;
};

// The name of a command identifier for the logs, or its decimal text.
void getCmdName(int id, std::string& name);
