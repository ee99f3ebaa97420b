// Object stream reader under arbitrary bytes. The input is a program of
// top-level reads: an op byte, then the value it names. Every failure must be
// an ObjStreamError; an input that reads cleanly is written back, and that
// output must read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzLogging.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "support/objstream/Engine.h"
#include "support/objstream/ObjStreamError.h"

namespace fz {

// Objects made by the factories while one input is read; freed afterwards.
std::set<ost::BaseObject*>& madeObjects()
{
    // The set is shared by make(), the Tracked destructor and the clean-up loop in
    // readAndWriteBack(). It has to be empty again between passes, or objects of one input would
    // live into the next.
    static std::set<ost::BaseObject*> objects;
    return objects;
}

template <class T>
ost::BaseObject* make()
{
    T* object = new T;
    // Stored as the base pointer, which is also the key the Tracked destructor erases.
    madeObjects().insert(object);
    return object;
}

class Tracked : public ost::BaseObject {
public:
    // Deleting an object takes it out of the set, which is what lets the clean-up loop end. Leaves
    // that make() did not create, such as Node::leaf and the entries of Trace::leaves, are not in
    // the set, and erasing them does nothing.
    ~Tracked() override { madeObjects().erase(this); }
};

class Leaf : public Tracked {
public:
    const std::string& getClassName() const override
    {
        static const std::string name("Leaf");
        return name;
    }
    const std::string& getFullyQualifiedName() const override
    {
        // Must stay equal to the name registered with make<Leaf> below; the same holds for Node
        // and List.
        static const std::string name("fz::Leaf");
        return name;
    }

    int value = 0;
    std::string text;

protected:
    bool write(ost::Engine& engine) const override
    {
        engine << value << text;
        return true;
    }
    bool read(ost::Engine& engine) override
    {
        engine >> value >> text;
        return true;
    }
};

// Every kind of value, a checked link, a raw link and an object by reference.
class Node : public Tracked {
public:
    const std::string& getClassName() const override
    {
        static const std::string name("Node");
        return name;
    }
    const std::string& getFullyQualifiedName() const override
    {
        static const std::string name("fz::Node");
        return name;
    }

    char c = 0;
    unsigned short s = 0;
    char16_t w = 0;
    float f = 0;
    int64_t l = 0;
    double d = 0;
    bool b = false;
    std::string text;
    Vector vector;
    Matrix matrix;
    // Links do not own their targets: no destructor here deletes them. Shared or cyclic links are
    // therefore freed once each, through madeObjects().
    Node* child = nullptr;
    ost::BaseObject* any = nullptr;
    Leaf leaf;

protected:
    bool write(ost::Engine& engine) const override
    {
        engine << c << s << w << f << l << d << b << text << vector << matrix << child << any
               << leaf;
        return true;
    }
    bool read(ost::Engine& engine) override
    {
        // The order must match write() item by item, because the fields are told apart only by
        // their position in these two chains.
        engine >> c >> s >> w >> f >> l >> d >> b >> text >> vector >> matrix >> child >> any >>
            leaf;
        return true;
    }
};

// A counted list of links, the count taken from the stream.
class List : public Tracked {
public:
    const std::string& getClassName() const override
    {
        static const std::string name("List");
        return name;
    }
    const std::string& getFullyQualifiedName() const override
    {
        static const std::string name("fz::List");
        return name;
    }

