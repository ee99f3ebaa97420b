#pragma once

#include "tools/preftool/ToolOptions.h"

// The processors of the setting names: each takes the parsed option values
// and answers true when it wrote its output, false when it stopped (after
// printing its message where it has one).
namespace preftool {

// Files of one settings object each (and "AllOptions", a file of 17).
bool checkAllOptions(const po::variables_map& vm);
bool checkUser(const po::variables_map& vm);
bool checkOSP(const po::variables_map& vm);
bool checkOmbrelOptions(const po::variables_map& vm);
bool checkLangOptions(const po::variables_map& vm);
bool checkStereoCalibOptions(const po::variables_map& vm);
bool check2DOptions(const po::variables_map& vm);
bool checkRFOptions(const po::variables_map& vm);
bool check3DOptions(const po::variables_map& vm);
bool checkMonitorOptions(const po::variables_map& vm);

// Files of the settings interface: the whole of it, its common or its
// hardware part.
bool checkSettingsInterface(const po::variables_map& vm);
bool checkSIFonctionnality(const po::variables_map& vm);
bool checkSITargetsTracking(const po::variables_map& vm);
bool checkSIImagePreview(const po::variables_map& vm);
bool checkSIAllSettings(const po::variables_map& vm);
bool checkSICommonSettings(const po::variables_map& vm);
bool checkSIHdwSettings(const po::variables_map& vm);

// Number of settings objects in a file of "AllOptions".
const int kAllOptionsCount = 17;

}  // namespace preftool
