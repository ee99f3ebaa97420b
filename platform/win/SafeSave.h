#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// Saving a file so that it holds either its previous content or the complete
// new one, never a part, whatever happens during the save (full disk, error,
// kill, power loss), and so that two saves of one file at once each leave a
// complete version:
//   1. the new content goes to a temporary file beside the target, created
//      empty under a name no other save uses ("<target>.<pid>-<n>.tmp"), with
//      the permission bits of the target when it exists;
//   2. the temporary file is written, flushed and synced to the disk;
//   3. it is renamed over the target, and the folder is synced so that the
//      rename itself is on the disk (best effort: the new file is in place
//      whatever that last sync answers).
// On any failure, and when the writer throws (the exception passes on), the
// temporary file is removed and the target is left as it was. The folder
// must exist; nothing is created but the file. A target reached through
// symbolic links is replaced where they lead, so the links stay; a target
// that is a device or a pipe is written directly (renaming over it would
// take its place); a folder cannot be replaced.
//
// Every call is independent; calls from several threads or processes, on one
// file or on many, need no lock of their own (the last rename wins).
namespace win {

enum class SaveStatus {
    Ok,
    CannotCreate,   // no temporary file beside the target (missing folder, no right)
    CannotWrite,    // the writer failed, or the content did not reach the disk
    CannotReplace,  // the temporary file could not be renamed over the target
};

// `write` gets the path of the temporary file (already created, empty), opens
// it with the stream of its choice, writes the whole content and answers
// whether everything was written and closed without error.
SaveStatus safeSaveVia(const std::string& path,
                       const std::function<bool(const std::string& temporaryPath)>& write);

// `write` writes the content to a binary output stream over the temporary
// file; a stream that fails while written or when closed gives CannotWrite.
SaveStatus safeSave(const std::string& path, const std::function<void(std::ostream&)>& write);

// The file becomes `bytes`.
SaveStatus safeSave(const std::string& path, const std::string& bytes);

}  // namespace win
