#pragma once
// Files that can't be used as text files, made on demand: what a user's damaged language
// file or settings store may turn out to be.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

enum class BrokenFile {
  kMissing,
  kFolder,      // a folder in place of the file
  kFifo,        // a named pipe, which a plain read would wait on for ever
  kHuge,        // 35 MB, above the size limit (sparse: costs no disk)
  kBinary,      // binary data with NUL bytes
  kNotUtf8,     // text in a Western code page (Windows-1252): neither UTF-8 nor code page 949
  kUnreadable,  // mode 000
};

struct BrokenFileCase {
  const char* name;
  BrokenFile kind;
};

inline void PrintTo(const BrokenFileCase& c, std::ostream* os) { *os << c.name; }

inline void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

inline void MakeBrokenFile(const std::filesystem::path& file, BrokenFile kind) {
  std::filesystem::create_directories(file.parent_path());
  switch (kind) {
    case BrokenFile::kMissing:
      break;
    case BrokenFile::kFolder:
      std::filesystem::create_directory(file);
      break;
    case BrokenFile::kFifo:
      ::mkfifo(file.c_str(), 0600);
      break;
    case BrokenFile::kHuge:
      WriteFileBytes(file, "[STRING]\nIDS_MSG_SEARCH=huge\n");
      std::filesystem::resize_file(file, 35u << 20);
      break;
    case BrokenFile::kBinary: {
      static constexpr char kElf[] = "\x7F" "ELF\x02\x01\x01\0\0\0\0[STRING]\nIDS_MSG_SEARCH=x\n";
      WriteFileBytes(file, std::string_view(kElf, sizeof kElf - 1));
      break;
    }
    case BrokenFile::kNotUtf8:
      // "Café" in Windows-1252: the é is a 949 lead byte whose trail is the line feed.
      WriteFileBytes(file, "[STRING]\nIDS_MSG_SEARCH=Caf\xE9\n");
      break;
    case BrokenFile::kUnreadable:
      WriteFileBytes(file, "[STRING]\nIDS_MSG_SEARCH=hidden\n");
      ::chmod(file.c_str(), 0);
      break;
  }
}

// Root opens anything; to be refused like an ordinary user, this thread gives up the
// capabilities that override file permissions while the object lives.
class WithoutFileOverride {
 public:
  WithoutFileOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutFileOverride() {
    if (active_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;
  bool active() const { return active_ || geteuid() != 0; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

}  // namespace testing_support
