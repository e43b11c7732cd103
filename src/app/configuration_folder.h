#pragma once
// The folder the window's configuration files were last saved to or read from, kept in
// the settings store from one run to the next; shared by offline editing and the
// controller's export and import.
#include <QString>

namespace app {

QString RememberedConfigurationFolder();
// Remembers the folder of `path`, a file just saved or read.
void RememberConfigurationFolder(const QString& path);

}  // namespace app
