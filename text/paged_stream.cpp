// PagedStream: gap-buffer pages in a PageTree; edits, the lazy merging of
// small pages around the page last worked on, and the line queries.
#include "text/paged_stream.h"

#include "foundation/progress.h"
#include "text/line_feed_index.h"
#include "text/stream_transfer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tsl {

namespace {

constexpr std::uint64_t kPage = pages::kPageSize;
// More than the page store could ever hold; keeps page arithmetic exact.
constexpr std::uint64_t kMaxInsert = std::uint64_t{1} << 48;

void FreePage(pages::Handle page)
{
    line_feed_cache::PageFreed(page);
    pages::Free(page);
}

std::uint64_t CountIf(bool counting, const std::uint8_t* bytes, std::uint64_t length)
{
    return counting ? line_feeds::Count(bytes, length) : 0;
}

}  // namespace

Ref<PagedStream> PagedStream::Create()
{
    if (!line_feed_cache::Acquire())
        return nullptr;
    auto* stream = new (std::nothrow) PagedStream;
    if (!stream)
        return nullptr;
    stream->tree_ = PageTree::Create(pages::Allocate, FreePage);
    if (!stream->tree_) {
        stream->Release();
        return nullptr;
    }
    return Ref<PagedStream>::Adopt(stream);
}

void PagedStream::Clear()
{
    std::uint64_t size = Size();
    std::uint64_t line_feeds = tree_->Total(1);
    memo_.valid = false;
    tree_->Clear();
    last_page_ = kNoPage;
    if (observer_ && size > 0)
        observer_->Deleted(0, size, 0, line_feeds);
}

Interface* PagedStream::Query(const char* name)
{
    if (!name || std::strcmp(name, kLineFeedIndexName) != 0)
        return nullptr;
    if (!counting_ && Size() > 0)
        return nullptr;
    counting_ = true;
    return Hand<LineFeedIndex>(this);
}

