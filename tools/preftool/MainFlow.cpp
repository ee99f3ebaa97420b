#include "tools/preftool/MainFlow.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/program_options/parsers.hpp>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/mishap/Console.h"
#include "settings/SafeFile.h"
#include "settings/Settings.h"
#include "support/admin/FileTools.h"
#include "support/admin/OptionErrorText.h"
#include "tools/preftool/PrefToolLogger.h"
#include "tools/preftool/Processors.h"

namespace preftool {

namespace {

const unsigned short kErrorColour = 12;
const unsigned short kTextColour = 7;

ArchiveType archiveTypeOf(int type)
{
    switch (type) {
        case 0:
            return BINARY_ARCHIVE;
        case 1:
            return XML_ARCHIVE;
        default:
            return TEXT_ARCHIVE;
    }
}

std::ios::openmode streamModeOf(int type)
{
    return type == 0 ? std::ios::binary : std::ios::openmode();
}

// A processor of a setting name and the group whose usage a failure prints
// (none for the names that print none).
struct Dispatch {
    std::function<bool(const po::variables_map&)> processor;
    const po::options_description* usage;
};

std::map<std::string, Dispatch> dispatchTable(const OptionGroups& g)
{
    std::map<std::string, Dispatch> table = {
        {"AllOptions", {checkAllOptions, nullptr}},
        {"ombrelOptions", {checkOmbrelOptions, &g.ombrel}},
        {"LangOptions", {checkLangOptions, &g.language}},
        {"stereoCalibOptions", {checkStereoCalibOptions, &g.stereoCalib}},
        {"2DOptions", {check2DOptions, &g.detector2D}},
        {"RFOptions", {checkRFOptions, &g.referenceFrame}},
        {"3DOptions", {check3DOptions, &g.detector3D}},
        {"MonitorOptions", {checkMonitorOptions, &g.monitor}},
        {"SettingsInterface", {checkSettingsInterface, &g.settingsInterface}},
        {"SIFonctionnality", {checkSIFonctionnality, &g.siFonctionnality}},
        {"SITargetsTracking", {checkSITargetsTracking, &g.siTargetsTracking}},
        {"SIImagePreview", {checkSIImagePreview, &g.siImagePreview}},
        {"SIAllSettings", {checkSIAllSettings, &g.siAllSettings}},
        {"CommonSettings", {checkSICommonSettings, &g.siCommonSettings}},
        {"HdwSettings", {checkSIHdwSettings, &g.siHdwSettings}},
        {"User", {checkUser, nullptr}},
        {"OSP", {checkOSP, nullptr}},
    };
    // Recognised, without a processor: the run fails without a message.
    for (const char* name : {"CameraOptions", "LogOptions", "LogWorkOptions", "ProbeOptions",
                             "RBEditOptions", "SurveyOptions", "TipCalibOptions", "UserOptions"})
        table[name] = {nullptr, nullptr};
    return table;
}

}  // namespace

std::string commandLineOf(const std::vector<std::string>& words)
{
    std::string line;
    for (const auto& w : words) {
        if (!line.empty()) line += ' ';
        line += w;
    }
    return line;
}

void printError(const std::string& text)
{
    writeConsole(stdOutputConsole(), text.c_str(), text.size(), kErrorColour);
}

void printText(const std::string& text)
{
    writeConsole(stdOutputConsole(), text.c_str(), text.size(), kTextColour);
}

void printUsage(const po::options_description& group)
{
    std::ostringstream os;
    os << "Usage: \n" << group << "\n";
    printText(os.str());
}

int WinMain(const std::vector<std::string>& words)
{
    const std::string line = commandLineOf(words);
    const bool silent = line.find("--silent") != std::string::npos;
    const int result = runConfig(words);
    if (result != 0 && !silent)
        std::cerr << "Korvo Configuration failed with error " << result << "\n" << line << "\n";
    return result;
}

namespace {

// A run ended by an exception: its text, then the usage of every group.
int refused(log4cplus::Logger& log, const OptionGroups& groups, const std::string& text)
{
    LOG4CPLUS_INFO(log, "exception " << text);
    printError("Exception caught: " + text + "\n");
    printUsage(groups.allowed);
    return -1;
}

}  // namespace

int runConfig(const std::vector<std::string>& words)
{
    log4cplus::Logger& log = localLogger();
    log.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    LOG4CPLUS_INFO(log, commandLineOf(words));
    const OptionGroups groups;
    try {
        po::variables_map vm;
        po::store(po::command_line_parser(words).options(groups.allowed).run(), vm);
        LOG4CPLUS_INFO(log, "store");
        po::notify(vm);
        LOG4CPLUS_INFO(log, "notify");
        // The console is the standard output, with or without --silent.
        LOG4CPLUS_INFO(log, "silent ?");
        LOG4CPLUS_INFO(log, "version ?");
        if (given(vm, "version")) {
            printText(std::string("PrefTool Version# ") + kPrefToolVersion + "\n");
            return 0;
        }
        LOG4CPLUS_INFO(log, "help ?");
        if (given(vm, "help")) {
            printUsage(groups.mainOptions);
            return 0;
        }
        LOG4CPLUS_INFO(log, "SettingName ?");
        if (!checkSettingName(vm)) {
            if (given(vm, "Setting"))
                printText("Unknown module '" + text(vm, "Setting") + "' in the --Setting option\n");
            return -1;
        }
        LOG4CPLUS_INFO(log, "settingName ?");
        const auto table = dispatchTable(groups);
        const Dispatch& d = table.at(text(vm, "Setting"));
        if (!d.processor) return -1;
        if (d.processor(vm)) return 0;
        if (d.usage) printUsage(*d.usage);
        return -1;
    } catch (po::error& e) {
        return refused(log, groups, admin::optionErrorText(e));
    } catch (const std::exception& e) {
        return refused(log, groups, e.what());
    }
}

bool checkMainOptions(const po::variables_map& vm)
{
    LOG4CPLUS_INFO(commonLogger(), "checkMainOptions");
    const bool input = given(vm, "Infile") && given(vm, "Intype");
    const bool output = given(vm, "Outfile") && given(vm, "Outtype");
    if (!given(vm, "Setting") || !(input || output)) {
        printError(
            "You must specify Setting name, In or Outfile filename and In or Outtype to perform\n");
        return false;
    }
    if (given(vm, "Infile") != given(vm, "Intype")) {
        printError("Infile and Intype must always be specified together\n");
        return false;
    }
    return true;
}

bool getOutputFile(const po::variables_map& vm, std::string& outputFile, int& outputType)
{
    LOG4CPLUS_INFO(commonLogger(), "getOutputFile");
    if (given(vm, "Outtype")) {
        outputType = typeCode(text(vm, "Outtype"));
        if (outputType < 0) {
            printError("Incorrect output file type\n");
            return false;
        }
    } else if (given(vm, "Intype")) {
        outputType = typeCode(text(vm, "Intype"));
        if (outputType < 0) {
            printError("Incorrect input file type\n");
            return false;
        }
    } else {
        return false;
    }
    if (given(vm, "Outfile"))
        outputFile = text(vm, "Outfile");
    else if (given(vm, "Infile"))
        outputFile = text(vm, "Infile");
    else
        return false;
    return true;
}

bool checkSettingName(const po::variables_map& vm)
{
    if (!given(vm, "Setting")) return false;
    const std::string& name = text(vm, "Setting");
    for (const char* known : {"AllOptions",
                              "ombrelOptions",
                              "LangOptions",
                              "stereoCalibOptions",
                              "2DOptions",
                              "RFOptions",
                              "3DOptions",
                              "MonitorOptions",
                              "CameraOptions",
                              "LogOptions",
                              "LogWorkOptions",
                              "ProbeOptions",
                              "RBEditOptions",
                              "SurveyOptions",
                              "TipCalibOptions",
                              "UserOptions",
                              "SettingsInterface",
                              "SIFonctionnality",
                              "SITargetsTracking",
                              "SIImagePreview",
                              "SIAllSettings",
                              "CommonSettings",
                              "HdwSettings",
                              "User",
                              "OSP"})
        if (name == known) return true;
    return false;
}

int typeCode(const std::string& type)
{
    if (type == "bin") return 0;
    if (type == "xml") return 1;
    if (type == "txt") return 2;
    return -1;
}

std::unique_ptr<Settings> loadSettings(const std::string& path, int type)
{
    LOG4CPLUS_INFO(localLogger(), "loadSettings " << path << " type " << type);
    try {
        if (!admin::exist(path)) {
            printError("Input file does not exist\n");
            return nullptr;
        }
        if (type < 0 || type > 2) return nullptr;
        std::ifstream is(path, std::ios::in | streamModeOf(type));
        if (!is) throw std::runtime_error("cannot open " + path);
        Settings* loaded = nullptr;
        load(is, archiveTypeOf(type), loaded);
        std::unique_ptr<Settings> settings(loaded);
        if (!settings) throw std::runtime_error("no settings object in " + path);
        return settings;
    } catch (...) {
        printError("Error reading Infile\n");
        return nullptr;
    }
}

bool saveSettings(const Settings& settings, const std::string& path, int type)
{
    LOG4CPLUS_INFO(localLogger(), "saveSettings " << path << " type " << type);
    if (type < 0 || type > 2) return false;
    try {
        // Written to memory first, so the archive never meets a failing file.
        std::ostringstream bytes;
        save(bytes, archiveTypeOf(type), &settings);
        const std::string content = bytes.str();
        writeFileReplacing(path, [&content](std::ostream& os) {
            os.write(content.data(), static_cast<std::streamsize>(content.size()));
        });
        return true;
    } catch (...) {
        printError("Error writing Outfile\n");
        return false;
    }
}

}  // namespace preftool
