// The stylus data files of the probe model: one "<rigid-body id>.spd" per
// probe rigid body, in the tip database's directory, written as the probe
// data text.
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem/path.hpp>
#include <exception>
#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataText.h"
#include "frame/BackboneLogger.h"
#include "frame/RBProbe.h"
#include "platform/win/SafeSave.h"
#include "support/admin/FileTools.h"

bool RBProbe::isSafeStylusName(const std::string& name)
{
    // A separator would turn the leaf into a path to another directory. The length 3 is what
    // brings the NUL into the set.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string RBProbe::fileProbeStoredData(const std::string& name) const
{
    const boost::filesystem::path dir = boost::filesystem::path(_sTipDbPath).parent_path();
    const std::string leaf = name + ".spd";
    // With the tip database at "data/tips.db", the name "P12" gives "data/P12.spd". Without a
    // directory part the leaf stands alone, because "/" in front of it would point to the file
    // system root.
    return dir.empty() ? leaf : dir.native() + "/" + leaf;
}

bool RBProbe::isProbeKnown(const std::string& name)
{
    return admin::exist(fileProbeStoredData(name));
}

void RBProbe::saveProbeToDisk(const std::string& name, unsigned int checksum,
                              const Rb::Stiffset& body, double* direction,
                              unsigned short maskThickness)
{
    const std::string path = fileProbeStoredData(name);
    try {
        ProbeData data;
        data.setStiffset(body);
        data.setChecksum(checksum);
        data.setDefaultDir(direction[0], direction[1], direction[2]);
        data.setMaskThickness(maskThickness);
        std::string text;
        // Nothing is written when the text cannot be made. Either failure is raised only to reach
        // the handler below, which logs it; the caller gets no sign that the file was not stored.
        if (!saveToString(text, data) || win::safeSave(path, text) != win::SaveStatus::Ok)
            throw std::runtime_error("not written");
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_backboneLogger, "could not saveProbeToDisk " << path);
    }
}

bool RBProbe::loadProbeFromDisk(const std::string& name, unsigned int checksum,
                                Rb::Stiffset& body, double* direction,
                                unsigned short& maskThickness)
{
    // Set before anything can fail, so body carries this id even when false is returned; direction
    // and maskThickness are then left unchanged.
    body.setId(name);
    const std::string path = fileProbeStoredData(name);
    try {
        if (!admin::exist(path)) throw std::runtime_error("no file");
        // The text reader keeps the checksum once read: a text rotten before
        // it leaves the one asked for, so only a stored other checksum differs.
        ProbeData data;
        data.setChecksum(checksum);
        const bool ok = loadFromFile(path, data);
        // Tested before ok, so that a file storing another checksum is logged as a mismatch even
        // if the rest of its text could not be read.
        if (data.getChecksum() != checksum) {
            LOG4CPLUS_ERROR(g_backboneLogger, "checksum different for probe " << name);
            return false;
        }
        if (!ok) throw std::runtime_error("not read");
        LOG4CPLUS_INFO(g_backboneLogger, "Load Probe data from file " << path);
        body = data.getStiffset();
        // The assignment above replaced the id set on entry with the one from the file; the name
        // asked for has to win.
        body.setId(name);
        data.getDefaultDir(direction[0], direction[1], direction[2]);
        maskThickness = data.getMaskThickness();
        return true;
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_backboneLogger, "could not loadProbeFromDisk " << path);
        return false;
    }
}

void RBProbe::removeProbeFromDisk(const std::string& name)
{
    const std::string path = fileProbeStoredData(name);
    // A failed erase is only logged, so callers cannot tell that the file may still be there.
    if (!admin::eraseFile(path))
        LOG4CPLUS_ERROR(g_backboneLogger, "could not removeProbeFromDisk " << path);
}
