/*
 * Holds, compares, prints and archives the scale-bar calibration values, and derives file names
 * and choice lists from scale-bar stems. The twelve fields fall into three disjoint groups, each
 * with one copy helper and one differs helper; setFrom() and diffFrom() work group by group, while
 * copy() and differs() take all three. toString(), fromString() and serialize() go through the
 * fields in the same order, with serialize() leaving out or replacing some according to the
 * archive version. The name and list functions work on strings alone and open no file.
 */
#include "settings/StereoCalibSettings.h"

#include <boost/format.hpp>

#include <algorithm>

#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

namespace {

// These two suffixes build the file names, pair the files in handleSbList() and cut the stems out
// of version 1 archives, so changing one also changes which existing files and archives are
// matched.
const char* const s_horizSuffix = "-horiz.sb";
const char* const s_45degSuffix = "-45deg.sb";
const char* const s_trajectoryStem = "trajectorySB";
const char* const s_small = "Small";
const char* const s_middle = "Middle";
const char* const s_full = "Full";
const char* const s_txtExtension = ".txt";

}  // namespace

// _sbName is not in the list and starts as an empty string. The three counts are 16-bit, so no
// value above 65535 fits.
StereoCalibSettings::StereoCalibSettings()
    : _estimateOpticalCenters(true),
      _xySbDetectionCount(1500),
      _zSbDetectionCount(1500),
      _maxTryCount(10000),
      _epipolarRmsThreshold(0.04),
      _metricRmsThreshold(0.1),
      _epipolarWeight(0.025),
      _metricWeight(0.1),
      _bAllowFreeCalib(false),
      _bAllowTrajectoryChoice(false),
      _sTrajectoryFullPath("trajectoryK7")
{
}

StereoCalibSettings::~StereoCalibSettings() = default;

std::string StereoCalibSettings::toString() const
{
    // With _sbName "SB1" and the constructor's other values this gives "1 1500 1500 10000
    // SB1;0.04000 0.10000 0.02500 0.10000 0 0 trajectoryK7;". Each of the two texts is closed by a
    // semicolon, and the reals are rounded to five decimals, so 0.123456 is written as 0.12346.
    return (boost::format(
                "%1$d %2$d %3$d %4$d %5$s;%6$.5f %7$.5f %8$.5f %9$.5f %10$d %11$d %12$s;") %
            _estimateOpticalCenters % _xySbDetectionCount % _zSbDetectionCount % _maxTryCount %
            _sbName % _epipolarRmsThreshold % _metricRmsThreshold % _epipolarWeight %
            _metricWeight % _bAllowFreeCalib % _bAllowTrajectoryChoice % _sTrajectoryFullPath)
        .str();
}

void StereoCalibSettings::fromString(const std::string& str)
{
    TextReader in(str);
    // The reads must follow the field order of toString(). The && chain stops at the first field
    // that cannot be read, and atEnd() makes leftover text count as a failure too.
    if (in.readFlag(_estimateOpticalCenters) && in.readShort(_xySbDetectionCount) &&
        in.readShort(_zSbDetectionCount) && in.readShort(_maxTryCount) && in.readText(_sbName) &&
        in.readReal(_epipolarRmsThreshold) && in.readReal(_metricRmsThreshold) &&
        in.readReal(_epipolarWeight) && in.readReal(_metricWeight) &&
        in.readFlag(_bAllowFreeCalib) && in.readFlag(_bAllowTrajectoryChoice) &&
        in.readText(_sTrajectoryFullPath) && in.atEnd())
        return;
    throwNotRecognized("StereoCalibSettings", str);
}

// A new field belongs in exactly one of the three copy helpers and in the differs helper of the
// same group; otherwise a copy and a later comparison would disagree.
void StereoCalibSettings::copyCommon(const StereoCalibSettings& o)
{
    _estimateOpticalCenters = o._estimateOpticalCenters;
    _sbName = o._sbName;
    _bAllowFreeCalib = o._bAllowFreeCalib;
    _bAllowTrajectoryChoice = o._bAllowTrajectoryChoice;
    _sTrajectoryFullPath = o._sTrajectoryFullPath;
}

