/*
 * Maps keys and typed values onto sections and lines of one INI file. Reading methods check the
 * path, load a fresh copy through Read and answer from it without taking the lock. Changing
 * methods hand a function to Modify, which locks the folder, loads the file, applies the function
 * and saves if it returned kSuccess. Load sorts the file's condition into usable, missing, damaged
 * or unreadable for both routes. Names and values pass through encode and decode pairs that keep
 * them apart from the line syntax.
 */
#include "registry/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>

#include "platform/ini_file.h"
#include "platform/user_folders.h"

namespace registry {

namespace {

using platform::EqualsIgnoreCase;
using platform::IniFile;

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// Whether `section` is `path` or lies below it.
bool IsWithin(std::string_view section, std::string_view path) {
  if (EqualsIgnoreCase(section, path)) return true;
  // The backslash test keeps "AB" out of "A" while letting "A\B" in. It doesn't work for an empty
  // path, so callers deal with the root before they call.
  return StartsWithIgnoreCase(section, path) && section.size() > path.size() &&
         section[path.size()] == '\\';
}

std::uint32_t ErrorFromErrno(int error) {
  if (error == EACCES || error == EPERM || error == EROFS) return kAccessDenied;
  return kWriteFault;
}

// Each problem is told once per process: the store is read and written on every change.
void Report(const std::filesystem::path& file, const std::string& what) {
  static std::mutex mutex;
  static std::set<std::string> told;
  const std::string line = "orvane: the settings store " + file.string() + " " + what;
  std::lock_guard lock(mutex);
  if (!told.insert(line).second) return;
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Contents that no program of ours wrote: kept aside rather than read or overwritten.
bool IsDamaged(const std::error_code& error) {
  return error == std::errc::illegal_byte_sequence || error == std::errc::file_too_large ||
         error == std::errc::invalid_argument || error == std::errc::is_a_directory;
}

// Without ini, code holds the failure. For a damaged store ini is present and code stays kSuccess,
// so a change can go ahead, while error keeps the reason for the message.
struct Loaded {
  std::optional<IniFile> ini;  // none: the store can't be used
  std::uint32_t code = kSuccess;
  std::error_code error;       // why it can't be used
  bool damaged = false;        // ini is empty in place of a damaged store
};

// The store as it is on disk now; a missing file is an empty store, and so is a damaged
// one (the next change moves it aside).
Loaded Load(const std::filesystem::path& file) {
  Loaded loaded;
  loaded.ini = IniFile::Load(file, loaded.error, IniFile::TextCheck::kNoNul);
  if (loaded.ini) return loaded;
  if (loaded.error == std::errc::no_such_file_or_directory) {
    loaded.ini.emplace();
  } else if (IsDamaged(loaded.error)) {
    loaded.ini.emplace();
    loaded.damaged = true;
  } else {
    // ini stays unset here, which makes Modify skip both the change and the save, so contents that
    // couldn't be read are not overwritten.
    loaded.code = loaded.error == std::errc::permission_denied ? kAccessDenied : kReadFault;
    Report(file, "can't be read (" + loaded.error.message() + "); settings are not kept");
  }
  return loaded;
}

// Loads for the const methods. Damage is told here and not in Load, because Modify tells of it
// through MoveAside, once the outcome of the move is known.
std::optional<IniFile> Read(const std::filesystem::path& file, std::uint32_t& code) {
  Loaded loaded = Load(file);
  code = loaded.code;
  if (loaded.damaged) {
    Report(file, "is damaged (" + platform::DescribeLoadError(loaded.error) +
                     "); it is read as empty and kept aside at the next change");
  }
  return std::move(loaded.ini);
}

// Moves a damaged store out of the way so that a fresh one can be written.
std::uint32_t MoveAside(const std::filesystem::path& file, const std::error_code& why) {
  const std::filesystem::path bad = FreeBadStorePath(file);
  if (::rename(file.c_str(), bad.c_str()) != 0) {
    const int error = errno;
    Report(file, "is damaged (" + platform::DescribeLoadError(why) + ") and can't be moved aside (" +
                     std::generic_category().message(error) + "); settings are not kept");
    // A failure code makes Modify skip Save, so the damaged file stays in place.
    return ErrorFromErrno(error);
  }
  Report(file, "was damaged (" + platform::DescribeLoadError(why) + "); it is kept as " + bad.string() +
                   " and a new store is written");
  return kSuccess;
}

// Runs `change` on the current file contents under an exclusive lock and writes the
// result when it reports success.
template <typename Change>
std::uint32_t Modify(const std::filesystem::path& file, Change change) {
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  if (error) {
    Report(file, "can't be written (" + error.message() + "); changes are not kept");
    return ErrorFromErrno(error.value());
  }

  // The lock is taken on the folder that holds the store: the store itself is replaced by
  // a rename on every change (a lock on it would be on a file nobody opens any more), and a
  // lock file beside it would be left behind in the user's home.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
  // the lock past the close below.
  const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) {
    const int open_error = errno;
    Report(file, "can't be written (" + std::generic_category().message(open_error) + "); changes are not kept");
    return ErrorFromErrno(open_error);
  }
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }

