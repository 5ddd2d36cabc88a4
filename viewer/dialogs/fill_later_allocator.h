#pragma once
// A std::allocator whose resize leaves new plain numbers unset, for arrays
// that are grown and then written at once: zeroing them first would write
// every element twice.
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace qm::viewer {

template <class T>
struct FillLaterAllocator : std::allocator<T> {
    static_assert(std::is_trivially_default_constructible_v<T>, "for plain numbers");
    template <class U>
    struct rebind {
        using other = FillLaterAllocator<U>;
    };

    FillLaterAllocator() = default;
    template <class U>
    FillLaterAllocator(const FillLaterAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

} // namespace qm::viewer
