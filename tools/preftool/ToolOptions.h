#pragma once

#include <boost/any.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace preftool {

namespace po = boost::program_options;

// Value of an unsigned option. The parser's own conversion would wrap a
// negative text around; this one refuses it.
struct Unsigned {
    std::uint32_t value = 0;
};
void validate(boost::any& v, const std::vector<std::string>& values, Unsigned*, int);

// Every option group of the tool and the two descriptions built from them.
struct OptionGroups {
    OptionGroups();

    po::options_description generic{"Generic options"};
    po::options_description mandatory{"Mandatory options"};
    po::options_description mainGroup{"main options"};
    po::options_description ombrel{"Ombrel options"};
    po::options_description language{"Language options"};
    po::options_description stereoCalib{"Stereo Calib options"};
    po::options_description detector2D{"2D options"};
    po::options_description referenceFrame{"RF options"};
    po::options_description detector3D{"RF options"};
    po::options_description monitor{"Ombrel Monitor options"};
    po::options_description settingsInterface{"Settings Interface options"};
    po::options_description siFonctionnality{"SIFonctionnality options"};
    po::options_description siTargetsTracking{"SITargetsTracking options"};
    po::options_description siImagePreview{"SIImagePreview options"};
    po::options_description siCommonSettings{"SICommonSettings options"};
    po::options_description siHdwSettings{"SIHdwSettings options"};
    po::options_description siAllSettings{"SIAllSettings options"};

    po::options_description allowed{"Allowed options"};   // every group
    po::options_description mainOptions{"Main options"};  // shown by --help
};

// Option values of a run.
inline bool given(const po::variables_map& vm, const char* name)
{
    return vm.count(name) != 0;
}
inline const std::string& text(const po::variables_map& vm, const char* name)
{
    return vm[name].as<std::string>();
}
inline std::uint32_t unsignedValue(const po::variables_map& vm, const char* name)
{
    return vm[name].as<Unsigned>().value;
}
inline int intValue(const po::variables_map& vm, const char* name)
{
    return vm[name].as<int>();
}
inline double doubleValue(const po::variables_map& vm, const char* name)
{
    return vm[name].as<double>();
}

}  // namespace preftool
