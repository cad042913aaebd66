// PageTree: the ordered list of a stream's pages as a counted B+-tree.
//
// Each leaf entry names one page of the page store with its gap position and
// two counters (0: bytes of text, 1: line feeds). Inner entries keep, for
// their subtree, the number of pages and the sum of each counter, so a byte
// offset or a line-feed number maps to its page in logarithmic time. The leaf
// of the last lookup is cached with the page number and counter sums before
// it, so walking through neighbouring pages costs no descent. Nodes are
// 872-byte blocks of one process-wide block pool that lives as long as some
// tree does.
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "foundation/page_store.h"

namespace tsl {

class PageTree final : public Object<Interface> {
public:
    static constexpr int kNodeEntries = 24;
    static constexpr std::size_t kNodeBytes = 872;
    static constexpr std::size_t kNodesPerChunk = 12;

    using AllocatePage = pages::Handle (*)();
    using FreePage = void (*)(pages::Handle);

    struct Entry {
        pages::Handle handle;
        std::uint64_t gap;
        std::uint64_t count[2];
    };

    // Null when the node pool cannot be made.
    static Ref<PageTree> Create(AllocatePage allocate, FreePage free);

    // Frees all pages and empties the tree.
    void Clear();
    std::uint64_t PageCount() const { return pages_; }
    std::uint64_t Total(int counter) const { return total_[counter]; }
    std::uint64_t Count(std::uint64_t page, int counter) { return At(page).count[counter]; }
    // Sum of the counter over the pages before `page`.
    std::uint64_t StartOf(std::uint64_t page, int counter);
    std::uint64_t EndOf(std::uint64_t page, int counter) { return StartOf(page, counter) + Count(page, counter); }
    pages::Handle PageHandle(std::uint64_t page) { return At(page).handle; }
    std::uint64_t GapOf(std::uint64_t page) { return At(page).gap; }
    void SetPageHandle(std::uint64_t page, pages::Handle handle);
    void SetGap(std::uint64_t page, std::uint64_t gap);
    // False when value >= Total(counter); otherwise the page whose counter
    // range holds the value, the value minus the page's StartOf, and the
    // page's count.
    bool Find(int counter, std::uint64_t value, std::uint64_t* page, std::uint64_t* offset,
              std::uint64_t* count);
    // Allocates `count` pages and inserts entries with zero counts at `at`;
    // on failure nothing stays inserted.
    bool InsertPages(std::uint64_t at, std::uint64_t count);
    // Removes the entries and frees their pages.
    void RemovePages(std::uint64_t at, std::uint64_t count);
    void SetCount(std::uint64_t page, int counter, std::uint64_t value);
    void AddCount(std::uint64_t page, int counter, std::int64_t delta);
    void SetCounts(std::uint64_t page, std::uint64_t bytes, std::uint64_t line_feeds);
    void AddCounts(std::uint64_t page, std::int64_t bytes, std::int64_t line_feeds);

    // The entry of `page` (< PageCount()); valid until the tree changes.
    const Entry& At(std::uint64_t page);

    // Diagnostics.
    int Height() const { return height_; }
    // Checks every sum, link and parent pointer and the cached leaf; false on
    // the first fault.
    bool Verify() const;

private:
    struct Node;
    struct Child {
        Node* node;
        std::uint64_t pages;
        std::uint64_t sum[2];
    };
    struct Node {
        std::uint32_t count;
        std::uint32_t leaf;
        Node* parent;
        Node* prev;
        Node* next;
        union {
            Entry entries[kNodeEntries];
            Child children[kNodeEntries];
        };
    };
    static_assert(sizeof(Node) <= kNodeBytes);

    PageTree(AllocatePage allocate, FreePage free) : allocate_(allocate), free_(free) {}
    ~PageTree() override;

    // Keeps enough nodes in reserve for a split that reaches the root, so
    // an insertion either fails before changing anything or completes.
    bool EnsureSpares();
    Node* NewNode(bool leaf);
    void FreeNode(Node* node);
    void FreeSubtree(Node* node);
    static Child SumOf(Node* node);
    static int IndexIn(Node* parent, Node* child);
    void AddUp(Node* node, std::uint64_t pages, std::uint64_t d0, std::uint64_t d1);
    // Leaf and index of `page`, through the cache.
    Node* Locate(std::uint64_t page, int* index);
    void CacheLeaf(Node* leaf, std::uint64_t first, std::uint64_t b0, std::uint64_t b1);
    // Leaf and index for inserting before global position `at` (may be the
    // end of a leaf).
    Node* LeafForInsert(std::uint64_t at, int* index);
    bool InsertEntry(std::uint64_t at, const Entry& entry);
    template <class Item>
    bool InsertItem(Node* node, int index, const Item& item);
    // The steps of InsertItem for a full node: share its items and the new
    // one with a new right neighbour, then enter that neighbour in the
    // parent (or a new root).
    template <class Item>
    Node* SplitNode(Node* node, int index, const Item& item);
    bool EnterSplit(Node* node, Node* right);
    void RemoveEntry(std::uint64_t at);
    void RemoveItem(Node* node, int index, bool propagate);
    void Rebalance(Node* node);
    bool VerifyNode(const Node* node, const Node* parent, Child* sum, int depth,
                    const Node** previous_leaf) const;
    bool VerifyCachedLeaf() const;

    AllocatePage allocate_;
    FreePage free_;
    Node* root_ = nullptr;
    Node* spare_ = nullptr;
    int spares_ = 0;
    int height_ = 0;
    std::uint64_t pages_ = 0;
    std::uint64_t total_[2] = {0, 0};

    // Cached leaf of the last lookup, or null. While set: leaf_ is a leaf of
    // this tree, leaf_first_ is the number of the page of its first entry,
    // leaf_before_[c] the sum of counter c over the pages before it and
    // leaf_sum_[c] the sum over its own entries. Every change of the tree's
    // shape (insertion, removal) resets it; count changes keep leaf_sum_ and
    // leaf_before_ in step.
    Node* leaf_ = nullptr;
    std::uint64_t leaf_first_ = 0;
    std::uint64_t leaf_before_[2] = {0, 0};
    std::uint64_t leaf_sum_[2] = {0, 0};
};

}  // namespace tsl
