// A byte stream over another that fails on request, for the code that must
// cope when a stream's Write or Delete does not do what it was asked.
#pragma once

#include <cstdint>

#include "foundation/byte_stream.h"
#include "foundation/object.h"

namespace tsl::test {

class FaultyStream final : public Object<ByteStream> {
public:
    explicit FaultyStream(ByteStream* inner) : inner_(Ref<ByteStream>::Share(inner)) {}

    // Writes fail from the (writes_before_failing + 1)-th on (-1: never);
    // a failing write still stores its first `partial` bytes.
    int writes_before_failing = -1;
    std::uint64_t partial = 0;
    // This many deletes fail (and delete nothing) before they work again.
    int failing_deletes = 0;

    void Clear() override { inner_->Clear(); }
    std::uint64_t Size() override { return inner_->Size(); }
    void Read(std::uint64_t offset, void* buffer, std::uint64_t count) override
    {
        inner_->Read(offset, buffer, count);
    }
    bool Write(std::uint64_t offset, const void* data, std::uint64_t count) override
    {
        if (writes_before_failing >= 0 && writes_++ >= writes_before_failing) {
            if (partial > 0 && partial < count)
                inner_->Write(offset, data, partial);
            return false;
        }
        return inner_->Write(offset, data, count);
    }
    bool Delete(std::uint64_t offset, std::uint64_t count) override
    {
        if (failing_deletes > 0) {
            --failing_deletes;
            return false;
        }
        return inner_->Delete(offset, count);
    }
    std::uint8_t ByteAt(std::uint64_t offset) override { return inner_->ByteAt(offset); }
    bool InsertFill(std::uint64_t offset, std::uint8_t byte, std::uint64_t count,
                    bool undo) override
    {
        return inner_->InsertFill(offset, byte, count, undo);
    }
    bool InsertCopy(std::uint64_t offset, ByteStream* source, std::uint64_t source_offset,
                    std::uint64_t count, bool undo) override
    {
        return inner_->InsertCopy(offset, source, source_offset, count, undo);
    }
    void GetName(char* buffer, std::uint64_t size) override { inner_->GetName(buffer, size); }

private:
    Ref<ByteStream> inner_;
    int writes_ = 0;
};

}  // namespace tsl::test
