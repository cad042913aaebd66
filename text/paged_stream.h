// PagedStream: a document's bytes in 32768-byte gap-buffer pages of the page
// store, listed in order by a PageTree.
//
// An edit touches one page when it fits there and otherwise spreads the text
// over whole new pages. Pages that became small are merged with their
// neighbours lazily, when editing moves away from the page last worked on.
// With line-feed counting on (switched on by asking an empty stream for its
// "STREAMLINEFEEDINDEX"), every page also counts its line feeds and the
// stream answers line queries through its LineFeedIndex interface.
#pragma once

#include <cstdint>

#include "foundation/object.h"
#include "foundation/page_store.h"
#include "foundation/byte_stream.h"
#include "text/line_feed_index.h"
#include "text/page_tree.h"

namespace tsl {

class PagedStream final : public Object<ByteStream, LineFeedIndex> {
public:
    static constexpr std::uint64_t kNoPage = ~std::uint64_t{0};

    // Null when the page tree or the shared line-feed cache cannot be made.
    static Ref<PagedStream> Create();

    // ByteStream.
    void Clear() override;
    // Answers only "STREAMLINEFEEDINDEX": on an empty stream, or once
    // counting is on, it switches counting on and gives the index.
    Interface* Query(const char* name) override;
    std::uint64_t Size() override { return tree_->Total(0); }
    void Read(std::uint64_t offset, void* buffer, std::uint64_t count) override;
    bool Write(std::uint64_t offset, const void* data, std::uint64_t count) override;
    bool Delete(std::uint64_t offset, std::uint64_t count) override;
    std::uint8_t ByteAt(std::uint64_t offset) override;
    bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count, bool undo) override;
    bool InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                    std::uint64_t count, bool undo) override;
    void GetName(char* buffer, std::uint64_t size) override;

    // LineFeedIndex.
    void SetObserver(ChangeObserver* observer) override { observer_ = observer; }
    std::uint64_t LineFeedCount() override { return tree_->Total(1); }
    std::uint64_t LineEnd(std::uint64_t line) override;
    std::uint64_t LineOf(std::uint64_t offset, std::uint64_t* end) override;

    // Line feeds before `offset` (the line that holds it), and in a range.
    std::uint64_t LinesBefore(std::uint64_t offset);
    std::uint64_t LineFeedsIn(std::uint64_t offset, std::uint64_t count);

    // Diagnostics.
    bool CountsLineFeeds() const { return counting_; }
    std::uint64_t PageCount() const { return tree_->PageCount(); }
    pages::Handle PageHandle(std::uint64_t page) { return tree_->PageHandle(page); }
    std::uint64_t PageBytes(std::uint64_t page) { return tree_->Count(page, 0); }
    std::uint64_t PageLineFeeds(std::uint64_t page) { return tree_->Count(page, 1); }
    std::uint64_t PageGap(std::uint64_t page) { return tree_->GapOf(page); }
    std::uint64_t LastPage() const { return last_page_; }
    PageTree* Tree() const { return tree_.Get(); }

private:
    PagedStream() = default;
    ~PagedStream() override = default;

    using Entry = PageTree::Entry;

    void MoveGap(std::uint64_t page, const Entry& entry, std::uint8_t* bytes, std::uint64_t to);
    void Settle(std::uint64_t offset);
    void Merge(std::uint64_t page);
    bool Spread(std::uint64_t page, bool have_page, std::uint64_t position,
                const std::uint8_t* data, std::uint64_t count);
    // The steps of Spread.
    struct Spreading;
    void PlanSpread(std::uint64_t page, bool have_page, std::uint64_t position,
                    std::uint64_t count, Spreading* plan);
    void MoveTail(Spreading* plan);
    const std::uint8_t* FillFirstPage(const Spreading& plan, const std::uint8_t* data);
    void PlaceRemainder(const Spreading& plan, const std::uint8_t* next);
    void DeleteInPage(std::uint64_t page, std::uint64_t position, std::uint64_t count);
    // Line feeds in the text [from, to) of a page.
    std::uint64_t CountText(const Entry& entry, const std::uint8_t* bytes, std::uint64_t from,
                            std::uint64_t to);
    // Text position of the n-th (n >= 1, at most the page's count) line feed
    // of a page.
    std::uint64_t FindInText(const Entry& entry, const std::uint8_t* bytes, std::uint64_t n);

    // The line last answered: walking through neighbouring lines then scans
    // forward from its line feed instead of searching again. Every edit
    // forgets it.
    struct LineMemo {
        bool valid = false;
        std::uint64_t line = 0;
        std::uint64_t start = 0;       // an offset known to lie in the line, at or before `end`
        std::uint64_t end = 0;         // its line feed, or the length for the last line
        std::uint64_t page = 0;        // the page holding `end`
        std::uint64_t page_start = 0;  // and its first offset
    };
    // From `from` (inside page `page` that starts at `page_start`, or at its
    // end) counts the line feeds before `offset` and finds the first one at
    // or after it. False when the answer is too far away.
    bool ScanForward(std::uint64_t page, std::uint64_t page_start, std::uint64_t from,
                     std::uint64_t offset, std::uint64_t* before, LineMemo* found);

    Ref<PageTree> tree_;
    LineMemo memo_;
    ChangeObserver* observer_ = nullptr;
    bool counting_ = false;
    std::uint64_t last_page_ = kNoPage;
};

}  // namespace tsl
