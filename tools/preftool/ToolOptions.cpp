#include "tools/preftool/ToolOptions.h"

#include <boost/lexical_cast.hpp>
#include <boost/program_options/errors.hpp>
#include <boost/program_options/value_semantic.hpp>

namespace preftool {

void validate(boost::any& v, const std::vector<std::string>& values, Unsigned*, int)
{
    po::validators::check_first_occurrence(v);
    const std::string& s = po::validators::get_single_string(values);
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos || s[first] == '-') throw po::invalid_option_value(s);
    try {
        v = Unsigned{boost::lexical_cast<std::uint32_t>(s)};
    } catch (const boost::bad_lexical_cast&) {
        throw po::invalid_option_value(s);
    }
}

OptionGroups::OptionGroups()
{
    const auto str = [] { return po::value<std::string>(); };
    const auto uns = [] { return po::value<Unsigned>(); };
    const auto num = [] { return po::value<int>(); };
    const auto real = [] { return po::value<double>(); };

    // clang-format off
    generic.add_options()
        ("help", "produce a help message")
        ("version", "output the version number")
        ("silent", "no Output window");
    mandatory.add_options()
        ("Setting,s", str(), "define setting type")
        ("Outfile,o", str(), "set output filename")
        ("Outtype,t", str(), "set output file type (bin|xml|txt)");
    mainGroup.add_options()
        ("Infile,i", str(), "defines input file")
        ("Intype,T", str(), "defines input file type (bin|xml|txt)");
    ombrel.add_options()
        ("LangAct,l", str(), "defines language (EN|FR|DE)")
        ("Launch", "Automatic launch of Brevon")
        ("NoLaunch", "no launch of Brevon")
        ("Serial,c", uns(), "Serial com port")
        ("Server", str(), "TcpIp address of ApplicationApp host")
        ("Sensor", uns(), "Sensor logical address")
        ("Port", uns(), "Communication port with ApplicationApp")
        ("TipDB", "Enable tip DB Interface")
        ("NoTipDB", "Disable tip DB Interface");
    language.add_options()
        ("Language", str(), "defines language (EN|FR|DE)")
        ("LFilePath,p", str(), "defines language File Directory");
    stereoCalib.add_options()
        ("SCOC", "Estimation of Optical Centers")
        ("SCNoOC", "no Estimation of Optical Centers")
        ("SCXYCount", uns(), "number of horizontal scale bar acquisitions")
        ("SCZCount", uns(), "number of 45° scale bar acquisitions")
        ("SCResignCount", uns(), "number of failed acquisitions to resign")
        ("SCBarName", str(), "Calibation bar Name")
        ("SCEpipolarRms", real(), "Epipolar RMS threshold")
        ("SCMetricRms", real(), "Metric RMS threshold")
        ("SCEpipolarWeight", real(), "Epipolar Weight")
        ("SCMetricWeight", real(), "Metric Weight");
    detector2D.add_options()
        ("Flip", "Flips image")
        ("NoFlip", "Keeps image")
        ("Binary", uns(), "image binary threshold")
        ("BlobMax", uns(), "taille maximale d'une zone cible")
        ("BlobMin", uns(), "taille maximale d'une zone cible")
        ("MaxBlobCount", uns(), "Nombre de particule max")
        ("BWRatio", real(), "ratio BW pour la détection 2D grossière")
        ("AspectRatio", real(), "critère d'aspect (ratio H/L) pour la détection 2D grossière")
        ("SubPixel", "Detection Subpixellique")
        ("NoSubPixel", "Detection Non Subpixellique")
        ("PairingThreshold", real(), "Seuil appariementt")
        ("BinLabel", str(), "étiquetage binaire (UChar or UShort)");
    referenceFrame.add_options()
        ("StaticCount", uns(), "acquisition count to compute static referential")
        ("ResignCount", uns(), "acquisition count to resign static referential")
        ("Rms", real(), "RMS threshold for Referential");
    detector3D.add_options()
        ("NearPlane", uns(), "min distance to sensor")
        ("FarPlane", uns(), "max distance to sensor")
        ("IdtfyDist", real(), "identification distance threshold")
        ("PrlxThres", real(), "parallax threshold");
    monitor.add_options()
        ("MSAMW", "Allow measure while warming")
        ("MSFMW", "Forbid measure while warming")
        ("MSSCLife", num(), "Scale Bar Calib life")
        ("MSAP", num(), "analysis periods")
        ("MSCRD", num(), "Calib to Ref Diff")
        ("MSMinT", num(), "Min Temp")
        ("MSMaxT", num(), "max Temp")
        ("MSRefRange", num(), "Reference range")
        ("MSHighGrad", real(), "High temp gradient")
        ("MSLowGrad", real(), "Low temp gradient")
        ("MSCompType", str(), "Compression type");
    settingsInterface.add_options()
        ("SILang", str(), "defines language (EN|FR|DE|RU)")
        ("SICom", uns(), "Serial com port")
        ("SIRefRange", num(), "Reference range")
        ("SICRD", num(), "Calib to Ref Diff")
        ("SIFarPlane", uns(), "max distance to sensor")
        ("SISCBarName", str(), "Calibation bar Name")
        ("SIUvCompActived", "UV Compensation actived")
        ("SIUvCompDesactived", "UV Compensation desactived")
        ("SIBinaryThreshold", real(), "image binary threshold");
    siFonctionnality.add_options()
        ("EnableTargetsPositions", "Enable fonctionnality 'TargetsPosition'")
        ("DisableTargetsPositions", "Disable fonctionnality 'TargetsPosition'")
        ("EnableTargetsTracking", "Enable fonctionnality 'TargetsTracking'")
        ("DisableTargetsTracking", "Disable fonctionnality 'TargetsTracking'")
        ("EnablePartAlignement", "Enable fonctionnality 'PartAlignement'")
        ("DisablePartAlignement", "Disable fonctionnality 'PartAlignement'")
        ("EnableOmbrelControl", "Enable fonctionnality 'OmbrelControl'")
        ("DisableOmbrelControl", "Disable fonctionnality 'OmbrelControl'");
    siTargetsTracking.add_options()
        ("EnableTimer", "Enable timer")
        ("DisableTimer", "Disable timer")
        ("EnableLogAllTargets", "Enable the log of all targets")
        ("DisableLogAllTargets", "Disable the log of all targets")
        ("EnableTrigExt", "Enable the extern trigger")
        ("DisableTrigExt", "Disable the extern trigger")
        ("SearchRaduis", real(), "Search raduis")
        ("Precision", num(), "Precision")
        ("Timer", num(), "Timer")
        ("EnableFixedFile", "Enable fixed file")
        ("DisableFixedFile", "Disable fixed file")
        ("EnableLifeTime", "Enable life time")
        ("DisableLifeTime", "Disable life time")
        ("LifeTime", num(), "LifeTime");
    siImagePreview.add_options()
        ("GreyLevelMean", num(), "Grey level mean")
        ("GreyLevelTolerance", num(), "Grey level tolerance");
    // clang-format on

    allowed.add(generic)
        .add(mandatory)
        .add(mainGroup)
        .add(ombrel)
        .add(language)
        .add(stereoCalib)
        .add(detector2D)
        .add(referenceFrame)
        .add(detector3D)
        .add(monitor)
        .add(settingsInterface)
        .add(siFonctionnality)
        .add(siTargetsTracking)
        .add(siImagePreview)
        .add(siCommonSettings)
        .add(siHdwSettings)
        .add(siAllSettings);
    mainOptions.add(generic).add(mandatory).add(mainGroup);
}

}  // namespace preftool
