/*
 * Keeps one folder in the default settings store under a fixed value name, which the reading and
 * the writing function must share for the folder to be found again.
 */
#include "app/configuration_folder.h"

#include <QFile>
#include <string_view>

#include "registry/remembered_folder.h"
#include "registry/registry_store.h"

namespace app {
namespace {
constexpr std::string_view kFolderValue = "ConfigurationFolder";
}  // namespace

QString RememberedConfigurationFolder() {
  return QString::fromStdString(registry::ReadRememberedFolder(registry::DefaultStorePath(), kFolderValue));
}

void RememberConfigurationFolder(const QString& path) {
  registry::RememberFolderOf(registry::DefaultStorePath(), kFolderValue, QFile::encodeName(path).toStdString());
}

}  // namespace app
