#pragma once

#include <bitset>
#include <boost/shared_ptr.hpp>
#include <list>

#include "serial/OmbrelBaseCommander.h"

class OmbrelProbeBase;

// What the probe registry tells its user: the probe's buttons, wake-ups and
// shut-downs, and the steps of a probe's initialisation. The first argument
// is the probe's address; buttons are 0 release, 1 next, 2 previous.
class OPServerCB : public OmbrelBaseCommanderCB {
public:
    OPServerCB() = default;
    OPServerCB(const OPServerCB&) = default;
    // Whether the user already holds a valid probe there (then it is not
    // initialised again); called at any time.
    virtual bool isValid(unsigned char address) = 0;
    virtual void onReleaseButton(unsigned char) {}
    virtual void onPrevButton(unsigned char) {}
    virtual void onNextButton(unsigned char) {}
    virtual void onUnknownButton(unsigned char) {}
    virtual void onButtonEventClick(unsigned char, unsigned short) {}
    virtual void onButtonEventLongPress(unsigned char, unsigned short) {}
    virtual void onButtonEventReleasePress(unsigned char, unsigned short) {}
    // Append commands to the initialisation list being defined.
    virtual void onDefineInitSequence(unsigned char) {}
    virtual void onInitialize(unsigned char) {}
    virtual void onWakeUp(unsigned char, bool /*connected*/) {}
    virtual void onShutdown(unsigned char) {}
    virtual void onNoProbeFound() {}
};

// The registry of the wireless probes: their commanders by logical address
// (0 to 7, shared with the devices), the search of a probe whose address is
// not known, the initialisation of a probe and the relay of its events to one
// user callback. One thread (the serializer's window thread); nothing is
// locked.
class OProbeServer {
public:
    static OProbeServer& getInstance();
    static unsigned char getMaxProbeLogicalId() { return 7; }
    static unsigned char getLogicalProbeCount() { return 8; }
    static unsigned char unknownLogicalId() { return 255; }

    OProbeServer();
    virtual ~OProbeServer();
    OProbeServer(const OProbeServer&) = delete;
    OProbeServer& operator=(const OProbeServer&) = delete;

    void setCallback(boost::shared_ptr<OPServerCB> callback) { _pCallback = callback; }
    void clearCB() { _pCallback.reset(); }
    bool isProbeKnown(unsigned char address) const;
    void createBase(unsigned char address);
    void destroyBase(unsigned char address);
    // The commander registered there; else, without creation or while a
    // search runs, the search commander (maybe none); else a new one.
    boost::shared_ptr<OmbrelProbeBase> getBase(unsigned char address, bool create);
    // The registered or search commander with that sender id; none for 0.
    boost::shared_ptr<OmbrelProbeBase> getSender(std::uint32_t senderId) const;
    void searchProbe();
    // Moves the commander of `oldAddress` to `newAddress` (its own addresses
    // untouched) and initialises it there.
    void changeLogicalProbe(unsigned char oldAddress, unsigned char newAddress);
    void getListBases(std::list<unsigned char>& addresses) const;
    void getListConnectedBases(std::list<unsigned char>& addresses) const;

    // Relays of the probe commanders' events.
    void onReleaseButton(unsigned char address);
    void onPrevButton(unsigned char address);
    void onNextButton(unsigned char address);
    void onUnknownButton(unsigned char address);
    void onButtonEventClick(unsigned char address, unsigned short button);
    void onButtonEventLongPress(unsigned char address, unsigned short button);
    void onButtonEventReleasePress(unsigned char address, unsigned short button);
    void onShutdown(unsigned char address);
    void onWakeUp(unsigned char address);
    void onNoProbeFound();

protected:
    friend class OmbrelProbeBase;
    friend class ProbeCommanderCBImpl;

    // The initialisation step of a probe at `address`.
    void checkProbe(unsigned char address);

private:
    boost::shared_ptr<OmbrelProbeBase> _pSearchProbe;
    boost::shared_ptr<OmbrelProbeBase> _pProbes[8];
    std::bitset<8> _pendingProbes;
    boost::shared_ptr<OPServerCB> _pCallback;
};

OProbeServer& oprobeServer();
