#include "ui/embedded_font_data.h"

// The font files are pulled in by the assembler: a generated resource file of 2 MB of
// C++ source took longer to compile than the rest of the library. The build passes the
// paths (and a digest, so a compiler cache notices when a file changes).
#if !defined(ORVANE_FONT_REGULAR_PATH) || !defined(ORVANE_FONT_BOLD_PATH)
#error "the build names the font files"
#endif

#define ORVANE_EMBED(name, path)          \
  ".balign 16\n"                          \
  ".hidden " #name "_begin\n"             \
  ".hidden " #name "_end\n"               \
  #name "_begin:\n"                       \
  ".incbin \"" path "\"\n"                \
  #name "_end:\n"

__asm__(".pushsection .rodata.orvane_fonts,\"a\",@progbits\n"
        ORVANE_EMBED(orvane_font_regular, ORVANE_FONT_REGULAR_PATH)
        ORVANE_EMBED(orvane_font_bold, ORVANE_FONT_BOLD_PATH)
        ".popsection\n");

extern "C" const char orvane_font_regular_begin[], orvane_font_regular_end[];
extern "C" const char orvane_font_bold_begin[], orvane_font_bold_end[];

namespace ui {

std::string_view EmbeddedRegularFont() {
  return {orvane_font_regular_begin,
          static_cast<std::size_t>(orvane_font_regular_end - orvane_font_regular_begin)};
}

std::string_view EmbeddedBoldFont() {
  return {orvane_font_bold_begin, static_cast<std::size_t>(orvane_font_bold_end - orvane_font_bold_begin)};
}

}  // namespace ui
