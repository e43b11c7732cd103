#pragma once
// "Report..." (Ctrl+P): the commissioning report of what the window shows, the connected
// controller or the open file, saved as PDF where the user says.
#include <QString>
#include <functional>

class CMainDoc;
class QWidget;

namespace app {

// Asks where (proposing "<unique index or name>-<date>.pdf" in the remembered folder) and
// writes the PDF atomically; `status` gets the line to show. False when nothing was written.
bool SaveReport(QWidget* parent, const CMainDoc& document, const std::function<void(const QString&)>& status);

}  // namespace app
