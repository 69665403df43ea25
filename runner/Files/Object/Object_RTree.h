#pragma once
// A two-dimensional R-tree of axis-aligned boxes (Guttman's, quadratic split) whose leaf
// entries are DATA. Nodes hold at most TMAXNODES branches and, except the root, at least
// TMINNODES; they come from pooled blocks and go back onto a free list, so that inserting and
// removing entries allocates nothing once the pool is warm. Touching boxes overlap.
//
// The collision trees are RTree<CInstance*, float, float, 6, 2>; its members are defined (and
// that one form instantiated) in Object_RTree.cpp.
#include <cstdint>
#include <vector>

template <class DATA, class ELEM, class ELEMREAL, int TMAXNODES, int TMINNODES>
class RTree {
public:
    struct Rect {
        ELEM min[2];
        ELEM max[2];
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child; // internal nodes
        DATA data;   // leaves
    };
    struct Node {
        int32_t count;
        int32_t level; // 0 = leaf
        Branch branch[TMAXNODES];
    };
    // False stops the search.
    using Visitor = bool (*)(DATA data, void* context);

    explicit RTree(int32_t nodesPerBlock = 1024);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const Rect& rect, DATA data, int32_t level = 0);
    void InsertInstance(const ELEM min[2], const ELEM max[2], DATA data);
    // True when the entry was not found (the tree is then unchanged).
    bool Remove(const Rect& rect, DATA data);
    // Visits every entry whose box overlaps; the number of entries visited.
    int32_t Search(const ELEM min[2], const ELEM max[2], Visitor visitor, void* context);
    // The overlapping entries below a node (the recursive step of Search); false once the
    // visitor asked to stop.
    bool SearchNode(Node* node, const Rect& rect, int32_t& hits, Visitor visitor, void* context);

    Rect Cover(const Node* node) const;
    static bool Overlap(const Rect& a, const Rect& b) {
        return !(a.min[0] > b.max[0] || b.min[0] > a.max[0] || a.min[1] > b.max[1] || b.min[1] > a.max[1]);
    }
    Node* Root() const { return m_root; }
    int32_t Depth() const { return m_root->level; }
    int32_t Count() const { return m_count; }
    // Structure check (tests): counts within bounds, levels one apart, branch boxes equal to
    // their children's covers, every leaf at level 0; the number of entries, -1 when broken.
    int32_t Check() const;

    bool locked = false; // a walk is under way: changes wait

private:
    Node* m_root;
    int32_t m_count = 0;
    int32_t m_nodesPerBlock;
    std::vector<Node*> m_blocks;
    std::vector<Node*> m_free;

    Node* AllocNode();
    void FreeNode(Node* node);
    bool InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level);
    bool AddBranch(const Branch& branch, Node* node, Node** newNode);
    void Split(Node* node, const Branch& branch, Node** newNode);
    bool RemoveRec(const Rect& rect, DATA data, Node* node, std::vector<Node*>* reinsert);
    void InsertBranch(const Branch& branch, int32_t level);
    int32_t CheckNode(const Node* node, int32_t level) const;
};
