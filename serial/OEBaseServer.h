#pragma once

#include <deque>
#include <list>
#include <memory>
#include <string>

class OmbrelEyesBase;

// The registry of the camera base units: their commanders by logical address
// (0 to 7) and the serial port the command serializer was reset on. One
// thread (the serializer's window thread); nothing is locked.
class OEBaseServer {
public:
    static OEBaseServer& getInstance();

    OEBaseServer();
    virtual ~OEBaseServer();
    OEBaseServer(const OEBaseServer&) = delete;
    OEBaseServer& operator=(const OEBaseServer&) = delete;

    // Has the serializer reset itself on `port`; "invalid serial port" when
    // that fails, the port then not initialised.
    void reset(const std::string& port);
    bool isSerialPortInitialized() const { return _bSerialPortInitialized; }
    void* getSerialPortHandle() const;
    // "serial port not initialized" before a successful reset.
    void getSerialComPort(std::string& port) const;

    bool baseExists(unsigned char address) const;
    OmbrelEyesBase& getBase(unsigned char address) const;
    OmbrelEyesBase& createBase(unsigned char address);
    void destroyBase(unsigned char address);
    // The addresses held (connected), ascending.
    void getListBases(std::list<unsigned char>& addresses) const;
    void getListConnectedBases(std::list<unsigned char>& addresses) const;
    // Whether getListConnectedBases would list any base.
    bool anyBaseConnected() const;

private:
    // The base at `address`, or the end of _qBases.
    std::deque<OmbrelEyesBase*>::iterator position(unsigned char address) const;
    OmbrelEyesBase* find(unsigned char address) const;

    std::unique_ptr<std::deque<OmbrelEyesBase*>> _qBases;
    std::unique_ptr<std::string> _sSerialPort;
    bool _bSerialPortInitialized = false;
};

OEBaseServer& oeBaseServer();
