#include "devices/eyemk1/TempGrabMk1.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <limits>

#include "devices/eyemk1/EyeMk1Logger.h"
#include "serial/OEBaseServer.h"

namespace v1 {

namespace {
constexpr double kNoReading = std::numeric_limits<double>::max();
}  // namespace

TempGrabMk1::TempGrabMk1(unsigned char logicalAddress)
    : _nLogicalAddress(logicalAddress), _fTemperature{kNoReading, kNoReading}
{
    if (logicalAddress > 7)
        EYEMK1_THROW(
            withAddress("TempGrabMk1::TempGrabMk1() incorrect logical adress ", logicalAddress));
}

OmbrelEyesBase& TempGrabMk1::base() const
{
    return oeBaseServer().getBase(_nLogicalAddress);
}

void TempGrabMk1::setBurstCount(unsigned short count)
{
    if (count == 0) EYEMK1_THROW(withAddress("TempGrabMk1::setBurstCount bad value ", count));
    _nBurstCount = count;
}

void TempGrabMk1::startGrab(unsigned long periodMs)
{
    if (_nBurstCount == 0)
        EYEMK1_THROW("TempGrabMk1::startGrab requires setBurstCount() call first");
    if (_nBurstDelay == 0)
        EYEMK1_THROW("TempGrabMk1::startGrab requires setBurstDelay() call first");
    LOG4CPLUS_INFO(g_eyeMk1Logger, "startGrab " << periodMs);
    const auto period = static_cast<std::uint32_t>(periodMs);
    base().readCamTemperatureBurst(0, period, _nBurstCount, _nBurstDelay);
    base().readCamTemperatureBurst(1, period, _nBurstCount, _nBurstDelay);
    _bGrabbing = true;
}

void TempGrabMk1::stopGrab()
{
    base().stopReadingCamBurstTemperature(0);
    base().stopReadingCamBurstTemperature(1);
    _bGrabbing = false;
}

void TempGrabMk1::checkIndex(unsigned int index) const
{
    if (index > 1) EYEMK1_THROW(withAddress("Bad temperature sensor idx", index));
}

bool TempGrabMk1::isTemperatureAvailable(unsigned int index) const
{
    checkIndex(index);
    return _fTemperature[index] != kNoReading;
}

double TempGrabMk1::getTemperature(unsigned int index) const
{
    checkIndex(index);
    return _fTemperature[index];
}

void TempGrabMk1::onCmdSuccessful(int id, osc::BaseDataType)
{
    LOG4CPLUS_DEBUG(g_eyeMk1Logger, "TempGrabMk1 receive onCmdSuccessful " << id);
    if (id == -62)
        onReading(0);
    else if (id == -61)
        onReading(1);
    else
        LOG4CPLUS_ERROR(g_eyeMk1Logger, "TempGrabMk1::onCmdSuccessful : message not handled" << id);
}

void TempGrabMk1::onConnectionError(int id, osc::BaseDataType)
{
    LOG4CPLUS_INFO(g_eyeMk1Logger, "TempGrabMk1 receive onConnectionError " << id);
    if (id == -62)
        onFailedReading(0, "TempGrabMk1::onConnectionError : ReadCam0BurstTemperature");
    else if (id == -61)
        onFailedReading(1, "TempGrabMk1::onConnectionError : ReadCam1BurstTemperature");
    else
        LOG4CPLUS_ERROR(g_eyeMk1Logger,
                        "TempGrabMk1::onConnectionError : message not handled" << id);
}

void TempGrabMk1::onReading(unsigned int camera)
{
    const auto conversion = getTemperatureConversion();
    _fTemperature[camera] =
        base().getBurstTemperature(static_cast<std::uint8_t>(camera)) * conversion.get<0>() +
        conversion.get<1>();
    _bReceived[camera] = true;
    setReadStatus(getReadStatus() & ~(1u << camera));
    const boost::shared_ptr<TemperatureGrabberCB> cb = getCB();
    if (cb && _bReceived[1 - camera]) {
        _bReceived[0] = _bReceived[1] = false;
        cb->onTemperatureRead(true);
    }
}

void TempGrabMk1::onFailedReading(unsigned int camera, const char* what)
{
    LOG4CPLUS_ERROR(g_eyeMk1Logger, what);
    _bReceived[0] = _bReceived[1] = false;
    setReadStatus(getReadStatus() | (1u << camera));
    const boost::shared_ptr<TemperatureGrabberCB> cb = getCB();
    if (cb) cb->onTemperatureRead(false);
}

}  // namespace v1
