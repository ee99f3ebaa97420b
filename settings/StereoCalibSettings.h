#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/Settings.h"

// Field calibration of the stereo head with a scale bar shown horizontally and
// at 45 degrees: detection counts, the scale bar, thresholds and weights, and
// the trajectory. Also names the scale-bar files and builds the choice lists.
//
// Categories: common = _estimateOpticalCenters, _sbName, _bAllowFreeCalib,
// _bAllowTrajectoryChoice, _sTrajectoryFullPath; hardware = the three counts;
// compensation = the two thresholds and the two weights.
class StereoCalibSettings : public Settings {
public:
    StereoCalibSettings();
    StereoCalibSettings(const StereoCalibSettings& other) = default;
    StereoCalibSettings& operator=(const StereoCalibSettings& other) = default;
    ~StereoCalibSettings() override;

    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    // Files of the horizontal and of the 45-degree position of a scale bar.
    std::string buildXYName() const;
    std::string buildZName() const;
    static std::string buildXYName(std::string sbName);
    static std::string buildZName(std::string sbName);
    // Trajectory file beside the scale bar: 1 small, 2 middle, other full.
    std::string buildTrajectoryName(int size) const;
    // Scale bars whose two files are both in `files`; empties `files`.
    static std::vector<std::string> handleSbList(std::vector<std::string>& files);
    // The settings store's form: the listed folder and its caller's list are
    // taken as they are and left unchanged.
    static std::vector<std::string> handleSbList(std::vector<std::string>& files,
                                                 std::string folder,
                                                 std::vector<std::string>& list);
    // Stems of `files` that occur an odd number of times, then one empty name.
    static std::vector<std::string> handleTjList(std::vector<std::string>& files);

    bool _estimateOpticalCenters;
    std::uint16_t _xySbDetectionCount;
    std::uint16_t _zSbDetectionCount;
    std::uint16_t _maxTryCount;
    std::string _sbName;  // stem of the scale bar's two files
    double _epipolarRmsThreshold;
    double _metricRmsThreshold;
    double _epipolarWeight;
    double _metricWeight;
    bool _bAllowFreeCalib;
    bool _bAllowTrajectoryChoice;
    std::string _sTrajectoryFullPath;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    void copyCommon(const StereoCalibSettings& o);
    void copyHardware(const StereoCalibSettings& o);
    void copyCompensation(const StereoCalibSettings& o);
    bool differsCommon(const StereoCalibSettings& o) const;
    bool differsHardware(const StereoCalibSettings& o) const;
    bool differsCompensation(const StereoCalibSettings& o) const;
};
