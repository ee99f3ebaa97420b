// The base configuration file: what a base unit commander knows of its unit,
// as one text section.
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <fstream>
#include <string>
#include <vector>

#include "serial/LineTalkError.h"
#include "serial/OmbrelEyesBase.h"

namespace {

const std::string kCfgHeader = "[BASE CFG]";
const std::string kCfgFirmware = "VERSION FIRMWARE";
const std::string kCfgLogical = "ADRESSE LOGIQUE";
const std::string kCfgPhysical = "ADRESSE PHYSIQUE";
const std::string kCfgCountry = "CODE PAYS";
const std::string kCfgRx = "FREQ RADIO RX";
const std::string kCfgTx = "FREQ RADIO TX";
const std::string kCfgMaster = "MAITRE";
const std::string kCfgInterruption = "MODE INTERRUPTION ACTIF";
const std::string kCfgRadio = "MODE RADIO ACTIF";
const std::string kCfgMeasure = "MODE MESURE ACTIF";
const std::string kCfgOneShot = "MODE ONE-SHOT";
const std::string kCfgPeriod = "PERIODE FLASHS";
const std::string kCfgWidth = "LARGEUR PULSE FLASHS";

const char* cfgYesNo(bool value)
{
    return value ? "OUI" : "NON";
}

// The frequency text of a channel; empty for a channel beyond the list.
const std::string& cfgChannel(const std::vector<std::string>& frequencies, unsigned index)
{
    // Static, because the function returns a reference: a local or temporary string would be gone
    // by the time the caller reads it.
    static const std::string none;
    return index < frequencies.size() ? frequencies[index] : none;
}

}  // namespace

// Errors end here: a null path, a stream failure or an exception from the unit is logged and the
// caller is not told. Values are fetched while the file is being written, so a failure midway
// leaves an incomplete file in place of the former one.
void saveAsBcfg(const char* path, OmbrelEyesBase& base)
{
    if (!path) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Could not save bcfg file : ");
        return;
    }
    try {
        std::ofstream out;
        // Set before the open, so that a path that cannot be opened throws too and reaches the
        // handler below.
        out.exceptions(std::ios::failbit | std::ios::badbit);
        out.open(path, std::ios::out | std::ios::trunc);
        const unsigned version = base.getFirmwareVersion();
        out << kCfgHeader << '\n';
        // The low four bits go after the dot and the bits above them before it, both in decimal:
        // 0x23 gives 2.3 and 0x1A gives 1.10.
        out << kCfgFirmware << '=' << (version >> 4) << '.' << (version & 0x0F) << '\n';
        out << kCfgLogical << '=' << unsigned(base.getLogicalAddress()) << '\n';
        out << kCfgPhysical << '=' << base.getPhysicalAddress() << '\n';
        const OmbrelEyesBase::CountryCode code = base.getCountryCode();
        out << kCfgCountry << '=' << static_cast<int>(code) << '\n';
        std::vector<std::string> frequencies;
        // For a code of 4 or more the list stays empty, and both frequency lines are written with
        // nothing after the equals sign.
        if (code < 4) OmbrelEyesBase::getAvailableFrequencies(code, frequencies);
        out << kCfgRx << '=' << cfgChannel(frequencies, base.getRxRadioFrequency()) << '\n';
        out << kCfgTx << '=' << cfgChannel(frequencies, base.getTxRadioFrequency()) << '\n';
        out << kCfgMaster << '=' << cfgYesNo(base.isBaseMaster()) << '\n';
        out << kCfgInterruption << '=' << cfgYesNo(base.isInterruptionModeActive()) << '\n';
        out << kCfgRadio << '=' << cfgYesNo(base.isRadioActive()) << '\n';
        out << kCfgMeasure << '=' << cfgYesNo(base.getDefaultMeasureMode()) << '\n';
        out << kCfgOneShot << '=' << cfgYesNo(base.getDefaultShotMode()) << '\n';
        out << kCfgPeriod << '=' << base.getDefaultFlashPeriod() << '\n';
        out << kCfgWidth << '=' << base.getDefaultFlashPulseWidth() << '\n';
        // Closed inside the try, since the destructor would swallow an error in the last flush,
        // whereas this call throws it.
        out.close();
    } catch (...) {
        LOG4CPLUS_ERROR(g_lineTalkLogger, "Could not save bcfg file : " << path);
    }
}
