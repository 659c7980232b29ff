// GrowArray: a contiguous array of fixed-size, trivially copyable elements that
// grows and shrinks by a load rule, with an optional "mirror" pointer variable
// that always holds the current address of the storage.
//
// Growth: when full, the capacity becomes trunc((count + 1) / (0.005 * minload + 0.5)),
// about 1.25 x (count + 1) with the default minimum load of 60 %. Removal moves the
// last element into the gap and shrinks the storage when the load falls below
// minload percent (never below mincapacity).
//
// Ownership: the array owns its storage; the record itself belongs to the caller.
// Any pointer into the storage is stale after an add or remove that reallocates;
// code that needs a lasting view reads the mirrored variable instead.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

namespace foundation {

template <class T>
struct GrowArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as plain bytes");

    std::unique_ptr<T[]> data;      // capacity elements, owned
    T** mirror = nullptr;           // variable kept equal to data.get(), may be null
    std::uint32_t count = 0;        // elements in use, slots 0 .. count-1
    std::uint32_t capacity = 0;     // slots held by data
    std::uint32_t mincapacity = 0;  // never shrinks below this
    std::uint32_t elemsize = sizeof(T);
    float minload = 60.0f;  // minimum load, percent

    T& operator[](std::uint32_t i) { return data[i]; }
    const T& operator[](std::uint32_t i) const { return data[i]; }
    std::span<T> items() { return {data.get(), count}; }
    std::span<const T> items() const { return {data.get(), count}; }
};

namespace detail {
template <class T>
void reallocate(GrowArray<T>& a, std::uint32_t newcapacity) {
    auto fresh = std::make_unique_for_overwrite<T[]>(newcapacity);
    if (a.count > 0) std::memcpy(fresh.get(), a.data.get(), std::size_t(a.count) * sizeof(T));
    a.data = std::move(fresh);
    a.capacity = newcapacity;
    if (a.mirror) *a.mirror = a.data.get();
}
// The capacity at which the load is midway between minload and a full array.
template <class T>
std::uint32_t midcapacity(const GrowArray<T>& a, std::uint32_t n) {
    return static_cast<std::uint32_t>(double(n) / (0.005 * double(a.minload) + 0.5));
}
}  // namespace detail

// Sets up an empty array: storage for one element, no mirror, defaults as above.
template <class T>
void arrayinit(GrowArray<T>& a) {
    a.data = std::make_unique_for_overwrite<T[]>(1);
    a.mirror = nullptr;
    a.count = 0;
    a.capacity = 1;
    a.mincapacity = 1;
    a.elemsize = sizeof(T);
    a.minload = 60.0f;
}

// Sets the mirrored variable (null detaches) and returns the previous one. A new
// variable receives the current storage address at once.
template <class T>
T** arrayattach(GrowArray<T>& a, T** variable) {
    T** previous = a.mirror;
    a.mirror = variable;
    if (variable) *variable = a.data.get();
    return previous;
}

// Appends a copy of the element and returns its index (the old count). The element
// must not live inside this array's own storage.
template <class T>
std::uint32_t arrayadd(GrowArray<T>& a, const T& element) {
    if (a.count >= a.capacity) {
        std::uint32_t grown = detail::midcapacity(a, a.count + 1);
        if (grown < a.count + 1) grown = a.count + 1;
        detail::reallocate(a, grown);
    }
    std::memcpy(&a.data[a.count], &element, sizeof(T));
    return a.count++;
}

// Index of the last element equal byte for byte to the probe, or -1.
template <class T>
std::int64_t arrayfind(const GrowArray<T>& a, const T& probe) {
    for (std::int64_t i = std::int64_t(a.count) - 1; i >= 0; --i)
        if (std::memcmp(&a.data[i], &probe, sizeof(T)) == 0) return i;
    return -1;
}

// Removes the element at the index by moving the last element into its place; an
// index outside 0 .. count-1 (a failed find's -1 included) changes nothing.
template <class T>
void arrayremove(GrowArray<T>& a, std::int64_t index) {
    if (a.count == 0 || index < 0 || index >= std::int64_t(a.count)) return;
    std::uint32_t last = a.count - 1;
    if (index < std::int64_t(last)) std::memcpy(&a.data[index], &a.data[last], sizeof(T));
    --a.count;
    if (double(a.count) / double(a.capacity) < 0.01 * double(a.minload) &&
        a.capacity > a.mincapacity) {
        std::uint32_t shrunk = detail::midcapacity(a, a.count);
        if (shrunk < a.mincapacity) shrunk = a.mincapacity;
        detail::reallocate(a, shrunk);
    }
}

}  // namespace foundation
