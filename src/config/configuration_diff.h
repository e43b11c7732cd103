#pragma once
// What differs between two images setting by setting, and the block writes that carry a
// chosen set of settings to the controller.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/setting_names.h"

namespace config {

struct Difference {
  const Setting* setting;
  std::string controller_value;
  std::string file_value;
};

struct Comparison {
  std::vector<Difference> differ;  // in table order
  int same = 0;                    // settings showing the same value in both
};

// Every setting whose value differs between `controller` and `file`.
Comparison Compare(const Image& controller, const Image& file);

// One block-write request: `count` image bytes from `offset`, at controller `address`.
struct BlockWrite {
  int offset;
  int count;
  std::uint16_t address;
};

// The fewest block writes that carry the chosen settings: a write never leaves its block,
// so one per block touched, from the first byte of a chosen setting to the last. The
// bytes in between go out as the image holds them.
// `other_bytes` (offsets) go out too, in the same writes.
std::vector<BlockWrite> PlanWrites(std::span<const Setting* const> chosen, std::span<const int> other_bytes = {});

// The offsets where `wanted` differs from `current` in bytes that no chosen setting
// carries: bits and bytes no setting shows (unowned bits, bytes after a text's end). An
// exact restore writes them too.
std::vector<int> OtherBytes(const Image& current, const Image& wanted, std::span<const Setting* const> chosen);

// `current` with the chosen settings (bit fields: only their bits) taken from `file`.
Image MergeChosen(const Image& current, const Image& file, std::span<const Setting* const> chosen);

}  // namespace config
