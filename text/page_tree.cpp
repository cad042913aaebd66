// PageTree: a counted B+-tree of page entries. Inner entries carry their
// subtree's page count and counter sums; every change of a count is added to
// the entries on the path to the root. Full nodes split in two; a node that
// falls below half is merged with a neighbour when the two fit in one node.
#include "text/page_tree.h"

#include "foundation/block_pool.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace tsl {

namespace {

// A merge threshold, not a guaranteed minimum: Rebalance leaves a smaller node alone when neither
// neighbour can absorb it, and Verify accepts counts from 1 up to kNodeEntries.
constexpr int kMinEntries = PageTree::kNodeEntries / 2;

// The node pool is shared by every tree and lives as long as one does.
BlockPool* node_pool = nullptr;
// The pool is created when this is 0 and released when it falls back to 0, so node_pool is valid
// exactly while a tree exists.
std::size_t tree_count = 0;

}  // namespace

// Returns null when either the pool or the tree object cannot be allocated. A new tree has no
// root; InsertEntry makes the first leaf.
Ref<PageTree> PageTree::Create(AllocatePage allocate, FreePage free)
{
    if (tree_count == 0) {
        node_pool = BlockPool::Create(kNodeBytes, kNodesPerChunk).Detach();
        if (!node_pool)
            return nullptr;
    }
    auto* tree = new (std::nothrow) PageTree(allocate, free);
    if (!tree) {
        // A count of 0 means this call created the pool, so it is given back here. With other
        // trees alive the pool holds their nodes and must stay.
        if (tree_count == 0) {
            node_pool->Release();
            node_pool = nullptr;
        }
        return nullptr;
    }
    ++tree_count;
    return Ref<PageTree>::Adopt(tree);
}

// Order matters: Clear and the spare list return their nodes to the pool first, and the pool's
// reference is dropped last, once the last tree is gone.
PageTree::~PageTree()
{
    Clear();
    while (spare_) {
        Node* next = spare_->next;
        node_pool->Free(spare_);
        spare_ = next;
    }
    if (--tree_count == 0) {
        node_pool->Release();
        node_pool = nullptr;
    }
}

// Reserves the worst case for one insertion before the tree is touched: a split on each of the
// height_ levels plus a new root. At height 2 that is 3 nodes. Spares left over stay for the next
// insertion, and on failure the ones already obtained are kept as well, so the tree itself is
// unchanged.
bool PageTree::EnsureSpares()
{
    while (spares_ < height_ + 1) {
        void* block = node_pool->Allocate();
        if (!block)
            return false;
        Node* node = new (block) Node{};
        node->next = spare_;
        spare_ = node;
        ++spares_;
    }
    return true;
}

PageTree::Node* PageTree::NewNode(bool leaf)
{
    // Callers reserved the node with EnsureSpares.
    Node* node = spare_;
    // The link must be read before the node is reset, because the spare list is threaded through
    // the same next field that later links neighbours.
    spare_ = node->next;
    --spares_;
    *node = Node{};
    node->leaf = leaf ? 1 : 0;
    return node;
}

// Unlinks the node from its neighbours on the same level, then returns it to the pool. The
// parent's entry is left in place, so the caller has to remove it.
void PageTree::FreeNode(Node* node)
{
    if (node->prev)
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->~Node();
    node_pool->Free(node);
}

// Gives the page handles of all leaves below to free_, then frees the nodes bottom-up.
void PageTree::FreeSubtree(Node* node)
{
    if (node->leaf) {
        for (std::uint32_t i = 0; i < node->count; ++i)
            free_(node->entries[i].handle);
    } else {
        for (std::uint32_t i = 0; i < node->count; ++i)
            FreeSubtree(node->children[i].node);
    }
    // The neighbours may already have been freed by this same walk, so the links are cleared to
    // keep FreeNode from writing through them.
    node->prev = node->next = nullptr;
    FreeNode(node);
}

// Empties the tree but keeps the spare nodes, which the next insertion can use.
void PageTree::Clear()
{
    if (root_)
        FreeSubtree(root_);
    root_ = nullptr;
    leaf_ = nullptr;
    height_ = 0;
    pages_ = 0;
    total_[0] = total_[1] = 0;
}

