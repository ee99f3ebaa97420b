#include "devices/dudovoz/NodeTable.h"

namespace dudovoz {

Node* NodeTable::find(std::uint32_t address)
{
    for (std::size_t i = 0; i < _count; ++i)
        if (_nodes[i].address == address) return &_nodes[i];
    return nullptr;
}

Node* NodeTable::add(std::uint32_t address, NodeKind kind)
{
    if (_count >= kCapacity) return nullptr;
    Node& node = _nodes[_count];
    node = Node();
    node.slot = static_cast<std::uint8_t>(_count);
    node.address = address;
    node.kind = kind;
    ++_count;
    return &node;
}

}  // namespace dudovoz
