#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "devices/probe/ProbeData.h"
#include "platform/hwgate/DataHandler.h"

// Outcomes of a probe data coder, one per request: onChecksumRed after a
// version or checksum read, onAllRed after a full read, onSaved after a
// save; onError when the data handler met an error of its own. Each does
// nothing by default; destroyed through its own type.
class ProbeDataCoderCB {
public:
    virtual void onChecksumRed(bool /*ok*/) {}
    virtual void onAllRed(bool /*ok*/) {}
    virtual void onSaved(bool /*ok*/) {}
    virtual void onError() {}

protected:
    ProbeDataCoderCB() = default;
    ProbeDataCoderCB(const ProbeDataCoderCB&) = default;
    ProbeDataCoderCB& operator=(const ProbeDataCoderCB&) = default;
    ~ProbeDataCoderCB() = default;
};

// Base of the coders that read a ProbeData from a probe's memory and write it
// back through a data handler, whose receiver the coder is (the probe device
// registers it). Requests ask the handler and return; the handler's answers
// end them through the receiver. A refused request is thrown (Error on
// "Probe"); a failure once it runs sets getError and ends it with ok false.
// Each request starts with the error cleared, so getError tells the outcome
// of the last one. Versions are major * 16 + minor.
//
// No lock: requests and the handler's answers reach a coder one at a time.
// A copy shares the receiver and the data handler.
class ProbeDataCoder : public DataHandlerCB {
public:
    enum PDCError {
        PDCNoError = 0,
        PDCDecodeError = 2,   // what the handler delivered did not decode
        PDCCodeError = 3,     // the data to save did not encode
        PDCHandlerError = 4,  // the handler failed, or threw when asked
    };
    // Reads, as awaited (current) or to start next.
    enum ReadAction : std::uint32_t { RA_None = 0, RA_Version = 1, RA_All = 2, RA_Checksum = 3 };

    static constexpr std::uint32_t NoVersionDefined = 0xFFFFFFFFu;

    explicit ProbeDataCoder(boost::shared_ptr<DataHandler> handler);
    ProbeDataCoder(const ProbeDataCoder& other);
    ProbeDataCoder& operator=(const ProbeDataCoder& other);
    ~ProbeDataCoder() override;

    void onDataRed(bool ok, unsigned long offset, unsigned long length,
                   unsigned char* data) override = 0;
    void onDataSaved(bool ok, unsigned long offset, unsigned long length,
                     unsigned char* data) override = 0;
    void onError() override = 0;
    // Each coder refuses the versions it cannot write, then stores.
    virtual void setOutputVersion(unsigned short version);
    virtual unsigned int computeDataCheksum(const ProbeData& data) const = 0;
    virtual void readVersion() = 0;
    virtual void readAll() = 0;
    virtual void readChecksum() = 0;
    virtual void save(const ProbeData& data) = 0;

    void setCB(boost::shared_ptr<ProbeDataCoderCB> cb) { _pCB = cb; }
    void clearCB() { _pCB.reset(); }
    boost::shared_ptr<ProbeDataCoderCB> getCB() const { return _pCB; }
    boost::shared_ptr<DataHandler> getDataHandler() const { return _pDataHandler; }
    unsigned int getInputVersion() const { return _nInputVersion; }
    unsigned int getOutputVersion() const { return _nOutputVersion; }
    PDCError getError() const { return _eError; }
    // The record last decoded from the probe, or from the echo of a save.
    const ProbeData& getProbeData() const { return _probeData; }

protected:
    // The handler's own error: PDCHandlerError when it reports a failed
    // access (DHE_Failed), then the receiver's onError, or the warning given
    // without one.
    void takeHandlerError(const char* noCallbackWarning);

    std::uint32_t _nInputVersion = NoVersionDefined;
    std::uint32_t _nOutputVersion = NoVersionDefined;
    ProbeData _probeData;
    PDCError _eError = PDCNoError;
    boost::shared_ptr<ProbeDataCoderCB> _pCB;
    boost::shared_ptr<DataHandler> _pDataHandler;
    std::uint32_t _nWritesOngoing = 0;
    std::uint32_t _nReadsOngoing = 0;
    std::uint32_t _nNextRead = RA_None;
    std::uint32_t _nCurrentRead = RA_None;
};