    std::vector<ost::BaseObject*> items;

protected:
    bool write(ost::Engine& engine) const override
    {
        engine << static_cast<unsigned>(items.size());
        for (const auto* item : items) engine << item;
        return true;
    }
    bool read(ost::Engine& engine) override
    {
        // The count is untrusted input, so nothing is reserved from it. The vector grows by one
        // after each link that reads, and a huge count on a short input costs no memory up front.
        unsigned count = 0;
        engine >> count;
        items.clear();
        for (unsigned i = 0; i < count; ++i) {
            ost::BaseObject* item = nullptr;
            engine >> item;
            items.push_back(item);
        }
        return true;
    }
};

const ost::TypeManager::Registration registerLeaf("fz::Leaf", &make<Leaf>);
const ost::TypeManager::Registration registerNode("fz::Node", &make<Node>);
const ost::TypeManager::Registration registerList("fz::List", &make<List>);

// OpCount must stay last: readAll() uses it as the modulus that folds a byte onto an op.
enum Op : unsigned char { AnyObject, NodeObject, LeafByReference, Text, Values, Table, OpCount };

// What one pass of reads produced, in order.
struct Trace {
    struct Item {
        unsigned char op;
        // Not owned. It points to an object held in madeObjects() or, for LeafByReference, into
        // Trace::leaves.
        ost::BaseObject* object = nullptr;
        std::string text;
        Vector vector;
        Matrix matrix;
    };
    std::vector<Item> items;
    // A deque because emplace_back leaves references to earlier elements valid. In a vector,
    // growth would leave the object pointers of earlier items dangling.
    std::deque<Leaf> leaves;  // targets of the reads by reference
};

void readAll(ost::Engine& engine, Trace& trace)
{
    while (!engine.eof()) {
        Trace::Item item;
        engine >> item.op;
        // Folds any byte onto one of the six ops, so 8 becomes 2, LeafByReference. The folded
        // value is what writeAll() puts out, so the output may differ from the input even when
        // nothing is wrong.
        item.op %= OpCount;
        switch (item.op) {
            case AnyObject:
                engine >> item.object;
                break;
            case NodeObject: {
                Node* node = nullptr;
                try {
                    engine >> node;
                } catch (...) {
                    item.object = node;
                    throw;
                }
                item.object = node;
                break;
            }
            case LeafByReference:
                // The leaf must be in the deque before it is read, since the item keeps its
                // address.
                trace.leaves.emplace_back();
                item.object = &trace.leaves.back();
                engine >> trace.leaves.back();
                break;
            case Text:
                engine >> item.text;
                break;
            case Values:
                engine >> item.vector;
                break;
            // Only Table is left here, as the modulus rules out OpCount and above.
            default:
                engine >> item.matrix;
                break;
        }
        // Reached only when the whole value was read; an exception leaves the trace with the
        // complete items before it.
        trace.items.push_back(std::move(item));
    }
}

// Mirrors readAll(): the op byte, then the value by the same kind of access, link or reference.
// The objects must still be alive, so this runs before the clean-up.
std::string writeAll(const Trace& trace)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ost::Engine engine(out, ost::Engine::writeMode);
    for (const auto& item : trace.items) {
        engine << item.op;
        switch (item.op) {
            case AnyObject:
            case NodeObject:
                engine << item.object;
                break;
            case LeafByReference:
                // Dereferenced to write the object itself and not a link, matching the read by
                // reference. The pointer is never null for this op, because readAll() sets it.
                engine << *item.object;
                break;
            case Text:
                engine << item.text;
                break;
            case Values:
                engine << item.vector;
                break;
            default:
                engine << item.matrix;
                break;
        }
    }
    return out.str();
}

// Reads the bytes; on success gives what writing the result back produces.
bool readAndWriteBack(const std::string& bytes, std::string& written)
{
    std::stringstream in(bytes, std::ios::in | std::ios::out | std::ios::binary);
    Trace trace;
    bool clean = true;
    try {
        // The engine lives inside the try block, so it is gone before the tracked objects are
        // deleted.
        ost::Engine engine(in, ost::Engine::readMode);
        readAll(engine, trace);
        written = writeAll(trace);
    } catch (const ost::ObjStreamError&) {
        // Covers errors from reading and from writing back. Any other exception type leaves the
        // function and ends the run as a failure. The clean-up below runs on both paths and takes
        // begin() afresh each time, since each delete changes the set.
        clean = false;
    }
    while (!madeObjects().empty()) delete *madeObjects().begin();
    return clean;
}

}  // namespace fz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string once;
    // A refused input is a normal outcome and ends the run.
    if (!fz::readAndWriteBack(input, once)) return 0;
    std::string twice;
    // The comparison is between the two outputs, not with the input, whose op bytes may have been
    // folded. A refusal of the first output traps as well.
    if (!fz::readAndWriteBack(once, twice) || twice != once) __builtin_trap();
    return 0;
}
