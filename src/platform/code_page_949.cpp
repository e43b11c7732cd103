#include "platform/code_page_949.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace platform {

namespace {

// glibc's converter; the whole input in one pass, refused at the first sequence it can't
// convert or that stops short at the end.
std::optional<std::string> ConvertWithIconv(const char* to, const char* from, std::string_view in) {
  const iconv_t converter = ::iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Room enough: a two-byte 949 character takes three bytes in UTF-8, and 949 never takes
  // more bytes than UTF-8 does.
  std::string out(in.size() * 2 + 4, '\0');
  char* in_next = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_next = out.data();
  std::size_t out_left = out.size();
  bool ok = ::iconv(converter, &in_next, &in_left, &out_next, &out_left) != static_cast<std::size_t>(-1) &&
            in_left == 0;
  // A stateless code page has nothing to flush, but the call says whether it agrees.
  ok = ok && ::iconv(converter, nullptr, nullptr, &out_next, &out_left) != static_cast<std::size_t>(-1);
  ::iconv_close(converter);
  if (!ok) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::optional<std::string> Cp949ToUtf8(std::string_view bytes) {
  return ConvertWithIconv("UTF-8", "CP949", bytes);
}

std::optional<std::string> Utf8ToCp949(std::string_view utf8) {
  return ConvertWithIconv("CP949", "UTF-8", utf8);
}

}  // namespace platform
