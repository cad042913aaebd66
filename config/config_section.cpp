// Section views over a configuration.
#include "config/config_section.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/heap.h"

#include "config/config_value.h"

namespace tsl {

namespace {

// Binds one section name to a Configuration, so that a caller passes only keys and each keyed call
// is forwarded with the stored name put in front. The view holds a counted reference to the
// configuration and its own copy of the name, so it needs neither kept by the caller. Reload, Save
// and FilePath act on the whole configuration, not on the one section.
class SectionView final : public Object<ConfigSection> {
public:
    SectionView(Configuration* config, HeapArray<char> name)
        : config_(Ref<Configuration>::Share(config)), name_(std::move(name))
    {
    }

    void Reload() override { config_->Reload(); }
    bool Save() override { return config_->Save(); }
    const char* FilePath() override { return config_->FilePath(); }
    const char* SectionName() override { return name_.Get(); }
    bool GetString(const char* key, const char* match, char* buffer, std::size_t size) override
    {
        return config_->GetString(name_.Get(), key, match, buffer, size);
    }
    bool SetString(const char* key, const char* match, const char* value) override
    {
        return config_->SetString(name_.Get(), key, match, value);
    }
    bool Delete(const char* key, const char* match) override { return config_->Delete(name_.Get(), key, match); }
    bool GetNumber(const char* key, int width, void* out) override
    {
        return config_->GetNumber(name_.Get(), key, width, out);
    }
    bool SetNumber(const char* key, int width, std::uint64_t value) override
    {
        return config_->SetNumber(name_.Get(), key, width, value);
    }
    Ref<NameList> ListKeys() override { return config_->ListKeys(name_.Get()); }

private:
    Ref<Configuration> config_;
    HeapArray<char> name_;  // none for the unnamed section
};

}  // namespace

Ref<ConfigSection> MakeConfigSection(Configuration* config, const char* section)
{
    if (!config)
        return nullptr;
    // Stays unallocated for a null section, so that the view passes null on as the name; an empty
    // string gets one byte and is passed on as an empty name.
    HeapArray<char> name;
    if (section) {
        std::size_t length = std::strlen(section);
        if (!name.Allocate(length + 1))
            return nullptr;
        std::memcpy(name.Get(), section, length + 1);
    }
    return Ref<ConfigSection>::Adopt(new (std::nothrow) SectionView(config, std::move(name)));
}

bool ReadBoolean(ConfigSection* section, const char* key, bool fallback)
{
    // Holds the fallback before the call, and GetNumber's result is ignored: a missing key leaves
    // this byte as it was.
    std::uint8_t value = fallback ? 1 : 0;
    if (section)
        section->GetNumber(key, kWidthBool, &value);
    return value != 0;
}

}  // namespace tsl