void StereoCalibSettings::copyHardware(const StereoCalibSettings& o)
{
    _xySbDetectionCount = o._xySbDetectionCount;
    _zSbDetectionCount = o._zSbDetectionCount;
    _maxTryCount = o._maxTryCount;
}

void StereoCalibSettings::copyCompensation(const StereoCalibSettings& o)
{
    _epipolarRmsThreshold = o._epipolarRmsThreshold;
    _metricRmsThreshold = o._metricRmsThreshold;
    _epipolarWeight = o._epipolarWeight;
    _metricWeight = o._metricWeight;
}

bool StereoCalibSettings::differsCommon(const StereoCalibSettings& o) const
{
    return _estimateOpticalCenters != o._estimateOpticalCenters || _sbName != o._sbName ||
           _bAllowFreeCalib != o._bAllowFreeCalib ||
           _bAllowTrajectoryChoice != o._bAllowTrajectoryChoice ||
           _sTrajectoryFullPath != o._sTrajectoryFullPath;
}

bool StereoCalibSettings::differsHardware(const StereoCalibSettings& o) const
{
    // One test per count: joined by ||, g++ compares the three as one word
    // that takes in the flag and the padding byte before them (masked off,
    // but a read of uninitialised bytes to memory checkers).
    bool differ = _xySbDetectionCount != o._xySbDetectionCount;
    differ |= _zSbDetectionCount != o._zSbDetectionCount;
    differ |= _maxTryCount != o._maxTryCount;
    return differ;
}

bool StereoCalibSettings::differsCompensation(const StereoCalibSettings& o) const
{
    // The doubles are compared exactly, without a tolerance, so a value that lost digits in
    // toString() counts as different after it is read back.
    return _epipolarRmsThreshold != o._epipolarRmsThreshold ||
           _metricRmsThreshold != o._metricRmsThreshold || _epipolarWeight != o._epipolarWeight ||
           _metricWeight != o._metricWeight;
}

void StereoCalibSettings::setFrom(const Settings* other, bool common, bool hardware,
                                  bool compensation)
{
    // The cast comes before the first assignment, and the flags are independent: with all three
    // false nothing is copied.
    const StereoCalibSettings& o = sameClass<StereoCalibSettings>(other, "StereoCalibSettings");
    if (common) copyCommon(o);
    if (hardware) copyHardware(o);
    if (compensation) copyCompensation(o);
}

void StereoCalibSettings::diffFrom(const Settings* other, bool& common, bool& hardware,
                                   bool& compensation) const
{
    const StereoCalibSettings* o = ofClass<StereoCalibSettings>(other);
    // A null result from ofClass() reports all three groups as different, and the short-circuit
    // keeps the null pointer from being dereferenced.
    common = !o || differsCommon(*o);
    hardware = !o || differsHardware(*o);
    compensation = !o || differsCompensation(*o);
}

void StereoCalibSettings::copy(const Settings& other)
{
    const StereoCalibSettings& o = sameClass<StereoCalibSettings>(&other, "StereoCalibSettings");
    copyCommon(o);
    copyHardware(o);
    copyCompensation(o);
}

bool StereoCalibSettings::differs(const Settings& other) const
{
    const StereoCalibSettings* o = ofClass<StereoCalibSettings>(&other);
    return !o || differsCommon(*o) || differsHardware(*o) || differsCompensation(*o);
}

std::string StereoCalibSettings::buildXYName() const
{
    return buildXYName(_sbName);
}

std::string StereoCalibSettings::buildZName() const
{
    return buildZName(_sbName);
}

std::string StereoCalibSettings::buildXYName(std::string sbName)
{
    return sbName + s_horizSuffix;
}

std::string StereoCalibSettings::buildZName(std::string sbName)
{
    return sbName + s_45degSuffix;
}

std::string StereoCalibSettings::buildTrajectoryName(int size) const
{
    // Both separator styles are accepted, and the last one is kept in the directory part:
    // "bars/SB1" with size 2 gives "bars/trajectorySBMiddle.txt". Without a separator the result
    // is a bare file name.
    const std::size_t sep = _sbName.find_last_of("/\\");
    std::string name = sep == std::string::npos ? std::string() : _sbName.substr(0, sep + 1);
    name += s_trajectoryStem;
    name += size == 1 ? s_small : size == 2 ? s_middle : s_full;
    name += s_txtExtension;
    return name;
}

