#pragma once
// A firmware file for the controller's boot loader: the records the boot loader expects,
// one after the other (each a big-endian u16 payload length and that many payload bytes),
// then one trailer byte 0xDC. The records are handed out unchanged, length bytes
// included; the trailer is never sent. Nothing inside a record is looked at.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

class CAtmegaFw {
 public:
  static constexpr std::uint8_t kTrailer = 0xDC;
  // Far above any controller's flash: a bigger file is not a firmware file, and is
  // refused before it is read.
  static constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 20;
  // A record is resent at most this often; the next resend request gives kTooManyResends.
  static constexpr std::uint32_t kMaxResends = 4;
  static constexpr std::int64_t kTooManyResends = -1;

  CAtmegaFw() = default;
  virtual ~CAtmegaFw() = default;
  CAtmegaFw(const CAtmegaFw&) = delete;
  CAtmegaFw& operator=(const CAtmegaFw&) = delete;

  // Replaces whatever was loaded. False, with nothing loaded, for a missing, unreadable,
  // empty or oversized file, a last byte other than the trailer, or records that do not
  // end exactly at the trailer. `error` (when given) says why a file could not be read;
  // it stays clear when the bytes were read but are no firmware file.
  bool Load(const std::filesystem::path& path, std::error_code* error = nullptr);
  // The same checks on bytes already in memory (the whole file).
  bool LoadBytes(std::vector<std::uint8_t> bytes);
  // Drops the data and zeroes every field.
  void Free();

  // Moves to the next record, or (resend) stays on the current one. Returns the offset of
  // the record to send, a value >= Size() when no record is left, or kTooManyResends when
  // the current record was already resent kMaxResends times. Right after loading, the
  // first call yields the first record whatever the flag.
  std::int64_t NextRecord(bool resend);

  bool IsLoaded() const { return !data_.empty(); }
  // Bytes taken by the records: the file size without the trailer.
  std::uint32_t Size() const { return size_; }
  std::uint32_t Offset() const { return offset_; }
  // 2 + payload length of the current record; 0 right after loading.
  std::uint32_t RecordLength() const { return record_length_; }
  std::uint32_t ResendCount() const { return resend_count_; }
  // The current record's bytes, as they go on the line; empty when none is current.
  std::span<const std::uint8_t> Record() const;

 private:
  std::vector<std::uint8_t> data_;
  std::uint32_t size_ = 0;
  std::uint32_t offset_ = 0;
  std::uint32_t record_length_ = 0;
  std::uint32_t resend_count_ = 0;
};
