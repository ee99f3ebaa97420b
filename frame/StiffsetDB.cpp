/*
 * Indexes the rigid-body files of one directory by the id stored inside each file. load fills two
 * maps, file name and target count, which record and forget change together. The calls that read,
 * rewrite, add, copy or delete a body test exist first, then work on the file itself. A file name
 * need not match its id, so the path of a known body comes from the map through buildFilePathTo.
 */
#include "frame/StiffsetDB.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "frame/BackboneLogger.h"
#include "support/admin/FileTools.h"

#define STIFFSETDB_THROW(message) BACKBONE_THROW("StiffsetDB", message)

namespace {

// An id that names a file of its own within the root.
bool isPlainRbName(const std::string& id)
{
    // The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the
    // string would end before it.
    return !id.empty() && id != "." && id != ".." &&
           id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

const std::string StiffsetDB::_rbFileExtension = ".rb";

StiffsetDB::StiffsetDB(const std::string& root) : _root(root)
{
    if (!admin::exist(root)) STIFFSETDB_THROW("Stiffset Root Path does not exist" + root);
}

StiffsetDB::~StiffsetDB() = default;

std::string StiffsetDB::pathInRoot(const std::string& fileName) const
{
    return _root + "/" + fileName;
}

void StiffsetDB::record(const std::string& id, const std::string& fileName, std::uint32_t count)
{
    // Both maps must hold the same ids: exist looks only at _files, while getList and targetCount
    // look only at _targets.
    _files[id] = fileName;
    _targets[id] = count;
}

void StiffsetDB::forget(const std::string& id)
{
    _files.erase(id);
    _targets.erase(id);
}

StiffsetDB::Result StiffsetDB::load()
{
    Result result = Success;
    _files.clear();
    _targets.clear();
    try {
        for (const std::string& name : admin::getFileNamesWithExtension(_root, _rbFileExtension)) {
            const std::string path = pathInRoot(name);
            boost::shared_ptr<Rb::Stiffset> body;
            try {
                body = Rb::Stiffset::restoreStiffset(path);
            } catch (...) {
                LOG4CPLUS_WARN(g_backboneLogger, "Bad RB File " << path);
                continue;
            }
            const std::string& id = body->getId();
            // The id comes from the file's content, so two differently named files can clash. The
            // first one stays recorded, and the files listed after the second are not read.
            if (exist(id)) {
                LOG4CPLUS_WARN(g_backboneLogger, "Several Rbs with same Id ! " << id);
                result = DuplicateId;
                break;
            }
            record(id, name, static_cast<std::uint32_t>(body->getNbTargets()));
        }
    } catch (...) {
        // A failure outside the restore of a single file, such as in the listing, ends here; ids
        // recorded before it stay.
        result = OtherError;
    }
    return result;
}

std::list<std::string> StiffsetDB::getList(std::list<unsigned>& counts) const
{
    counts.clear();
    std::list<std::string> ids;
    for (const auto& entry : _targets) {
        ids.push_back(entry.first);
        counts.push_back(entry.second);
    }
    return ids;
}

unsigned StiffsetDB::targetCount(const std::string& id)
{
    const auto found = _targets.find(id);
    if (found == _targets.end()) STIFFSETDB_THROW("Target count not defined for id : " + id);
    return found->second;
}

StiffsetDB::Result StiffsetDB::getRB(const std::string& id, Rb::Stiffset& body) const
{
    if (!exist(id)) return UnknownId;
    try {
        // body is assigned only after the restore has returned, so a failed read leaves the
        // caller's object as it was.
        body = *Rb::Stiffset::restoreStiffset(buildFilePathTo(id));
    } catch (const StiffsetError&) {
        return FileReadError;
    } catch (...) {
        return FileMissing;
    }
    return Success;
}

StiffsetDB::Result StiffsetDB::setRB(const Rb::Stiffset& body)
{
    if (!exist(body.getId())) return UnknownId;
    try {
        Rb::Stiffset copy(body);
        // The recorded name is kept: a body "B7" loaded from "old.rb" is written back to "old.rb",
        // not to "B7.rb", which would leave two files with one id.
        copy.setFilename(buildFilePathTo(body.getId()));
        copy.save();
        _targets[body.getId()] = static_cast<std::uint32_t>(body.getNbTargets());
    } catch (...) {
        return FileWriteError;
    }
    return Success;
}

StiffsetDB::Result StiffsetDB::addRB(const Rb::Stiffset& body)
{
    const std::string id = body.getId();
    if (exist(id)) return IdExists;
    if (!isPlainRbName(id)) return FileWriteError;
    const std::string fileName = createFileNameFor(id);
    // Must follow createFileNameFor, which raises for a known id. From here on, each failing exit
    // has to call forget, or exist would report a body without a file of its own.
    record(id, fileName, static_cast<std::uint32_t>(body.getNbTargets()));
    try {
        const std::string path = pathInRoot(fileName);
        // An unknown id does not mean a free file name: "B7.rb" may hold the id "A1", or have been
        // skipped by load as unreadable. It is not overwritten.
        if (admin::exist(path)) {
            forget(id);
            return FileExists;
        }
        Rb::Stiffset copy(body);
        copy.setFilename(path);
        copy.save();
    } catch (...) {
        forget(id);
        return FileWriteError;
    }
    return Success;
}

StiffsetDB::Result StiffsetDB::copyRB(const std::string& newId, const std::string& sourceId)
{
    if (exist(newId)) return IdExists;
    if (!exist(sourceId)) return UnknownId;
    if (!isPlainRbName(newId)) return FileWriteError;
    const std::string fileName = createFileNameFor(newId);
    // The source is known at this point, so operator[] finds its count and does not insert a zero.
    record(newId, fileName, _targets[sourceId]);
    try {
        const std::string path = pathInRoot(fileName);
        if (admin::exist(path)) {
            forget(newId);
            return FileExists;
        }
        Rb::Stiffset copy;
        if (failed(getRB(sourceId, copy)))
            STIFFSETDB_THROW("Cannot retreive source RB file : " + sourceId);
        // The restored copy still carries the source's id. Saved without this change, it would
        // make the next load stop with DuplicateId.
        copy.setId(newId);
        copy.setFilename(path);
        copy.save();
    } catch (...) {
        forget(newId);
        return FileWriteError;
    }
    return Success;
}

StiffsetDB::Result StiffsetDB::delRB(const std::string& id)
{
    if (!exist(id)) return UnknownId;
    try {
        const std::string path = buildFilePathTo(id);
        // Both early returns leave the id recorded; it is forgotten only once the file has been
        // erased.
        if (!admin::exist(path)) return FileMissing;
        if (!admin::eraseFile(path)) return FileWriteError;
        forget(id);
    } catch (...) {
        return OtherError;
    }
    return Success;
}

std::string StiffsetDB::createFilePathTo(const std::string& id) const
{
    // Built from the id alone, so for "B7" loaded from "old.rb" this gives "B7.rb" in the root,
    // whereas buildFilePathTo gives "old.rb".
    return pathInRoot(id + _rbFileExtension);
}

std::string StiffsetDB::buildFilePathTo(const std::string& id) const
{
    const auto found = _files.find(id);
    if (found == _files.end())
        STIFFSETDB_THROW("Cannot build path for a ghost Stiffset id : " + id);
    return pathInRoot(found->second);
}

std::string StiffsetDB::createFileNameFor(const std::string& id) const
{
    if (exist(id)) STIFFSETDB_THROW("Cannot create name for a existing Stiffset id : " + id);
    return id + _rbFileExtension;
}
