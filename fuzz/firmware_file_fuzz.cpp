// Any bytes as a firmware file, and the same bytes as the boot loader's answers: a file is
// taken only when its records end exactly at the trailer, every record handed out lies
// inside the file, and an upload writes only whole records of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "firmware/CAtmegaFw.h"
#include "firmware/firmware_upload.h"

namespace {

// The same walk as the loader's, written apart from it.
bool WellFormed(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || data[size - 1] != CAtmegaFw::kTrailer) return false;
  std::size_t o = 0;
  while (o < size - 1) o += 2 + (std::size_t{data[o]} << 8) + data[o + 1];
  return o == size - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CAtmegaFw fw;
  const bool loaded = fw.LoadBytes(std::vector<std::uint8_t>(data, data + size));
  if (loaded != WellFormed(data, size)) std::abort();
  if (!loaded) return 0;

  // Answers taken from the file itself: 0x11 moves on, anything else resends.
  std::size_t written = 0;
  std::uint64_t record_bytes = 0;
  firmware::FirmwareUpload upload(fw, [&](const std::uint8_t* p, std::uint32_t n) -> std::uint32_t {
    if (++written > 1) {
      // A record: inside the file, starting with its own length.
      const std::span<const std::uint8_t> record = fw.Record();
      if (record.data() != p || record.size() != n || n < 2) std::abort();
      if (n != 2u + ((std::uint32_t{p[0]} << 8) | p[1])) std::abort();
      if (fw.Offset() + n > fw.Size()) std::abort();
      record_bytes += n;
    }
    return n;
  });
  upload.SetRecordPause(std::chrono::milliseconds(0));
  if (upload.Start() != firmware::UploadState::kRunning) std::abort();
  for (std::size_t i = 0; i < size && upload.Running(); ++i) upload.OnByte(data[i]);
  while (upload.Running()) upload.OnByte(firmware::kAcknowledge);
  if (upload.State() == firmware::UploadState::kCompleted && upload.Progress().bytes_sent != fw.Size()) std::abort();
  if (upload.Progress().line_bytes != 4 + record_bytes) std::abort();
  return 0;
}
