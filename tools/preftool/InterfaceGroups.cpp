#include <functional>
#include <string>

#include "settings/SettingsInterface.h"
#include "tools/preftool/MainFlow.h"
#include "tools/preftool/Processors.h"

namespace preftool {

namespace {

using Format = SettingsInterface::ArchiveFormat;

bool contains(const std::string& name, const char* piece)
{
    return name.find(piece) != std::string::npos;
}

// A file of the common part by its name; the archive form of a type code
// decides which extension counts.
bool isCommonFile(const std::string& name)
{
    return contains(name, "Common.");
}
bool holdsCommonPart(const std::string& name, int type)
{
    return contains(name, type == 0 ? "Common.cfg" : "Common.xml");
}
Format formatOf(int type)
{
    return type == 0 ? SettingsInterface::BINARY_FORMAT : SettingsInterface::XML_FORMAT;
}

bool sameFormat(const po::variables_map& vm, const std::string& outputFile)
{
    if (given(vm, "Infile") && isCommonFile(text(vm, "Infile")) && !isCommonFile(outputFile)) {
        printError(
            "Input file and Output file are not same format. Outup file must be 'common.xxx' "
            "file.\n");
        return false;
    }
    return true;
}

// Readers and writers: (type code, file, interface); a code other than bin
// or xml prints the message and fails.
using Transfer = std::function<bool(int, const std::string&, SettingsInterface&)>;

Transfer transfer(const char* message,
                  std::function<void(int, const std::string&, SettingsInterface&)> act)
{
    return [message, act](int type, const std::string& file, SettingsInterface& si) {
        if (type != 0 && type != 1) {
            printError(message);
            return false;
        }
        act(type, file, si);
        return true;
    };
}

const Transfer readInputFile = transfer(
    "Incorrect input file type\n", [](int type, const std::string& file, SettingsInterface& si) {
        si.load(file, formatOf(type));
    });
const Transfer writeOutputFile = transfer(
    "Incorrect output file type\n", [](int type, const std::string& file, SettingsInterface& si) {
        si.save(file, formatOf(type));
    });
const Transfer readCommonOrHdwFile = transfer(
    "Incorrect input file type\n", [](int type, const std::string& file, SettingsInterface& si) {
        if (holdsCommonPart(file, type))
            si.loadCommonCfg(file, formatOf(type));
        else
            si.loadHdwCfg(file, formatOf(type));
    });
const Transfer writeCommonOrHdwFile = transfer(
    "Incorrect output file type\n", [](int type, const std::string& file, SettingsInterface& si) {
        if (holdsCommonPart(file, type))
            si.saveCommonCfg(file, formatOf(type));
        else
            si.saveHdwCfg(file, formatOf(type));
    });
const Transfer readHdwInputFile =
    transfer("readHdwInputFile : Incorrect input file type\n",
             [](int type, const std::string& file, SettingsInterface& si) {
                 si.loadHdwCfg(file, formatOf(type));
             });
const Transfer writeHdwOutputFile =
    transfer("writeHdwOutputFile : Incorrect output file type\n",
             [](int type, const std::string& file, SettingsInterface& si) {
                 si.saveHdwCfg(file, formatOf(type));
             });
const Transfer readCmnInputFile =
    transfer("readCmnInputFile : Incorrect input file type\n",
             [](int type, const std::string& file, SettingsInterface& si) {
                 si.loadCommonCfg(file, formatOf(type));
             });
const Transfer writeCmnOutputFile =
    transfer("writeCmnOutputFile : Incorrect output file type\n",
             [](int type, const std::string& file, SettingsInterface& si) {
                 si.saveCommonCfg(file, formatOf(type));
             });

// True (after printing the error) when both options of an Enable/Disable
// pair are given.
bool enableAndDisable(const po::variables_map& vm, const std::string& what)
{
    const std::string on = "Enable" + what, off = "Disable" + what;
    if (!(given(vm, on.c_str()) && given(vm, off.c_str()))) return false;
    printError("Only one among '" + on + "' and '" + off + "' is allowed\n");
    return true;
}

void applyEnableDisable(const po::variables_map& vm, const std::string& what, bool& field)
{
    if (given(vm, ("Enable" + what).c_str())) field = true;
    if (given(vm, ("Disable" + what).c_str())) field = false;
}

// The common procedure of the groups that edit one area (or none): read,
// check and apply (`edit`, false after its error), write.
bool processInterface(const po::variables_map& vm, const Transfer& read, const Transfer& write,
                      const std::function<bool(SettingsInterface&)>& edit)
{
    SettingsInterface si;
    std::string outputFile;
    int outputType = -1;
    if (!checkMainOptions(vm) || !getOutputFile(vm, outputFile, outputType)) return false;
    if (given(vm, "Infile")) {
        const int inputType = typeCode(text(vm, "Intype"));
        if (!sameFormat(vm, outputFile)) return false;
        if (!read(inputType, text(vm, "Infile"), si)) return false;
    }
    if (!edit(si)) return false;
    return write(outputType, outputFile, si);
}

}  // namespace

bool checkSettingsInterface(const po::variables_map& vm)
{
    SettingsInterface si;
    std::string outputFile;
    int outputType = -1;
    if (!checkMainOptions(vm) || !getOutputFile(vm, outputFile, outputType)) return false;
    if (!sameFormat(vm, outputFile)) return false;
    if (given(vm, "Infile")) {
        const std::string& in = text(vm, "Infile");
        const int inputType = typeCode(text(vm, "Intype"));
        if (inputType != 0 && inputType != 1) {
            printError("Incorrect input file type\n");
            return false;
        }
        if (holdsCommonPart(in, inputType))
            si.loadCommonCfg(in, formatOf(inputType));
        else
            si.loadHdwCfg(in, formatOf(inputType));
    }
    if (given(vm, "SILang")) {
        const std::string& lang = text(vm, "SILang");
        if (lang != "EN" && lang != "FR" && lang != "DE" && lang != "RU") {
            printError("Incorrect language specified\n");
            return false;
        }
    }
    if (given(vm, "SICom") && unsignedValue(vm, "SICom") > 8) {
        printError("Serial must be <= 8\n");
        return false;
    }
    if (given(vm, "SIUvCompActived") && given(vm, "SIUvCompDesactived")) {
        printError("Only one among 'SIUvCompActived' and 'SIUvCompDesactived' is allowed\n");
        return false;
    }

    const bool commonOutput = isCommonFile(outputFile);
    // Each parameter belongs to the common file but SIFarPlane.
    const std::pair<const char*, std::function<void()>> parameters[] = {
        {"SICRD",
         [&] {
             auto m = si.GetOmbrelMonitorSettings();
             m._calibToRefTempDiff = intValue(vm, "SICRD");
             si.SetOmbrelMonitorSettings(m);
         }},
        {"SIBinaryThreshold",
         [&] {
             auto d = si.GetDetector2DSettings();
             d._binaryThreshold = doubleValue(vm, "SIBinaryThreshold");
             si.SetDetector2DSettings(d);
         }},
        {"SIRefRange",
         [&] {
             auto m = si.GetOmbrelMonitorSettings();
             m._referenceTemperatureRange = intValue(vm, "SIRefRange");
             si.SetOmbrelMonitorSettings(m);
         }},
        {"SILang",
         [&] {
             auto o = si.GetOisSettings();
             o._sLanguage = text(vm, "SILang");
             si.SetOisSettings(o);
         }},
        {"SICom",
         [&] {
             auto o = si.GetOisSettings();
             o._nSerialPort = unsignedValue(vm, "SICom");
             si.SetOisSettings(o);
         }},
        {"SIFarPlane",
         [&] {
             auto d = si.GetDetector3DSettings();
             d._farClippingPlane = unsignedValue(vm, "SIFarPlane");
             si.SetDetector3DSettings(d);
         }},
        {"SISCBarName",
         [&] {
             auto s = si.GetStereoCalibSettings();
             s._sbName = text(vm, "SISCBarName");
             si.SetStereoCalibSettings(s);
         }},
    };
    for (const auto& [name, apply] : parameters) {
        if (!given(vm, name)) continue;
        const bool hardware = std::string(name) == "SIFarPlane";
        if (commonOutput != hardware) {
            apply();
        } else if (hardware) {
            printError(
                "Parameter 'SIFarPlane' is not defined in the Common file (output file is : '" +
                outputFile + "').\n");
        } else {
            printError(std::string("Parameter '") + name +
                       "' is defined in the Common file (output file is : '" + outputFile +
                       "').\n");
        }
    }

    if (outputType != 0 && outputType != 1) {
        printError("Incorrect output file type\n");
        return false;
    }
    const Format format = formatOf(outputType);
    const bool common = holdsCommonPart(outputFile, outputType);
    const bool on = given(vm, "SIUvCompActived"), off = given(vm, "SIUvCompDesactived");
    if (common) {
        if (on || off)
            si.saveCommonCfg(outputFile, on, format);
        else
            si.saveCommonCfg(outputFile, format);
    } else {
        if (on || off)
            si.saveHdwCfg(outputFile, on, format);
        else
            si.saveHdwCfg(outputFile, format);
    }
    return true;
}

bool checkSIFonctionnality(const po::variables_map& vm)
{
    return processInterface(
        vm, readCommonOrHdwFile, writeCommonOrHdwFile, [&vm](SettingsInterface& si) {
            for (const char* what :
                 {"TargetsPositions", "TargetsTracking", "PartAlignement", "OmbrelControl"})
                if (enableAndDisable(vm, what)) return false;
            auto f = si.GetFonctionalitySettings();
            applyEnableDisable(vm, "TargetsPositions", f._bTargetsPositions);
            applyEnableDisable(vm, "TargetsTracking", f._bTargetsTracking);
            applyEnableDisable(vm, "PartAlignement", f._bPartAlignement);
            applyEnableDisable(vm, "OmbrelControl", f._bOmbrelControl);
            si.SetFonctionalitySettings(f);
            return true;
        });
}

bool checkSITargetsTracking(const po::variables_map& vm)
{
    return processInterface(
        vm, readCommonOrHdwFile, writeCommonOrHdwFile, [&vm](SettingsInterface& si) {
            for (const char* what : {"Timer", "LogAllTargets", "TrigExt", "FixedFile", "LifeTime"})
                if (enableAndDisable(vm, what)) return false;
            auto t = si.GetTargetsTrackingSettings();
            applyEnableDisable(vm, "Timer", t._bTimer);
            applyEnableDisable(vm, "LogAllTargets", t._bLogAllTargets);
            applyEnableDisable(vm, "TrigExt", t._bTrigExt);
            if (given(vm, "SearchRaduis")) t._dSearchRaduis = doubleValue(vm, "SearchRaduis");
            if (given(vm, "Precision")) t._nPrecision = intValue(vm, "Precision");
            if (given(vm, "Timer")) t._nTimer = intValue(vm, "Timer");
            applyEnableDisable(vm, "FixedFile", t._bFixedFile);
            applyEnableDisable(vm, "LifeTime", t._bHasLifeTime);
            if (given(vm, "LifeTime")) t._nLifeTime = intValue(vm, "LifeTime");
            si.SetTargetsTrackingSettings(t);
            return true;
        });
}

bool checkSIImagePreview(const po::variables_map& vm)
{
    return processInterface(vm, readCommonOrHdwFile, writeCommonOrHdwFile,
                            [&vm](SettingsInterface& si) {
                                auto p = si.GetImagePreviewSettings();
                                if (given(vm, "GreyLevelMean"))
                                    p._nGreyLevelMean = intValue(vm, "GreyLevelMean");
                                if (given(vm, "GreyLevelTolerance"))
                                    p._nGreyLevelTolerance = intValue(vm, "GreyLevelTolerance");
                                si.SetImagePreviewSettings(p);
                                return true;
                            });
}

bool checkSIAllSettings(const po::variables_map& vm)
{
    return processInterface(vm, readInputFile, writeOutputFile,
                            [](SettingsInterface&) { return true; });
}

bool checkSIHdwSettings(const po::variables_map& vm)
{
    SettingsInterface si;
    std::string outputFile;
    int outputType = -1;
    if (!checkMainOptions(vm) || !getOutputFile(vm, outputFile, outputType)) return false;
    if (given(vm, "Infile") &&
        !readHdwInputFile(typeCode(text(vm, "Intype")), text(vm, "Infile"), si))
        return false;
    return writeHdwOutputFile(outputType, outputFile, si);
}

bool checkSICommonSettings(const po::variables_map& vm)
{
    SettingsInterface si;
    std::string outputFile;
    int outputType = -1;
    if (!checkMainOptions(vm) || !getOutputFile(vm, outputFile, outputType)) return false;
    if (given(vm, "Infile") &&
        !readCmnInputFile(typeCode(text(vm, "Intype")), text(vm, "Infile"), si))
        return false;
    return writeCmnOutputFile(outputType, outputFile, si);
}

}  // namespace preftool