void PagedStream::GetName(char* buffer, std::uint64_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

void PagedStream::Read(std::uint64_t offset, void* buffer, std::uint64_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t size = Size();
    std::uint64_t left = offset < size ? std::min(count, size - offset) : 0;
    if (left < count)
        std::memset(out + left, 0, count - left);  // outside the text
    if (left == 0)
        return;
    std::uint64_t page, pos, n;
    tree_->Find(0, offset, &page, &pos, &n);
    for (; left > 0; ++page, pos = 0) {
        Entry e = tree_->At(page);
        n = e.count[0];
        if (pos == 0 && n == kPage && left >= kPage) {
            pages::ReadPage(e.handle, out);
            out += kPage;
            left -= kPage;
            continue;
        }
        pages::PageLock lock(e.handle, 0);
        const std::uint8_t* bytes = lock.Bytes();
        if (pos < e.gap) {
            std::uint64_t c = std::min(e.gap - pos, left);
            std::memcpy(out, bytes + pos, c);
            out += c;
            left -= c;
            pos += c;
        }
        if (left > 0 && pos < n) {
            std::uint64_t c = std::min(n - pos, left);
            std::memcpy(out, bytes + pos + (kPage - n), c);
            out += c;
            left -= c;
        }
    }
}

std::uint8_t PagedStream::ByteAt(std::uint64_t offset)
{
    std::uint64_t page, pos, n;
    if (!tree_->Find(0, offset, &page, &pos, &n))
        return 0;
    const Entry& e = tree_->At(page);
    pages::PageLock lock(e.handle, 0);
    return lock.Bytes()[pos < e.gap ? pos : pos + (kPage - n)];
}

void PagedStream::MoveGap(std::uint64_t page, const Entry& entry, std::uint8_t* bytes,
                          std::uint64_t to)
{
    std::uint64_t g = entry.gap;
    std::uint64_t free = kPage - entry.count[0];
    if (to == g)
        return;
    if (free > 0) {
        if (to < g) {
            std::memmove(bytes + to + free, bytes + to, g - to);
            line_feed_cache::PageChanged(entry.handle, bytes, to + free, g - to);
        } else {
            std::memmove(bytes + g, bytes + g + free, to - g);
            line_feed_cache::PageChanged(entry.handle, bytes, g, to - g);
        }
    }
    tree_->SetGap(page, to);
}

void PagedStream::Settle(std::uint64_t offset)
{
    if (last_page_ == kNoPage)
        return;
    std::uint64_t last = last_page_;
    last_page_ = kNoPage;
    std::uint64_t count = tree_->PageCount();
    if (last >= count)
        return;
    std::uint64_t edit = count - 1;
    std::uint64_t pos, n;
    if (offset < Size())
        tree_->Find(0, offset, &edit, &pos, &n);
    // Merging page i with i + 1 removes i + 1 only, so the numbers of the
    // lower pages stay valid through the sequence.
    if (edit != last) {
        if (last + 1 < count && edit != last + 1)
            Merge(last);
        if (last > 0 && edit != last - 1)
            Merge(last - 1);
    }
    if (last > 1 && edit != last - 2 && edit != last - 1)
        Merge(last - 2);
}

void PagedStream::Merge(std::uint64_t page)
{
    if (page + 1 >= tree_->PageCount())
        return;
    Entry a = tree_->At(page);
    Entry b = tree_->At(page + 1);
    std::uint64_t na = a.count[0], nb = b.count[0];
    if (nb >= kPage || na + nb > kPage)
        return;
    {
        pages::PageLock la(a.handle, pages::kLockWrite);
        pages::PageLock lb(b.handle, 0);
        std::uint8_t* dst = la.Bytes();
        const std::uint8_t* src = lb.Bytes();
        // Page a keeps its gap; its tail moves left to make room for all of
        // b's text behind it.
        std::uint64_t tail = na - a.gap;
        std::uint64_t start = kPage - tail - nb;
        std::memmove(dst + start, dst + kPage - tail, tail);
        std::memcpy(dst + kPage - nb, src, b.gap);
        std::memcpy(dst + kPage - nb + b.gap, src + kPage - (nb - b.gap), nb - b.gap);
        line_feed_cache::PageChanged(a.handle, dst, start, tail + nb);
    }
    tree_->AddCounts(page, static_cast<std::int64_t>(nb), static_cast<std::int64_t>(b.count[1]));
    tree_->RemovePages(page + 1, 1);
}

bool PagedStream::Write(std::uint64_t offset, const void* data, std::uint64_t count)
{
    if (count == 0)
        return true;
    std::uint64_t size = Size();
    if (!data || offset > size)
        return false;
    if (count > kMaxInsert) {
        progress::ReportLowMemory("editor\\xstream 1072");
        return false;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    memo_.valid = false;
    Settle(offset);
    std::uint64_t line = observer_ && counting_ ? LinesBefore(offset) : 0;
    // The pages count the data's line feeds as it lands; the observer gets
    // their sum from the totals instead of a second pass over the data.
    const std::uint64_t line_feeds_before = LineFeedCount();

    if (tree_->PageCount() == 0) {
        if (!Spread(0, false, 0, in, count))
            return false;
    } else {
        std::uint64_t page, pos, n;
        if (offset == size) {
            page = tree_->PageCount() - 1;
            pos = tree_->Count(page, 0);
            n = pos;
        } else {
            tree_->Find(0, offset, &page, &pos, &n);
        }
        Entry e = tree_->At(page);
        if (n + count <= kPage) {
            pages::PageLock lock(e.handle, pages::kLockWrite);
            std::uint8_t* bytes = lock.Bytes();
            MoveGap(page, e, bytes, pos);
            std::memcpy(bytes + pos, in, count);
            line_feed_cache::PageChanged(e.handle, bytes, pos, count);
            tree_->AddCounts(page, static_cast<std::int64_t>(count),
                             static_cast<std::int64_t>(CountIf(counting_, in, count)));
            tree_->SetGap(page, pos + count);
            last_page_ = page;
        } else {
            {
                pages::PageLock lock(e.handle, pages::kLockWrite);
                MoveGap(page, e, lock.Bytes(), pos);
            }
            if (!Spread(page, true, pos, in, count))
                return false;
        }
    }
    if (observer_)
        observer_->Inserted(offset, count, line, LineFeedCount() - line_feeds_before);
    return true;
}

// How an insertion that does not fit its page is spread over pages: page
// `page` keeps the head (the text before the insertion point) and is filled
// up with data; `whole` full pages of data follow; the remainder of the data
// goes in front of the tail on the last page when it fits there, else on a
// page of its own before it.
struct PagedStream::Spreading {
    std::uint64_t page = 0;
    bool have_page = false;     // false: an empty stream, no page to split
    pages::Handle original = 0;  // the page split, 0 without one
    std::uint64_t head = 0, tail = 0;        // its bytes before and after the point
    std::uint64_t head_lf = 0, tail_lf = 0;  // and their line feeds, when counted
    std::uint64_t pages = 0;   // pages the text takes in all
    std::uint64_t first = 0;   // data bytes on the first page
    std::uint64_t whole = 0;   // full pages of data after it
    std::uint64_t rem = 0;     // data bytes left after those
    bool rem_in_last = false;  // whether they share the last page with the tail
    std::uint64_t last = 0;    // the last page
    bool swap = false;         // the original page becomes the last page
};

// Spreads a page's text with the data inserted at `position` (where the gap
// now is) over as many pages as it needs; with no page (an empty stream) the
// data alone is spread over new pages.
bool PagedStream::Spread(std::uint64_t page, bool have_page, std::uint64_t position,
                         const std::uint8_t* data, std::uint64_t count)
{
    Spreading plan;
    PlanSpread(page, have_page, position, count, &plan);
    if (!tree_->InsertPages(have_page ? page + 1 : page, have_page ? plan.pages - 1 : plan.pages)) {
        progress::ReportLowMemory("editor\\xstream 1072");
        return false;
    }
    MoveTail(&plan);
    const std::uint8_t* next = FillFirstPage(plan, data);
    for (std::uint64_t i = 0; i < plan.whole; ++i, next += kPage) {
        pages::WritePage(tree_->PageHandle(page + 1 + i), next);
        tree_->SetCounts(page + 1 + i, kPage, CountIf(counting_, next, kPage));
        tree_->SetGap(page + 1 + i, kPage);
    }
    PlaceRemainder(plan, next);
    if (plan.rem > 0)
        last_page_ = plan.rem_in_last ? plan.last : page + 1 + plan.whole;
    else
        last_page_ = page + plan.whole;
    return true;
}

void PagedStream::PlanSpread(std::uint64_t page, bool have_page, std::uint64_t position,
                             std::uint64_t count, Spreading* plan)
{
    plan->page = page;
    plan->have_page = have_page;
    std::uint64_t n = 0;
    if (have_page) {
        Entry e = tree_->At(page);
        plan->original = e.handle;
        n = e.count[0];
        plan->head = position;
        plan->tail = n - position;
        if (counting_) {
            // Count the shorter side; the page's total gives the other.
            pages::PageLock lock(plan->original, 0);
            if (plan->head <= plan->tail) {
                plan->head_lf = line_feeds::Count(lock.Bytes(), plan->head);
                plan->tail_lf = e.count[1] - plan->head_lf;
            } else {
                plan->tail_lf = line_feeds::Count(lock.Bytes() + kPage - plan->tail, plan->tail);
                plan->head_lf = e.count[1] - plan->tail_lf;
            }
        }
    }
    plan->pages = (n + count + kPage - 1) / kPage;
    plan->first = std::min(count, kPage - plan->head);
    const std::uint64_t rest = count - plan->first;
    plan->whole = rest / kPage;
    plan->rem = rest % kPage;
    plan->rem_in_last = plan->rem + plan->tail <= kPage;
    plan->last = page + plan->pages - 1;
    // A short head is copied rather than a long tail: the original page
    // then becomes the last page, its tail staying in place.
    plan->swap = have_page && plan->head < plan->tail;
}

// Puts the tail where it ends up, at the end of the last page, before data
// lands on the original page.
void PagedStream::MoveTail(Spreading* plan)
{
    if (plan->swap) {
        pages::Handle moved = tree_->PageHandle(plan->last);
        tree_->SetPageHandle(plan->last, plan->original);
        tree_->SetPageHandle(plan->page, moved);
        return;
    }
    if (plan->tail > 0) {
        pages::PageLock from(plan->original, 0);
        pages::PageLock to(tree_->PageHandle(plan->last), pages::kLockWrite);
        std::memcpy(to.Bytes() + kPage - plan->tail, from.Bytes() + kPage - plan->tail,
                    plan->tail);
    }
}

// The head (copied over when the pages were swapped) and the first data
// bytes; returns the data that follows them.
const std::uint8_t* PagedStream::FillFirstPage(const Spreading& plan, const std::uint8_t* data)
{
    const pages::Handle first_handle = tree_->PageHandle(plan.page);
    {
        pages::PageLock lock(first_handle, pages::kLockWrite);
        std::uint8_t* bytes = lock.Bytes();
        if (plan.swap) {
            pages::PageLock from(plan.original, 0);
            std::memcpy(bytes, from.Bytes(), plan.head);
        }
        std::memcpy(bytes + plan.head, data, plan.first);
        if (first_handle == plan.original)
            line_feed_cache::PageChanged(plan.original, bytes, plan.head, plan.first);
    }
    const std::uint64_t first_n = plan.head + plan.first;
    tree_->SetCounts(plan.page, first_n, plan.head_lf + CountIf(counting_, data, plan.first));
    tree_->SetGap(plan.page, first_n);
    return data + plan.first;
}

// The data left after the whole pages, and the counts of the last page.
void PagedStream::PlaceRemainder(const Spreading& plan, const std::uint8_t* next)
{
    const std::uint64_t rem_lf = CountIf(counting_, next, plan.rem);
    if (plan.rem > 0) {
        const std::uint64_t rem_page = plan.rem_in_last ? plan.last : plan.page + 1 + plan.whole;
        pages::Handle h = tree_->PageHandle(rem_page);
        pages::PageLock lock(h, pages::kLockWrite);
        std::memcpy(lock.Bytes(), next, plan.rem);
        if (h == plan.original)
            line_feed_cache::PageChanged(plan.original, lock.Bytes(), 0, plan.rem);
        if (!plan.rem_in_last) {
            tree_->SetCounts(rem_page, plan.rem, rem_lf);
            tree_->SetGap(rem_page, plan.rem);
        }
    }
    if (plan.tail > 0 || (plan.rem > 0 && plan.rem_in_last)) {
        const std::uint64_t in_last = plan.rem_in_last ? plan.rem : 0;
        tree_->SetCounts(plan.last, in_last + plan.tail,
                         (plan.rem_in_last ? rem_lf : 0) + plan.tail_lf);
        tree_->SetGap(plan.last, in_last);
    }
}

void PagedStream::DeleteInPage(std::uint64_t page, std::uint64_t position, std::uint64_t count)
{
    Entry e = tree_->At(page);
    pages::PageLock lock(e.handle, pages::kLockWrite);
    std::uint8_t* bytes = lock.Bytes();
    std::uint64_t lf = counting_ ? CountText(e, bytes, position, position + count) : 0;
    // Bring the gap to whichever end of the range is nearer; then the range
    // joins the gap without moving anything.
    if (e.gap <= position)
        MoveGap(page, e, bytes, position);
    else if (e.gap >= position + count)
        MoveGap(page, e, bytes, position + count);
    tree_->SetGap(page, position);
    tree_->AddCounts(page, -static_cast<std::int64_t>(count), -static_cast<std::int64_t>(lf));
}

bool PagedStream::Delete(std::uint64_t offset, std::uint64_t count)
{
    std::uint64_t size = Size();
    if (offset > size)
        return false;
    count = std::min(count, size - offset);
    if (count == 0)
        return true;
    std::uint64_t line = 0, line_feeds = 0;
    if (observer_ && counting_) {
        line = LinesBefore(offset);
        line_feeds = LineFeedsIn(offset, count);
    }
    memo_.valid = false;
    Settle(offset);

    std::uint64_t left = count;
    std::uint64_t page, pos, n;
    tree_->Find(0, offset, &page, &pos, &n);
    while (left > 0) {
        n = tree_->Count(page, 0);
        if (pos == 0 && left >= n) {
            // Whole pages go without their bytes being touched; the rest of
            // the range lies at the start of the page after them.
            std::uint64_t end = offset + left;
            std::uint64_t stop = tree_->PageCount(), stop_pos = 0, stop_n;
            if (end < Size())
                tree_->Find(0, end, &stop, &stop_pos, &stop_n);
            tree_->RemovePages(page, stop - page);
            left = stop_pos;
            continue;
        }
        std::uint64_t d = std::min(left, n - pos);
        DeleteInPage(page, pos, d);
        left -= d;
        ++page;
        pos = 0;
    }

    size = Size();
    if (size == 0)
        last_page_ = kNoPage;
    else if (offset >= size)
        last_page_ = tree_->PageCount() - 1;
    else
        tree_->Find(0, offset, &last_page_, &pos, &n);
    if (observer_)
        observer_->Deleted(offset, count, line, line_feeds);
    return true;
}

bool PagedStream::InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count, bool undo)
{
    return streams::InsertFill(this, offset, byte, count, undo);
}

bool PagedStream::InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                             std::uint64_t count, bool undo)
{
    return streams::InsertCopy(this, offset, source, source_offset, count, undo);
}

