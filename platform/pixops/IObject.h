#pragma once

#include <cstdint>
#include <vector>

// Base of images and image operators. An operator reads its inputs (borrowed,
// never owned) and computes its output lazily: resetCheck brings it up to
// date when its own settings or any input changed since the last run. Every
// change of an object's output bumps its version, which is how the operators
// downstream notice it. Objects hold no shared state: different objects may be
// used on different threads at once, one object by one thread at a time.
class IObject {
public:
    IObject();
    virtual ~IObject();
    IObject(const IObject&) = delete;
    IObject& operator=(const IObject&) = delete;

    // Makes parent the index-th input (replacing the one there); null clears
    // the slot. Raises std::invalid_argument for a negative index or the
    // object itself.
    void setParent(IObject* parent, int index);
    // The index-th input, null when unset.
    IObject* getInput(int index) const;

    // Brings the inputs, then this object, up to date.
    virtual void resetCheck();

    // Marks the object's settings as changed, so that the next resetCheck
    // recomputes it (an operator) or announces new pixels downstream (an
    // image). Flags: 1 after a public parameter member was written,
    // kDataPtrAltered after a wrapper image's data pointer was replaced; any
    // value has the same effect here.
    void setAltered(unsigned int flags = kParamAltered);
    static constexpr unsigned int kParamAltered = 1u;
    static constexpr unsigned int kDataPtrAltered = 0x40000000u;

    std::uint64_t getVersion() const { return _version; }

protected:
    // Records a change of the object's output.
    void touch() { ++_version; }
    // Recomputes the output from the inputs; called by resetCheck when stale.
    virtual void update();

private:
    bool isStale() const;

    std::vector<IObject*> _inputs;
    std::vector<std::uint64_t> _seenVersions;
    bool _altered = true;
    std::uint64_t _version = 0;
};
