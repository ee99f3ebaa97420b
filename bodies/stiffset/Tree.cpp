#include "bodies/stiffset/Tree.h"

#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/BlockRecycler.h"

namespace Rb {

namespace {
struct TreeNodes;
using Nodes = BlockRecycler<TreeNodes, sizeof(Node)>;
}  // namespace

void* Node::operator new(std::size_t bytes)
{
    return bytes == sizeof(Node) ? Nodes::allocate() : ::operator new(bytes);
}

void Node::operator delete(void* p, std::size_t bytes) noexcept
{
    if (bytes == sizeof(Node))
        Nodes::release(p);
    else
        ::operator delete(p);
}

Node::Node(short value) : _value(value) {}

Node::~Node()
{
    if (_prevBrother)
        _prevBrother->_nextBrother = _nextBrother;
    else if (_parent)
        _parent->_firstChild = _nextBrother;
    if (_nextBrother)
        _nextBrother->_prevBrother = _prevBrother;
    else if (_parent)
        _parent->_lastChild = _prevBrother;
    // Each child unlinks itself, moving the first-child link on.
    while (_firstChild) delete _firstChild;
}

unsigned int Node::nbChildren() const
{
    unsigned int n = 0;
    for (const Node* c = _firstChild; c; c = c->_nextBrother) ++n;
    return n;
}

unsigned int Node::depth()
{
    return _depth;
}

unsigned int Node::extDepth()
{
    unsigned int d = 0;
    for (const Node* p = this; p && p->_parent; p = p->_parent)
        if (p->_value >= 0) ++d;
    return d;
}

Node* Node::addChild(short value)
{
    Node* child = new Node(value);
    child->_parent = this;
    child->_depth = _depth + 1;
    if (!_firstChild) {
        _firstChild = child;
    } else {
        _lastChild->_nextBrother = child;
        child->_prevBrother = _lastChild;
    }
    _lastChild = child;
    return child;
}

Tree::Tree() : _root(new Node(-1)) {}

Tree::~Tree()
{
    destroyAll();
}

Node* Tree::addChild(Node* parent, short value)
{
    return parent->addChild(value);
}

Node* Tree::remove(Node* node)
{
    if (node == _root) STIFFSET_THROW("removing root node is not allowed");
    Node* parent = node->parent();
    delete node;
    return parent;
}

void Tree::reset()
{
    destroyAll();
    _root = new Node(-1);
}

void Tree::destroyAll()
{
    // The whole tree goes: no node is unlinked from the others. Children and
    // brothers are first and second links of a binary tree, which a rotation
    // at each node with a child flattens into a chain of brothers.
    Node* node = _root;
    while (node) {
        if (Node* child = node->_firstChild) {
            node->_firstChild = child->_nextBrother;
            child->_nextBrother = node;
            node = child;
        } else {
            Node* next = node->_nextBrother;
            node->_parent = node->_prevBrother = node->_nextBrother = nullptr;
            delete node;
            node = next;
        }
    }
    _root = nullptr;
}

}  // namespace Rb
