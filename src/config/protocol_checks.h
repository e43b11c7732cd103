#pragma once
// The values of a projector protocol file, checked before an import writes any of them:
// a line setting that no list has, or a command token that gives no byte or a byte nobody
// meant, would otherwise be stored as something else without a word.
#include <vector>

#include "config/refusal.h"
#include "projector/protocol_file.h"

namespace config {

struct ProtocolRefusal {
  const char* key;  // the file's key: "SERIAL_INFO", "POWER_ON", ...
  Refusal why;      // names the setting the value would go to
};

// Every value of `contents` that cannot be imported as written; empty when all can.
std::vector<ProtocolRefusal> ProtocolFileRefusals(const projector::ProtocolFileContents& contents);

// "SERIAL_INFO: rs232.baud: expected one of ..., not \"12345\"", one a line.
std::string EnglishWords(const std::vector<ProtocolRefusal>& refused);

}  // namespace config
