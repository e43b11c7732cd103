#pragma once
// Start-up of the program: its folders, the built-in dialog font, the controller proxy,
// the document the pages edit, and the main window.
#include <filesystem>
#include <memory>

class CMainDoc;
class CMainFrm;
class COrvaneProc;

class CMainApp {
 public:
  // Needs the QApplication. The module folder is the executable's folder.
  CMainApp();
  ~CMainApp();
  CMainApp(const CMainApp&) = delete;
  CMainApp& operator=(const CMainApp&) = delete;

  // Folders and fonts, then the main window (not yet shown). False when the window
  // could not be made.
  bool InitInstance();

  const std::filesystem::path& ModuleFolder() const { return module_folder_; }
  // <XDG data folder>/orvane/, empty when there is no data folder.
  const std::filesystem::path& BaseDataFolder() const { return base_data_folder_; }
  CMainFrm* MainFrame() const { return frame_.get(); }
  COrvaneProc& Proxy() const { return *proxy_; }
  CMainDoc& Document() const { return *document_; }

 private:
  std::filesystem::path module_folder_;
  std::filesystem::path base_data_folder_;
  // Declared before the window, which uses them until it is gone.
  std::unique_ptr<COrvaneProc> proxy_;
  std::unique_ptr<CMainDoc> document_;
  std::unique_ptr<CMainFrm> frame_;
};

// Creates every folder along the path; existing folders are fine. False when a level
// could not be made.
bool CreateFolderPath(const std::filesystem::path& path);