// Recomputes a node's totals from its own items, one level deep. For an inner node this relies on
// the stored child sums being current.
PageTree::Child PageTree::SumOf(Node* node)
{
    Child s{node, 0, {0, 0}};
    if (node->leaf) {
        s.pages = node->count;
        for (std::uint32_t i = 0; i < node->count; ++i) {
            s.sum[0] += node->entries[i].count[0];
            s.sum[1] += node->entries[i].count[1];
        }
    } else {
        for (std::uint32_t i = 0; i < node->count; ++i) {
            s.pages += node->children[i].pages;
            s.sum[0] += node->children[i].sum[0];
            s.sum[1] += node->children[i].sum[1];
        }
    }
    return s;
}

// The child must be an entry of this parent: the search has no bound and stops only at a match.
int PageTree::IndexIn(Node* parent, Node* child)
{
    int i = 0;
    while (parent->children[i].node != child)
        ++i;
    return i;
}

// Deltas are modular so that one routine adds and subtracts.
void PageTree::AddUp(Node* node, std::uint64_t pages, std::uint64_t d0, std::uint64_t d1)
{
    for (Node* parent = node->parent; parent; node = parent, parent = parent->parent) {
        Child& c = parent->children[IndexIn(parent, node)];
        c.pages += pages;
        c.sum[0] += d0;
        c.sum[1] += d1;
    }
    pages_ += pages;
    total_[0] += d0;
    total_[1] += d1;
}

// Remembers a leaf with the page number of its first entry and the counter sums before it, which
// makes sequential access cheap. The cache must be dropped before a structural change, since that
// can move entries or free the leaf.
void PageTree::CacheLeaf(Node* leaf, std::uint64_t first, std::uint64_t b0, std::uint64_t b1)
{
    leaf_ = leaf;
    leaf_first_ = first;
    leaf_before_[0] = b0;
    leaf_before_[1] = b1;
    Child s = SumOf(leaf);
    leaf_sum_[0] = s.sum[0];
    leaf_sum_[1] = s.sum[1];
}

// Finds the leaf holding `page` and the index in it; requires page < pages_. The cached leaf is
// tried first, then its two neighbours, then a descent from the root. Whichever way succeeds, the
// returned leaf is the cached one afterwards, and StartOf and AddCounts depend on that.
PageTree::Node* PageTree::Locate(std::uint64_t page, int* index)
{
    if (leaf_) {
        if (page >= leaf_first_) {
            std::uint64_t rel = page - leaf_first_;
            if (rel < leaf_->count) {
                *index = static_cast<int>(rel);
                return leaf_;
            }
            Node* next = leaf_->next;
            // With the first page at 30 and 13 entries in the leaf, page 45 gives rel 15, so index
            // 2 of the next leaf if that holds at least 3.
            if (next && rel - leaf_->count < next->count) {
                CacheLeaf(next, leaf_first_ + leaf_->count, leaf_before_[0] + leaf_sum_[0],
                          leaf_before_[1] + leaf_sum_[1]);
                *index = static_cast<int>(page - leaf_first_);
                return leaf_;
            }
        } else if (Node* prev = leaf_->prev; prev && leaf_first_ - page <= prev->count) {
            // The previous leaf ends right before leaf_first_, so its start and the sums before it
            // follow by subtraction. With leaf_first_ 30 and 13 entries there, it covers pages 17
            // to 29.
            Child s = SumOf(prev);
            CacheLeaf(prev, leaf_first_ - prev->count, leaf_before_[0] - s.sum[0],
                      leaf_before_[1] - s.sum[1]);
            *index = static_cast<int>(page - leaf_first_);
            return leaf_;
        }
    }
    Node* n = root_;
    std::uint64_t first = 0, b0 = 0, b1 = 0, rel = page;
    while (!n->leaf) {
        std::uint32_t i = 0;
        // The last child is taken without a comparison, which keeps i in range. The counts of
        // skipped children add up to the position of the leaf reached.
        for (; i + 1 < n->count; ++i) {
            const Child& c = n->children[i];
            if (rel < c.pages)
                break;
            rel -= c.pages;
            first += c.pages;
            b0 += c.sum[0];
            b1 += c.sum[1];
        }
        n = n->children[i].node;
    }
    CacheLeaf(n, first, b0, b1);
    *index = static_cast<int>(rel);
    return n;
}