std::uint64_t PagedStream::CountText(const Entry& entry, const std::uint8_t* bytes,
                                     std::uint64_t from, std::uint64_t to)
{
    if (from >= to)
        return 0;
    std::uint64_t n = entry.count[0];
    std::uint64_t g = entry.gap;
    std::uint64_t free = kPage - n;
    auto raw = [&](std::uint64_t a, std::uint64_t b) -> std::uint64_t {
        std::uint64_t sum = 0;
        if (a < g) {
            std::uint64_t e = std::min(b, g);
            sum += line_feed_cache::CountRange(entry.handle, bytes, a, e - a);
        }
        if (b > g) {
            std::uint64_t s = std::max(a, g);
            sum += line_feed_cache::CountRange(entry.handle, bytes, s + free, b - s);
        }
        return sum;
    };
    // Without a cached tree, a long range is counted through its shorter
    // complement in the page.
    if (to - from > 64 && !line_feed_cache::Use(entry.handle, bytes) && counting_ &&
        to - from > n / 2)
        return entry.count[1] - raw(0, from) - raw(to, n);
    return raw(from, to);
}

std::uint64_t PagedStream::FindInText(const Entry& entry, const std::uint8_t* bytes, std::uint64_t k)
{
    std::uint64_t n = entry.count[0];
    std::uint64_t g = entry.gap;
    std::uint64_t free = kPage - n;
    std::uint64_t c = entry.count[1];
    std::size_t found = 0, more = 0;
    if (line_feed_cache::Use(entry.handle, bytes)) {
        std::size_t pos = line_feed_cache::FindNth(entry.handle, bytes, 0, g, k, &found);
        if (found == k)
            return pos;
        pos = line_feed_cache::FindNth(entry.handle, bytes, g + free, n - g, k - found, &more);
        return pos - free;
    }
    if (k <= (c + 1) / 2) {
        std::size_t pos = line_feeds::FindNth(bytes, g, k, &found);
        if (found == k)
            return pos;
        return g + line_feeds::FindNth(bytes + g + free, n - g, k - found, &more);
    }
    std::uint64_t m = c - k + 1;
    std::size_t pos = line_feeds::FindNthFromEnd(bytes + g + free, n - g, m, &found);
    if (found == m)
        return g + pos;
    return line_feeds::FindNthFromEnd(bytes, g, m - found, &more);
}

