// The transfers every byte stream offers as InsertFill and InsertCopy, built
// on the stream's own Read and Write.
#pragma once

#include <cstdint>

#include "foundation/byte_stream.h"
#include "foundation/page_store.h"

namespace tsl {

// InsertFill and InsertCopy for any stream, built on its Read and Write.
// Up to 300 bytes go through a stack buffer in one Read and one Write;
// larger transfers go in chunks through one shared 65000-byte buffer (or the
// stack buffer while another transfer holds it), report progress, stop when
// the command is cancelled, and with `undo` delete what they inserted when
// they fail (an error is reported when even that delete fails). Copying within one stream is allowed, also into the source
// range.
namespace streams {

// More bytes than the page store can ever hold (every chunk slot with a full
// chunk). A transfer of more fails at once as out of memory instead of
// taking all memory first.
inline constexpr std::uint64_t kMaxTransfer =
    std::uint64_t{pages::kChunkSlots} * pages::kMaxChunkPages * pages::kPageSize;

bool InsertFill(ByteStream* target, std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                bool undo);
bool InsertCopy(ByteStream* target, std::uint64_t offset, ByteStream* source,
                std::uint64_t source_offset, std::uint64_t count, bool undo);
// Whether a transfer holds the shared buffer now.
bool TransferBufferInUse();

}  // namespace streams

}  // namespace tsl