// A page beyond the end yields a shared zero entry. Otherwise the reference points into a leaf, so
// inserting or removing pages can make it stale.
const PageTree::Entry& PageTree::At(std::uint64_t page)
{
    static const Entry kNone{};
    if (page >= pages_)
        return kNone;
    int i;
    return Locate(page, &i)->entries[i];
}

// Sum of the counter over the pages before `page`; for a page at or past the end this is the total
// of the whole tree.
std::uint64_t PageTree::StartOf(std::uint64_t page, int counter)
{
    if (page >= pages_)
        return total_[counter];
    int i;
    Node* leaf = Locate(page, &i);
    std::uint64_t sum = leaf_before_[counter];
    for (int k = 0; k < i; ++k)
        sum += leaf->entries[k].count[counter];
    return sum;
}

// Overwrites the handle without passing the old one to free_. No sums depend on handles, so
// nothing is propagated.
void PageTree::SetPageHandle(std::uint64_t page, pages::Handle handle)
{
    if (page >= pages_)
        return;
    int i;
    Locate(page, &i)->entries[i].handle = handle;
}

void PageTree::SetGap(std::uint64_t page, std::uint64_t gap)
{
    if (page >= pages_)
        return;
    int i;
    Locate(page, &i)->entries[i].gap = gap;
}

// Finds the page in which the zero-based unit `value` of a counter falls, with its offset inside
// that page's count and the count itself. With counts 5, 0, 7, value 5 gives page 2 at offset 0:
// pages with a zero count are passed over. Returns false, leaving the outputs untouched, when
// value is not below the total.
bool PageTree::Find(int counter, std::uint64_t value, std::uint64_t* page, std::uint64_t* offset,
                    std::uint64_t* count)
{
    if (value >= total_[counter])
        return false;
    Node* n = nullptr;
    std::uint64_t rel = 0;
    if (leaf_) {
        std::uint64_t before = leaf_before_[counter];
        std::uint64_t end = before + leaf_sum_[counter];
        // Half-open range: value == end belongs to a later leaf. A cached leaf whose sum is 0
        // therefore matches nothing.
        if (value >= before && value < end) {
            n = leaf_;
            rel = value - before;
        } else if (value >= end && leaf_->next) {
            Node* next = leaf_->next;
            Child s = SumOf(next);
            if (value - end < s.sum[counter]) {
                CacheLeaf(next, leaf_first_ + leaf_->count, leaf_before_[0] + leaf_sum_[0],
                          leaf_before_[1] + leaf_sum_[1]);
                n = next;
                rel = value - end;
            }
        } else if (value < before && leaf_->prev) {
            Node* prev = leaf_->prev;
            Child s = SumOf(prev);
            // `before` is itself outside the previous leaf, so a distance from 1 up to that leaf's
            // sum lies inside it. With before 100 and a sum of 40, values 60 to 99 match.
            if (before - value <= s.sum[counter]) {
                CacheLeaf(prev, leaf_first_ - prev->count, leaf_before_[0] - s.sum[0],
                          leaf_before_[1] - s.sum[1]);
                n = prev;
                // CacheLeaf has just replaced leaf_before_, so this is relative to the start of
                // the previous leaf.
                rel = value - leaf_before_[counter];
            }
        }
    }
    if (!n) {
        n = root_;
        std::uint64_t first = 0, b0 = 0, b1 = 0;
        rel = value;
        // Same descent as in Locate, but steered by the chosen counter; pages and both sums are
        // still gathered because the cache needs all of them.
        while (!n->leaf) {
            std::uint32_t i = 0;
            for (; i + 1 < n->count; ++i) {
                const Child& c = n->children[i];
                if (rel < c.sum[counter])
                    break;
                rel -= c.sum[counter];
                first += c.pages;
                b0 += c.sum[0];
                b1 += c.sum[1];
            }
            n = n->children[i].node;
        }
        CacheLeaf(n, first, b0, b1);
    }
    std::uint32_t i = 0;
    // Stopping at the last entry is correct because value was checked to lie inside this leaf, so
    // the remainder is below that entry's count.
    for (; i + 1 < n->count; ++i) {
        std::uint64_t c = n->entries[i].count[counter];
        if (rel < c)
            break;
        rel -= c;
    }
    *page = leaf_first_ + i;
    *offset = rel;
    *count = n->entries[i].count[counter];
    return true;
}

