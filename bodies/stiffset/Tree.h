#pragma once

#include <cstddef>

namespace Rb {

class Tree;

// Node of the solution tree: a signed 16-bit value (-1: none) and the links
// to parent, brothers and first child. Children form a doubly linked list in
// the order they were added; a node owns its children. Not copyable.
class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    short& value() { return _value; }
    short value() const { return _value; }
    Node* parent() { return _parent; }
    Node* prevBrother() { return _prevBrother; }
    Node* nextBrother() { return _nextBrother; }
    Node* firstChild() { return _firstChild; }

    unsigned int nbChildren() const;
    // Ancestors: 0 for the root.
    unsigned int depth();
    // Nodes with a value of 0 or more from this one up to the root, the root
    // excluded.
    unsigned int extDepth();

protected:
    friend class Tree;

    explicit Node(short value = -1);
    // Nodes come from a per-thread list of freed ones: a search that runs
    // for every frame takes no heap block in the steady state.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes) noexcept;
    // Unlinks the node from its brothers and destroys its children, first to last.
    virtual ~Node();
    Node* addChild(short value);

private:
    short _value;
    unsigned int _depth = 0;  // ancestors, fixed when the node is added
    Node* _parent = nullptr;
    Node* _prevBrother = nullptr;
    Node* _nextBrother = nullptr;
    Node* _firstChild = nullptr;
    Node* _lastChild = nullptr;  // appending stays constant-time
};

// Ordered tree of nodes under a root of value -1, which it owns. Not copyable.
class Tree {
public:
    Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree();

    Node* root() { return _root; }
    Node* addChild(Node* parent, short value);
    // Destroys node and its subtree; returns its former parent. The root is
    // refused ("removing root node is not allowed").
    Node* remove(Node* node);
    // A new root, every node destroyed.
    void reset();

private:
    void destroyAll();

    Node* _root;
};

}  // namespace Rb