namespace {

// Line feeds in the text [from, to) of a page, scanned.
std::uint64_t CountDirect(const PageTree::Entry& e, const std::uint8_t* bytes, std::uint64_t from,
                          std::uint64_t to)
{
    std::uint64_t sum = 0;
    std::uint64_t free = kPage - e.count[0];
    if (from < e.gap) {
        std::uint64_t stop = std::min(to, e.gap);
        sum += line_feeds::Count(bytes + from, stop - from);
    }
    if (to > e.gap) {
        std::uint64_t begin = std::max(from, e.gap);
        sum += line_feeds::Count(bytes + begin + free, to - begin);
    }
    return sum;
}

// Text position of the first line feed at or after `from` in a page, or the
// page's byte count.
std::uint64_t FirstFrom(const PageTree::Entry& e, const std::uint8_t* bytes, std::uint64_t from)
{
    std::uint64_t n = e.count[0];
    std::uint64_t free = kPage - n;
    if (from < e.gap) {
        if (const void* hit = std::memchr(bytes + from, kLineFeed, e.gap - from))
            return static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - bytes);
    }
    std::uint64_t begin = std::max(from, e.gap);
    if (begin < n) {
        if (const void* hit = std::memchr(bytes + begin + free, kLineFeed, n - begin))
            return static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - bytes) - free;
    }
    return n;
}

