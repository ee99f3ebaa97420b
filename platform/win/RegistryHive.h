#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Registry.h"

// In-memory form of one hive file and its reading and atomic writing.
namespace win::hive {

struct Value {
    std::string name;
    RegValueType type = RegValueType::Binary;
    std::vector<std::uint8_t> data;
};

struct Key {
    Key() = default;
    Key(Key&&) = default;
    Key& operator=(Key&&) = default;
    ~Key();

    std::string name;
    std::vector<Value> values;  // in the order they were first written
    std::vector<std::unique_ptr<Key>> subKeys;

    Key* findSubKey(const std::string& name) const;
    Value* findValue(const std::string& name);
    const Value* findValue(const std::string& name) const;
};

bool sameName(const std::string& a, const std::string& b);

// The key at `path` below `root` (names compared case-insensitively), or null.
Key* findPath(Key& root, const std::vector<std::string>& path);

// Text form of a hive and back; parse returns false on a malformed text.
// Written in the form whose size follows the content (version 2); files of
// the first form, which names each key by its whole path, are still read.
// Neither walks the tree recursively, so depth costs no stack.
std::string serialize(const Key& root);
bool parse(const std::string& text, Key& root);

std::string hiveFileName(RegRoot root);

// Reads the hive of `root` (an absent file is an empty hive).
RegStatus read(RegRoot root, Key& hive);

// Under the store's exclusive lock: reads the hive, lets `change` work on it
// and, when it answers Ok and set `changed`, replaces the hive file atomically.
RegStatus modify(RegRoot root, const std::function<RegStatus(Key& hive, bool& changed)>& change);

}  // namespace win::hive
