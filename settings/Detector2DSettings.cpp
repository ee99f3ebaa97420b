/*
 * Holds the 2D detection values and moves them between objects, a one-line text and a versioned
 * archive. copyCommon and differsCommon cover the common group; the other methods add
 * _pairingThreshold and, for whole-object copies and comparisons, _binLabelEncoding. The archive
 * code also steps over two values that old versions stored and the class no longer keeps.
 */
#include "settings/Detector2DSettings.h"

#include <boost/format.hpp>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

Detector2DSettings::Detector2DSettings()
    : _binaryThreshold(30.0),
      _maxBlobArea(300),
      _minBlobArea(5),
      _BWRatio(0.4),
      _AspectRatio(0.4),
      _binLabelEncoding(1),
      _maxBlobCount(50),
      _useGaussModel(true),
      _eGaussModelType(1),
      _pairingThreshold(0.2),
      _bCorrectResiduals(true)
{
}

Detector2DSettings::~Detector2DSettings() = default;

std::string Detector2DSettings::toString() const
{
    // _eGaussModelType comes last here, unlike in the archive, and fromString expects it there.
    // Reals keep five decimals, so 0.123456 is written as 0.12346 and an object rebuilt from the
    // text can compare as different.
    return (boost::format("%1$.5f %2$d %3$d %4$.5f %5$.5f %6$d %7$d %8$d %9$.5f %10$d %11$d") %
            _binaryThreshold % _maxBlobArea % _minBlobArea % _BWRatio % _AspectRatio %
            _binLabelEncoding % _maxBlobCount % _useGaussModel % _pairingThreshold %
            _bCorrectResiduals % _eGaussModelType)
        .str();
}

void Detector2DSettings::fromString(const std::string& str)
{
    TextReader in(str);
    // Fields are filled as the text is read, so a failure part way leaves the earlier ones changed
    // when the exception is thrown.
    if (in.readReal(_binaryThreshold) && in.readUnsigned(_maxBlobArea) &&
        in.readUnsigned(_minBlobArea) && in.readReal(_BWRatio) && in.readReal(_AspectRatio) &&
        in.readSigned(_binLabelEncoding) && in.readUnsigned(_maxBlobCount) &&
        in.readFlag(_useGaussModel) && in.readReal(_pairingThreshold) &&
        in.readFlag(_bCorrectResiduals) && in.readUnsignedPattern(_eGaussModelType) && in.atEnd())
        return;
    throwNotRecognized("Detector2DSettings", str);
}

void Detector2DSettings::copyCommon(const Detector2DSettings& o)
{
    _binaryThreshold = o._binaryThreshold;
    _maxBlobArea = o._maxBlobArea;
    _minBlobArea = o._minBlobArea;
    _BWRatio = o._BWRatio;
    _AspectRatio = o._AspectRatio;
    _maxBlobCount = o._maxBlobCount;
    _useGaussModel = o._useGaussModel;
    _eGaussModelType = o._eGaussModelType;
    _bCorrectResiduals = o._bCorrectResiduals;
}

bool Detector2DSettings::differsCommon(const Detector2DSettings& o) const
{
    return _binaryThreshold != o._binaryThreshold || _maxBlobArea != o._maxBlobArea ||
           _minBlobArea != o._minBlobArea || _BWRatio != o._BWRatio ||
           _AspectRatio != o._AspectRatio || _maxBlobCount != o._maxBlobCount ||
           _useGaussModel != o._useGaussModel || _eGaussModelType != o._eGaussModelType ||
           _bCorrectResiduals != o._bCorrectResiduals;
}

void Detector2DSettings::setFrom(const Settings* other, bool common, bool, bool compensation)
{
    // The unnamed hardware flag selects nothing, since no field belongs to that category.
    const Detector2DSettings& o = sameClass<Detector2DSettings>(other, "Detector2DSettings");
    if (common) copyCommon(o);
    if (compensation) _pairingThreshold = o._pairingThreshold;
}

void Detector2DSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                  bool& compensation) const
{
    const Detector2DSettings* o = ofClass<Detector2DSettings>(other);
    common = !o || differsCommon(*o);
    // Set only when there is no object of this class to compare with.
    hardware = !o;
    compensation = !o || _pairingThreshold != o->_pairingThreshold;
}

void Detector2DSettings::copy(const Settings& other)
{
    const Detector2DSettings& o = sameClass<Detector2DSettings>(&other, "Detector2DSettings");
    copyCommon(o);
    _pairingThreshold = o._pairingThreshold;
    _binLabelEncoding = o._binLabelEncoding;
}

bool Detector2DSettings::differs(const Settings& other) const
{
    // Stricter than diffFrom: two objects that differ only in _binLabelEncoding, 1 against 0, are
    // different here although diffFrom clears all three flags.
    const Detector2DSettings* o = ofClass<Detector2DSettings>(&other);
    return !o || differsCommon(*o) || _pairingThreshold != o->_pairingThreshold ||
           _binLabelEncoding != o->_binLabelEncoding;
}

template <class Archive>
void Detector2DSettings::serialize(Archive& ar, unsigned int version)
{
    // The obsolete items exist only when loading version 1 or earlier; saving never writes them.
    const bool old = Archive::is_loading::value && version <= 1;
    PREFSTORE_BASE_ITEM(ar);
    // Read into a local and dropped. Without this read the flag would be taken for the start of
    // _binaryThreshold, and every later item would be shifted.
    if (old) {
        bool bOldRevertCamera = false;
        PREFSTORE_ITEM(ar, bOldRevertCamera);
    }
    PREFSTORE_ITEM(ar, _binaryThreshold);
    PREFSTORE_ITEM(ar, _maxBlobArea);
    PREFSTORE_ITEM(ar, _minBlobArea);
    PREFSTORE_ITEM(ar, _BWRatio);
    PREFSTORE_ITEM(ar, _AspectRatio);
    PREFSTORE_ITEM(ar, _binLabelEncoding);
    PREFSTORE_ITEM(ar, _maxBlobCount);
    PREFSTORE_ITEM(ar, _useGaussModel);
    if (old) {
        double fOldBlurringFactor = 0.0;
        PREFSTORE_ITEM(ar, fOldBlurringFactor);
    }
    // Version 2 holds _bCorrectResiduals but not this field, so the two need separate tests; a
    // newly constructed object then keeps model type 1.
    if (version >= 3) PREFSTORE_ITEM(ar, _eGaussModelType);
    PREFSTORE_ITEM(ar, _pairingThreshold);
    if (version >= 2) PREFSTORE_ITEM(ar, _bCorrectResiduals);
}

PREFSTORE_ARCHIVE_BODY(Detector2DSettings)
