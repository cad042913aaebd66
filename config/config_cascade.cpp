// Cascades of section views.
#include "config/config_cascade.h"

#include <cstring>
#include <new>

namespace tsl {

namespace {

class ConfigCascade final : public Object<ConfigSection> {
public:
    ConfigCascade(ConfigSection* first, ConfigSection* second, ConfigSection* third)
        : views_{Ref<ConfigSection>::Share(first), Ref<ConfigSection>::Share(second),
                 Ref<ConfigSection>::Share(third)}
    {
    }

    void Reload() override
    {
        for (auto& view : views_) {
            if (view)
                view->Reload();
        }
    }
    bool Save() override
    {
        bool ok = true;
        for (auto& view : views_) {
            if (view && !view->Save())
                ok = false;
        }
        return ok;
    }
    const char* FilePath() override { return nullptr; }
    const char* SectionName() override { return nullptr; }
    bool GetString(const char* key, const char* match, char* buffer, std::size_t size) override
    {
        for (auto& view : views_) {
            if (view && view->GetString(key, match, buffer, size))
                return true;
        }
        return false;
    }
    bool GetNumber(const char* key, int width, void* out) override
    {
        for (auto& view : views_) {
            if (view && view->GetNumber(key, width, out))
                return true;
        }
        return false;
    }
    // The first view's line goes only once the second view holds the value,
    // so a failed write loses nothing. When both views show the same section
    // that delete takes the new line too, and it is written once more.
    bool SetString(const char* key, const char* match, const char* value) override
    {
        if (!views_[1] || !views_[1]->SetString(key, match, value))
            return false;
        if (views_[0] && TakesSecondLine(key, match))
            return views_[1]->SetString(key, match, value);
        return true;
    }
    bool SetNumber(const char* key, int width, std::uint64_t value) override
    {
        if (!views_[1] || !views_[1]->SetNumber(key, width, value))
            return false;
        if (views_[0] && TakesSecondLine(key, nullptr))
            return views_[1]->SetNumber(key, width, value);
        return true;
    }
    bool Delete(const char* key, const char* match) override
    {
        if (views_[0])
            views_[0]->Delete(key, match);
        return views_[1] && views_[1]->Delete(key, match);
    }
    Ref<NameList> ListKeys() override
    {
        Ref<NameList> lists[3];
        for (int i = 0; i < 3; ++i) {
            if (views_[i] && !(lists[i] = views_[i]->ListKeys()))
                return nullptr;
        }
        return ChainNameLists(lists[0].Get(), lists[1].Get(), lists[2].Get());
    }

private:
    // Deletes the key from the first view; true when that changed what the
    // second view reads, i.e. removed the line it had just been given.
    bool TakesSecondLine(const char* key, const char* match)
    {
        char before[400], after[400];
        bool had = views_[1]->GetString(key, match, before, sizeof before);
        views_[0]->Delete(key, match);
        if (!had)
            return false;
        return !views_[1]->GetString(key, match, after, sizeof after) || std::strcmp(before, after) != 0;
    }

    Ref<ConfigSection> views_[3];
};

}  // namespace

Ref<ConfigSection> MakeConfigCascade(ConfigSection* first, ConfigSection* second, ConfigSection* third)
{
    return Ref<ConfigSection>::Adopt(new (std::nothrow) ConfigCascade(first, second, third));
}

}  // namespace tsl
