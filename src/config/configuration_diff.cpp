#include "config/configuration_diff.h"

#include <algorithm>

#include "config/setting_values.h"

namespace config {

Comparison Compare(const Image& controller, const Image& file) {
  Comparison result;
  for (const Setting& s : AllSettings()) {
    std::string ours = ValueText(s, controller);
    std::string theirs = ValueText(s, file);
    if (ours == theirs) {
      ++result.same;
    } else {
      result.differ.push_back({&s, std::move(ours), std::move(theirs)});
    }
  }
  return result;
}

std::vector<BlockWrite> PlanWrites(std::span<const Setting* const> chosen) {
  std::vector<BlockWrite> writes;
  for (const protocol::ImageBlock& block : protocol::kImageBlocks) {
    int first = -1, last = -1;
    for (const Setting* s : chosen) {
      if (s->offset < block.first_offset || s->offset >= block.first_offset + block.size) continue;
      const int end = s->offset + s->size - 1;
      first = first < 0 ? s->offset : std::min(first, s->offset);
      last = std::max(last, end);
    }
    if (first < 0) continue;
    writes.push_back({first, last - first + 1, static_cast<std::uint16_t>(protocol::AddressOfOffset(first))});
  }
  return writes;
}

Image MergeChosen(const Image& current, const Image& file, std::span<const Setting* const> chosen) {
  Image merged = current;
  for (const Setting* s : chosen) CopySetting(*s, file, merged);
  return merged;
}

}  // namespace config
