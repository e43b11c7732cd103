#pragma once
// A locked, growable byte buffer: the serial port's receive buffer and transmit queue.
// Every operation takes the buffer's own lock for its whole run, so one thread may append
// while another examines or removes bytes at the front.
#include <cstdint>
#include <memory>
#include <mutex>

class COMMBUFF {
 public:
  static constexpr std::uint32_t kGrowthStep = 1024;
  static constexpr std::uint32_t kClearedCapacity = 8192;

  COMMBUFF() = default;
  virtual ~COMMBUFF() = default;
  COMMBUFF(const COMMBUFF&) = delete;
  COMMBUFF& operator=(const COMMBUFF&) = delete;

  // Makes room for n bytes of content. Capacity grows in whole KiB and never shrinks here.
  // False (and nothing changed) when n is beyond what a u32 capacity can hold.
  bool Reserve(std::uint32_t n);
  // False, and nothing appended, when the content would outgrow a u32 capacity.
  bool Append(const std::uint8_t* bytes, std::uint32_t n);

  std::uint32_t GetSize() const;
  std::uint32_t GetCapacity() const;

  // The first content byte, null while nothing was ever stored. Valid only while no other
  // thread can append (an append may move the storage): the serial port's owner reads the
  // receive buffer in place while the reader thread waits on its synchronous message.
  const std::uint8_t* Front() const;

  // Copies up to n bytes from the front without removing them; returns how many.
  std::uint32_t Peek(std::uint8_t* dst, std::uint32_t n) const;
  // Copies up to n bytes from the front and removes them; returns how many.
  std::uint32_t Take(std::uint8_t* dst, std::uint32_t n);
  // Removes up to n bytes from the front; returns how many. Capacity is kept.
  std::uint32_t Consume(std::uint32_t n);
  // Empties the buffer and leaves room for at least kClearedCapacity bytes, so that
  // steady traffic after a reset needs no allocation.
  void Clear();

 private:
  bool ReserveLocked(std::uint32_t n);

  mutable std::mutex lock_;
  std::unique_ptr<std::uint8_t[]> storage_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};
