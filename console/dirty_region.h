// DirtyRegion: a set of screen cells kept as disjoint rectangles, used for
// what the grid changed since the last flush and for the toolkit's areas to
// repaint.
//
// Rectangles are {left, top, right, bottom} with right and bottom exclusive.
// The stored rectangles never overlap; a rectangle added is cut into the
// pieces not yet covered, and a piece that shares a whole edge with a stored
// one is merged with it. Nodes come from one block pool shared by all
// regions; when a node cannot be had the region overflows: it then stands for
// the whole screen, adding does nothing, and it is never empty until Clear.
#pragma once

#include <cstdint>

#include "foundation/object.h"

namespace tsl {

struct ConRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;  // exclusive
    std::int32_t bottom = 0;  // exclusive
};

class DirtyRegion final : public Object<Interface> {
public:
    // An empty region, or null when memory is short.
    static Ref<DirtyRegion> Create();

    // Frees all rectangles and resets the overflow.
    void Clear();
    // Adds every rectangle of `other`; an overflowed `other` overflows this.
    void AddRegion(DirtyRegion* other);
    // Adds a rectangle; an empty or inverted one adds nothing.
    void AddRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Removes the cells inside the rectangle.
    void RemoveRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Removes the front rectangle into `rect`; false when there is none (also
    // when the region has overflowed).
    bool TakeFirst(ConRect* rect);
    // Moves the cells inside the rectangle into a new region and returns it.
    // Null when this region is or becomes overflowed (it is then cleared and
    // left overflowed) or memory is short.
    Ref<DirtyRegion> CutRect(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom);
    // No rectangles and no overflow.
    bool IsEmpty() const { return !first_ && !overflow_; }
    bool IsOverflowed() const { return overflow_; }

    // Test seam: at most `nodes` nodes may be live across all regions from now
    // on (-1: no limit), so overflow can be provoked.
    static void SetNodeLimitForTesting(long nodes);

private:
    DirtyRegion() = default;
    ~DirtyRegion() override;

    struct Node {
        Node* next;
        ConRect rect;
    };
    Node* NewNode(const ConRect& rect);
    void FreeNode(Node* node);
    void Overflow();
    // Puts a rectangle that overlaps no stored one into the list, merging it
    // with stored neighbours that share a whole edge. False on overflow.
    bool Insert(ConRect rect);
    void Unlink(Node* node, Node* previous);

    Node* first_ = nullptr;  // disjoint rectangles, none empty
    bool overflow_ = false;  // set: the whole screen, and first_ is null
};

}  // namespace tsl
