/*
 * Keeps bytes in one contiguous block, appended at the back and consumed from the front. The
 * public methods take the lock and leave growth to ReserveLocked, which moves the content to a
 * larger block and so invalidates earlier Front pointers.
 */
#include "network/safe_buffer.h"

#include <cstring>

namespace network {

void CSafeBuffer::Reserve(std::size_t n) {
  std::lock_guard guard(lock_);
  ReserveLocked(n);
}

// The caller must already hold lock_: the mutex is not recursive, so locking again here would not
// work.
void CSafeBuffer::ReserveLocked(std::size_t n) {
  if (n <= capacity_) return;
  // Rounds up to whole steps: 8192 stays 8192, while 8193 becomes 16384.
  const std::size_t capacity = (n + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  auto storage = std::make_unique<std::uint8_t[]>(capacity);
  if (size_ > 0) std::memcpy(storage.get(), storage_.get(), size_);
  storage_ = std::move(storage);
  capacity_ = capacity;
}

void CSafeBuffer::Append(const void* bytes, std::size_t n) {
  if (n == 0) return;
  std::lock_guard guard(lock_);
  ReserveLocked(size_ + n);
  std::memcpy(storage_.get() + size_, bytes, n);
  size_ += n;
}

// The sizes are summed first so that the storage grows at most once for all parts.
void CSafeBuffer::Append(std::initializer_list<std::span<const std::uint8_t>> parts) {
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  if (total == 0) return;
  std::lock_guard guard(lock_);
  ReserveLocked(size_ + total);
  for (const auto& part : parts) {
    if (part.empty()) continue;
    std::memcpy(storage_.get() + size_, part.data(), part.size());
    size_ += part.size();
  }
}

std::size_t CSafeBuffer::GetSize() const {
  std::lock_guard guard(lock_);
  return size_;
}

std::size_t CSafeBuffer::GetCapacity() const {
  std::lock_guard guard(lock_);
  return capacity_;
}

const std::uint8_t* CSafeBuffer::Front() const {
  std::lock_guard guard(lock_);
  return storage_.get();
}

std::size_t CSafeBuffer::Peek(void* dst, std::size_t n) const {
  std::lock_guard guard(lock_);
  const std::size_t k = n < size_ ? n : size_;
  if (k > 0) std::memcpy(dst, storage_.get(), k);
  return k;
}

// What remains is moved down to the front, so the cost grows with the bytes left behind, not with
// those removed.
std::size_t CSafeBuffer::Consume(std::size_t n) {
  std::lock_guard guard(lock_);
  const std::size_t k = n < size_ ? n : size_;
  if (k == 0) return 0;
  // Content always starts at the first byte of the storage.
  std::memmove(storage_.get(), storage_.get() + k, size_ - k);
  size_ -= k;
  return k;
}

void CSafeBuffer::Clear() {
  std::lock_guard guard(lock_);
  // With the size zeroed first, growing copies no old content.
  size_ = 0;
  ReserveLocked(kGrowthStep);
}

}  // namespace network