// Unlike Locate, this accepts at == pages_ and leaves the cache alone. With leaves of 13 and 12
// pages, 13 gives index 0 of the second leaf, and 25 gives its index 12, one past the last entry,
// which appends.
PageTree::Node* PageTree::LeafForInsert(std::uint64_t at, int* index)
{
    Node* n = root_;
    std::uint64_t rel = at;
    while (!n->leaf) {
        std::uint32_t i = 0;
        for (; i + 1 < n->count; ++i) {
            if (rel < n->children[i].pages)
                break;
            rel -= n->children[i].pages;
        }
        n = n->children[i].node;
    }
    *index = static_cast<int>(rel);
    return n;
}

// Puts an item before position `index` of a node and brings the sums above up to date. Item must
// match the node: Entry for a leaf, Child for an inner node. A full node is split, and EnterSplit
// calls back here for the parent, so splits can climb to the root.
template <class Item>
bool PageTree::InsertItem(Node* node, int index, const Item& item)
{
    constexpr bool kLeaf = std::is_same_v<Item, Entry>;
    Item* items;
    if constexpr (kLeaf)
        items = node->entries;
    else
        items = node->children;
    std::uint64_t pages, d0, d1;
    if constexpr (kLeaf) {
        pages = 1;
        d0 = item.count[0];
        d1 = item.count[1];
    } else {
        pages = item.pages;
        d0 = item.sum[0];
        d1 = item.sum[1];
    }

    if (node->count < static_cast<std::uint32_t>(kNodeEntries)) {
        // Overlapping ranges need memmove; at index == count it moves nothing.
        std::memmove(items + index + 1, items + index, (node->count - index) * sizeof(Item));
        items[index] = item;
        ++node->count;
        if constexpr (!kLeaf)
            item.node->parent = node;
        AddUp(node, pages, d0, d1);
        return true;
    }

    Node* right = SplitNode(node, index, item);
    return EnterSplit(node, right);
}

// The 25 items are shared 13 / 12 between the node and a new right
// neighbour, which is linked in after it; returns the neighbour.
template <class Item>
PageTree::Node* PageTree::SplitNode(Node* node, int index, const Item& item)
{
    constexpr bool kLeaf = std::is_same_v<Item, Entry>;
    Item* items;
    if constexpr (kLeaf)
        items = node->entries;
    else
        items = node->children;
    Item all[kNodeEntries + 1];
    std::memcpy(all, items, index * sizeof(Item));
    all[index] = item;
    std::memcpy(all + index + 1, items + index, (kNodeEntries - index) * sizeof(Item));
    // EnsureSpares reserved the node.
    Node* right = NewNode(kLeaf);
    Item* right_items;
    if constexpr (kLeaf)
        right_items = right->entries;
    else
        right_items = right->children;
    // The extra item goes left, so appending to a full node leaves 13 items there and 12 on the
    // right, both at or above kMinEntries.
    constexpr int kLeft = kNodeEntries / 2 + 1;
    std::memcpy(items, all, kLeft * sizeof(Item));
    std::memcpy(right_items, all + kLeft, (kNodeEntries + 1 - kLeft) * sizeof(Item));
    node->count = kLeft;
    right->count = kNodeEntries + 1 - kLeft;
    // Children that moved, and the newly added one, need the right parent pointer, since IndexIn
    // and AddUp climb through it.
    if constexpr (!kLeaf) {
        for (int i = 0; i < kLeft; ++i)
            items[i].node->parent = node;
        for (std::uint32_t i = 0; i < right->count; ++i)
            right_items[i].node->parent = right;
    }
    // The old right neighbour must be relinked while node->next still points to it.
    right->next = node->next;
    if (node->next)
        node->next->prev = right;
    node->next = right;
    right->prev = node;
    return right;
}

