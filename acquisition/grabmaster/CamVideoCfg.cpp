/*
 * Compares a wanted camera configuration with what the camera reports, writes the differences, and
 * stores the configuration in Boost archives. CamVideoCfg::applyToCamera writes the region and
 * packet size and binds the regulator, then the base class writes trigger, strobes, frame rate and
 * exposure settings. requestAcqStop makes part of the same comparisons without writing, so it has
 * to be asked before applyToCamera removes the differences. While an archive is read,
 * RegulatorsInLoad owns a newly created regulator until a configuration's shared pointer holds it,
 * and its destructor deletes those nobody took over.
 */
#include "acquisition/grabmaster/CamVideoCfg.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/optional.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>

#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"
#include "acquisition/grabmaster/GrabMasterArchive.h"
#include "acquisition/grabmaster/GrabMasterLogger.h"
#include "acquisition/grabmaster/RegulatorLoad.h"
#include "cameras/IEEE1394Camera.h"

namespace grabMaster {

namespace {

#undef GRABMASTER_SOURCE
#define GRABMASTER_SOURCE "CamVideoCfg"

// Strobe_Id is a plain int, so the compiler accepts -1 or 4 as an id. The accessors call this
// before they index the per-strobe arrays: with NbStrobes at 4, ids 0 to 3 pass and 4 raises.
void checkStrobeId(int strobeId)
{
    GRABMASTER_CHECK(strobeId >= 0 && strobeId < CamVideoCfgOnTheFly::NbStrobes,
                     "strobeId >= 0 && strobeId < NbStrobes");
}

}  // namespace

template <class Archive>
void RoiOffset::serialize(Archive& archive, const unsigned int)
{
    archive& BOOST_SERIALIZATION_NVP(x);
    archive& BOOST_SERIALIZATION_NVP(y);
}

template <class Archive>
void RoiSize::serialize(Archive& archive, const unsigned int)
{
    archive& BOOST_SERIALIZATION_NVP(x);
    archive& BOOST_SERIALIZATION_NVP(y);
}

CamVideoCfgOnTheFly::CamVideoCfgOnTheFly()
{
    // The optional settings start out unset by themselves, but these plain arrays would hold
    // indeterminate values. Their defaults reach no camera until a strobe's status is set, because
    // applyToCamera skips a strobe without one.
    for (int i = 0; i < NbStrobes; ++i) {
        _strobePolarity[i] = P_High;
        _strobeDelay[i] = 0;
        _strobeDuration[i] = 0;
    }
}

void CamVideoCfgOnTheFly::setStrobeStatus(Strobe_Id id, StrobeStatus status)
{
    checkStrobeId(id);
    _strobeStatus[id] = status;
}

void CamVideoCfgOnTheFly::ignoreStrobeStatus(Strobe_Id id)
{
    checkStrobeId(id);
    _strobeStatus[id].reset();
}

bool CamVideoCfgOnTheFly::isStrobeStatusIgnored(Strobe_Id id) const
{
    checkStrobeId(id);
    return !_strobeStatus[id];
}

CamVideoCfgOnTheFly::StrobeStatus CamVideoCfgOnTheFly::getStrobeStatus(Strobe_Id id) const
{
    checkStrobeId(id);
    // An unset status also answers SS_On, so ask isStrobeStatusIgnored first to tell a wanted "on"
    // from no wish at all.
    return _strobeStatus[id].value_or(SS_On);
}

void CamVideoCfgOnTheFly::setStrobePolarity(Strobe_Id id, Polarity polarity)
{
    checkStrobeId(id);
    _strobePolarity[id] = polarity;
}

CamVideoCfgOnTheFly::Polarity CamVideoCfgOnTheFly::getStrobePolarity(Strobe_Id id) const
{
    checkStrobeId(id);
    return _strobePolarity[id];
}

void CamVideoCfgOnTheFly::setStrobeDelay(Strobe_Id id, unsigned long delay)
{
    checkStrobeId(id);
    _strobeDelay[id] = static_cast<std::uint32_t>(delay);
}

unsigned long CamVideoCfgOnTheFly::getStrobeDelay(Strobe_Id id) const
{
    checkStrobeId(id);
    return _strobeDelay[id];
}

void CamVideoCfgOnTheFly::setStrobeDuration(Strobe_Id id, unsigned long duration)
{
    checkStrobeId(id);
    _strobeDuration[id] = static_cast<std::uint32_t>(duration);
}

unsigned long CamVideoCfgOnTheFly::getStrobeDuration(Strobe_Id id) const
{
    checkStrobeId(id);
    return _strobeDuration[id];
}

// Settings are compared with the camera's before a write, so applying the same configuration again
// costs mostly reads. There is no rollback: when a camera call throws, the settings written before
// it stay.
void CamVideoCfgOnTheFly::applyToCamera(IEEE1394Camera& camera) const
{
    // Trigger; its polarity only when the trigger was on before.
    if (_trigStatus) {
        const bool wasOn = camera.isTriggerTurnedOn();
        if (wasOn && *_trigStatus == TS_FreeRun)
            camera.turnOnTrigger(false);
        else if (!wasOn && *_trigStatus == TS_Triggered)
            camera.turnOnTrigger(true);
        if (wasOn && _trigPolarity) {
            const bool high = camera.getPolarity();
            if ((high && *_trigPolarity == P_Low) || (!high && *_trigPolarity == P_High))
                camera.setPolarity(!high);
        }
    }

    // Strobe outputs whose status is set.
    const unsigned long nbPorts = camera.getNbStrobeOutputPorts();
    // The index counts the camera's ports and is also the strobe id, so both limits are needed:
    // with six ports only the first four are handled, with two ports strobes 2 and 3 are passed
    // over.
    for (unsigned long i = 0; i < nbPorts && i < static_cast<unsigned long>(NbStrobes); ++i) {
        const unsigned long port = camera.getStrobeOutputPortId(i);
        if (!camera.isStrobeOutputPortIdValid(port) || !camera.isStrobeOutputFeatureSupported(port) ||
            !_strobeStatus[i])
            continue;
        const bool on = *_strobeStatus[i] == SS_On;
        if (camera.isStrobeOutputEnabled(port) != on) camera.enableStrobeOutput(port, on);
        // Polarity, delay and duration have no unset state of their own: once the status is set
        // they are written too, even when it is SS_Off.
        const bool high = _strobePolarity[i] == P_High;
        if (camera.getStrobeOutputPolarity(port) != high) camera.setStrobeOutputPolarity(port, high);
        if (camera.getStrobeOutputDelay(port) != _strobeDelay[i])
            camera.setStrobeOutputDelay(port, _strobeDelay[i]);
        if (camera.getStrobeOutputDuration(port) != _strobeDuration[i])
            camera.setStrobeOutputDuration(port, _strobeDuration[i]);
    }

    // Frame-rate switch, frame rate.
    GRABMASTER_CHECK(
        !(!isFrameRateActivationIgnored() && !isFrameRateEnabled() && !isFrameRateIgnored()),
        "!(!isFrameRateActivationIgnored() && !isFrameRateEnabled() && !isFrameRateIgnored())");
    // The check above refuses a frame rate combined with a switch set to off, two wishes that
    // contradict each other; a rate with the switch on or ignored passes. The switch is written
    // before the rate, so a feature turned on here is on when the rate is compared.
    if (_bFrameRateEnabled && camera.isFrameRateFeatureAvailable()) {
        const bool enable = *_bFrameRateEnabled != 0;
        if (camera.isFrameRateFeatureEnabled() != enable) camera.enableFrameRateFeature(enable);
    }
    if (_fFrameRate && camera.isFrameRateFeatureAvailable() &&
        camera.getFrameRate() != *_fFrameRate)
        camera.setFrameRate(*_fFrameRate);

    if (_nShutter && camera.getShutter() != *_nShutter) camera.setShutter(*_nShutter);
    if (_nGain) {
        if (camera.isGainValueIgnored(gs_default) || camera.getGain(gs_default) != *_nGain)
            camera.setGain(*_nGain, gs_default);
    }
    if (_fBrightness && camera.getBrightness() != *_fBrightness)
        camera.setBrightness(*_fBrightness);
    if (_bAutoExposureEnabled) {
        const bool enable = *_bAutoExposureEnabled != 0;
        if (camera.isAutoExposureFeatureEnabled() != enable)
            camera.enableAutoExposureFeature(enable);
    }
}

template <class Archive>
void CamVideoCfgOnTheFly::serialize(Archive& archive, const unsigned int version)
{
    boost::serialization::split_member(archive, *this, version);
}

template <class Archive>
void CamVideoCfgOnTheFly::save(Archive& archive, const unsigned int) const
{
    using boost::serialization::make_nvp;
    // The newest layout is written, and load must read the same fields in the same order, as
    // binary archives carry no names. A new field goes at the end, with a raised class version and
    // a matching version test in load.
    archive << make_nvp("bFrameRateEnabled", _bFrameRateEnabled);
    archive << make_nvp("fFrameRate", _fFrameRate);
    archive << make_nvp("nShutter", _nShutter);
    archive << make_nvp("nGain", _nGain);
    archive << make_nvp("fBrightness", _fBrightness);
    archive << make_nvp("trigStatus", _trigStatus);
    archive << make_nvp("trigPolarity", _trigPolarity);
    archive << make_nvp("strobeStatus", _strobeStatus);
    archive << make_nvp("strobeDuration", _strobeDuration);
    archive << make_nvp("strobePolarity", _strobePolarity);
    archive << make_nvp("strobeDelay", _strobeDelay);
    archive << make_nvp("bAutoExposureEnabled", _bAutoExposureEnabled);
    archive << make_nvp("bConsiderCfgReachedAfterFixedNbIter", _bConsiderCfgReachedAfterFixedNbIter);
}

template <class Archive>
void CamVideoCfgOnTheFly::load(Archive& archive, const unsigned int version)
{
    using boost::serialization::make_nvp;
    archive >> make_nvp("bFrameRateEnabled", _bFrameRateEnabled);
    archive >> make_nvp("fFrameRate", _fFrameRate);
    archive >> make_nvp("nShutter", _nShutter);
    archive >> make_nvp("nGain", _nGain);
    archive >> make_nvp("fBrightness", _fBrightness);
    archive >> make_nvp("trigStatus", _trigStatus);
    archive >> make_nvp("trigPolarity", _trigPolarity);
    archive >> make_nvp("strobeStatus", _strobeStatus);
    archive >> make_nvp("strobeDuration", _strobeDuration);
    // Version 0 has neither array. The object may hold values from earlier use, so they are put
    // back to the constructor's defaults.
    if (version >= 1) {
        archive >> make_nvp("strobePolarity", _strobePolarity);
        archive >> make_nvp("strobeDelay", _strobeDelay);
    } else {
        for (int i = 0; i < NbStrobes; ++i) {
            _strobePolarity[i] = P_High;
            _strobeDelay[i] = 0;
        }
    }
    // An archive of version 0 or 1 lacks this field, and the object keeps what it had, which is
    // unset in a new object.
    if (version >= 2) archive >> make_nvp("bAutoExposureEnabled", _bAutoExposureEnabled);
    if (version >= 3)
        archive >> make_nvp("bConsiderCfgReachedAfterFixedNbIter",
                            _bConsiderCfgReachedAfterFixedNbIter);
    // Enum values arrive as raw numbers. A stored trigStatus of 2 makes valid false, while an
    // unset one passes because there is nothing to test.
    const auto zeroOrOne = [](int v) { return v == 0 || v == 1; };
    bool valid = !_trigStatus || zeroOrOne(*_trigStatus);
    valid = valid && (!_trigPolarity || zeroOrOne(*_trigPolarity));
    for (int i = 0; i < NbStrobes; ++i) {
        valid = valid && (!_strobeStatus[i] || zeroOrOne(*_strobeStatus[i]));
        valid = valid && zeroOrOne(_strobePolarity[i]);
    }
    if (!valid)
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error));
}

