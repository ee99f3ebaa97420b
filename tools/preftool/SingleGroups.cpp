#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/core/demangle.hpp>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/LangSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/UserSettings.h"
#include "tools/preftool/MainFlow.h"
#include "tools/preftool/PrefToolLogger.h"
#include "tools/preftool/Processors.h"

namespace preftool {

namespace {

// True (after printing the error) when both options of an exclusive pair are
// given.
bool bothOf(const po::variables_map& vm, const char* a, const char* b)
{
    if (!(given(vm, a) && given(vm, b))) return false;
    printError(std::string("Only one among ") + a + " and " + b + " is allowed\n");
    return true;
}

// A switch pair sets its field only when one of the two is given.
void applySwitchPair(const po::variables_map& vm, const char* on, const char* off, bool& field)
{
    if (given(vm, on)) field = true;
    if (given(vm, off)) field = false;
}

bool oneOf(const std::string& value, std::initializer_list<const char*> values)
{
    for (const char* v : values)
        if (value == v) return true;
    return false;
}

// The run of one settings object of class T: read it (or start from the
// defaults), check the options, apply them, write it. `edit` checks and
// applies the group's options and answers false after printing its error.
template <class T, class Edit>
bool processSingle(const po::variables_map& vm, const char* logText, Edit edit)
{
    LOG4CPLUS_INFO(localLogger(), logText);
    std::string outputFile;
    int outputType = -1;
    if (!checkMainOptions(vm) || !getOutputFile(vm, outputFile, outputType)) return false;
    std::unique_ptr<Settings> settings;
    if (given(vm, "Infile")) {
        const int inputType = typeCode(text(vm, "Intype"));
        if (inputType < 0) {
            printError("Incorrect input file type\n");
            return false;
        }
        settings = loadSettings(text(vm, "Infile"), inputType);
    } else {
        settings = std::make_unique<T>();
    }
    if (!settings) return false;
    T* object = dynamic_cast<T*>(settings.get());
    if (!object) {
        const Settings& read = *settings;
        printError("Input file holds " + boost::core::demangle(typeid(read).name()) + ", not " +
                   boost::core::demangle(typeid(T).name()) + "\n");
        return false;
    }
    if (!edit(*object)) return false;
    return saveSettings(*object, outputFile, outputType);
}

bool noOptions(Settings&)
{
    return true;
}

}  // namespace

bool checkUser(const po::variables_map& vm)
{
    return processSingle<UserSettings>(vm, "checkUser ", noOptions);
}

bool checkOSP(const po::variables_map& vm)
{
    return processSingle<OisSettings>(vm, "checkOSP ", noOptions);
}

bool checkOmbrelOptions(const po::variables_map& vm)
{
    return processSingle<OisSettings>(vm, "checkOmbrelOptions ", [&vm](OisSettings& s) {
        if (given(vm, "LangAct") && !oneOf(text(vm, "LangAct"), {"EN", "FR", "DE", "RU"})) {
            printError("Incorrect language specified\n");
            return false;
        }
        if (bothOf(vm, "Launch", "NoLaunch") || bothOf(vm, "TipDB", "NoTipDB")) return false;
        if (given(vm, "Serial") && unsignedValue(vm, "Serial") > 8) {
            printError("Serial must be <= 8\n");
            return false;
        }
        if (given(vm, "Sensor") && unsignedValue(vm, "Sensor") > 7) {
            printError("Sensor Id must be <= 7\n");
            return false;
        }
        if (given(vm, "LangAct")) s._sLanguage = text(vm, "LangAct");
        applySwitchPair(vm, "Launch", "NoLaunch", s._bLaunchServer);
        applySwitchPair(vm, "TipDB", "NoTipDB", s._allowTipSelect);
        if (given(vm, "Serial")) s._nSerialPort = unsignedValue(vm, "Serial");
        if (given(vm, "Sensor"))
            s._nSensorId = static_cast<std::uint8_t>(unsignedValue(vm, "Sensor"));
        if (given(vm, "Server")) s._sServerAddress = text(vm, "Server");
        if (given(vm, "Port")) s._nCommPort = unsignedValue(vm, "Port");
        return true;
    });
}

bool checkLangOptions(const po::variables_map& vm)
{
    return processSingle<LangSettings>(vm, "checkLangOptions ", [&vm](LangSettings& s) {
        if (given(vm, "Language") && !oneOf(text(vm, "Language"), {"EN", "FR", "DE"})) {
            printError("Incorrect language specified\n");
            return false;
        }
        if (given(vm, "Language")) s._sLanguage = text(vm, "Language");
        if (given(vm, "LFilePath")) s._sDataPath = text(vm, "LFilePath");
        LOG4CPLUS_INFO(localLogger(), " LangOptions : " << s._sLanguage << " " << s._sDataPath);
        return true;
    });
}

bool checkStereoCalibOptions(const po::variables_map& vm)
{
    return processSingle<StereoCalibSettings>(
        vm, "checkStereoCalibOptions ", [&vm](StereoCalibSettings& s) {
            if (bothOf(vm, "SCOC", "SCNoOC")) return false;
            applySwitchPair(vm, "SCOC", "SCNoOC", s._estimateOpticalCenters);
            // The counts are 16-bit: the low bits of the value.
            if (given(vm, "SCXYCount"))
                s._xySbDetectionCount = static_cast<std::uint16_t>(unsignedValue(vm, "SCXYCount"));
            if (given(vm, "SCZCount"))
                s._zSbDetectionCount = static_cast<std::uint16_t>(unsignedValue(vm, "SCZCount"));
            if (given(vm, "SCResignCount"))
                s._maxTryCount = static_cast<std::uint16_t>(unsignedValue(vm, "SCResignCount"));
            if (given(vm, "SCBarName")) s._sbName = text(vm, "SCBarName");
            if (given(vm, "SCEpipolarRms"))
                s._epipolarRmsThreshold = doubleValue(vm, "SCEpipolarRms");
            if (given(vm, "SCMetricRms")) s._metricRmsThreshold = doubleValue(vm, "SCMetricRms");
            if (given(vm, "SCEpipolarWeight"))
                s._epipolarWeight = doubleValue(vm, "SCEpipolarWeight");
            if (given(vm, "SCMetricWeight")) s._metricWeight = doubleValue(vm, "SCMetricWeight");
            return true;
        });
}

bool check2DOptions(const po::variables_map& vm)
{
    return processSingle<Detector2DSettings>(vm, "check2DOptions ", [&vm](Detector2DSettings& s) {
        if (bothOf(vm, "Flip", "NoFlip") || bothOf(vm, "SubPixel", "NoSubPixel")) return false;
        applySwitchPair(vm, "SubPixel", "NoSubPixel", s._useGaussModel);
        if (given(vm, "Binary")) s._binaryThreshold = unsignedValue(vm, "Binary");
        if (given(vm, "BlobMax")) s._maxBlobArea = unsignedValue(vm, "BlobMax");
        if (given(vm, "BlobMin")) s._minBlobArea = unsignedValue(vm, "BlobMin");
        if (given(vm, "MaxBlobCount")) s._maxBlobCount = unsignedValue(vm, "MaxBlobCount");
        if (given(vm, "BWRatio")) s._BWRatio = doubleValue(vm, "BWRatio");
        if (given(vm, "AspectRatio")) s._AspectRatio = doubleValue(vm, "AspectRatio");
        if (given(vm, "PairingThreshold"))
            s._pairingThreshold = doubleValue(vm, "PairingThreshold");
        if (given(vm, "BinLabel")) {
            const std::string& label = text(vm, "BinLabel");
            if (label == "UChar") {
                s._binLabelEncoding = 0;
            } else if (label == "UShort") {
                s._binLabelEncoding = 1;
            } else {
                printError("BinLabel only accepts values \"UChar\" or \"UShort\"\n");
                return false;
            }
        }
        return true;
    });
}

bool checkRFOptions(const po::variables_map& vm)
{
    return processSingle<RFDetectorSettings>(vm, "checkRFOptions ", [&vm](RFDetectorSettings& s) {
        if (given(vm, "Rms")) s._csRmsThreshold = doubleValue(vm, "Rms");
        if (given(vm, "StaticCount")) s._acqCount = unsignedValue(vm, "StaticCount");
        if (given(vm, "ResignCount")) s._acqCountToResign = unsignedValue(vm, "ResignCount");
        return true;
    });
}

bool check3DOptions(const po::variables_map& vm)
{
    return processSingle<Detector3DSettings>(vm, "check3DOptions ", [&vm](Detector3DSettings& s) {
        if (given(vm, "NearPlane")) s._nearClippingPlane = unsignedValue(vm, "NearPlane");
        if (given(vm, "FarPlane")) s._farClippingPlane = unsignedValue(vm, "FarPlane");
        if (given(vm, "IdtfyDist")) s._IdentifyDistanceThreshold = doubleValue(vm, "IdtfyDist");
        if (given(vm, "PrlxThres")) s._parallaxThreshold = doubleValue(vm, "PrlxThres");
        return true;
    });
}

bool checkMonitorOptions(const po::variables_map& vm)
{
    return processSingle<OmbrelMonitorSettings>(
        vm, "checkMonitorOptions ", [&vm](OmbrelMonitorSettings& s) {
            if (bothOf(vm, "MSAMW", "MSFMW")) return false;
            applySwitchPair(vm, "MSAMW", "MSFMW", s._bAllowWarmingMeasure);
            const std::pair<const char*, std::int32_t*> ints[] = {
                {"MSSCLife", &s._maxStereoCalibLife}, {"MSAP", &s._tempAnalysisPeriod},
                {"MSCRD", &s._calibToRefTempDiff},    {"MSMinT", &s._minTemperature},
                {"MSMaxT", &s._maxTemperature},       {"MSRefRange", &s._referenceTemperatureRange},
            };
            for (const auto& [name, field] : ints)
                if (given(vm, name)) *field = intValue(vm, name);
            if (given(vm, "MSHighGrad"))
                s._fTemperatureHighGradientThreshold = doubleValue(vm, "MSHighGrad");
            if (given(vm, "MSLowGrad"))
                s._fTemperatureLowGradientThreshold = doubleValue(vm, "MSLowGrad");
            if (given(vm, "MSCompType")) {
                static const char* const modes[] = {"None", "Lzw", "PackBits", "Zip"};
                int mode = -1;
                for (int i = 0; i < 4; ++i)
                    if (text(vm, "MSCompType") == modes[i]) mode = i;
                if (mode < 0) {
                    printError("Incorrect MSCompType\n");
                    return false;
                }
                s._imageCompressionMode = mode;
            }
            return true;
        });
}

bool checkAllOptions(const po::variables_map& vm)
{
    LOG4CPLUS_INFO(localLogger(), "checkAllOptions ");
    std::string outputFile;
    int outputType = -1;
    if (!checkMainOptions(vm) || !getOutputFile(vm, outputFile, outputType)) return false;
    if (!given(vm, "Infile")) return false;
    const std::string inputFile = text(vm, "Infile");
    const int inputType = typeCode(text(vm, "Intype"));
    if (inputType < 0) {
        printError("Incorrect input file type\n");
        return false;
    }
    outputType = inputType;
    if (given(vm, "Outtype")) {
        outputType = typeCode(text(vm, "Outtype"));
        if (outputType < 0) {
            printError("Incorrect output file type\n");
            return false;
        }
    }
    const auto archiveOf = [](int type) {
        return type == 0 ? BINARY_ARCHIVE : type == 1 ? XML_ARCHIVE : TEXT_ARCHIVE;
    };
    try {
        // The whole input is read before the output is replaced, so the
        // input may be the output.
        std::vector<std::unique_ptr<Settings>> objects;
        {
            std::ifstream is(inputFile, std::ios::in | std::ios::binary);
            if (!is) throw std::runtime_error("cannot open " + inputFile);
            for (int i = 0; i < kAllOptionsCount; ++i) {
                Settings* loaded = nullptr;
                load(is, archiveOf(inputType), loaded);
                objects.emplace_back(loaded);
            }
        }
        // The archives go to memory first: an archive that meets a failing
        // file stream after an earlier one in it aborts the process.
        std::ostringstream bytes;
        for (const auto& object : objects) save(bytes, archiveOf(outputType), object.get());
        const std::string content = bytes.str();
        writeFileReplacing(outputFile, [&content](std::ostream& os) {
            os.write(content.data(), static_cast<std::streamsize>(content.size()));
        });
        return true;
    } catch (...) {
        LOG4CPLUS_ERROR(localLogger(),
                        "Logging settings from file : " << inputFile << " to file " << outputFile);
        return false;
    }
}

}  // namespace preftool
