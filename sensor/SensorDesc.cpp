/*
 * Builds a fresh sensor description with neutral values and checks the camera index for the
 * accessors.
 */
#include "sensor/SensorDesc.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include "sensor/SensorLogger.h"

const boost::posix_time::ptime SensorDesc::_defaultDate =
    boost::posix_time::from_iso_string("20000101T000000");

SensorDesc::SensorDesc()
    : _tempConversion(1.0, 0.0),
      _factoryTxDate(_defaultDate),
      _userTxDate(_defaultDate),
      _lastUserAccess(_defaultDate)
{
    _camGuid[0] = GuidPair(0, 0);
    _camGuid[1] = GuidPair(0, 0);
    // boost::array leaves its doubles uninitialised by default, so each one needs this fill to
    // read as zero.
    _factoryTx.fill(0.0);
    _temperature3DModel.fill(0.0);
    _userTx.fill(0.0);
    _calibVolume.fill(0.0);
}

unsigned SensorDesc::checkCamIdx(CamIdx idx)
{
    if (idx != CamIdx0 && idx != CamIdx1) SENSOR_THROW("Bad CamIdx");
    return idx;
}
