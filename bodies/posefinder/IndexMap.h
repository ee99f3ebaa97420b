#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace rbL {

// A map of indices kept in one sorted list: emptied with its room kept, so
// that a pair's entries take no heap block once as many have been held.
// Entries come mostly in increasing keys (0, 1, 2...): those are appended.
class IndexMap {
public:
    using key_type = unsigned int;
    using mapped_type = unsigned int;
    using value_type = std::pair<unsigned int, unsigned int>;
    using const_iterator = std::vector<value_type>::const_iterator;

    IndexMap() = default;
    IndexMap(std::initializer_list<value_type> entries)
    {
        for (const value_type& e : entries) put(e.first, e.second);
    }
    IndexMap& operator=(std::initializer_list<value_type> entries)
    {
        clear();
        for (const value_type& e : entries) put(e.first, e.second);
        return *this;
    }

    void clear() { _entries.clear(); }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }

    const_iterator find(unsigned int key) const
    {
        const auto at = lowerBound(key);
        return at != _entries.end() && at->first == key ? at : _entries.end();
    }
    std::size_t count(unsigned int key) const { return find(key) != end() ? 1 : 0; }
    unsigned int at(unsigned int key) const
    {
        const auto it = find(key);
        if (it == end()) throw std::out_of_range("IndexMap::at");
        return it->second;
    }

    // As map[key] = value.
    void put(unsigned int key, unsigned int value)
    {
        if (_entries.empty() || _entries.back().first < key) {
            _entries.emplace_back(key, value);
            return;
        }
        const auto at = _entries.begin() + (lowerBound(key) - _entries.cbegin());
        if (at->first == key)
            at->second = value;
        else
            _entries.emplace(at, key, value);
    }

    friend bool operator==(const IndexMap& a, const IndexMap& b) { return a._entries == b._entries; }
    friend bool operator!=(const IndexMap& a, const IndexMap& b) { return !(a == b); }

private:
    const_iterator lowerBound(unsigned int key) const
    {
        // Keys 0..n-1 sit at their own place.
        if (key < _entries.size() && _entries[key].first == key) return _entries.begin() + key;
        return std::lower_bound(_entries.begin(), _entries.end(), key,
                                [](const value_type& e, unsigned int k) { return e.first < k; });
    }

    std::vector<value_type> _entries;
};

}  // namespace rbL

// As keptPut and keptClear on an ordered map (beside those templates, in the
// same scope): the list keeps its room by itself.
inline void keptPut(rbL::IndexMap& map, unsigned int key, unsigned int value)
{
    map.put(key, value);
}
inline void keptClear(rbL::IndexMap& map)
{
    map.clear();
}
