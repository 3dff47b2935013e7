#pragma once

// Byte buffers for image samples that are written in full right after they
// are sized: growing one leaves the new bytes uninitialised, since zeroing
// a page's worth of pixels costs as much as filtering it.

#include <memory>
#include <vector>

namespace ovn::pdf {

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using SampleBuffer = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

}  // namespace ovn::pdf
