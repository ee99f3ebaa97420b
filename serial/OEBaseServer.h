#pragma once

#include <memory>
#include <string>

// The registry of the camera base units: so far the serial port the command
// serializer was reset on.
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

private:
    std::unique_ptr<std::string> _sSerialPort;
    bool _bSerialPortInitialized = false;
};

OEBaseServer& oeBaseServer();