// After a split: the parent's entry for the node shrinks to the node's new
// sums and the right neighbour goes in after it; a split root gets a new
// root above the two.
bool PageTree::EnterSplit(Node* node, Node* right)
{
    Child left_sum = SumOf(node);
    Child right_sum = SumOf(right);
    Node* parent = node->parent;
    // A node without a parent is the root. Its totals are set outright from the two halves, which
    // already include the new item.
    if (!parent) {
        Node* root = NewNode(false);
        root->count = 2;
        root->children[0] = left_sum;
        root->children[1] = right_sum;
        node->parent = root;
        right->parent = root;
        root_ = root;
        ++height_;
        pages_ = left_sum.pages + right_sum.pages;
        total_[0] = left_sum.sum[0] + right_sum.sum[0];
        total_[1] = left_sum.sum[1] + right_sum.sum[1];
        return true;
    }
    int j = IndexIn(parent, node);
    Child old = parent->children[j];
    parent->children[j] = left_sum;
    // The parent's own entry was just replaced, so the change starts one level higher. When a leaf
    // of 24 pages splits, this adds 13 - 24 = -11, and inserting the right half then adds 12, for
    // a net change of one page.
    AddUp(parent, left_sum.pages - old.pages, left_sum.sum[0] - old.sum[0],
          left_sum.sum[1] - old.sum[1]);
    return InsertItem(parent, j + 1, right_sum);
}

// The entry is placed so that it becomes page `at`. All nodes are reserved before the first
// change, so a false return leaves the tree's pages as they were.
bool PageTree::InsertEntry(std::uint64_t at, const Entry& entry)
{
    leaf_ = nullptr;
    if (!EnsureSpares())
        return false;
    if (!root_) {
        root_ = NewNode(true);
        height_ = 1;
    }
    int index;
    Node* leaf = LeafForInsert(at, &index);
    return InsertItem(leaf, index, entry);
}

// Inserts `count` empty pages before page `at`, or appends when at == pages_. It is all or
// nothing: on failure the i pages already added are removed again, which also returns their
// handles.
bool PageTree::InsertPages(std::uint64_t at, std::uint64_t count)
{
    if (at > pages_)
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        pages::Handle handle = allocate_();
        if (handle == 0) {
            RemovePages(at, i);
            return false;
        }
        if (!InsertEntry(at + i, Entry{handle, 0, {0, 0}})) {
            // This handle never entered the tree, so RemovePages would not free it.
            free_(handle);
            RemovePages(at, i);
            return false;
        }
    }
    return true;
}

// Takes one item out of a node. `propagate` is true when pages really leave the tree, and false
// when the sums above already account for the item, as after a merge or when a child has become
// empty.
void PageTree::RemoveItem(Node* node, int index, bool propagate)
{
    std::uint64_t pages, d0, d1;
    if (node->leaf) {
        const Entry& e = node->entries[index];
        pages = 1;
        d0 = e.count[0];
        d1 = e.count[1];
        std::memmove(node->entries + index, node->entries + index + 1,
                     (node->count - index - 1) * sizeof(Entry));
    } else {
        const Child& c = node->children[index];
        pages = c.pages;
        d0 = c.sum[0];
        d1 = c.sum[1];
        std::memmove(node->children + index, node->children + index + 1,
                     (node->count - index - 1) * sizeof(Child));
    }
    --node->count;
    if (propagate)
        AddUp(node, 0 - pages, 0 - d0, 0 - d1);
    // This comes after AddUp because rebalancing may free the node and its ancestors, which AddUp
    // has to climb through.
    Rebalance(node);
}

