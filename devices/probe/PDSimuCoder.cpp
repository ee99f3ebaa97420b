#include "devices/probe/PDSimuCoder.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/shared_array.hpp>
#include <cstring>

#include "devices/probe/ProbeChecksum.h"
#include "devices/probe/ProbeDataText.h"
#include "devices/probe/ProbeLogger.h"

PDSimuCoder::PDSimuCoder(boost::shared_ptr<DataHandler> handler)
    : ProbeDataCoder(std::move(handler))
{
}

PDSimuCoder::PDSimuCoder(const PDSimuCoder& other) = default;
PDSimuCoder& PDSimuCoder::operator=(const PDSimuCoder& other) = default;
PDSimuCoder::~PDSimuCoder() = default;

void PDSimuCoder::setOutputVersion(unsigned short version)
{
    if (version >= 17)
        PROBE_THROW("PDSimuCoder::setOutputVersion() unhandled version : " +
                    std::to_string(version));
    ProbeDataCoder::setOutputVersion(version);
}

unsigned int PDSimuCoder::computeDataCheksum(const ProbeData& data) const
{
    std::string text;
    codeStream(data, text);
    const unsigned int crc =
        text.empty() ? 0u
                     : probeCrc16(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    LOG4CPLUS_DEBUG(g_probeLogger, "PDSimuCoder::checksum result " << crc);
    return crc;
}

void PDSimuCoder::readVersion()
{
    readAll();
}

void PDSimuCoder::readChecksum()
{
    readAll();
}

void PDSimuCoder::readAll()
{
    LOG4CPLUS_TRACE(g_probeLogger, "PDSimuCoder::readAll");
    if (!_pDataHandler) PROBE_THROW("PDSimuCoder::readAll no DH pointer defined!");
    _eError = PDCNoError;
    _pDataHandler->read(0, DataHandler::kWholeSource);
}

void PDSimuCoder::save(const ProbeData& data)
{
    LOG4CPLUS_TRACE(g_probeLogger, "PDSimuCoder::save(All)");
    if (!_pDataHandler) PROBE_THROW("PDSimuCoder::save(All) no DH pointer defined!");
    _eError = PDCNoError;
    std::string text;
    codeStream(data, text);
    boost::shared_array<unsigned char> bytes(new unsigned char[text.size()]);
    if (!text.empty()) std::memcpy(bytes.get(), text.data(), text.size());
    _pDataHandler->save(0, static_cast<unsigned long>(text.size()), bytes);
}

bool PDSimuCoder::takeText(bool ok, unsigned long length, const unsigned char* data,
                           PDCError decodeError)
{
    if (!ok) {
        _eError = PDCHandlerError;
        return false;
    }
    std::string text;
    if (length != 0) {
        if (!data) {
            _eError = decodeError;
            return false;
        }
        text.assign(reinterpret_cast<const char*>(data), length);
    }
    if (!decodeStream(text)) {
        _eError = decodeError;
        return false;
    }
    return true;
}

void PDSimuCoder::onDataRed(bool ok, unsigned long, unsigned long length, unsigned char* data)
{
    LOG4CPLUS_TRACE(g_probeLogger, "PDSimuCoder received onDataRed()");
    const bool outcome = takeText(ok, length, data, PDCDecodeError);
    if (_pCB) _pCB->onAllRed(outcome);
}

void PDSimuCoder::onDataSaved(bool ok, unsigned long, unsigned long length, unsigned char* data)
{
    LOG4CPLUS_TRACE(g_probeLogger, "PDSimuCoder received onDataSaved()");
    const bool outcome = takeText(ok, length, data, PDCCodeError);
    if (_pCB) _pCB->onSaved(outcome);
}

void PDSimuCoder::onError()
{
    takeHandlerError("PDSimuCoder::onError() no CB defined");
}

bool PDSimuCoder::codeStream(const ProbeData& data, std::string& out) const
{
    return saveToString(out, data);
}

bool PDSimuCoder::decodeStream(const std::string& in)
{
    return loadFromString(in, _probeData);
}
