// Reference-counted objects with interfaces found by name, and Ref<T>, the
// intrusive smart pointer that holds one reference.
//
// Every interface derives from Interface: AddRef, Release and Query by name.
// A concrete class derives from Object<Interfaces...>, which supplies the
// count (starting at 1, owned by the creator) and one AddRef/Release shared
// by all of its interfaces, so a reference taken through any interface keeps
// the whole object alive. Objects have no locks: they are used under the run
// token.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace tsl {

class Interface {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // Returns the interface called `name` (compared exactly) with one
    // reference added for the caller, or nullptr. The result is the
    // Interface base of the named interface; QueryAs casts it back.
    virtual Interface* Query(const char* name) = 0;

protected:
    ~Interface() = default;
};

template <class... Interfaces>
class Object : public Interfaces... {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void AddRef() final { ++refs_; }
    void Release() final
    {
        if (--refs_ == 0)
            delete this;
    }
    // Objects without further interfaces answer no name.
    Interface* Query(const char*) override { return nullptr; }

    std::uint32_t RefCount() const { return refs_; }

protected:
    virtual ~Object() = default;

private:
    std::uint32_t refs_ = 1;
};

// Holds one reference to T. Adopt takes over a reference the caller owns
// (what create and query operations return); Share adds one of its own.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const Ref& other) : p_(other.p_)
    {
        if (p_)
            p_->AddRef();
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    Ref(Ref<U>&& other) noexcept : p_(other.Detach())
    {
    }
    template <class U>
    Ref(const Ref<U>& other) : p_(other.Get())
    {
        if (p_)
            p_->AddRef();
    }
    ~Ref() { Reset(); }

    Ref& operator=(Ref other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }

    static Ref Adopt(T* p)
    {
        Ref r;
        r.p_ = p;
        return r;
    }
    static Ref Share(T* p)
    {
        if (p)
            p->AddRef();
        return Adopt(p);
    }

    void Reset()
    {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // Gives the reference to the caller, who must release it.
    [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Makes a T with new (nothrow); the result holds the creator's reference.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args)
{
    return Ref<T>::Adopt(new (std::nothrow) T(std::forward<Args>(args)...));
}

// Query on `object` for `name`, cast to the interface type I that the name
// stands for.
template <class I>
Ref<I> QueryAs(Interface* object, const char* name)
{
    if (!object)
        return nullptr;
    return Ref<I>::Adopt(static_cast<I*>(object->Query(name)));
}

// Helper for Query implementations: hands out `iface` with a reference added.
template <class I>
Interface* Hand(I* iface)
{
    iface->AddRef();
    return static_cast<Interface*>(iface);
}

}  // namespace tsl
