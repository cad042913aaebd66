// Section views over a configuration.
#include "config/config_section.h"

#include <cstring>
#include <new>

#include "config/config_value.h"

namespace tsl {

namespace {

class SectionView final : public Object<ConfigSection> {
public:
    SectionView(Configuration* config, char* name) : config_(Ref<Configuration>::Share(config)), name_(name) {}
    ~SectionView() override { delete[] name_; }

    void Reload() override { config_->Reload(); }
    bool Save() override { return config_->Save(); }
    const char* FilePath() override { return config_->FilePath(); }
    const char* SectionName() override { return name_; }
    bool GetString(const char* key, const char* match, char* buffer, std::size_t size) override
    {
        return config_->GetString(name_, key, match, buffer, size);
    }
    bool SetString(const char* key, const char* match, const char* value) override
    {
        return config_->SetString(name_, key, match, value);
    }
    bool Delete(const char* key, const char* match) override { return config_->Delete(name_, key, match); }
    bool GetNumber(const char* key, int width, void* out) override
    {
        return config_->GetNumber(name_, key, width, out);
    }
    bool SetNumber(const char* key, int width, std::uint64_t value) override
    {
        return config_->SetNumber(name_, key, width, value);
    }
    Ref<NameList> ListKeys() override { return config_->ListKeys(name_); }

private:
    Ref<Configuration> config_;
    char* name_;
};

}  // namespace

Ref<ConfigSection> MakeConfigSection(Configuration* config, const char* section)
{
    if (!config)
        return nullptr;
    char* name = nullptr;
    if (section) {
        std::size_t length = std::strlen(section);
        name = new (std::nothrow) char[length + 1];
        if (!name)
            return nullptr;
        std::memcpy(name, section, length + 1);
    }
    auto view = Ref<ConfigSection>::Adopt(new (std::nothrow) SectionView(config, name));
    if (!view)
        delete[] name;
    return view;
}

bool ReadBoolean(ConfigSection* section, const char* key, bool fallback)
{
    std::uint8_t value = fallback ? 1 : 0;
    if (section)
        section->GetNumber(key, kWidthBool, &value);
    return value != 0;
}

}  // namespace tsl
