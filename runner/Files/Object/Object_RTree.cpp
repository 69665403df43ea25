#include "Files/Object/Object_RTree.h"

#include <cmath>

class CInstance;

#define RTREE_TEMPLATE template <class DATA, class ELEM, class ELEMREAL, int TMAXNODES, int TMINNODES>
#define RTREE RTree<DATA, ELEM, ELEMREAL, TMAXNODES, TMINNODES>

namespace {

template <class Rect>
Rect Combine(const Rect& a, const Rect& b) {
    Rect r;
    for (int k = 0; k < 2; ++k) {
        r.min[k] = a.min[k] < b.min[k] ? a.min[k] : b.min[k];
        r.max[k] = a.max[k] > b.max[k] ? a.max[k] : b.max[k];
    }
    return r;
}

template <class Rect>
float Area(const Rect& r) {
    return (r.max[0] - r.min[0]) * (r.max[1] - r.min[1]);
}

} // namespace

RTREE_TEMPLATE
RTREE::RTree(int32_t nodesPerBlock) : m_nodesPerBlock(nodesPerBlock) {
    m_root = AllocNode();
    m_root->level = 0;
}

RTREE_TEMPLATE
RTREE::~RTree() {
    for (Node* block : m_blocks) delete[] block;
}

RTREE_TEMPLATE
typename RTREE::Node* RTREE::AllocNode() {
    if (m_free.empty()) {
        Node* block = new Node[static_cast<size_t>(m_nodesPerBlock)];
        m_blocks.push_back(block);
        m_free.reserve(m_free.size() + static_cast<size_t>(m_nodesPerBlock));
        for (int32_t i = m_nodesPerBlock - 1; i >= 0; --i) m_free.push_back(&block[i]);
    }
    Node* node = m_free.back();
    m_free.pop_back();
    node->count = 0;
    node->level = -1;
    return node;
}

RTREE_TEMPLATE
void RTREE::FreeNode(Node* node) { m_free.push_back(node); }

RTREE_TEMPLATE
typename RTREE::Rect RTREE::Cover(const Node* node) const {
    Rect r = node->branch[0].rect;
    for (int32_t i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
    return r;
}

RTREE_TEMPLATE
void RTREE::InsertInstance(const ELEM min[2], const ELEM max[2], DATA data) {
    Rect r{{min[0], min[1]}, {max[0], max[1]}};
    Insert(r, data, 0);
}

RTREE_TEMPLATE
void RTREE::Insert(const Rect& rect, DATA data, int32_t level) {
    Branch b{rect, nullptr, data};
    InsertBranch(b, level);
    ++m_count;
}

RTREE_TEMPLATE
void RTREE::InsertBranch(const Branch& branch, int32_t level) {
    Node* newNode = nullptr;
    if (InsertRec(branch, m_root, &newNode, level)) {
        Node* root = AllocNode();
        root->level = m_root->level + 1;
        root->branch[0] = Branch{Cover(m_root), m_root, DATA{}};
        root->branch[1] = Branch{Cover(newNode), newNode, DATA{}};
        root->count = 2;
        m_root = root;
    }
}

RTREE_TEMPLATE
bool RTREE::InsertRec(const Branch& branch, Node* node, Node** newNode, int32_t level) {
    if (node->level > level) {
        // The branch needing the least enlargement; then the smaller; then the first.
        int32_t best = 0;
        float bestGrowth = 0, bestArea = 0;
        for (int32_t i = 0; i < node->count; ++i) {
            float area = Area(node->branch[i].rect);
            float growth = Area(Combine(branch.rect, node->branch[i].rect)) - area;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
                best = i;
                bestGrowth = growth;
                bestArea = area;
            }
        }
        Node* other = nullptr;
        if (!InsertRec(branch, node->branch[best].child, &other, level)) {
            node->branch[best].rect = Combine(branch.rect, node->branch[best].rect);
            return false;
        }
        node->branch[best].rect = Cover(node->branch[best].child);
        return AddBranch(Branch{Cover(other), other, DATA{}}, node, newNode);
    }
    return AddBranch(branch, node, newNode);
}

RTREE_TEMPLATE
bool RTREE::AddBranch(const Branch& branch, Node* node, Node** newNode) {
    if (node->count < TMAXNODES) {
        node->branch[node->count++] = branch;
        return false;
    }
    Split(node, branch, newNode);
    return true;
}

