/*
 * Reads archive records while holding the objects they create, so that a failed read leaks none of
 * them. Objects enter through adopt and leave ownership through readTopLevel.
 */
#include "bundle/adjuststore/ArchiveReader.h"

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Parameter.h"

namespace bdl {

ArchiveReader::ArchiveReader(std::iostream& stream) : ost::Engine(stream, ost::Engine::readMode) {}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::adopt(ost::BaseObject* object)
{
    // A link may lead back to an object already handed over; owning it again would delete it
    // twice.
    if (!object || _claimed.count(object) || _owned.count(object)) return;
    _owned.emplace(object, std::unique_ptr<ost::BaseObject>(object));
}

std::unique_ptr<Parameter> ArchiveReader::readTopLevel()
{
    const Parameter* object = nullptr;
    readLink(*this, object);
    if (!object) BDL_THROW("Invalid archive, null top-level object");
    const auto owned = _owned.find(object);
    if (owned == _owned.end()) BDL_THROW("Invalid archive, object stored twice");
    // Released before the erase, which would otherwise delete the object being returned.
    owned->second.release();
    _owned.erase(owned);
    _claimed.insert(object);
    return std::unique_ptr<Parameter>(const_cast<Parameter*>(object));
}

}  // namespace bdl
