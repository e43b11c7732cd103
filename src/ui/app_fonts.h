#pragma once
// The dialog face, NanumGothicCoding, is built into the executable and registered from
// memory at start-up, so the dialogs look the same whether or not the machine has it.
#include <QFont>
#include <QString>

namespace ui {

// The face name the dialog templates ask for.
inline constexpr char kDialogFaceName[] = "나눔고딕코딩";

// Registers the built-in faces once (later calls do nothing) and makes the Korean face name
// resolve to them. Needs a QGuiApplication. Returns the family Qt knows them by, "" when
// registering failed.
QString RegisterEmbeddedFonts();

// A font for a face named in a template (either spelling of the built-in face maps to it) at
// a size in points, converted with the screen's vertical resolution as the system does.
QFont MakeFont(const QString& face, int point_size, bool bold = false);

// The application's two 9-point fonts.
QFont NormalFont();
QFont BoldFont();

}  // namespace ui
