/*
 * Holds the 3D detection values and moves them between objects, a one-line text and a versioned
 * archive. Every field belongs to exactly one of the three categories, so copy and differs are
 * simply setFrom and diffFrom applied to all categories. A new field must therefore join a
 * category in both of those methods, or whole-object copies and comparisons will miss it.
 */
#include "settings/Detector3DSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

Detector3DSettings::Detector3DSettings()
    : _probeAngleThreshold(80.0),
      _parallaxThreshold(0.5),
      _IdentifyDistanceThreshold(0.5),
      _nearClippingPlane(900),
      _farClippingPlane(3300),
      _bConstrainToClipPlanes(true)
{
}

Detector3DSettings::~Detector3DSettings() = default;

std::string Detector3DSettings::toString() const
{
    // A default object gives "80.00000 0.50000 0.50000 900 3300 1". Digits beyond the fifth
    // decimal are lost.
    return (boost::format("%1$.5f %2$.5f %3$.5f %4$d %5$d %6$d") % _probeAngleThreshold %
            _parallaxThreshold % _IdentifyDistanceThreshold % _nearClippingPlane %
            _farClippingPlane % _bConstrainToClipPlanes)
        .str();
}

void Detector3DSettings::fromString(const std::string& str)
{
    TextReader in(str);
    // atEnd makes a text with a seventh item fail like one with only five.
    if (in.readReal(_probeAngleThreshold) && in.readReal(_parallaxThreshold) &&
        in.readReal(_IdentifyDistanceThreshold) && in.readUnsigned(_nearClippingPlane) &&
        in.readUnsigned(_farClippingPlane) && in.readFlag(_bConstrainToClipPlanes) && in.atEnd())
        return;
    throwNotRecognized("Detector3DSettings", str);
}

void Detector3DSettings::setFrom(const Settings* other, bool common, bool hardware,
                                 bool compensation)
{
    const Detector3DSettings& o = sameClass<Detector3DSettings>(other, "Detector3DSettings");
    if (common) _probeAngleThreshold = o._probeAngleThreshold;
    // The clipping distances and the flag that goes with them move together, so the target does
    // not end up with a mix of both objects' clipping values.
    if (hardware) {
        _nearClippingPlane = o._nearClippingPlane;
        _farClippingPlane = o._farClippingPlane;
        _bConstrainToClipPlanes = o._bConstrainToClipPlanes;
    }
    if (compensation) {
        _parallaxThreshold = o._parallaxThreshold;
        _IdentifyDistanceThreshold = o._IdentifyDistanceThreshold;
    }
}

void Detector3DSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                  bool& compensation) const
{
    // Null here sets all three flags, which is also what makes differs return true for an object
    // of another class.
    const Detector3DSettings* o = ofClass<Detector3DSettings>(other);
    common = !o || _probeAngleThreshold != o->_probeAngleThreshold;
    hardware = !o || _nearClippingPlane != o->_nearClippingPlane ||
               _farClippingPlane != o->_farClippingPlane ||
               _bConstrainToClipPlanes != o->_bConstrainToClipPlanes;
    compensation = !o || _parallaxThreshold != o->_parallaxThreshold ||
                   _IdentifyDistanceThreshold != o->_IdentifyDistanceThreshold;
}

void Detector3DSettings::copy(const Settings& other)
{
    const Detector3DSettings& o = sameClass<Detector3DSettings>(&other, "Detector3DSettings");
    // The class name in the call switches off virtual dispatch, so an override of setFrom in a
    // derived class is not run from here.
    Detector3DSettings::setFrom(&o, true, true, true);
}

bool Detector3DSettings::differs(const Settings& other) const
{
    bool common = false, hardware = false, compensation = false;
    Detector3DSettings::diffFrom(&other, common, hardware, compensation);
    return common || hardware || compensation;
}

template <class Archive>
void Detector3DSettings::serialize(Archive& ar, unsigned int version)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _probeAngleThreshold);
    PREFSTORE_ITEM(ar, _parallaxThreshold);
    PREFSTORE_ITEM(ar, _IdentifyDistanceThreshold);
    // Version 1 stored one more angle at this place. It must be read to reach _nearClippingPlane,
    // and its value is dropped.
    if (Archive::is_loading::value && version <= 1) {
        double oldAngle = 0.0;
        PREFSTORE_ITEM(ar, oldAngle);
    }
    PREFSTORE_ITEM(ar, _nearClippingPlane);
    PREFSTORE_ITEM(ar, _farClippingPlane);
    // Older archives leave the flag as it was, which is true for a newly constructed object.
    if (version >= 3) PREFSTORE_ITEM(ar, _bConstrainToClipPlanes);
}

PREFSTORE_ARCHIVE_BODY(Detector3DSettings)