CamVideoCfg::CamVideoCfg() = default;
CamVideoCfg::CamVideoCfg(const CamVideoCfg& other) = default;
CamVideoCfg& CamVideoCfg::operator=(const CamVideoCfg& other) = default;
CamVideoCfg::~CamVideoCfg() = default;

void CamVideoCfg::setRegulator(const boost::shared_ptr<CamVideoPrmsRegulator>& regulator)
{
    _pRegulator = regulator;
}

boost::shared_ptr<CamVideoPrmsRegulator> CamVideoCfg::getRegulator() const
{
    return _pRegulator;
}

bool CamVideoCfg::isRegulatorSet() const
{
    return static_cast<bool>(_pRegulator);
}

void CamVideoCfg::applyToCamera(IEEE1394Camera& camera) const
{
    bool offsetDiffers = false;
    bool sizeDiffers = false;
    if (_roiOffset) {
        int left = 0, top = 0;
        camera.getPos(left, top);
        offsetDiffers = static_cast<unsigned long>(left) != _roiOffset->x ||
                        static_cast<unsigned long>(top) != _roiOffset->y;
    }
    if (_roiSz) {
        int width = 0, height = 0;
        camera.getSize(width, height);
        sizeDiffers = static_cast<unsigned long>(width) != _roiSz->x ||
                      static_cast<unsigned long>(height) != _roiSz->y;
    }
    // When both differ, one call sets them together, so the camera is not asked for the new offset
    // with the old size. Going from 640x480 at 0,0 to 320x240 at 16,8 takes setRoi; a new offset
    // alone takes setPos.
    if (offsetDiffers && sizeDiffers)
        camera.setRoi(int(_roiOffset->x), int(_roiOffset->y), int(_roiSz->x), int(_roiSz->y));
    else if (offsetDiffers)
        camera.setPos(int(_roiOffset->x), int(_roiOffset->y));
    else if (sizeDiffers)
        camera.setSize(int(_roiSz->x), int(_roiSz->y));

    if (_nPacketSz && static_cast<unsigned long>(camera.getNbBytesPerPacket()) != *_nPacketSz)
        camera.setNbBytesPerPacket(int(*_nPacketSz));

    // Copies of this configuration hold the same regulator, so applying one copy rebinds and
    // resets it for the others as well. If setCamera raises, the regulation state is not reset and
    // the on-the-fly settings are not written.
    if (_pRegulator) {
        _pRegulator->setCamera(camera.getUniqueId());
        _pRegulator->reset();
    }
    CamVideoCfgOnTheFly::applyToCamera(camera);
}

