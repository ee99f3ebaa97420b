/*
 * Packs calibration files into one enciphered bundle, unpacks such a bundle, and reads the
 * identifiers from a pair of camera files. Saving builds a compressed archive in a temporary
 * folder, reads it back into memory, enciphers it and writes the result to the bundle path.
 * Reading runs the other way and extracts into "Brevd" under the destination, then finds the files
 * by folder and extension, so the entry names written by saveKorvoData and the names looked up by
 * readKorvoData must stay in step. Failures caught here end as a false result.
 */
#include "sensor/KorvoData.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <stdlib.h>
#include <time.h>

#include <boost/filesystem/operations.hpp>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win/SafeSave.h"
#include "sensor/BundleCipher.h"
#include "sensor/CamData.h"
#include "sensor/SensorDataSaver.h"
#include "sensor/SensorDesc.h"
#include "sensor/SensorLogger.h"
#include "sensor/basic_archive.h"
#include "support/admin/FileTools.h"
#include "support/eyebits/CamGUID.h"

namespace {

namespace fs = boost::filesystem;

const char* const kKorvoArchive = ".QTRGZC.";
const char* const kKorvoDate = "date.txt";
const char* const kKorvoBarSuffixes[] = {"-horiz.sb", "-45deg.sb", "-horiz_info.txt",
                                         "-45deg_info.txt"};

// A folder of this call only (mode 0700) under the temporary directory,
// removed with its content at the end of the scope.
class KorvoTempDir {
public:
    KorvoTempDir()
    {
        boost::system::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        std::string templ = ec ? std::string() : (base / "korvo-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string then holds the real folder name. When this throws, no folder was made and the
        // destructor does not run.
        if (templ.empty() || templ.size() >= 1024 || !::mkdtemp(&templ[0]))
            SENSOR_THROW("Could not get Temp Path");
        _path = templ;
    }
    ~KorvoTempDir()
    {
        // With an error code, a failed removal is ignored rather than thrown out of the
        // destructor, which may be running while another exception unwinds.
        boost::system::error_code ec;
        fs::remove_all(_path, ec);
    }
    KorvoTempDir(const KorvoTempDir&) = delete;
    KorvoTempDir& operator=(const KorvoTempDir&) = delete;
    std::string file(const std::string& leaf) const { return _path + "/" + leaf; }

private:
    std::string _path;
};

std::string korvoJoin(const std::string& folder, const std::string& leaf)
{
    // An empty folder gives the leaf alone, a relative path, and a folder that already ends in
    // either separator gets no second one.
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + leaf;
    return folder + "/" + leaf;
}

std::string korvoReadWhole(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The flag tells an empty file, which is a success with no bytes, from one that could not be
    // opened or read.
    ok = in.is_open() && !in.bad();
    return bytes;
}

// The local date as YYYYMMDD.
std::string korvoToday()
{
    const time_t now = ::time(nullptr);
    struct tm local;
    char text[16] = {0};
    // strftime returns the number of characters written, and 4 + 2 + 2 = 8 is a full date.
    // readKorvoData accepts a date of exactly that length.
    if (!::localtime_r(&now, &local) || ::strftime(text, sizeof text, "%Y%m%d", &local) != 8)
        SENSOR_THROW("Could not get the date");
    return text;
}

// The names of the files of `folder` with the extension; none when the
// bundle made no such folder.
std::vector<std::string> korvoFiles(const std::string& folder, const std::string& extension)
{
    boost::system::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    return admin::getFileNamesWithExtension(folder, extension);
}

}  // namespace

bool saveKorvoData(std::string bundlePath, const std::string& camera0Image,
                   const std::string& camera1Image,
                   const std::map<std::string, std::string>& stylusFiles,
                   const std::map<std::string, std::string>& scaleBars,
                   const std::string& parameterFile)
{
    try {
        // The names become parts of file paths and of archive entry names, so they are all checked
        // before anything is created.
        for (const auto& bar : scaleBars) {
            if (!admin::checkNamePart(bar.first)) {
                LOG4CPLUS_ERROR(g_sensorLogger,
                                "saveKorvoData() scale-bar name is not a file name: " << bar.first);
                return false;
            }
        }
        sysens::BundleKey key;
        if (!sysens::readBundleKey(key)) return false;

        const KorvoTempDir temp;
        const std::string dateFile = temp.file(kKorvoDate);
        {
            const std::string date = korvoToday();
            std::ofstream out(dateFile);
            out << date;
            // Closing flushes the buffer, so a write error that appears only then is still seen by
            // the test below.
            out.close();
            if (out.fail()) {
                LOG4CPLUS_ERROR(g_sensorLogger,
                                "saveKorvoData() " << dateFile << " could not be written");
                return false;
            }
        }

        const std::string archiveFile = temp.file(kKorvoArchive);
        {
            sysens::archive ar;
            ar.setCompressionMode(sysens::ZlibCM);
            ar.open(archiveFile, sysens::WriteOM);
            ar.add(dateFile, kKorvoDate);
            // The images go in as a pair or not at all; one alone is left out.
            if (!camera0Image.empty() && !camera1Image.empty()) {
                ar.add(camera0Image, "Brevon\\" + admin::getFileLeaf(camera0Image));
                ar.add(camera1Image, "Brevon\\" + admin::getFileLeaf(camera1Image));
            }
            if (!parameterFile.empty()) ar.add(parameterFile, "Brevon\\Parameters.ini");
            // The map's key is not stored. On reading, the key comes from the file name without
            // its extension.
            for (const auto& stylus : stylusFiles)
                ar.add(stylus.second, "Trovix\\" + admin::getFileLeaf(stylus.second));
            // Each bar brings four files: a bar "A" in folder "/d" adds "/d/A-horiz.sb" as
            // "ScaleBars\A-horiz.sb", then the other three suffixes.
            for (const auto& bar : scaleBars)
                for (const char* suffix : kKorvoBarSuffixes)
                    ar.add(korvoJoin(bar.second, bar.first + suffix),
                           "ScaleBars\\" + bar.first + suffix);
            // Closed before the file is read back below, so that the bytes enciphered are those of
            // the finished archive.
            ar.close();
        }
        bool read = false;
        const std::string archiveBytes = korvoReadWhole(archiveFile, read);
        if (!read) SENSOR_THROW("saveKorvoData() the archive could not be read back");

        const std::string bundle = sysens::encipherBundle(archiveBytes, key);
        if (win::safeSave(bundlePath, bundle) != win::SaveStatus::Ok) {
            LOG4CPLUS_ERROR(g_sensorLogger,
                            "saveKorvoData() " << bundlePath << " could not be written");
            return false;
        }
        return true;
    } catch (const Error&) {
        // It has logged itself.
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_sensorLogger, "saveKorvoData() " << e.what());
    }
    return false;
}