std::vector<std::string> StereoCalibSettings::handleSbList(std::vector<std::string>& files)
{
    // These marks must stay the beginnings of the two suffixes above, since the partner's name is
    // built from the full suffix.
    const std::string horiz = "-horiz";
    const std::string deg45 = "-45deg";
    std::vector<std::string> result;
    while (!files.empty()) {
        // Copied rather than referenced, because the erase calls below move or destroy the
        // elements of the vector.
        const std::string name = files.front();
        std::size_t mark = name.find(horiz);
        bool horizFound = mark != std::string::npos;
        if (!horizFound) mark = name.find(deg45);
        if (mark != std::string::npos) {
            const std::string stem = name.substr(0, mark);
            const std::string partner = stem + (horizFound ? s_45degSuffix : s_horizSuffix);
            // The search starts after the front entry and needs an exact match. For "a-horiz.sb",
            // "b-horiz.sb", "a-45deg.sb" the first entry finds the third, which is removed so that
            // it cannot pair again, and "a" is returned; "b-horiz.sb" has no partner and is
            // dropped.
            auto it = std::find(files.begin() + 1, files.end(), partner);
            if (it != files.end()) {
                files.erase(it);
                result.push_back(stem);
            }
        }
        // Removes the front entry whether or not it was paired, so each pass shortens the list and
        // the loop ends.
        files.erase(files.begin());
    }
    return result;
}

std::vector<std::string> StereoCalibSettings::handleSbList(std::vector<std::string>& files,
                                                           std::string /*folder*/,
                                                           std::vector<std::string>& /*list*/)
{
    return handleSbList(files);
}

std::vector<std::string> StereoCalibSettings::handleTjList(std::vector<std::string>& files)
{
    std::vector<std::string> result;
    for (const std::string& name : files) {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string stem = name.substr(0, dot);
        // Each repeat of a stem toggles its presence: "t1.txt", "t2.txt", "t1.sb" add t1, add t2,
        // then remove t1, leaving t2. Only the last extension is cut, so "a.b.txt" has the stem
        // "a.b", and names without a dot are ignored.
        auto it = std::find(result.begin(), result.end(), stem);
        if (it != result.end())
            result.erase(it);
        else
            result.push_back(stem);
    }
    result.emplace_back();
    return result;
}

template <class Archive>
void StereoCalibSettings::serialize(Archive& ar, unsigned int version)
{
    // The order of the items is the archive layout: moving one would make existing binary archives
    // load into the wrong fields.
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _estimateOpticalCenters);
    PREFSTORE_ITEM(ar, _xySbDetectionCount);
    PREFSTORE_ITEM(ar, _zSbDetectionCount);
    PREFSTORE_ITEM(ar, _maxTryCount);
    // Versions other than 1 hold the stem itself. The version 1 branch exists for loading only,
    // and when its two stems differ _sbName keeps the value it had before.
    if (version != 1) {
        PREFSTORE_ITEM(ar, _sbName);
    } else if (Archive::is_loading::value) {
        // Version 1 kept the two file names; the stem is taken when they agree.
        std::string xyName;
        std::string zName;
        PREFSTORE_ITEM(ar, xyName);
        PREFSTORE_ITEM(ar, zName);
        xyName.erase(xyName.find(s_horizSuffix));
        zName.erase(zName.find(s_45degSuffix));
        if (xyName == zName) _sbName = xyName;
    }
    PREFSTORE_ITEM(ar, _epipolarRmsThreshold);
    PREFSTORE_ITEM(ar, _metricRmsThreshold);
    PREFSTORE_ITEM(ar, _epipolarWeight);
    PREFSTORE_ITEM(ar, _metricWeight);
    // Loading an archive older than version 3 leaves these three fields as they were, which in a
    // new object means the constructor's values.
    if (version >= 3) {
        PREFSTORE_ITEM(ar, _bAllowFreeCalib);
        PREFSTORE_ITEM(ar, _bAllowTrajectoryChoice);
        PREFSTORE_ITEM(ar, _sTrajectoryFullPath);
    }
}

PREFSTORE_ARCHIVE_BODY(StereoCalibSettings)