RTREE_TEMPLATE
void RTREE::Split(Node* node, const Branch& extra, Node** newNode) {
    constexpr int32_t total = TMAXNODES + 1;
    constexpr int32_t limit = total - TMINNODES;
    Branch buf[total];
    for (int32_t i = 0; i < TMAXNODES; ++i) buf[i] = node->branch[i];
    buf[TMAXNODES] = extra;
    float area[total];
    for (int32_t i = 0; i < total; ++i) area[i] = Area(buf[i].rect);

    // Seeds: the pair wasting the most area together; an earlier pair wins ties.
    int32_t seed0 = 0, seed1 = 1;
    float worst = 0;
    bool first = true;
    for (int32_t i = 0; i < total - 1; ++i)
        for (int32_t j = i + 1; j < total; ++j) {
            float waste = Area(Combine(buf[i].rect, buf[j].rect)) - area[i] - area[j];
            if (first || waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
                first = false;
            }
        }
    int32_t group[total];
    for (int32_t& g : group) g = -1;
    Rect cover[2] = {buf[seed0].rect, buf[seed1].rect};
    float coverArea[2] = {area[seed0], area[seed1]};
    int32_t count[2] = {1, 1};
    group[seed0] = 0;
    group[seed1] = 1;
    auto assign = [&](int32_t i, int32_t g) {
        group[i] = g;
        cover[g] = Combine(cover[g], buf[i].rect);
        coverArea[g] = Area(cover[g]);
        ++count[g];
    };
    while (count[0] + count[1] < total && count[0] < limit && count[1] < limit) {
        int32_t chosen = -1, chosenGroup = 0;
        float biggest = -1;
        for (int32_t i = 0; i < total; ++i) {
            if (group[i] >= 0) continue;
            float growth0 = Area(Combine(cover[0], buf[i].rect)) - coverArea[0];
            float growth1 = Area(Combine(cover[1], buf[i].rect)) - coverArea[1];
            float diff = growth1 - growth0;
            int32_t preferred = diff >= 0 ? 0 : 1;
            float strength = std::fabs(diff);
            if (strength > biggest) {
                biggest = strength;
                chosen = i;
                chosenGroup = preferred;
            } else if (strength == biggest && count[preferred] < count[chosenGroup]) {
                chosen = i;
                chosenGroup = preferred;
            }
        }
        assign(chosen, chosenGroup);
    }
    if (count[0] + count[1] < total) {
        int32_t rest = count[0] >= limit ? 1 : 0;
        for (int32_t i = 0; i < total; ++i)
            if (group[i] < 0) assign(i, rest);
    }
    Node* other = AllocNode();
    other->level = node->level;
    node->count = 0;
    for (int32_t i = 0; i < total; ++i) {
        Node* into = group[i] == 0 ? node : other;
        into->branch[into->count++] = buf[i];
    }
    *newNode = other;
}

RTREE_TEMPLATE
bool RTREE::Remove(const Rect& rect, DATA data) {
    std::vector<Node*> reinsert;
    if (!RemoveRec(rect, data, m_root, &reinsert)) return true;
    --m_count;
    // The node put on the list last is handled first.
    while (!reinsert.empty()) {
        Node* node = reinsert.back();
        reinsert.pop_back();
        for (int32_t i = 0; i < node->count; ++i) InsertBranch(node->branch[i], node->level);
        FreeNode(node);
    }
    if (m_root->count == 1 && m_root->level > 0) {
        Node* old = m_root;
        m_root = old->branch[0].child;
        FreeNode(old);
    }
    return false;
}

RTREE_TEMPLATE
bool RTREE::RemoveRec(const Rect& rect, DATA data, Node* node, std::vector<Node*>* reinsert) {
    if (node->level == 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            if (node->branch[i].data != data) continue;
            node->branch[i] = node->branch[--node->count];
            return true;
        }
        return false;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (!Overlap(rect, node->branch[i].rect)) continue;
        Node* child = node->branch[i].child;
        if (!RemoveRec(rect, data, child, reinsert)) continue;
        if (child->count >= TMINNODES) {
            node->branch[i].rect = Cover(child);
        } else {
            reinsert->push_back(child);
            node->branch[i] = node->branch[--node->count];
        }
        return true;
    }
    return false;
}

RTREE_TEMPLATE
int32_t RTREE::Search(const ELEM min[2], const ELEM max[2], Visitor visitor, void* context) {
    Rect r{{min[0], min[1]}, {max[0], max[1]}};
    int32_t hits = 0;
    bool wasLocked = locked;
    locked = true;
    SearchNode(m_root, r, hits, visitor, context);
    locked = wasLocked;
    return hits;
}

RTREE_TEMPLATE
bool RTREE::SearchNode(Node* node, const Rect& rect, int32_t& hits, Visitor visitor, void* context) {
    for (int32_t i = 0; i < node->count; ++i) {
        if (!Overlap(rect, node->branch[i].rect)) continue;
        if (node->level > 0) {
            if (!SearchNode(node->branch[i].child, rect, hits, visitor, context)) return false;
        } else {
            ++hits;
            if (!visitor(node->branch[i].data, context)) return false;
        }
    }
    return true;
}

RTREE_TEMPLATE
int32_t RTREE::Check() const { return CheckNode(m_root, m_root->level) == m_count ? m_count : -1; }

RTREE_TEMPLATE
int32_t RTREE::CheckNode(const Node* node, int32_t level) const {
    if (node->level != level || node->count > TMAXNODES) return -1;
    if (node != m_root && node->count < TMINNODES) return -1;
    if (node->level == 0) return node->count;
    int32_t entries = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const Node* child = node->branch[i].child;
        int32_t below = CheckNode(child, level - 1);
        if (below < 0 || child->count == 0) return -1;
        Rect c = Cover(child);
        const Rect& b = node->branch[i].rect;
        if (c.min[0] != b.min[0] || c.min[1] != b.min[1] || c.max[0] != b.max[0] || c.max[1] != b.max[1]) return -1;
        entries += below;
    }
    return entries;
}

template class RTree<CInstance*, float, float, 6, 2>;
