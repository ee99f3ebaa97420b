#pragma once

#include <boost/array.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/tuple/tuple.hpp>
#include <cstdint>
#include <map>
#include <string>

#include "platform/hwgate/DataHandler.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "support/eyebits/CamGUID.h"

// Result callbacks of a sensor data coder: one call per operation started.
// Destroyed through their own type.
class SensorDataCoderCB {
public:
    virtual void onAllRed(bool /*ok*/) {}
    virtual void onSaved(bool /*ok*/) {}
    // The handler reported an error of its own.
    virtual void onError() {}

protected:
    ~SensorDataCoderCB() = default;
};

// Base of the stored-data coders: decodes a sensor's stored memory into one
// description and two cameras' data, and codes them back, through a data
// handler whose answers arrive on this object (it is the handler's
// receiver). A refusal before an operation starts is thrown (Error on
// "Sensor"); a failure once it runs sets getError and ends it with ok false.
// No thread or lock of its own: callbacks run on the handler's thread, and
// one caller drives a coder at a time.
class SensorDataCoder : public DataHandlerCB {
public:
    enum DCError {
        DCE_None = 0,
        DCE_BadVersion = 1,
        DCE_DecodeFailed = 2,
        DCE_CodeFailed = 3,
        DCE_HandlerFailed = 4,
        DCE_NoHandler = 5,
        DCE_ChainFailed = 7
    };
    enum ReadAction { RA_None = 0, RA_All = 1, RA_Version = 2 };

    static constexpr std::uint32_t kUnknownVersion = 0xFFFFFFFFu;

    SensorDataCoder();
    SensorDataCoder(const SensorDataCoder& other);
    SensorDataCoder& operator=(const SensorDataCoder& other);
    ~SensorDataCoder() override;

    void onDataRed(bool ok, unsigned long offset, unsigned long size,
                   unsigned char* bytes) override = 0;
    void onDataSaved(bool ok, unsigned long offset, unsigned long size,
                     unsigned char* bytes) override = 0;
    void onError() override;
    virtual void setDataHandler(boost::shared_ptr<DataHandler> handler);
    virtual void setOutputVersion(unsigned short version);
    virtual void setDefaultResiduals(su::CamGUID guid, boost::shared_ptr<rc::RegularMesh> meshU,
                                     boost::shared_ptr<rc::RegularMesh> meshV);
    // Native paths; a missing file is logged and ignored, a file that cannot
    // be loaded is logged; nothing is thrown for either.
    virtual void setDefaultResiduals(su::CamGUID guid, std::string fileU, std::string fileV);
    virtual void doUpdateLastAccessOnRead(bool on);
    virtual const SensorDesc& getSensorDescription() const;
    virtual const CamData& getCameraData(CamIdx idx) const;
    virtual void readVersion() = 0;
    virtual void readAll() = 0;
    virtual void saveUserTx(boost::array<double, 6> tx, double cam0Temperature,
                            double cam1Temperature, boost::array<double, 10> calibVolume,
                            bool tempCompensated,
                            boost::tuples::tuple<double, double> cam0UserParam,
                            boost::tuples::tuple<double, double> cam1UserParam,
                            unsigned short trajChecksum) = 0;
    virtual void save(const SensorDesc& desc, const CamData& cam0, const CamData& cam1) = 0;
    virtual void save(CamIdx idx, const CamData& data) = 0;
    virtual void save(const SensorDesc& desc) = 0;

    void setCB(boost::shared_ptr<SensorDataCoderCB> cb) { _pCB = cb; }
    boost::shared_ptr<SensorDataCoderCB> getCB() const { return _pCB; }
    void clearCB() { _pCB.reset(); }
    boost::shared_ptr<DataHandler> getDataHandler() const { return _pDataHandler; }
    DCError getError() const { return _eError; }
    unsigned int getInputVersion() const { return _nInputVersion; }
    unsigned int getOutputVersion() const { return _nOutputVersion; }
    bool isLastAccessUpdatedOnRead() const { return _bUpdateLastAccessOnRead; }
    bool wereResidualLoaded() const { return _bResidualsLoaded; }

protected:
    // Refusals of a read, name first in each message, in this order: no
    // handler, a write ongoing, a read ongoing.
    void checkCanRead(const std::string& name) const;
    // Refusals of a partial save, likewise: no handler, input version
    // unknown, output version changed, a write ongoing.
    void checkPartialSave(const std::string& name) const;
    // A user-transformation save: traces name, refuses as a partial save does
    // but in this order: no handler, a write ongoing, input version unknown,
    // output version changed; then gives the held records with the new
    // values, dated now.
    void prepareUserTxSave(const std::string& name, const boost::array<double, 6>& tx,
                           double cam0Temperature, double cam1Temperature,
                           const boost::array<double, 10>& calibVolume, bool tempCompensated,
                           const boost::tuples::tuple<double, double>& cam0UserParam,
                           const boost::tuples::tuple<double, double>& cam1UserParam,
                           unsigned short trajChecksum, SensorDesc& desc, CamData& cam0,
                           CamData& cam1) const;
    // The default residuals set for the camera, null when none.
    const CamData* defaultResidualsFor(const su::CamGUID& guid) const;

    std::uint32_t _nInputVersion = kUnknownVersion;
    std::uint32_t _nOutputVersion = kUnknownVersion;
    SensorDesc _sensorDesc;
    CamData _camData[2];
    DCError _eError = DCE_None;
    std::map<su::CamGUID, CamData> _defaultResiduals;
    boost::shared_ptr<SensorDataCoderCB> _pCB;
    boost::shared_ptr<DataHandler> _pDataHandler;
    bool _bResidualsLoaded = false;
    bool _bUpdateLastAccessOnRead = false;
    std::uint32_t _nWritesOngoing = 0;
    std::uint32_t _nReadsOngoing = 0;
    std::uint32_t _nNextReadAction = RA_None;
    std::uint32_t _nCurrentReadAction = RA_None;
};