void PageTree::Rebalance(Node* node)
{
    if (node == root_) {
        if (node->count == 0) {
            FreeNode(node);
            root_ = nullptr;
            height_ = 0;
        } else if (!node->leaf && node->count == 1) {
            // An inner root with one child is dropped, making the tree a level lower. The null
            // parent marks the new root for AddUp and EnterSplit; the recursion handles a child
            // that also has just one entry.
            Node* child = node->children[0].node;
            child->parent = nullptr;
            FreeNode(node);
            root_ = child;
            --height_;
            Rebalance(child);
        }
        return;
    }
    if (node->count >= static_cast<std::uint32_t>(kMinEntries))
        return;
    Node* parent = node->parent;
    int j = IndexIn(parent, node);
    if (node->count == 0) {
        // An empty node's counts have already been subtracted above, so its entry is removed
        // without propagating. RemoveItem reads just the entry's sums, not the freed node.
        FreeNode(node);
        RemoveItem(parent, j, false);
        return;
    }
    // Merge the right one of a pair into the left one; the parent's sums
    // stay the same.
    Node* left = nullptr;
    Node* right = nullptr;
    int right_index = 0;
    // Neighbours are sought under the same parent only, the left one first. A node of 11 next to
    // one of 13 merges into 24; next to one of 14 it stays at 11.
    if (j > 0 && parent->children[j - 1].node->count + node->count <= static_cast<std::uint32_t>(kNodeEntries)) {
        left = parent->children[j - 1].node;
        right = node;
        right_index = j;
    } else if (j + 1 < static_cast<int>(parent->count) &&
               parent->children[j + 1].node->count + node->count <= static_cast<std::uint32_t>(kNodeEntries)) {
        left = node;
        right = parent->children[j + 1].node;
        right_index = j + 1;
    } else {
        return;
    }
    if (left->leaf) {
        std::memcpy(left->entries + left->count, right->entries, right->count * sizeof(Entry));
    } else {
        std::memcpy(left->children + left->count, right->children, right->count * sizeof(Child));
        for (std::uint32_t i = 0; i < right->count; ++i)
            right->children[i].node->parent = left;
    }
    left->count += right->count;
    // The left entry absorbs the right one's sums before that entry is removed, so the parent's
    // total is unchanged and `propagate` can be false. The removal may in turn cause a merge one
    // level up.
    Child& ls = parent->children[right_index - 1];
    const Child& rs = parent->children[right_index];
    ls.pages += rs.pages;
    ls.sum[0] += rs.sum[0];
    ls.sum[1] += rs.sum[1];
    FreeNode(right);
    RemoveItem(parent, right_index, false);
}

void PageTree::RemoveEntry(std::uint64_t at)
{
    leaf_ = nullptr;
    int index;
    Node* leaf = Locate(at, &index);
    // Locate has just cached this leaf, and the removal below changes it or frees it.
    leaf_ = nullptr;
    free_(leaf->entries[index].handle);
    RemoveItem(leaf, index, true);
}

void PageTree::RemovePages(std::uint64_t at, std::uint64_t count)
{
    if (at >= pages_)
        return;
    // Clamping by subtraction avoids overflow in at + count. With 10 pages, at 8 and count 5
    // remove 2.
    if (count > pages_ - at)
        count = pages_ - at;
    // The position stays at `at` because the following pages move down by one after each removal.
    for (std::uint64_t i = 0; i < count; ++i)
        RemoveEntry(at);
}

// Changes both counters of a page by signed amounts; a negative delta wraps to the matching
// modular value. A page beyond the end is ignored.
void PageTree::AddCounts(std::uint64_t page, std::int64_t bytes, std::int64_t line_feeds)
{
    if (page >= pages_)
        return;
    int i;
    Node* leaf = Locate(page, &i);
    auto d0 = static_cast<std::uint64_t>(bytes);
    auto d1 = static_cast<std::uint64_t>(line_feeds);
    leaf->entries[i].count[0] += d0;
    leaf->entries[i].count[1] += d1;
    // Locate left this leaf cached, so its sums are corrected in place. The sums before it and its
    // first page do not depend on its contents, and the cache stays valid.
    leaf_sum_[0] += d0;
    leaf_sum_[1] += d1;
    AddUp(leaf, 0, d0, d1);
}