  // Loading must come after the lock: contents read earlier could miss a change saved by the
  // previous holder, and Save would then undo it.
  Loaded loaded = Load(file);
  std::uint32_t code = loaded.code;
  if (loaded.ini) {
    code = change(*loaded.ini);
    if (code == kSuccess && loaded.damaged) code = MoveAside(file, loaded.error);
    if (code == kSuccess && !loaded.ini->Save(file, error)) {
      code = ErrorFromErrno(error.value());
      Report(file, "can't be written (" + error.message() + "); changes are not kept");
    }
  }
  ::close(lock);  // releases the lock
  return code;
}

bool KeyIn(const IniFile& ini, std::string_view path) {
  if (path.empty()) return true;
  // A key exists if it has a section or if one lies below it: a file holding just [A\B] also has
  // the key "A".
  for (const auto& section : ini.Sections()) {
    if (IsWithin(section, path)) return true;
  }
  return false;
}

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xF]; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// All or nothing: an odd length or one bad digit gives nullopt, and DecodeValue then treats the
// line as text. "0aFF" gives the bytes 0A FF, and empty input gives empty bytes.
std::optional<std::string> DecodeHexBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]);
    const int lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

}  // namespace

std::filesystem::path DefaultStorePath() {
  std::filesystem::path base = platform::UserFolderPath(platform::UserFolder::kConfig);
  if (base.empty()) base = ".config";
  return base / "orvane" / "registry.ini";
}

std::filesystem::path FreeBadStorePath(const std::filesystem::path& file) {
  std::filesystem::path bad = file;
  bad += ".bad";
  for (int n = 2; n < 10000; ++n) {
    std::error_code error;
    // symlink_status doesn't follow links, so a dangling link counts as a taken name. The names
    // tried are ".bad", ".bad.2", ".bad.3" and so on.
    const auto type = std::filesystem::symlink_status(bad, error).type();
    if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none) break;
    bad = file;
    bad += ".bad." + std::to_string(n);
  }
  return bad;
}

std::string JoinKeyPath(std::string_view parent, std::string_view child) {
  // An empty side adds no backslash: the root joined with "A" is "A", not "\A", which
  // IsValidKeyPath would refuse.
  if (parent.empty()) return std::string(child);
  if (child.empty()) return std::string(parent);
  return std::string(parent) + "\\" + std::string(child);
}

bool IsValidKeyPath(std::string_view path) {
  if (path.empty()) return true;
  if (path.find_first_of("\r\n]") != std::string_view::npos) return false;
  if (path.front() == ' ' || path.front() == '\t' || path.back() == ' ' || path.back() == '\t')
    return false;
  // A backslash at either end, or a doubled one, would mean an empty component.
  if (path.front() == '\\' || path.back() == '\\') return false;
  return path.find("\\\\") == std::string_view::npos;
}