bool readKorvoData(std::string bundlePath, std::string destination, std::string& date,
                   std::string& camera0Image, std::string& camera1Image,
                   std::map<std::string, std::string>& stylusFiles,
                   std::map<std::string, std::string>& scaleBars, std::string& parameterFile)
{
    try {
        if (!admin::exist(bundlePath))
            SENSOR_THROW("readKorvoData() " + bundlePath + " does not exist");
        admin::checkFile(bundlePath);
        bool read = false;
        const std::string bundle = korvoReadWhole(bundlePath, read);
        if (!read) SENSOR_THROW("readKorvoData() " + bundlePath + " could not be read");
        // encipherBundle yields at least one block, even for an empty archive, so an empty file or
        // a broken block cannot be its output.
        if (bundle.empty() || bundle.size() % 8 != 0)
            SENSOR_THROW("readKorvoData() " + bundlePath + " is not a data bundle");
        sysens::BundleKey key;
        if (!sysens::readBundleKey(key)) return false;

        // Declared before the archive object, so it is destroyed after it and the folder outlives
        // the open archive, also when an exception unwinds.
        const KorvoTempDir temp;
        const std::string archiveFile = temp.file(kKorvoArchive);
        {
            std::ofstream out(archiveFile, std::ios::binary | std::ios::trunc);
            out << sysens::decipherBundle(bundle, key);
            out.close();
            if (out.fail()) SENSOR_THROW("readKorvoData() the archive could not be written");
        }

        sysens::archive ar;
        ar.setCompressionMode(sysens::ZlibCM);
        ar.open(archiveFile, sysens::ReadOM);
        const std::string brevd = korvoJoin(destination, "Brevd");
        // symlink_status looks at the link itself, not its target. The test comes before
        // create_directory because extraction through a link would put the files outside the
        // destination.
        if (fs::is_symlink(fs::symlink_status(brevd)))
            SENSOR_THROW("readKorvoData() " + brevd + " is a link");
        fs::create_directory(brevd);
        ar.extractall(brevd);

        date.clear();
        {
            std::ifstream in(korvoJoin(brevd, kKorvoDate), std::ios::binary);
            // Larger than a date on purpose: a file of 9 bytes or more gives a count other than 8,
            // so the date stays empty instead of being cut to fit.
            char text[20];
            if (in.is_open()) {
                in.read(text, sizeof text);
                if (in.gcount() == 8) date.assign(text, 8);
            }
        }

        const std::string brevon = korvoJoin(brevd, "Brevon");
        camera0Image.clear();
        camera1Image.clear();
        const auto images0 = korvoFiles(brevon, ".ic0");
        const auto images1 = korvoFiles(brevon, ".ic1");
        // With no image or several for either camera the choice would be ambiguous, so both paths
        // stay empty.
        if (images0.size() == 1 && images1.size() == 1) {
            camera0Image = korvoJoin(brevon, images0[0]);
            camera1Image = korvoJoin(brevon, images1[0]);
        }
        const std::string parameters = korvoJoin(brevon, "Parameters.ini");
        if (admin::exist(parameters)) parameterFile = parameters;

        const std::string trovix = korvoJoin(brevd, "Trovix");
        stylusFiles.clear();
        // The 4 is the length of ".spd": "tip.spd" is stored under "tip".
        for (const auto& name : korvoFiles(trovix, ".spd"))
            stylusFiles[name.substr(0, name.size() - 4)] = korvoJoin(trovix, name);

        const std::string bars = korvoJoin(brevd, "ScaleBars");
        scaleBars.clear();
        for (const auto& name : korvoFiles(bars, ".sb")) {
            // The last dash separates the suffix, so a bar's own name may contain dashes:
            // "A-1-horiz.sb" and "A-1-45deg.sb" both give "A-1", and emplace keeps one entry. The
            // value is the folder, the form saveKorvoData takes.
            const std::size_t dash = name.rfind('-');
            if (dash != std::string::npos) scaleBars.emplace(name.substr(0, dash), bars);
        }
        ar.close();
        return true;
    } catch (const Error&) {
        // It has logged itself.
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_sensorLogger, "readKorvoData() " << e.what());
    }
    return false;
}

