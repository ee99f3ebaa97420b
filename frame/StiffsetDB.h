#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace Rb {
class Stiffset;
}

// The rigid bodies of the server: a root directory of rigid-body files
// (".rb"), of which the database keeps per id only the file name and the
// number of targets; the bodies are read from their files on each request.
// Failures come back as Result values. Server main thread only.
class StiffsetDB {
public:
    enum Result {
        Success = 0,
        UnknownId = 1,       // for copyRB: the source id
        IdExists = 2,        // for copyRB: the new id
        FileWriteError = 3,  // writing or deleting a file failed, or an id unfit for a file name
        FileReadError = 4,   // the rigid-body library could not read the file
        NotAFailure = 5,     // never produced here; counts as success
        DuplicateId = 6,     // two files hold the same id (load)
        FileExists = 7,      // the file a new body would take exists already
        FileMissing = 8,     // delRB: the file is gone; getRB: reading failed otherwise
        OtherError = 9,
    };

    // Raises "Stiffset Root Path does not exist" followed by the root. Reads
    // nothing: the owner calls load.
    explicit StiffsetDB(const std::string& root);
    StiffsetDB(const StiffsetDB& other) = default;
    StiffsetDB& operator=(const StiffsetDB& other) = default;
    ~StiffsetDB();

    // Forgets every id, then records the ".rb" files of the root in the order
    // of the directory listing: unreadable files are skipped, a second file
    // of a known id stops the loading (6).
    Result load();
    // Neither 0 nor 5.
    bool failed(Result r) const { return r != Success && r != NotAFailure; }
    bool exist(const std::string& id) const { return _files.count(id) != 0; }
    // The ids in byte-wise order; counts is emptied and receives their
    // numbers of targets in the same order.
    std::list<std::string> getList(std::list<unsigned>& counts) const;
    // Raises "Target count not defined for id : " followed by the id.
    unsigned targetCount(const std::string& id);

    Result getRB(const std::string& id, Rb::Stiffset& body) const;
    // Rewrites the file of body's id.
    Result setRB(const Rb::Stiffset& body);
    // A new body in the file of its id followed by ".rb". An id that is not a
    // plain name (empty, "." or "..", or holding "/", "\" or NUL) gives 3:
    // nothing is recorded or written.
    Result addRB(const Rb::Stiffset& body);
    // A copy of the source's file under newId (same rule for newId as addRB).
    Result copyRB(const std::string& newId, const std::string& sourceId);
    Result delRB(const std::string& id);

    // The root, "/", the id and ".rb", known or not.
    std::string createFilePathTo(const std::string& id) const;

protected:
    // The root, "/" and the recorded file name; raises "Cannot build path for
    // a ghost Stiffset id : " followed by the id.
    std::string buildFilePathTo(const std::string& id) const;
    // The id followed by ".rb"; raises "Cannot create name for a existing
    // Stiffset id : " followed by the id.
    std::string createFileNameFor(const std::string& id) const;

private:
    static const std::string _rbFileExtension;

    void record(const std::string& id, const std::string& fileName, std::uint32_t count);
    void forget(const std::string& id);
    std::string pathInRoot(const std::string& fileName) const;

    std::map<std::string, std::string> _files;      // id -> file name in the root
    std::map<std::string, std::uint32_t> _targets;  // id -> number of targets
    std::string _root;
};
