/*
 * Holds the settings of one grab request and moves them to and from boost archives. Each camera's
 * configuration is reached through a checked camera id, and the elapsed time can be read only once
 * one was set. The same serialize template saves and loads; a load also refuses enumeration values
 * out of range.
 */
#include "acquisition/grabmaster/GrabParams.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/optional.hpp>
#include <boost/serialization/string.hpp>

#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/GrabMasterLogger.h"

namespace grabMaster {

namespace {
#undef GRABMASTER_SOURCE
#define GRABMASTER_SOURCE "GrabParams"
}

GrabParams::GrabParams() = default;
GrabParams::GrabParams(const GrabParams& other) = default;
GrabParams& GrabParams::operator=(const GrabParams& other) = default;
GrabParams::~GrabParams() = default;

CamVideoCfg& GrabParams::camVideoCfg(su::StereoCamId camId)
{
    GRABMASTER_CHECK(camId == su::Camera0 || camId == su::Camera1, "camId==Camera0 || camId==Camera1");
    return _camCfg[camId];
}

const CamVideoCfg& GrabParams::camVideoCfg(su::StereoCamId camId) const
{
    GRABMASTER_CHECK(camId == su::Camera0 || camId == su::Camera1, "camId==Camera0 || camId==Camera1");
    return _camCfg[camId];
}

double GrabParams::getElapsedTime() const
{
    GRABMASTER_CHECK(_bElapsedTimeAvailable, "_bElapsedTimeAvailable");
    return _fElapsedTime;
}

void GrabParams::setElapsedTime(double ms)
{
    // Value and flag are set together, and both are copied and archived, so a later copy can be
    // read too.
    _fElapsedTime = ms;
    _bElapsedTimeAvailable = true;
}

template <class Archive>
void GrabParams::serialize(Archive& archive, const unsigned int)
{
    using boost::serialization::make_nvp;
    // A binary archive stores no names, so the order of these lines is its format; XML archives
    // depend on the names as well.
    archive& make_nvp("strId", _strId);
    archive& make_nvp("camCfg", _camCfg);
    archive& make_nvp("bUseSensorIntrinsicTrigSig", _bUseSensorIntrinsicTrigSig);
    archive& make_nvp("nFlashPulseWidth", _nFlashPulseWidth);
    archive& make_nvp("grabStatus", _grabStatus);
    archive& make_nvp("shotMode", _shotMode);
    archive& make_nvp("bElapsedTimeAvailable", _bElapsedTimeAvailable);
    archive& make_nvp("fElapsedTime", _fElapsedTime);
    archive& make_nvp("nAcqTimeout", _nAcqTimeout);
    archive& make_nvp("nbImagesForMean", _nbImagesForMean);
    // The enumerations are archived as integers, so a stored 2 arrives here as 2 and is refused.
    // The fields are assigned by then: an object whose load throws already holds the values read.
    if (Archive::is_loading::value) {
        const auto zeroOrOne = [](int v) { return v == 0 || v == 1; };
        if (!zeroOrOne(_grabStatus) || !zeroOrOne(_shotMode))
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error));
    }
}

// The template's body is visible only in this source, so an archive type used elsewhere needs its
// own instantiation here.
template void GrabParams::serialize(boost::archive::xml_oarchive&, const unsigned int);
template void GrabParams::serialize(boost::archive::xml_iarchive&, const unsigned int);
template void GrabParams::serialize(boost::archive::binary_oarchive&, const unsigned int);
template void GrabParams::serialize(boost::archive::binary_iarchive&, const unsigned int);

}  // namespace grabMaster

BOOST_CLASS_EXPORT_IMPLEMENT(grabMaster::GrabParams)
