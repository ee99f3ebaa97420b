#pragma once

#include <cstddef>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

// Nodes of ordered maps and sets emptied and refilled again and again, kept
// per container type for the next entries: a container emptied by
// keptClear and refilled by keptPut or keptInsert takes no heap block once
// as many entries have been held. The nodes of a type are shared by every
// thread (a list filled on a worker and emptied on the caller's thread
// serves the worker again); at most kKeptNodes are kept. The address
// sanitizer sees every node on its own.
namespace kept_nodes_detail {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kKeptNodes = 0;
#else
constexpr std::size_t kKeptNodes = 2048;
#endif

template <class Tree>
struct Pool {
    std::mutex lock;
    std::vector<typename Tree::node_type> nodes;
};

// Never destroyed: containers emptied while the process ends still find it.
template <class Tree>
Pool<Tree>& pool()
{
    static Pool<Tree>* const p = new Pool<Tree>;
    return *p;
}

template <class Tree>
typename Tree::node_type take()
{
    if (kKeptNodes == 0) return {};
    Pool<Tree>& p = pool<Tree>();
    const std::lock_guard<std::mutex> hold(p.lock);
    if (p.nodes.empty()) return {};
    typename Tree::node_type node = std::move(p.nodes.back());
    p.nodes.pop_back();
    return node;
}

}  // namespace kept_nodes_detail

// Empties `tree`, keeping its nodes for the next entries.
template <class Tree>
void keptClear(Tree& tree)
{
    if (!tree.empty() && kept_nodes_detail::kKeptNodes > 0) {
        auto& p = kept_nodes_detail::pool<Tree>();
        const std::lock_guard<std::mutex> hold(p.lock);
        while (!tree.empty() && p.nodes.size() < kept_nodes_detail::kKeptNodes)
            p.nodes.push_back(tree.extract(tree.begin()));
    }
    tree.clear();
}

// Empties a list of maps or sets, keeping their nodes.
template <class List>
void keptClearAll(List& trees)
{
    for (auto& tree : trees) keptClear(tree);
    trees.clear();
}

// As to = from for a map or set: in place when both hold as many entries,
// else through kept nodes.
template <class Tree>
void keptAssign(Tree& to, const Tree& from)
{
    if (&to == &from) return;
    if (to.size() == from.size()) {
        to = from;
        return;
    }
    keptClear(to);
    if (from.empty()) return;
    for (const auto& e : from) {
        typename Tree::node_type node = kept_nodes_detail::take<Tree>();
        if (node.empty()) {
            to.emplace_hint(to.end(), e);
            continue;
        }
        if constexpr (std::is_same<typename Tree::key_type, typename Tree::value_type>::value) {
            node.value() = e;
        } else {
            node.key() = e.first;
            node.mapped() = e.second;
        }
        to.insert(to.end(), std::move(node));
    }
}

// As to = from for a map whose values hold storage of their own (lists):
// each value assigned in place when both hold the same keys, so that it
// keeps its room.
template <class Map>
void assignValuesInPlace(Map& to, const Map& from)
{
    if (&to == &from) return;
    bool sameKeys = to.size() == from.size();
    auto b = from.begin();
    for (auto a = to.begin(); sameKeys && a != to.end(); ++a, ++b)
        sameKeys = !to.key_comp()(a->first, b->first) && !to.key_comp()(b->first, a->first);
    if (!sameKeys) {
        to = from;
        return;
    }
    auto a = to.begin();
    for (const auto& e : from) (a++)->second = e.second;
}

// The entry of `key`, made from a kept node when new: its value is then the
// node's last one (a list with its room) or a new one, to be written whole.
template <class Map, class K>
typename Map::mapped_type& keptSlot(Map& map, const K& key)
{
    const auto at = map.lower_bound(key);
    if (at != map.end() && !map.key_comp()(key, at->first)) return at->second;
    typename Map::node_type node = kept_nodes_detail::take<Map>();
    if (node.empty()) return map.emplace_hint(at, key, typename Map::mapped_type())->second;
    node.key() = key;
    return map.insert(at, std::move(node))->second;
}

// As map[key] = mapped, from a kept node when the key is new.
template <class Map, class K, class M>
void keptPut(Map& map, const K& key, M&& mapped)
{
    const auto at = map.lower_bound(key);
    if (at != map.end() && !map.key_comp()(key, at->first)) {
        at->second = std::forward<M>(mapped);
        return;
    }
    typename Map::node_type node = kept_nodes_detail::take<Map>();
    if (node.empty()) {
        map.emplace_hint(at, key, std::forward<M>(mapped));
        return;
    }
    node.key() = key;
    node.mapped() = std::forward<M>(mapped);
    map.insert(at, std::move(node));
}

// As set.insert(value), from a kept node when the value is new.
template <class Set, class V>
void keptInsert(Set& set, const V& value)
{
    const auto at = set.lower_bound(value);
    if (at != set.end() && !set.key_comp()(value, *at)) return;
    typename Set::node_type node = kept_nodes_detail::take<Set>();
    if (node.empty()) {
        set.emplace_hint(at, value);
        return;
    }
    node.value() = value;
    set.insert(at, std::move(node));
}
