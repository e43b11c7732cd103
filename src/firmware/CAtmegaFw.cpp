#include "firmware/CAtmegaFw.h"

#include <fstream>
#include <system_error>

namespace {

std::uint32_t RecordLengthAt(const std::vector<std::uint8_t>& data, std::size_t offset) {
  return 2u + (static_cast<std::uint32_t>(data[offset]) << 8) + data[offset + 1];
}

}  // namespace

bool CAtmegaFw::Load(const std::filesystem::path& path) {
  Free();
  if (path.empty()) return false;
  std::error_code error;
  // Only a regular file: a fifo or a device could block or never end.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kMaxFileSize) return false;

  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank while being read is not taken half.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return false;
  return LoadBytes(std::move(bytes));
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
