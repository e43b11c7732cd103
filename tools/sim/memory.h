#pragma once
// The controller's configuration memory: six address blocks kept back to back in a
// 437-byte image, plus 32 info bytes, and the values it leaves the factory with.
#include <array>
#include <optional>
#include <string>

#include "sim/bytes.h"

namespace sim {

constexpr std::size_t kImageSize = 437;
constexpr std::size_t kInfoSize = 32;

struct AddressBlock {
  std::uint16_t base;
  std::uint16_t size;
  std::uint16_t offset;  // first image offset
};

const std::array<AddressBlock, 6>& AddressBlocks();

// Image offset of a controller address, none between blocks.
std::optional<std::size_t> OffsetOfAddress(std::uint16_t address);

enum class WriteResult { kStored, kOutsideBlocks, kCrossesBlock };

// Stores count bytes at address, all or nothing: a run that starts outside the six
// blocks or runs past the end of its block changes nothing.
WriteResult WriteAt(Bytes& image, std::uint16_t address, const std::uint8_t* data,
                    std::size_t count);

Bytes FactoryImage();
Bytes FactoryInfo();

// Human-readable list of the factory values, for --help.
std::string FactoryDescription();

}  // namespace sim