// Returns at the first difference that calls for a stop. Shutter, gain, the frame rate value, auto
// exposure, strobe polarity and strobe delay are not looked at, so a change in these alone answers
// false.
bool CamVideoCfg::requestAcqStop(IEEE1394Camera& camera) const
{
    if (_roiOffset) {
        int left = 0, top = 0;
        camera.getPos(left, top);
        if (static_cast<unsigned long>(left) != _roiOffset->x ||
            static_cast<unsigned long>(top) != _roiOffset->y)
            return true;
    }
    if (_roiSz) {
        int width = 0, height = 0;
        camera.getSize(width, height);
        if (static_cast<unsigned long>(width) != _roiSz->x ||
            static_cast<unsigned long>(height) != _roiSz->y)
            return true;
    }
    if (_nPacketSz && static_cast<unsigned long>(camera.getNbBytesPerPacket()) != *_nPacketSz)
        return true;
    // The ignored test has to come first: getTrigStatus answers TS_Triggered for an unset status,
    // and a free-running camera would then seem to need a stop.
    if (!isTrigStatusIgnored() &&
        camera.isTriggerTurnedOn() != (getTrigStatus() == TS_Triggered))
        return true;
    if (!isBrightnessIgnored() && camera.getBrightness() != getBrightness()) return true;
    if (!isFrameRateActivationIgnored() && camera.isFrameRateFeatureAvailable() &&
        camera.isFrameRateFeatureEnabled() != isFrameRateEnabled())
        return true;
    const unsigned long nbPorts = camera.getNbStrobeOutputPorts();
    for (unsigned long i = 0; i < nbPorts && i < static_cast<unsigned long>(NbStrobes); ++i) {
        const int id = static_cast<int>(i);
        if (isStrobeStatusIgnored(id)) continue;
        const unsigned long port = camera.getStrobeOutputPortId(i);
        const bool on = getStrobeStatus(id) == SS_On;
        if (camera.isStrobeOutputEnabled(port) != on) return true;
        if (on && camera.getStrobeOutputDuration(port) != getStrobeDuration(id)) return true;
    }
    return false;
}

