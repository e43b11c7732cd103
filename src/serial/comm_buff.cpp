/*
 * Keeps the content at the start of one heap block: appends go behind the last byte, and removal
 * slides the rest down to the front. Public methods take lock_ themselves, while ReserveLocked
 * expects it held, since one thread cannot lock a std::mutex twice.
 */
#include "serial/comm_buff.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The largest multiple of 1024 a u32 holds, 4294966272; up to it, the rounding in ReserveLocked
// cannot overflow.
constexpr std::uint32_t kMaxCapacity =
    std::numeric_limits<std::uint32_t>::max() / COMMBUFF::kGrowthStep * COMMBUFF::kGrowthStep;

}  // namespace

bool COMMBUFF::ReserveLocked(std::uint32_t n) {
  if (n <= capacity_) return true;
  if (n > kMaxCapacity) return false;
  // Rounds up to whole steps: 1025 becomes 2048.
  const std::uint32_t grown = (n + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  auto fresh = std::make_unique<std::uint8_t[]>(grown);
  if (size_ > 0) std::memcpy(fresh.get(), storage_.get(), size_);
  storage_ = std::move(fresh);
  capacity_ = grown;
  return true;
}

bool COMMBUFF::Reserve(std::uint32_t n) {
  std::lock_guard guard(lock_);
  return ReserveLocked(n);
}

bool COMMBUFF::Append(const std::uint8_t* bytes, std::uint32_t n) {
  if (n == 0) return true;
  std::lock_guard guard(lock_);
  // Compares by subtraction because size_ + n could wrap; size_ never exceeds kMaxCapacity.
  if (n > kMaxCapacity - size_ || !ReserveLocked(size_ + n)) return false;
  std::memcpy(storage_.get() + size_, bytes, n);
  size_ += n;
  return true;
}

std::uint32_t COMMBUFF::GetSize() const {
  std::lock_guard guard(lock_);
  return size_;
}

std::uint32_t COMMBUFF::GetCapacity() const {
  std::lock_guard guard(lock_);
  return capacity_;
}

const std::uint8_t* COMMBUFF::Front() const {
  std::lock_guard guard(lock_);
  return storage_.get();
}

std::uint32_t COMMBUFF::Peek(std::uint8_t* dst, std::uint32_t n) const {
  std::lock_guard guard(lock_);
  const std::uint32_t k = std::min(n, size_);
  if (k > 0) std::memcpy(dst, storage_.get(), k);
  return k;
}

std::uint32_t COMMBUFF::Take(std::uint8_t* dst, std::uint32_t n) {
  std::lock_guard guard(lock_);
  const std::uint32_t k = std::min(n, size_);
  if (k == 0) return 0;
  std::memcpy(dst, storage_.get(), k);
  // The ranges can overlap, which memcpy does not allow.
  std::memmove(storage_.get(), storage_.get() + k, size_ - k);
  size_ -= k;
  return k;
}

std::uint32_t COMMBUFF::Consume(std::uint32_t n) {
  std::lock_guard guard(lock_);
  const std::uint32_t k = std::min(n, size_);
  if (k == 0) return 0;
  std::memmove(storage_.get(), storage_.get() + k, size_ - k);
  size_ -= k;
  return k;
}

void COMMBUFF::Clear() {
  std::lock_guard guard(lock_);
  size_ = 0;
  // With size_ already 0, growing copies no old bytes.
  ReserveLocked(kClearedCapacity);
}
