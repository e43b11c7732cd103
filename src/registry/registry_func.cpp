/*
 * Keeps one current key, as a full path from the store's root, and turns typed reads and writes
 * into calls on the key store for that path. Open and Create join their argument to the current
 * path, so successive calls go deeper. Typed writers pack their data into a Value for WriteValue;
 * typed readers start from ReadValue and most then check the type. Once Close drops the path, no
 * method here sets it again.
 */
#include "registry/registry_func.h"

using namespace registry;

namespace {

// Makes "A\" and "A" name the same key. A second trailing backslash stays, and IsValidKeyPath then
// refuses the path.
std::string StripOneTrailingBackslash(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

// Length in UTF-16 code units, as sizes of string values are counted.
std::uint32_t Utf16Length(std::string_view utf8) {
  std::uint32_t units = 0;
  for (unsigned char b : utf8) {
    // Continuation bytes (10xxxxxx) are skipped, so a character counts once, at its lead byte; the
    // lead byte of a four-byte character passes both tests and counts 2.
    if ((b & 0xC0) != 0x80) ++units;
    if ((b & 0xF8) == 0xF0) ++units;  // outside the BMP: a surrogate pair
  }
  return units;
}

}  // namespace

// current_ holds an empty string rather than nullopt: "" is the root, while nullopt means closed
// and makes Open fail.
CRegistryFunc::CRegistryFunc(int read_only, std::filesystem::path store)
    : store_(std::move(store)), read_only_(read_only ? 1 : 0), current_(std::string()) {}

CRegistryFunc::~CRegistryFunc() { Close(); }

// Ends key operations and value deletion, which have no value to describe: type and size are
// zeroed so that figures from an earlier read don't linger.
int CRegistryFunc::KeyResult(std::uint32_t code) {
  last_error_ = code;
  last_type_ = 0;
  last_size_ = 0;
  return code == kSuccess ? 1 : 0;
}

int CRegistryFunc::Open(std::string_view path) {
  // Kept before the checks, so key_path() shows the path of a failed attempt too.
  key_path_ = std::string(path);
  if (!current_) return KeyResult(kInvalidHandle);
  const std::string full = JoinKeyPath(*current_, StripOneTrailingBackslash(path));
  if (!IsValidKeyPath(full)) return KeyResult(kInvalidParameter);
  if (!store_.KeyExists(full)) return KeyResult(kFileNotFound);
  current_ = full;
  return KeyResult(kSuccess);
}

int CRegistryFunc::Create(std::string_view path) {
  // Returns before KeyResult, so in read-only mode last_error() still holds the previous outcome.
  if (read_only_) return 0;
  if (!current_) return KeyResult(kInvalidHandle);
  const std::string full = JoinKeyPath(*current_, StripOneTrailingBackslash(path));
  const std::uint32_t code = store_.CreateKey(full);
  if (code == kSuccess) current_ = full;
  return KeyResult(code);
}

int CRegistryFunc::Close() {
  current_.reset();
  return 1;
}

int CRegistryFunc::Flush() { return current_ ? 1 : 0; }

int CRegistryFunc::KeyExists(std::string_view subkey) {
  if (!current_) return 0;
  return store_.KeyExists(JoinKeyPath(*current_, StripOneTrailingBackslash(subkey))) ? 1 : 0;
}

int CRegistryFunc::ValueExists(std::string_view name) {
  Value value;
  // A failure of any kind, such as an unreadable store, counts as absent, and the last_ fields
  // stay unchanged.
  return current_ && store_.GetValue(*current_, name, value) == kSuccess ? 1 : 0;
}

int CRegistryFunc::DeleteValue(std::string_view name) {
  if (read_only_) return 0;
  if (!current_) return KeyResult(kInvalidHandle);
  return KeyResult(store_.DeleteValue(*current_, name));
}

int CRegistryFunc::DeleteKey(std::string_view subkey) {
  if (read_only_) return 0;
  if (!current_) return KeyResult(kInvalidHandle);
  const std::string full = JoinKeyPath(*current_, StripOneTrailingBackslash(subkey));
  // The key itself or the root can't go through its own handle.
  if (subkey.empty()) return KeyResult(kInvalidParameter);
  return KeyResult(store_.DeleteKeyTree(full));
}

int CRegistryFunc::EnumValueNames(std::vector<std::string>& names) {
  names.clear();
  if (!current_) return KeyResult(kInvalidHandle);
  return KeyResult(store_.ValueNames(*current_, names));
}

int CRegistryFunc::EnumSubKeys(std::vector<std::string>& names) {
  names.clear();
  if (!current_) return KeyResult(kInvalidHandle);
  return KeyResult(store_.SubKeyNames(*current_, names));
}

int CRegistryFunc::WriteValue(std::string_view name, const Value& value, std::uint32_t size) {
  if (read_only_) return 0;
  last_error_ = current_ ? store_.SetValue(*current_, name, value) : kInvalidHandle;
  last_type_ = value.type;
  last_size_ = size;
  return last_error_ == kSuccess ? 1 : 0;
}

int CRegistryFunc::ReadValue(std::string_view name, Value& value) {
  // GetValue resets value first, so a failed read leaves type kTypeNone and size 0.
  last_error_ = current_ ? store_.GetValue(*current_, name, value) : kInvalidHandle;
  last_type_ = value.type;
  last_size_ = static_cast<std::uint32_t>(value.data.size());
  // Strings are reported in bytes as UTF-16 with a terminator: "abc" gives 2 * (3 + 1) = 8.
  if (value.type == kTypeString) last_size_ = 2 * (Utf16Length(value.data) + 1);
  return last_error_ == kSuccess ? 1 : 0;
}

int CRegistryFunc::WriteString(std::string_view name, std::string_view text) {
  return WriteValue(name, Value{kTypeString, std::string(text)}, Utf16Length(text) + 1);
}

int CRegistryFunc::ReadString(std::string_view name, std::string& text) {
  text.clear();
  Value value;
  const int ok = ReadValue(name, value);
  if (!ok) return 0;
  if (value.type != kTypeString) {
    // last_type_ and last_size_ keep describing the value found, so the caller can see what was
    // there instead.
    last_error_ = kUnsupportedType;
    return 0;
  }
  text = value.data.substr(0, value.data.find('\0'));
  return 1;
}

int CRegistryFunc::WriteDword(std::string_view name, std::uint32_t number) {
  std::string bytes(4, '\0');
  // Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
  return WriteValue(name, Value{kTypeDword, bytes}, 4);
}

int CRegistryFunc::ReadDword(std::string_view name, std::uint32_t& number) {
  Value value;
  if (!ReadValue(name, value)) return 0;
  if (value.type != kTypeDword || value.data.size() != 4) {
    last_error_ = kUnsupportedType;
    return 0;
  }
  number = 0;
  for (std::size_t i = 0; i < 4; ++i)
    number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
  return 1;
}

int CRegistryFunc::WriteQword(std::string_view name, std::uint64_t number) {
  std::string bytes(8, '\0');
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
  return WriteValue(name, Value{kTypeBinary, bytes}, 8);
}

int CRegistryFunc::ReadQword(std::string_view name, std::uint64_t& number) {
  Value value;
  if (!ReadValue(name, value)) return 0;
  // These numbers share kTypeBinary with plain binary data, so any binary value of exactly 8 bytes
  // is accepted. On failure the caller's number is left untouched.
  if (value.type != kTypeBinary || value.data.size() != 8) {
    last_error_ = kUnsupportedType;
    return 0;
  }
  number = 0;
  for (std::size_t i = 0; i < 8; ++i)
    number |= static_cast<std::uint64_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
  return 1;
}

int CRegistryFunc::WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
  Value value{kTypeBinary, std::string(bytes.begin(), bytes.end())};
  return WriteValue(name, value, static_cast<std::uint32_t>(bytes.size()));
}

int CRegistryFunc::ReadBinary(std::string_view name, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  Value value;
  if (!ReadValue(name, value)) return 0;
  bytes.assign(value.data.begin(), value.data.end());
  return 1;
}
