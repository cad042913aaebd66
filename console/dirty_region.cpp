// DirtyRegion: disjoint rectangles in a singly linked list of pool nodes.
#include "console/dirty_region.h"

#include <mutex>

#include "foundation/block_pool.h"

namespace tsl {

namespace {

// Nodes of every region come from one pool that lives until the process
// ends (regions may outlive any owner of it). The mutex keeps the pool sound
// when regions of different threads allocate at once.
std::mutex pool_mutex;
BlockPool* node_pool = nullptr;
long node_limit = -1;
long nodes_live = 0;

bool Overlaps(const ConRect& a, const ConRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Covers(const ConRect& outer, const ConRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Splits from `w` one piece that lies outside `e` (w and e overlap, e does
// not hold all of w), preferring the part above, then below, left, right.
// `w` keeps the rest.
ConRect CutOutside(ConRect* w, const ConRect& e)
{
    ConRect piece = *w;
    if (w->top < e.top) {
        piece.bottom = e.top;
        w->top = e.top;
    } else if (w->bottom > e.bottom) {
        piece.top = e.bottom;
        w->bottom = e.bottom;
    } else if (w->left < e.left) {
        piece.right = e.left;
        w->left = e.left;
    } else {
        piece.left = e.right;
        w->right = e.right;
    }
    return piece;
}

// Whether `a` and `b` share a whole edge; `a` then becomes their union.
bool MergeEdge(ConRect* a, const ConRect& b)
{
    if (a->top == b.top && a->bottom == b.bottom && (a->right == b.left || b.right == a->left)) {
        if (b.left < a->left)
            a->left = b.left;
        if (b.right > a->right)
            a->right = b.right;
        return true;
    }
    if (a->left == b.left && a->right == b.right && (a->bottom == b.top || b.bottom == a->top)) {
        if (b.top < a->top)
            a->top = b.top;
        if (b.bottom > a->bottom)
            a->bottom = b.bottom;
        return true;
    }
    return false;
}

}  // namespace

Ref<DirtyRegion> DirtyRegion::Create()
{
    return Ref<DirtyRegion>::Adopt(new (std::nothrow) DirtyRegion());
}

DirtyRegion::~DirtyRegion() { Clear(); }

void DirtyRegion::SetNodeLimitForTesting(long nodes)
{
    std::lock_guard<std::mutex> lock(pool_mutex);
    node_limit = nodes;
}

DirtyRegion::Node* DirtyRegion::NewNode(const ConRect& rect)
{
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(pool_mutex);
        if (node_limit >= 0 && nodes_live >= node_limit)
            return nullptr;
        if (!node_pool) {
            // Grows 20 nodes at a time.
            node_pool = BlockPool::Create(sizeof(Node), 20).Detach();
            if (!node_pool)
                return nullptr;
        }
        block = node_pool->Allocate();
        if (!block)
            return nullptr;
        ++nodes_live;
    }
    Node* node = static_cast<Node*>(block);
    node->next = nullptr;
    node->rect = rect;
    return node;
}

void DirtyRegion::FreeNode(Node* node)
{
    std::lock_guard<std::mutex> lock(pool_mutex);
    node_pool->Free(node);
    --nodes_live;
}

void DirtyRegion::Clear()
{
    while (first_) {
        Node* next = first_->next;
        FreeNode(first_);
        first_ = next;
    }
    overflow_ = false;
}

void DirtyRegion::Overflow()
{
    Clear();
    overflow_ = true;
}

void DirtyRegion::Unlink(Node* node, Node* previous)
{
    if (previous)
        previous->next = node->next;
    else
        first_ = node->next;
    FreeNode(node);
}

bool DirtyRegion::Insert(ConRect rect)
{
    // Merging can make the grown rectangle share an edge with another stored
    // one, so the walk starts again after every merge.
    bool merged = true;
    while (merged) {
        merged = false;
        Node* previous = nullptr;
        for (Node* n = first_; n; previous = n, n = n->next) {
            if (MergeEdge(&rect, n->rect)) {
                Unlink(n, previous);
                merged = true;
                break;
            }
        }
    }
    Node* node = NewNode(rect);
    if (!node) {
        Overflow();
        return false;
    }
    node->next = first_;
    first_ = node;
    return true;
}

void DirtyRegion::AddRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    if (overflow_ || left >= right || top >= bottom)
        return;
    // Work items wait on a small stack; each is walked over the whole list.
    // A piece cut from an item is disjoint from everything the item was
    // already compared with and from every other item, so walking from the
    // front again finds exactly the stored rectangles it may overlap. (The
    // list changes under pending items when merges remove nodes, so they
    // keep no position in it.) A full stack adds the piece recursively.
    constexpr int kStack = 32;
    ConRect stack[kStack];
    int depth = 0;
    stack[depth++] = ConRect{left, top, right, bottom};
    while (depth > 0) {
        ConRect w = stack[--depth];
        Node* previous = nullptr;
        Node* e = first_;
        bool dropped = false;
        while (e) {
            if (!Overlaps(w, e->rect)) {
                previous = e;
                e = e->next;
                continue;
            }
            if (Covers(w, e->rect)) {
                Node* next = e->next;
                Unlink(e, previous);
                e = next;
                continue;
            }
            if (Covers(e->rect, w)) {
                dropped = true;
                break;
            }
            ConRect piece = CutOutside(&w, e->rect);
            if (depth < kStack) {
                stack[depth++] = piece;
            } else {
                AddRect(piece.left, piece.top, piece.right, piece.bottom);
                if (overflow_)
                    return;
                // The recursive add may have changed the list.
                previous = nullptr;
                e = first_;
            }
        }
        if (!dropped && !Insert(w))
            return;
    }
}

void DirtyRegion::AddRegion(DirtyRegion* other)
{
    if (!other || other == this)
        return;
    if (other->overflow_) {
        Overflow();
        return;
    }
    for (Node* n = other->first_; n && !overflow_; n = n->next)
        AddRect(n->rect.left, n->rect.top, n->rect.right, n->rect.bottom);
}

bool DirtyRegion::TakeFirst(ConRect* rect)
{
    if (!first_)
        return false;
    Node* node = first_;
    if (rect)
        *rect = node->rect;
    first_ = node->next;
    FreeNode(node);
    return true;
}

Ref<DirtyRegion> DirtyRegion::CutRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                      std::int32_t bottom)
{
    if (overflow_)
        return nullptr;
    Ref<DirtyRegion> inside = Create();
    if (!inside) {
        Overflow();
        return nullptr;
    }
    if (left >= right || top >= bottom)
        return inside;
    const ConRect r{left, top, right, bottom};
    Node* previous = nullptr;
    Node* n = first_;
    while (n) {
        if (!Overlaps(n->rect, r)) {
            previous = n;
            n = n->next;
            continue;
        }
        // Split the stored rectangle: its parts outside `r` stay here (as
        // new nodes in front, which never overlap `r`), the part inside
        // moves to the new region.
        ConRect w = n->rect;
        Node* next = n->next;
        Unlink(n, previous);
        while (!Covers(r, w)) {
            ConRect piece = CutOutside(&w, r);
            Node* outside = NewNode(piece);
            if (!outside) {
                Overflow();
                return nullptr;
            }
            outside->next = first_;
            first_ = outside;
            if (!previous)
                previous = outside;
        }
        if (!inside->Insert(w)) {
            Overflow();
            return nullptr;
        }
        n = next;
    }
    return inside;
}

void DirtyRegion::RemoveRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    Ref<DirtyRegion> cut = CutRect(left, top, right, bottom);
    (void)cut;
}

}  // namespace tsl
