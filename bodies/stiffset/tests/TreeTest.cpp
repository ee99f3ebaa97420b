/*
 * Exercises the solution tree by building small trees, changing them and reading them back through
 * the parent, child and brother links. childValues checks the forward order of a brother list,
 * while expectLinked checks the backward and parent links that childValues never reads. Together
 * they catch an edit that repairs one direction only.
 */
#include "bodies/stiffset/Tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "bodies/stiffset/StiffsetError.h"
#include "testing/TestSupport.h"

namespace {

using Rb::Node;
using Rb::Tree;

// Collects the values in firstChild/nextBrother order, so a lost, extra or misplaced child shows
// up as a different vector.
std::vector<short> childValues(Node* node)
{
    std::vector<short> values;
    for (Node* c = node->firstChild(); c; c = c->nextBrother()) values.push_back(c->value());
    return values;
}

// The brother lists read the same both ways, and every child names its parent.
void expectLinked(Node* node)
{
    // Starts at null, so the first child must have no previous brother.
    Node* previous = nullptr;
    for (Node* c = node->firstChild(); c; c = c->nextBrother()) {
        EXPECT_EQ(c->parent(), node);
        EXPECT_EQ(c->prevBrother(), previous);
        expectLinked(c);
        previous = c;
    }
}

TEST(SolutionTree, NewAndResetTreesHoldOnlyTheRoot)
{
    Tree tree;
    // The second round runs the same checks on a tree that was filled and then reset. The root is
    // fetched again each round, so no pointer is carried across reset().
    for (int round = 0; round < 2; ++round) {
        Node* root = tree.root();
        EXPECT_EQ(root->value(), -1);
        EXPECT_EQ(root->depth(), 0u);
        EXPECT_EQ(root->extDepth(), 0u);
        EXPECT_EQ(root->nbChildren(), 0u);
        EXPECT_EQ(root->parent(), nullptr);
        tree.addChild(tree.addChild(root, 3), 4);
        tree.reset();
    }
}

TEST(SolutionTree, ChildrenKeepTheirOrderAndDepthsCountIdentifiedNodes)
{
    Tree tree;
    Node* root = tree.root();
    tree.addChild(root, 4);
    tree.addChild(root, -1);
    Node* seven = tree.addChild(root, 7);
    EXPECT_EQ(childValues(root), (std::vector<short>{4, -1, 7}));
    EXPECT_EQ(root->nbChildren(), 3u);
    EXPECT_EQ(seven->nextBrother(), nullptr);

    Node* five = tree.addChild(root, 5);
    Node* none = tree.addChild(five, -1);
    // Depth counts every step below the root, while extDepth skips nodes whose value is -1. The
    // path 5, -1, 2 therefore gives depth 3 but extDepth 2.
    Node* two = tree.addChild(none, 2);
    EXPECT_EQ(two->depth(), 3u);
    EXPECT_EQ(two->extDepth(), 2u);
    EXPECT_EQ(none->depth(), 2u);
    EXPECT_EQ(none->extDepth(), 1u);
    two->value() = 32767;
    EXPECT_EQ(two->value(), 32767);
    expectLinked(root);
}

TEST(SolutionTree, RemovingRelinksTheBrothersAndFreesTheSubtree)
{
    Tree tree;
    Node* root = tree.root();
    Node* first = tree.addChild(root, 1);
    Node* middle = tree.addChild(root, 2);
    Node* third = tree.addChild(root, 3);
    // Gives the middle node five children with one child each, so removing it has to release ten
    // descendants.
    for (short v = 0; v < 5; ++v) tree.addChild(tree.addChild(middle, v), v);
    tree.addChild(first, 10);

    EXPECT_EQ(tree.remove(middle), root);
    EXPECT_EQ(first->nextBrother(), third);
    EXPECT_EQ(third->prevBrother(), first);
    EXPECT_EQ(tree.remove(first), root);
    EXPECT_EQ(root->firstChild(), third);
    EXPECT_EQ(third->prevBrother(), nullptr);
    // Appending after removals still goes last.
    tree.addChild(root, 4);
    EXPECT_EQ(childValues(root), (std::vector<short>{3, 4}));
    // Removes the last child, so the next append must attach to 3 and not to the node just
    // removed.
    EXPECT_EQ(tree.remove(root->firstChild()->nextBrother()), root);
    tree.addChild(root, 5);
    EXPECT_EQ(childValues(root), (std::vector<short>{3, 5}));
    expectLinked(root);

    EXPECT_TRUE(testsupport::raises<StiffsetError>([&] { tree.remove(tree.root()); },
                                                   "removing root node is not allowed"));
    EXPECT_EQ(childValues(tree.root()), (std::vector<short>{3, 5}));
}

}  // namespace