constexpr std::uint64_t kScanBytes = 4096;
constexpr int kScanPages = 8;

}  // namespace

bool PagedStream::ScanForward(std::uint64_t page, std::uint64_t page_start, std::uint64_t from,
                              std::uint64_t offset, std::uint64_t* before, LineMemo* found)
{
    if (offset - from > kScanBytes)
        return false;
    std::uint64_t count = 0;
    std::uint64_t pages = tree_->PageCount();
    for (int visited = 0; page < pages; ++visited) {
        if (visited == kScanPages)
            return false;
        const Entry& e = tree_->At(page);
        std::uint64_t n = e.count[0];
        std::uint64_t pos = from - page_start;
        if (pos < n && e.count[1] > 0) {
            pages::PageLock lock(e.handle, 0);
            const std::uint8_t* bytes = lock.Bytes();
            std::uint64_t rel = offset > page_start ? offset - page_start : 0;
            if (rel > pos) {
                count += CountDirect(e, bytes, pos, std::min(rel, n));
                pos = std::min(rel, n);
            }
            std::uint64_t at = FirstFrom(e, bytes, pos);
            if (at < n) {
                *before = count;
                found->end = page_start + at;
                found->page = page;
                found->page_start = page_start;
                return true;
            }
        }
        page_start += n;
        from = page_start;
        ++page;
    }
    *before = count;
    found->end = Size();
    found->page = pages;
    found->page_start = found->end;
    return true;
}

