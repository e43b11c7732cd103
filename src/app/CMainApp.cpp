#include "app/CMainApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/CMainFrm.h"
#include "document/CMainDoc.h"
#include "platform/language_home.h"
#include "proxy/COrvaneProc.h"
#include "ui/app_fonts.h"

bool CreateFolderPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return !error && std::filesystem::is_directory(path, error);
}

CMainApp::CMainApp()
    : module_folder_(QCoreApplication::applicationDirPath().toStdString()),
      proxy_(std::make_unique<COrvaneProc>()),
      document_(std::make_unique<CMainDoc>(*proxy_)) {}

CMainApp::~CMainApp() = default;

bool CMainApp::InitInstance() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // The one data folder the window and orvane share (its backups live there too); it is
  // made only when something is written into it.
  base_data_folder_ = data.isEmpty() ? std::filesystem::path() : std::filesystem::path((data + QStringLiteral("/orvane/")).toStdString());
  // The templates ask for the built-in face by its Korean name; register it from memory.
  ui::RegisterEmbeddedFonts();
  // The language files: beside the executable, else where the package installs them.
  frame_ = std::make_unique<CMainFrm>(platform::LanguageHome(module_folder_), *document_);
  return frame_ != nullptr;
}
