/*
 * Gives a FileRefusal its own error category, so a std::error_code made from one carries wording
 * of its own while still comparing equal to the general std::errc conditions.
 */
#include "platform/file_refusal.h"

#include <sys/stat.h>

#include <string>

namespace platform {

namespace {

class FileRefusalCategoryImpl final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file refusal"; }

  std::string message(int value) const override {
    switch (static_cast<FileRefusal>(value)) {
      case FileRefusal::kDevice: return "a device, not a file";
      case FileRefusal::kFolder: return "a folder, not a file";
      case FileRefusal::kPipe: return "a pipe, not a file";
      case FileRefusal::kSocket: return "a socket, not a file";
      case FileRefusal::kLinkNotFollowed:
        return "a symbolic link another user made in a shared folder; not followed";
    }
    // Reached by a number outside the enumeration, as an error_code can carry any int.
    return "not a file";
  }

  // Code that asks for the system's conditions still sees what it saw before.
  std::error_condition default_error_condition(int value) const noexcept override {
    switch (static_cast<FileRefusal>(value)) {
      case FileRefusal::kFolder: return std::errc::is_a_directory;
      case FileRefusal::kLinkNotFollowed: return std::errc::too_many_symbolic_link_levels;
      default: return std::errc::invalid_argument;
    }
  }
};

}  // namespace

const std::error_category& FileRefusalCategory() {
  // One object for the whole process: error categories compare by address, so codes made with a
  // second instance would not equal these.
  static const FileRefusalCategoryImpl category;
  return category;
}

std::error_code make_error_code(FileRefusal refusal) { return {static_cast<int>(refusal), FileRefusalCategory()}; }

FileRefusal RefusalForKind(mode_t mode) {
  if (S_ISDIR(mode)) return FileRefusal::kFolder;
  if (S_ISFIFO(mode)) return FileRefusal::kPipe;
  if (S_ISSOCK(mode)) return FileRefusal::kSocket;
  // Whatever is left counts as a device. A regular file would too, so the caller must have ruled
  // that out first.
  return FileRefusal::kDevice;
}

}  // namespace platform
