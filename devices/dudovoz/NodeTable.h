#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/dudovoz/ProbeMessage.h"

namespace dudovoz {

// What a node has seen and done; 32-bit counters.
struct NodeCounters {
    std::uint32_t bytesReceived = 0;
    std::uint32_t bytesSent = 0;
    std::uint32_t messagesReceived = 0;
    std::uint32_t messagesSent = 0;
    std::uint32_t unknownEvents = 0;
    std::uint32_t illegalMessages = 0;
    std::uint32_t checksumErrors = 0;
    std::uint32_t badlyFormed = 0;
    std::uint32_t unexpectedAnswers = 0;
    std::uint32_t answerTimeOuts = 0;
    std::uint32_t eventsPosted = 0;
    std::uint32_t answersMatched = 0;
};

enum NodeKind : std::uint8_t { kUnknownKind = 0, kProbeKind = 1, kDongleKind = 2 };

constexpr std::size_t kCapabilityCount = 12;
enum Capability : std::size_t {
    kMaxDuration = 0,
    kMinDuration = 1,
    kMaxFrequency = 2,
    kMinFrequency = 3,
    kMaxIntensity = 4,
    kMinIntensity = 5,
    kMemorySize = 10,
};

// One radio node: a probe, a dongle, or a module of unknown kind (wireless:
// at its 16-bit network address; wired: the probe at its id).
struct Node {
    MessageParser parser;
    std::uint8_t slot = 0;
    std::uint8_t sequence = 0;  // of the next command to this node
    std::uint32_t address = 0;
    NodeKind kind = kUnknownKind;
    bool asleep = false;
    bool capabilitiesValid = false;
    std::array<std::uint32_t, kCapabilityCount> capabilities{};
    NodeCounters counters;
};

// At most 128 nodes in order of arrival, never removed while the link is open.
class NodeTable {
public:
    static constexpr std::size_t kCapacity = 128;

    void clear() { _count = 0; }
    std::size_t size() const { return _count; }
    Node& at(std::size_t slot) { return _nodes[slot]; }
    // Null when there is no node at `address`.
    Node* find(std::uint32_t address);
    // A new node; null when the table is full.
    Node* add(std::uint32_t address, NodeKind kind);

private:
    std::array<Node, kCapacity> _nodes;
    std::size_t _count = 0;
};

}  // namespace dudovoz
