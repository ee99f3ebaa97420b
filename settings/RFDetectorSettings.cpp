/*
 * Keeps the two acquisition counts and the RMS threshold of reference frame detection, which can
 * be copied and compared by category or as a whole. The whole comparison, differs, is built on
 * diffFrom, while copy and setFrom each assign the fields themselves. Text and archive hold the
 * three values in the same order.
 */
#include "settings/RFDetectorSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

RFDetectorSettings::RFDetectorSettings()
    : _acqCount(50), _acqCountToResign(75), _csRmsThreshold(0.25)
{
}

RFDetectorSettings::~RFDetectorSettings() = default;

std::string RFDetectorSettings::toString() const
{
    // The defaults give "50 75 0.25000".
    return (boost::format("%1$d %2$d %3$.5f") % _acqCount % _acqCountToResign % _csRmsThreshold)
        .str();
}

void RFDetectorSettings::fromString(const std::string& str)
{
    TextReader in(str);
    if (in.readUnsigned(_acqCount) && in.readUnsigned(_acqCountToResign) &&
        in.readReal(_csRmsThreshold) && in.atEnd())
        return;
    throwNotRecognized("RFDetectorSettings", str);
}

void RFDetectorSettings::setFrom(const Settings* other, bool, bool hardware, bool compensation)
{
    // The class is checked before the flags, so a null or wrong-class pointer throws even when no
    // flag is set.
    const RFDetectorSettings& o = sameClass<RFDetectorSettings>(other, "RFDetectorSettings");
    if (hardware) {
        _acqCount = o._acqCount;
        _acqCountToResign = o._acqCountToResign;
    }
    if (compensation) _csRmsThreshold = o._csRmsThreshold;
}

void RFDetectorSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                  bool& compensation) const
{
    const RFDetectorSettings* o = ofClass<RFDetectorSettings>(other);
    // No field is common, so this flag is set just for a null or wrong-class object, together with
    // the other two.
    common = !o;
    hardware = !o || _acqCount != o->_acqCount || _acqCountToResign != o->_acqCountToResign;
    compensation = !o || _csRmsThreshold != o->_csRmsThreshold;
}

void RFDetectorSettings::copy(const Settings& other)
{
    const RFDetectorSettings& o = sameClass<RFDetectorSettings>(&other, "RFDetectorSettings");
    _acqCount = o._acqCount;
    _acqCountToResign = o._acqCountToResign;
    _csRmsThreshold = o._csRmsThreshold;
}

bool RFDetectorSettings::differs(const Settings& other) const
{
    bool common = false, hardware = false, compensation = false;
    // The qualified name bypasses virtual dispatch, so the fields of this class alone are
    // compared. A changed threshold sets just the third flag, which is enough for true.
    RFDetectorSettings::diffFrom(&other, common, hardware, compensation);
    return common || hardware || compensation;
}

template <class Archive>
void RFDetectorSettings::serialize(Archive& ar, unsigned int)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _acqCount);
    PREFSTORE_ITEM(ar, _acqCountToResign);
    PREFSTORE_ITEM(ar, _csRmsThreshold);
}

PREFSTORE_ARCHIVE_BODY(RFDetectorSettings)