template <class Archive>
void CamVideoCfg::serialize(Archive& archive, const unsigned int)
{
    using boost::serialization::make_nvp;
    archive& make_nvp("CamVideoCfgOnTheFly",
                      boost::serialization::base_object<CamVideoCfgOnTheFly>(*this));
    archive& make_nvp("roiOffset", _roiOffset);
    archive& make_nvp("roiSz", _roiSz);
    archive& make_nvp("nPacketSz", _nPacketSz);
    if constexpr (Archive::is_loading::value) {
        // The shared pointer owns the regulator as soon as it holds it, even
        // when the read fails after that (on the element's end tag).
        try {
            archive >> make_nvp("Regulator", _pRegulator);
        } catch (...) {
            // If the read failed after the pointer was filled, leaving the regulator in the list
            // would delete it twice. If it failed earlier, _pRegulator still has its old value,
            // which matches no new entry, so the new regulator stays listed and is deleted with
            // the list.
            RegulatorsInLoad::of(archive).adopted(_pRegulator.get());
            throw;
        }
        RegulatorsInLoad::of(archive).adopted(_pRegulator.get());
    } else {
        archive << make_nvp("Regulator", _pRegulator);
    }
}

// ---- RegulatorsInLoad ----

RegulatorsInLoad::~RegulatorsInLoad()
{
    for (CamVideoPrmsRegulator* regulator : _created) delete regulator;
}

