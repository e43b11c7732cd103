/*
 * Finds the settings whose text values differ between two images and turns a chosen set of
 * settings into block writes. MergeChosen builds the image the chosen settings lead to; OtherBytes
 * compares that with the wanted image, and the offsets it returns can go to PlanWrites beside the
 * settings.
 */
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

std::vector<BlockWrite> PlanWrites(std::span<const Setting* const> chosen, std::span<const int> other_bytes) {
  std::vector<BlockWrite> writes;
  for (const protocol::ImageBlock& block : protocol::kImageBlocks) {
    int first = -1, last = -1;
    const auto take = [&](int offset, int size) {
      // Only the start is tested, so a setting has to lie wholly inside one block.
      if (offset < block.first_offset || offset >= block.first_offset + block.size) return;
      first = first < 0 ? offset : std::min(first, offset);
      last = std::max(last, offset + size - 1);
    };
    for (const Setting* s : chosen) take(s->offset, s->size);
    for (const int offset : other_bytes) take(offset, 1);
    if (first < 0) continue;
    // A 2-byte setting at offset 4 and a single byte at 10 in the same block give first 4, last 10
    // and a count of 7.
    writes.push_back({first, last - first + 1, static_cast<std::uint16_t>(protocol::AddressOfOffset(first))});
  }
  return writes;
}

std::vector<int> OtherBytes(const Image& current, const Image& wanted, std::span<const Setting* const> chosen) {
  // A byte shared by several bit fields is still listed when bits outside the chosen fields
  // differ.
  const Image merged = MergeChosen(current, wanted, chosen);
  std::vector<int> offsets;
  for (std::size_t i = 0; i < merged.size(); ++i)
    if (merged[i] != wanted[i]) offsets.push_back(static_cast<int>(i));
  return offsets;
}

Image MergeChosen(const Image& current, const Image& file, std::span<const Setting* const> chosen) {
  Image merged = current;
  for (const Setting* s : chosen) CopySetting(*s, file, merged);
  return merged;
}

}  // namespace config
