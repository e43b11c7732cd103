#pragma once
// The bytes of the two built-in font files, linked into the executable at build time.
#include <string_view>

namespace ui {

std::string_view EmbeddedRegularFont();
std::string_view EmbeddedBoldFont();

}  // namespace ui
