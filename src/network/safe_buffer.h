#pragma once
// A locked, growable byte buffer: the socket's receive buffer and the network link's
// send queue. Every operation takes the lock for its whole run.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>

namespace network {

class CSafeBuffer {
 public:
  // Capacity grows in whole steps of this size and never shrinks while the buffer lives.
  static constexpr std::size_t kGrowthStep = 8192;

  CSafeBuffer() = default;
  CSafeBuffer(const CSafeBuffer&) = delete;
  CSafeBuffer& operator=(const CSafeBuffer&) = delete;
  virtual ~CSafeBuffer() = default;

  // Makes room for n bytes of content in all.
  void Reserve(std::size_t n);
  void Append(const void* bytes, std::size_t n);
  // Appends the parts back to back in one locked step, so a reader on another thread
  // sees either none of them or all (a queued request's header and its message).
  void Append(std::initializer_list<std::span<const std::uint8_t>> parts);
  std::size_t GetSize() const;
  std::size_t GetCapacity() const;
  // The first content byte, or null before the first growth. The pointer stays valid
  // only until the next Append, Reserve or Clear: use it in place only on the thread
  // that is the buffer's sole writer (the socket's receive thread for its receive
  // buffer). Other threads use Peek.
  const std::uint8_t* Front() const;
  // Copies up to n bytes from the front without removing them; returns the count copied.
  std::size_t Peek(void* dst, std::size_t n) const;
  // Removes up to n bytes from the front; returns the count removed.
  std::size_t Consume(std::size_t n);
  // Empties the buffer and leaves room for at least one growth step.
  void Clear();

 private:
  void ReserveLocked(std::size_t n);

  mutable std::mutex lock_;
  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace network
