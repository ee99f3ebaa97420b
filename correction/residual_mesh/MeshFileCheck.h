#pragma once

#include <string>

namespace rc {
namespace detail {

// Whether bytes hold a well-formed boost binary archive of one mesh, in the
// forms this library's archive body reads (mesh versions 0 to 2, shared node
// pointers of boost's current form), from a boost release whose binary
// layout is the present one (archive library version 8 and later, 64-bit
// lengths). Walks the whole structure without building anything, so that
// boost's own reader, which trusts class and object identifiers and
// lengths, only ever sees archives it can read safely. reason receives what
// is wrong.
bool isWellFormedMeshArchive(const std::string& bytes, std::string& reason);

// The same for an archive of `count` meshes saved one after the other as
// objects (the residual meshes U and V of one camera's stored data).
bool isWellFormedMeshSequence(const std::string& bytes, unsigned int count, std::string& reason);

// Whether bytes begin with the standard header of a boost binary archive of
// this platform (signature, library version, native sizes); reason as above.
bool hasBinaryArchiveHeader(const std::string& bytes, std::string& reason);

}  // namespace detail
}  // namespace rc