void RegulatorsInLoad::created(CamVideoPrmsRegulator* regulator)
{
    // Ownership passes in either case: the regulator ends up in the list, or is deleted here if
    // the list cannot grow. The caller must not delete it after an exception.
    try {
        _created.push_back(regulator);
    } catch (...) {
        delete regulator;
        throw;
    }
}

void RegulatorsInLoad::adopted(const CamVideoPrmsRegulator* regulator)
{
    // A pointer that is not listed changes nothing, as when a second configuration in the same
    // archive shares a regulator that the first one already took over.
    for (auto it = _created.begin(); it != _created.end(); ++it) {
        if (*it != regulator) continue;
        _created.erase(it);
        return;
    }
}

void* RegulatorsInLoad::key()
{
    static char key;
    return &key;
}

// The serialize templates are defined in this source file, so other sources link against the
// instantiations made here. Another archive type needs its line in the macro, and another class
// its call below.
#define GRABMASTER_INSTANTIATE(Class)                                                     \
    template void Class::serialize(boost::archive::xml_oarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::xml_iarchive&, const unsigned int);   \
    template void Class::serialize(boost::archive::binary_oarchive&, const unsigned int); \
    template void Class::serialize(boost::archive::binary_iarchive&, const unsigned int);

GRABMASTER_INSTANTIATE(RoiOffset)
GRABMASTER_INSTANTIATE(RoiSize)
GRABMASTER_INSTANTIATE(CamVideoCfgOnTheFly)
GRABMASTER_INSTANTIATE(CamVideoCfg)

}  // namespace grabMaster

// Registers the classes with the archive types included above, so that objects saved through a
// base pointer are restored as their real class.
BOOST_CLASS_EXPORT_IMPLEMENT(grabMaster::CamVideoCfgOnTheFly)
BOOST_CLASS_EXPORT_IMPLEMENT(grabMaster::CamVideoCfg)