bool loadICFile(const std::string& path, std::string& sensorId, std::string& camera0Id,
                std::string& camera1Id)
{
    try {
        if (path.empty() || !admin::exist(path)) {
            LOG4CPLUS_ERROR(g_sensorLogger, "loadICFile (" << path << ") could not be opened");
            return false;
        }
        // The two files of a sensor differ only in the last character of their names, so either
        // one leads to the other: "x.ic1" gives "x.ic0".
        std::string other = path;
        const char last = path.back();
        if (last == '0') {
            other.back() = '1';
        } else if (last == '1') {
            other.back() = '0';
        } else {
            LOG4CPLUS_ERROR(g_sensorLogger, "loadICFile (" << path << ") incorrect file Name");
            return false;
        }
        if (!admin::exist(other)) {
            LOG4CPLUS_ERROR(g_sensorLogger,
                            "loadICFile (" << path << ") " << other << " could not be opened");
            return false;
        }
        // Whichever file the caller named, file0 is the one ending in 0, so the camera identifiers
        // are not exchanged.
        const std::string& file0 = last == '0' ? path : other;
        const std::string& file1 = last == '0' ? other : path;
        SensorDesc desc;
        CamData cam0, cam1;
        if (!SensorDataSaver().readFrom(file0, file1, desc, cam0, cam1)) {
            LOG4CPLUS_ERROR(g_sensorLogger, "loadICFile (" << path << ") incorrect files");
            return false;
        }
        // The outputs are written only once readFrom has accepted the pair.
        sensorId = std::to_string(desc.getId());
        camera0Id = camGuidOf(desc, CamIdx0).to_string();
        camera1Id = camGuidOf(desc, CamIdx1).to_string();
        return true;
    } catch (...) {
        LOG4CPLUS_ERROR(g_sensorLogger, "loadICFile (" << path << ") unknown exception");
    }
    return false;
}
