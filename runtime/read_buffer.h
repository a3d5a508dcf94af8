// ReadBuffer: the bytes a file's read goes into. Growing it leaves the new
// bytes as they are instead of zeroing them first, as the read that follows
// overwrites them; everything else is std::vector's.
#ifndef RUNTIME_READ_BUFFER_H_
#define RUNTIME_READ_BUFFER_H_

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace dosrt {

template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  // An element made without a value is left uninitialised.
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using ReadBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

}  // namespace dosrt

#endif  // RUNTIME_READ_BUFFER_H_