std::uint64_t PagedStream::LineEnd(std::uint64_t line)
{
    if (line >= tree_->Total(1))
        return Size();
    if (memo_.valid) {
        if (line == memo_.line)
            return memo_.end;
        LineMemo next;
        std::uint64_t before;
        if (line == memo_.line + 1 &&
            ScanForward(memo_.page, memo_.page_start, memo_.end + 1, memo_.end + 1, &before, &next)) {
            next.valid = true;
            next.line = line;
            next.start = memo_.end + 1;
            memo_ = next;
            return memo_.end;
        }
    }
    std::uint64_t page, j, c;
    tree_->Find(1, line, &page, &j, &c);
    Entry e = tree_->At(page);
    std::uint64_t page_start = tree_->StartOf(page, 0);
    pages::PageLock lock(e.handle, 0);
    std::uint64_t end = page_start + FindInText(e, lock.Bytes(), j + 1);
    memo_ = LineMemo{true, line, end, end, page, page_start};
    return end;
}

std::uint64_t PagedStream::LineOf(std::uint64_t offset, std::uint64_t* end)
{
    std::uint64_t size = Size();
    if (offset >= size) {
        if (end)
            *end = size;
        return tree_->Total(1);
    }
    if (memo_.valid) {
        if (offset >= memo_.start && offset <= memo_.end) {
            if (end)
                *end = memo_.end;
            return memo_.line;
        }
        LineMemo next;
        std::uint64_t before;
        if (offset > memo_.end && memo_.end < size &&
            ScanForward(memo_.page, memo_.page_start, memo_.end + 1, offset, &before, &next)) {
            next.valid = true;
            next.line = memo_.line + 1 + before;
            next.start = before == 0 ? memo_.end + 1 : offset;
            memo_ = next;
            if (end)
                *end = memo_.end;
            return memo_.line;
        }
    }

    std::uint64_t page, pos, n;
    tree_->Find(0, offset, &page, &pos, &n);
    Entry e = tree_->At(page);
    std::uint64_t page_start = tree_->StartOf(page, 0);
    std::uint64_t line;
    {
        pages::PageLock lock(e.handle, 0);
        const std::uint8_t* bytes = lock.Bytes();
        std::uint64_t at = FirstFrom(e, bytes, pos);
        if (at < n) {
            line = tree_->StartOf(page, 1) + CountText(e, bytes, 0, at);
            memo_ = LineMemo{true, line, offset, page_start + at, page, page_start};
            if (end)
                *end = memo_.end;
            return line;
        }
    }
    // No line feed in the rest of the page: the line ends at the next page's
    // first line feed, if there is one.
    line = tree_->EndOf(page, 1);
    memo_ = LineMemo{true, line, offset, size, tree_->PageCount(), size};
    std::uint64_t next, j, c;
    if (tree_->Find(1, line, &next, &j, &c)) {
        Entry f = tree_->At(next);
        std::uint64_t next_start = tree_->StartOf(next, 0);
        pages::PageLock lock(f.handle, 0);
        memo_.end = next_start + FirstFrom(f, lock.Bytes(), 0);
        memo_.page = next;
        memo_.page_start = next_start;
    }
    if (end)
        *end = memo_.end;
    return line;
}

std::uint64_t PagedStream::LinesBefore(std::uint64_t offset)
{
    if (!counting_)
        return 0;
    std::uint64_t page, pos, n;
    if (!tree_->Find(0, offset, &page, &pos, &n))
        return tree_->Total(1);
    Entry e = tree_->At(page);
    pages::PageLock lock(e.handle, 0);
    return tree_->StartOf(page, 1) + CountText(e, lock.Bytes(), 0, pos);
}

std::uint64_t PagedStream::LineFeedsIn(std::uint64_t offset, std::uint64_t count)
{
    std::uint64_t size = Size();
    if (!counting_ || offset >= size)
        return 0;
    std::uint64_t left = std::min(count, size - offset);
    std::uint64_t page, pos, n, sum = 0;
    tree_->Find(0, offset, &page, &pos, &n);
    for (; left > 0; ++page, pos = 0) {
        Entry e = tree_->At(page);
        n = e.count[0];
        std::uint64_t take = std::min(left, n - pos);
        if (take == n) {
            sum += e.count[1];
        } else {
            pages::PageLock lock(e.handle, 0);
            sum += CountText(e, lock.Bytes(), pos, pos + take);
        }
        left -= take;
    }
    return sum;
}

}  // namespace tsl
