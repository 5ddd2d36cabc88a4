#pragma once
// Storage for large arrays that start as zeros: the zeros cost nothing until
// an element is written, because a large block comes from the system as
// fresh pages, which read as zeros and are only faulted in when touched.
// Elements are value-initialised by the fresh memory, not by stores.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm::platform {

template <class T>
struct ZeroPagesAllocator {
    static_assert(std::is_trivially_default_constructible_v<T>, "for plain numbers");
    using value_type = T;

    ZeroPagesAllocator() = default;
    template <class U>
    ZeroPagesAllocator(const ZeroPagesAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (void* p = std::calloc(n, sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // Value-initialising is left to calloc, whose block already holds the
    // elements as zeros.
    template <class U>
    void construct(U*) noexcept
    {
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroPagesAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A vector of n zeros that touches no page until written.
template <class T>
using ZeroPagesVector = std::vector<T, ZeroPagesAllocator<T>>;

} // namespace qm::platform