// The empty name becomes "@", while a real name "@" becomes "%40", so the two stay apart. "a=b"
// becomes "a%3Db", and since '%' is itself escaped, DecodeValueName gets the original back.
std::string EncodeValueName(std::string_view name) {
  if (name.empty()) return "@";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    const bool first = i == 0;
    const bool last = i + 1 == name.size();
    // Whatever the line syntax would read differently: separators, comment and section
    // starts, the default-value mark, blanks that reading trims.
    const bool escape = b == '%' || b == '=' || b < 0x20 || b == 0x7F ||
                        (first && (b == '[' || b == ';' || b == '@')) ||
                        ((first || last) && (b == ' ' || b == '\t'));
    if (escape) {
      out += '%';
      out += HexDigit(b >> 4);
      out += HexDigit(b);
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::string DecodeValueName(std::string_view encoded) {
  if (encoded == "@") return {};
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands, so a hand-written name like
    // "50%" still reads.
    if (encoded[i] == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
        HexValue(encoded[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

std::string EncodeValue(const Value& value) {
  switch (value.type) {
    case kTypeDword: {
      std::uint32_t n = 0;
      for (std::size_t i = 0; i < 4 && i < value.data.size(); ++i)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
      char text[16];
      std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(n));
      return std::string("dword:") + text;
    }
    case kTypeBinary: {
      std::string out = "hex:";
      for (unsigned char b : value.data) {
        out += HexDigit(b >> 4);
        out += HexDigit(b);
      }
      return out;
    }
    // kTypeNone also lands here and is written as text. Backslashes are doubled so that a
    // backslash followed by an n can be told from an escaped line break.
    default: {
      std::string out = "sz:";
      for (char c : value.data) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\0') out += "\\0";
        else out += c;
      }
      return out;
    }
  }
}

Value DecodeValue(std::string_view encoded) {
  if (encoded.starts_with("sz:")) {
    Value v{kTypeString, {}};
    const std::string_view text = encoded.substr(3);
    for (std::size_t i = 0; i < text.size(); ++i) {
      // '\0' stands for "no next character", so a backslash at the end of the text is kept as it
      // is.
      const char next = i + 1 < text.size() ? text[i + 1] : '\0';
      if (text[i] == '\\' && (next == '\\' || next == 'n' || next == 'r' || next == '0')) {
        v.data += next == 'n' ? '\n' : next == 'r' ? '\r' : next == '0' ? '\0' : '\\';
        ++i;
      } else {
        v.data += text[i];
      }
    }
    return v;
  }
  if (encoded.starts_with("dword:")) {
    const std::string_view digits = encoded.substr(6);
    // More than eight digits wouldn't fit in 32 bits. A line that fails here falls through to the
    // text result at the end, prefix included: "dword:xyz" becomes that very string.
    if (!digits.empty() && digits.size() <= 8) {
      std::uint32_t n = 0;
      bool ok = true;
      for (char c : digits) {
        ok = ok && HexValue(c) >= 0;
        n = (n << 4) | static_cast<std::uint32_t>(ok ? HexValue(c) : 0);
      }
      if (ok) {
        Value v{kTypeDword, std::string(4, '\0')};
        for (std::size_t i = 0; i < 4; ++i) v.data[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return v;
      }
    }
  } else if (encoded.starts_with("hex:")) {
    if (auto bytes = DecodeHexBytes(encoded.substr(4))) return Value{kTypeBinary, std::move(*bytes)};
  }
  // A line written by hand, or damaged: keep it readable as text.
  return Value{kTypeString, std::string(encoded)};
}

bool KeyStore::KeyExists(std::string_view path) const {
  if (!IsValidKeyPath(path)) return false;
  std::uint32_t code = kSuccess;
  const auto ini = Read(file_, code);
  return ini && KeyIn(*ini, path);
}

std::uint32_t KeyStore::CreateKey(std::string_view path) {
  if (!IsValidKeyPath(path)) return kInvalidParameter;
  if (path.empty()) return kSuccess;
  return Modify(file_, [&](IniFile& ini) {
    // Adds each level from the top: "A\B\C" adds "A", "A\B", then the full path. On the last round
    // find gives npos, substr takes the whole path, and the loop ends. A refused level returns a
    // failure, so Modify saves nothing and no partial chain is written.
    for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
      const std::string_view level = path.substr(0, end);
      if (!ini.AddSection(level)) return kInvalidParameter;
      if (end == std::string_view::npos) break;
    }
    return kSuccess;
  });
}

std::uint32_t KeyStore::DeleteKeyTree(std::string_view path) {
  if (!IsValidKeyPath(path)) return kInvalidParameter;
  if (path.empty()) return kAccessDenied;
  return Modify(file_, [&](IniFile& ini) {
    bool found = false;
    for (const auto& section : ini.Sections()) {
      // RemoveSection stands left of || so that it still runs once found is true; the other way
      // round, removal would stop after the first hit.
      if (IsWithin(section, path)) found = ini.RemoveSection(section) || found;
    }
    return found ? kSuccess : kFileNotFound;
  });
}

std::uint32_t KeyStore::GetValue(std::string_view path, std::string_view name, Value& out) const {
  // Reset first, so that on failure the caller sees kTypeNone and no data, not what an earlier
  // call left.
  out = Value{};
  if (!IsValidKeyPath(path)) return kInvalidParameter;
  std::uint32_t code = kSuccess;
  const auto ini = Read(file_, code);
  if (!ini) return code;
  if (path.empty()) return kFileNotFound;
  const auto encoded = ini->Get(path, EncodeValueName(name));
  if (!encoded) return kFileNotFound;
  out = DecodeValue(*encoded);
  return kSuccess;
}

std::uint32_t KeyStore::SetValue(std::string_view path, std::string_view name, const Value& value) {
  if (!IsValidKeyPath(path)) return kInvalidParameter;
  if (path.empty()) return kAccessDenied;
  return Modify(file_, [&](IniFile& ini) {
    // KeyIn also accepts a key known just through sections below it; with no section of its own to
    // hold the line, that gives kInvalidParameter. A key with no trace left gives kKeyDeleted, so
    // writing through a handle doesn't bring back a key that another program deleted.
    if (!ini.HasSection(path)) return KeyIn(ini, path) ? kInvalidParameter : kKeyDeleted;
    return ini.Set(path, EncodeValueName(name), EncodeValue(value)) ? kSuccess : kInvalidParameter;
  });
}

std::uint32_t KeyStore::DeleteValue(std::string_view path, std::string_view name) {
  if (!IsValidKeyPath(path)) return kInvalidParameter;
  if (path.empty()) return kFileNotFound;
  return Modify(file_, [&](IniFile& ini) {
    return ini.Remove(path, EncodeValueName(name)) ? kSuccess : kFileNotFound;
  });
}

std::uint32_t KeyStore::ValueNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  if (!IsValidKeyPath(path)) return kInvalidParameter;
  std::uint32_t code = kSuccess;
  const auto ini = Read(file_, code);
  if (!ini) return code;
  // Tells a key deleted since it was opened from one that has no values.
  if (!KeyIn(*ini, path)) return kKeyDeleted;
  if (path.empty()) return kSuccess;
  for (const auto& key : ini->Keys(path)) names.push_back(DecodeValueName(key));
  return kSuccess;
}

std::uint32_t KeyStore::SubKeyNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  if (!IsValidKeyPath(path)) return kInvalidParameter;
  std::uint32_t code = kSuccess;
  const auto ini = Read(file_, code);
  if (!ini) return code;
  if (!KeyIn(*ini, path)) return kKeyDeleted;
  for (const auto& section : ini->Sections()) {
    if (!IsValidKeyPath(section)) continue;
    std::string_view rest = section;
    if (!path.empty()) {
      if (EqualsIgnoreCase(section, path) || !IsWithin(section, path)) continue;
      // IsWithin has made sure of a backslash after the prefix, which the + 1 removes: below "A",
      // the section "A\B\C" leaves "B\C" and yields the child "B".
      rest.remove_prefix(path.size() + 1);
    }
    const std::string child(rest.substr(0, rest.find('\\')));
    bool seen = false;
    // Several sections can give one child: "A\B" and "A\B\C" both yield "B".
    for (const auto& name : names) seen = seen || EqualsIgnoreCase(name, child);
    if (!seen) names.push_back(child);
  }
  return kSuccess;
}

}  // namespace registry
