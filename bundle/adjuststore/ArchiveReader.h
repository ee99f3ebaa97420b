#pragma once

#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "support/objstream/Engine.h"

namespace bdl {

class Parameter;

// Object stream that owns every object it creates while a bundle archive is
// read, until the container claims it. Whatever is left unclaimed (a record
// that failed half-way, a linked object without a top-level record of its
// own) is deleted with the reader.
class ArchiveReader : public ost::Engine {
public:
    explicit ArchiveReader(std::iostream& stream);
    ~ArchiveReader() override;

    // Reads one top-level record and hands its object over. A damaged archive
    // (an object handed over before, a record of another class) raises.
    std::unique_ptr<Parameter> readTopLevel();

    // Takes ownership of an object the stream has just produced; objects met
    // before are ignored.
    void adopt(ost::BaseObject* object);

    // Objects read but not claimed.
    std::size_t countUnclaimed() const { return _owned.size(); }

private:
    std::unordered_map<const ost::BaseObject*, std::unique_ptr<ost::BaseObject>> _owned;
    std::unordered_set<const ost::BaseObject*> _claimed;
};

// Reads an object link of a record. Under an ArchiveReader the object the
// stream creates is owned at once, even when its record fails half-way.
template <class T>
void readLink(ost::Engine& engine, const T*& link)
{
    T* object = nullptr;
    auto* reader = dynamic_cast<ArchiveReader*>(&engine);
    try {
        engine >> object;
    } catch (...) {
        if (reader) reader->adopt(object);
        throw;
    }
    if (reader) reader->adopt(object);
    link = object;
}

}  // namespace bdl
