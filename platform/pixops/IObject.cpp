/*
 * Recomputes objects on demand along a graph of inputs. Each object remembers the input versions
 * it last used, and resetCheck reruns update only if one differs or the object was marked altered.
 * Inputs are plain pointers that are not deleted here.
 */
#include "platform/pixops/IObject.h"

#include <stdexcept>

IObject::IObject() = default;

IObject::~IObject() = default;

void IObject::setParent(IObject* parent, int index)
{
    if (index < 0) throw std::invalid_argument("Negative input index");
    if (parent == this) throw std::invalid_argument("An object cannot be its own input");
    const auto i = static_cast<std::size_t>(index);
    if (i >= _inputs.size()) {
        // Skipped slots are filled with null, which the loops below tolerate.
        _inputs.resize(i + 1, nullptr);
        _seenVersions.resize(i + 1, 0);
    }
    _inputs[i] = parent;
    _altered = true;
}

IObject* IObject::getInput(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= _inputs.size()) return nullptr;
    return _inputs[static_cast<std::size_t>(index)];
}

bool IObject::isStale() const
{
    if (_altered) return true;
    for (std::size_t i = 0; i < _inputs.size(); ++i)
        if (_inputs[i] && _inputs[i]->getVersion() != _seenVersions[i]) return true;
    return false;
}

void IObject::resetCheck()
{
    // Inputs go first because their own updates may change the versions that isStale compares.
    for (IObject* input : _inputs)
        if (input) input->resetCheck();
    if (!isStale()) return;
    update();
    for (std::size_t i = 0; i < _inputs.size(); ++i)
        _seenVersions[i] = _inputs[i] ? _inputs[i]->getVersion() : 0;
    // Cleared only after update returns, so if it throws the object stays stale and the next call
    // tries again.
    _altered = false;
    touch();
}

void IObject::setAltered(unsigned int /*flags*/)
{
    _altered = true;
}

void IObject::update() {}
