#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"

class IImage;

namespace log4cplus {
class Logger;
}

// Loggers "CamVideoPrmsRegulator.ledRegulator.summary" (one or two lines per
// step) and "CamVideoPrmsRegulator.ledRegulator.details" (one
// semicolon-separated line per step).
extern log4cplus::Logger g_ledRegulatorSummaryLogger;
extern log4cplus::Logger g_ledRegulatorDetailsLogger;

// Steers a camera's shutter until the mean of the brightest grey levels of
// the lit targets in its images is within a tolerance of an expected level.
// The first step sets the initial shutter and gain; the gain then stays.
class LedRegulator : public grabMaster::CamVideoPrmsRegulator {
public:
    LedRegulator();
    // A copy starts without interest points; an assigned regulator keeps its
    // own.
    LedRegulator(const LedRegulator& other);
    LedRegulator& operator=(const LedRegulator& other);
    ~LedRegulator() override;

    void setExpectedMeanGL(double level) { _fExpectedMeanGL = level; }
    double getExpectedMeanGL() const { return _fExpectedMeanGL; }
    // Half-width of the accepted band around the expected level.
    void setExpectedGreyLevelTolerance(double tolerance) { _fExpGLTolerance = tolerance; }
    double getExpectedGreyLevelTolerance() const { return _fExpGLTolerance; }
    void setInitShutter(unsigned short shutter) { _nInitShutter = shutter; }
    unsigned short getInitShutter() const { return _nInitShutter; }
    // The first step takes the camera's default gain, or `gain`.
    void setInitGain(bool useCamDefaultGain, unsigned short gain)
    {
        _bUseCamDefaultGainAsInit = useCamDefaultGain;
        _nInitGain = gain;
    }
    unsigned short getInitGain() const { return _nInitGain; }
    bool isCamDefaultGainUsedAsInit() const { return _bUseCamDefaultGainAsInit; }

    // Centres of the targets of the last measured image.
    const std::vector<std::pair<double, double>>& getInterestPts() const { return _interestPts; }
    // Last measured level; negative before the first measurement.
    double getMeasuredMeanGL() const { return _fMeasuredMeanGL; }
    unsigned int getNbTargets() const { return _nbTargets; }

    grabMaster::RegulationResult updateVideoPrms(const ImageSample& sample, unsigned long& shutter,
                                                 long& gain) override;
    void logRegStatus() override;
    // The column header of the detail log.
    static void logDetailsHeader();

    // Instantiated for the boost XML and binary archives.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

protected:
    // Mean over the targets found of each one's largest grey level.
    void computeMeanGreyLevel(IImage* image);

private:
    double _fExpectedMeanGL = 180.0;
    std::uint16_t _nInitShutter = 0;
    std::uint16_t _nInitGain = 0;
    bool _bUseCamDefaultGainAsInit = true;
    double _fExpGLTolerance = 5.0;
    double _fMeasuredMeanGL = -1.0;
    unsigned int _nbTargets = 0;
    unsigned long _nCurShutter = 0;
    unsigned long _nExpShutter = 0;
    std::vector<std::pair<double, double>> _interestPts;
};
