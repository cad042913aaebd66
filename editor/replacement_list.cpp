// ReplacementList: building, reading back and applying the encoded list.
#include "editor/replacement_list.h"

#include <algorithm>
#include <cstring>

namespace tsl {

namespace {

// Shifting byte by byte stores the lowest byte first on any host, so the header does not depend on
// the machine's byte order.
void Put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t Get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Decodes a LEB128 number at *p below `end`; false when it runs past the end
// or past 64 bits.
bool GetNumber(const std::uint8_t** p, const std::uint8_t* end, std::uint64_t* value)
{
    std::uint64_t v = 0;
    // Ten bytes at most, as the shift goes from 0 to 63 in steps of 7. The caller's pointer moves
    // on even when the result is false, but the value is set only on success.
    for (int shift = 0; shift < 64 && *p < end; shift += 7) {
        const std::uint8_t b = *(*p)++;
        v |= std::uint64_t{b & 0x7Fu} << shift;
        if ((b & 0x80) == 0) {
            *value = v;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ReplacementList::Begin(std::uint64_t old_length, const std::uint8_t* shared,
                            std::uint64_t shared_length)
{
    data_.Clear();
    count_ = 0;
    last_end_ = 0;
    old_length_ = old_length;
    shared_length_ = shared_length;
    if (old_length == 0 || !data_.ReserveMore(kHeaderSize + shared_length, 4096))
        return false;
    std::uint8_t header[kHeaderSize];
    Put64(header, old_length);
    Put64(header + 8, shared_length);
    // The count starts at 0 and Add rewrites it in place at byte 16.
    Put64(header + 16, 0);
    return data_.Append(header, kHeaderSize) && data_.Append(shared, shared_length);
}

bool ReplacementList::Add(std::uint64_t offset, const std::uint8_t* old)
{
    // Rejects a place that overlaps the last one or comes before it, and a list with no header
    // yet, as after a Begin refused for length 0.
    if (offset < last_end_ || data_.Size() < kHeaderSize)
        return false;
    std::uint8_t number[10];
    std::size_t n = 0;
    // Seven bits a byte, lowest first, the high bit set on all but the last: a gap of 300 becomes
    // AC 02. A 64-bit gap needs at most 10 bytes.
    for (std::uint64_t gap = offset - last_end_;; gap >>= 7) {
        const auto low = static_cast<std::uint8_t>(gap & 0x7F);
        if (gap < 0x80) {
            number[n++] = low;
            break;
        }
        number[n++] = static_cast<std::uint8_t>(low | 0x80);
    }
    // Room for the number and the old bytes is requested together, before either is appended, so
    // that a place is not left half written when memory is short.
    if (!data_.ReserveMore(n + old_length_, 4096))
        return false;
    if (!data_.Append(number, n) || !data_.Append(old, old_length_))
        return false;
    ++count_;
    // The header is brought up to date with each place, so Data() is a complete encoded list after
    // every successful Add.
    Put64(data_.Data() + 16, count_);
    last_end_ = offset + old_length_;
    return true;
}

bool ReplacementList::Load(ByteStream* source, std::uint64_t offset, std::uint64_t size)
{
    data_.Clear();
    count_ = 0;
    if (size < kHeaderSize || !data_.Reserve(size))
        return false;
    source->Read(offset, data_.Data(), size);
    data_.SetSize(size);
    const std::uint8_t* p = data_.Data();
    const std::uint8_t* end = p + size;
    old_length_ = Get64(p);
    shared_length_ = Get64(p + 8);
    const std::uint64_t count = Get64(p + 16);
    // The subtraction cannot wrap, since a size below the header was refused above.
    if (old_length_ == 0 || shared_length_ > size - kHeaderSize)
        return false;
    p += kHeaderSize + shared_length_;
    // Every place must be whole: a damaged list is refused before it is
    // applied.
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t gap;
        if (!GetNumber(&p, end, &gap) || static_cast<std::uint64_t>(end - p) < old_length_ ||
            gap > ~std::uint64_t{0} - at - old_length_)
            return false;
        p += old_length_;
        at += gap + old_length_;
    }
    // Bytes left over mean that the count and the places disagree.
    if (p != end)
        return false;
    // Set only after the whole list has passed. After a failed Load the count stays 0, and Apply
    // then changes nothing.
    count_ = count;
    last_end_ = at;
    return true;
}

// Works chunk by chunk from the front: measure how many places fit, read their stretch, build the
// new form in memory, then swap it in. Because the gaps hold in both forms, a second call with the
// other direction and `done` as its limit walks the same places back.
bool ReplacementList::Apply(ByteStream* stream, bool to_shared, std::uint64_t limit,
                            std::uint64_t* done) const
{
    *done = 0;
    limit = std::min(limit, count_);
    if (limit == 0)
        return true;
    const std::uint64_t from_length = to_shared ? old_length_ : shared_length_;
    const std::uint64_t to_length = to_shared ? shared_length_ : old_length_;
    const std::uint8_t* shared = data_.Data() + kHeaderSize;
    const std::uint8_t* p = shared + shared_length_;
    const std::uint8_t* end = data_.Data() + data_.Size();

    HeapArray<std::uint8_t> in, out;
    // The first place of a chunk is taken whatever its length and later ones only while the total
    // stays within kChunk, so one extra place length is enough for each buffer.
    if (!in.Allocate(kChunk + from_length) || !out.Allocate(kChunk + to_length))
        return false;
    // `at` is the offset in the text as it now stands of the end of the
    // last place handled.
    std::uint64_t at = 0;
    std::uint64_t i = 0;
    while (i < limit) {
        std::uint64_t gap = 0;
        if (!GetNumber(&p, end, &gap))
            return false;
        // With old length 3, shared length 5 and places at 10 and 20, the gaps are 10 and 7. The
        // chunk starts at 10, reads 3+7+3 = 13 bytes and writes 5+7+5 = 17, so `at` becomes 27,
        // already in the new text's offsets.
        const std::uint64_t chunk_start = at + gap;
        // The places of this chunk: the first one, then each that follows
        // closely enough while the chunk has room.
        const std::uint8_t* first = p;
        std::uint64_t places = 1;
        std::uint64_t in_length = from_length;
        std::uint64_t out_length = to_length;
        const std::uint8_t* q = p + old_length_;
        while (i + places < limit) {
            // Reads ahead on a copy: if the place does not fit, q still points at its gap, which
            // the next chunk decodes again.
            const std::uint8_t* next = q;
            std::uint64_t g = 0;
            if (!GetNumber(&next, end, &g))
                return false;
            if (g > kLongGap || in_length + g + from_length > kChunk ||
                out_length + g + to_length > kChunk)
                break;
            in_length += g + from_length;
            out_length += g + to_length;
            q = next + old_length_;
            ++places;
        }
        // Checked in two steps so that the subtraction cannot wrap when the chunk would start past
        // the end of the text.
        if (chunk_start > stream->Size() || in_length > stream->Size() - chunk_start)
            return false;
        stream->Read(chunk_start, in.Get(), in_length);
        // The new form: each place's bytes replaced, the gaps copied.
        const std::uint8_t* r = first;
        std::uint64_t read = 0, written = 0;
        for (std::uint64_t k = 0; k < places; ++k) {
            if (k > 0) {
                std::uint64_t g = 0;
                if (!GetNumber(&r, end, &g))
                    return false;
                std::memcpy(out.Get() + written, in.Get() + read, g);
                read += g;
                written += g;
            }
            std::memcpy(out.Get() + written, to_shared ? shared : r, to_length);
            read += from_length;
            written += to_length;
            // The list holds the old bytes in both directions, so the step is old_length_ even
            // when the shared text was copied.
            r += old_length_;
        }
        if (!stream->Write(chunk_start, out.Get(), out_length))
            return false;
        // The new form was inserted in front, which pushed the old form to chunk_start +
        // out_length. If it cannot be deleted, the insertion is taken back and the chunk is not
        // counted in `done`.
        if (!stream->Delete(chunk_start + out_length, in_length)) {
            if (!stream->Delete(chunk_start, out_length)) {
                // Both forms stay: the caller learns of the failure and
                // the text keeps every byte.
            }
            return false;
        }
        at = chunk_start + out_length;
        p = q;
        i += places;
        *done = i;
    }
    return true;
}

}  // namespace tsl
