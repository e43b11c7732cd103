// Any bytes as a configuration file: the reader either refuses them or gives a
// configuration that is written and read again to the very same image.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/configuration_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  config::Configuration read;
  if (!config::ParseConfiguration(bytes, &read).ok()) return 0;
  config::Image base;
  base.fill(0xA5);
  const config::Image image = read.ApplyTo(base);

  config::Configuration again;
  if (!config::ParseConfiguration(config::SerializeConfiguration(read), &again).ok()) std::abort();
  if (again.ApplyTo(base) != image) std::abort();
  return 0;
}
