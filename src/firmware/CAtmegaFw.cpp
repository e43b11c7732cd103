#include "firmware/CAtmegaFw.h"

#include <optional>
#include <string>

#include "platform/file_bytes.h"

namespace {

std::uint32_t RecordLengthAt(const std::vector<std::uint8_t>& data, std::size_t offset) {
  return 2u + (static_cast<std::uint32_t>(data[offset]) << 8) + data[offset + 1];
}

}  // namespace

bool CAtmegaFw::Load(const std::filesystem::path& path, std::error_code* error) {
  Free();
  std::error_code read_error;
  if (error) error->clear();
  if (path.empty()) return false;
  // A FIFO is read as any input is (with no writer it is empty, so no firmware file);
  // a device or a folder is refused.
  const std::optional<std::string> bytes =
      platform::ReadFileBytes(path, static_cast<std::size_t>(kMaxFileSize), read_error, {.dash_is_standard_input = false});
  if (!bytes) {
    if (error) *error = read_error;
    return false;
  }
  return LoadBytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

bool CAtmegaFw::LoadBytes(std::vector<std::uint8_t> bytes) {
  Free();
  if (bytes.empty() || bytes.size() > kMaxFileSize || bytes.back() != kTrailer) return false;
  const std::size_t size = bytes.size() - 1;
  // o < size keeps both length bytes inside the data: the second may be the trailer.
  std::size_t o = 0;
  while (o < size) o += RecordLengthAt(bytes, o);
  if (o != size) return false;
  data_ = std::move(bytes);
  size_ = static_cast<std::uint32_t>(size);
  return true;
}

void CAtmegaFw::Free() {
  data_.clear();
  data_.shrink_to_fit();
  size_ = 0;
  offset_ = 0;
  record_length_ = 0;
  resend_count_ = 0;
}

std::int64_t CAtmegaFw::NextRecord(bool resend) {
  if (resend) {
    if (resend_count_++ >= kMaxResends) return kTooManyResends;
  } else {
    offset_ += record_length_;
    resend_count_ = 0;
  }
  // Past the last record there is nothing to read a length from (a resend there, too).
  if (offset_ >= size_) {
    record_length_ = 0;
    return offset_;
  }
  record_length_ = RecordLengthAt(data_, offset_);
  return offset_;
}

std::span<const std::uint8_t> CAtmegaFw::Record() const {
  if (offset_ >= size_ || record_length_ == 0) return {};
  return std::span<const std::uint8_t>(data_).subspan(offset_, record_length_);
}