void PageTree::AddCount(std::uint64_t page, int counter, std::int64_t delta)
{
    AddCounts(page, counter == 0 ? delta : 0, counter == 1 ? delta : 0);
}

void PageTree::SetCounts(std::uint64_t page, std::uint64_t bytes, std::uint64_t line_feeds)
{
    const Entry& e = At(page);
    // Setting is done as a difference so that the sums above follow: from 100 to 60 bytes passes
    // -40. Both differences are computed before the entry changes.
    AddCounts(page, static_cast<std::int64_t>(bytes - e.count[0]),
              static_cast<std::int64_t>(line_feeds - e.count[1]));
}

void PageTree::SetCount(std::uint64_t page, int counter, std::uint64_t value)
{
    AddCount(page, counter, static_cast<std::int64_t>(value - At(page).count[counter]));
}

// Recomputes the sums bottom-up and compares them with the stored ones, checking parent pointers,
// node sizes and equal leaf depth on the way. `previous_leaf` carries the last leaf visited, so
// the leaf chain is checked in page order across subtrees.
bool PageTree::VerifyNode(const Node* node, const Node* parent, Child* sum, int depth,
                          const Node** previous_leaf) const
{
    if (node->parent != parent || node->count == 0 || node->count > static_cast<std::uint32_t>(kNodeEntries))
        return false;
    *sum = Child{const_cast<Node*>(node), 0, {0, 0}};
    if (node->leaf) {
        if (depth != height_)
            return false;
        if (node->prev != *previous_leaf || (*previous_leaf && (*previous_leaf)->next != node))
            return false;
        *previous_leaf = node;
        sum->pages = node->count;
        for (std::uint32_t i = 0; i < node->count; ++i) {
            sum->sum[0] += node->entries[i].count[0];
            sum->sum[1] += node->entries[i].count[1];
        }
        return true;
    }
    for (std::uint32_t i = 0; i < node->count; ++i) {
        Child c;
        const Child& stored = node->children[i];
        if (!VerifyNode(stored.node, node, &c, depth + 1, previous_leaf))
            return false;
        if (c.pages != stored.pages || c.sum[0] != stored.sum[0] || c.sum[1] != stored.sum[1])
            return false;
        sum->pages += c.pages;
        sum->sum[0] += c.sum[0];
        sum->sum[1] += c.sum[1];
    }
    return true;
}

// The root counts as depth 1, and the last leaf visited must end the chain. An empty tree must
// have zero totals and no cached leaf.
bool PageTree::Verify() const
{
    if (!root_)
        return pages_ == 0 && total_[0] == 0 && total_[1] == 0 && height_ == 0 && !leaf_;
    Child sum;
    const Node* previous = nullptr;
    if (!VerifyNode(root_, nullptr, &sum, 1, &previous) || previous->next)
        return false;
    if (sum.pages != pages_ || sum.sum[0] != total_[0] || sum.sum[1] != total_[1])
        return false;
    return VerifyCachedLeaf();
}

// Walks the leaf chain from the first leaf, adding up pages and counts independently of the inner
// nodes, and compares them with the cached position when the cached leaf is reached.
bool PageTree::VerifyCachedLeaf() const
{
    if (!leaf_)
        return true;
    const Node* first = root_;
    while (!first->leaf)
        first = first->children[0].node;
    std::uint64_t page = 0, before[2] = {0, 0};
    for (const Node* n = first; n; n = n->next) {
        const Child s = SumOf(const_cast<Node*>(n));
        if (n == leaf_)
            return page == leaf_first_ && before[0] == leaf_before_[0] &&
                   before[1] == leaf_before_[1] && s.sum[0] == leaf_sum_[0] &&
                   s.sum[1] == leaf_sum_[1];
        page += n->count;
        before[0] += s.sum[0];
        before[1] += s.sum[1];
    }
    return false;  // not a leaf of this tree
}

}  // namespace tsl
