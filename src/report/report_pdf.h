#pragma once
// A report page laid out on A4 with margins by Qt's text document and written as PDF:
// real text in the embedded NanumGothicCoding (subset), so Korean is searchable too.
// Needs a QGuiApplication (the offscreen platform will do).
#include <QByteArray>
#include <QString>

namespace report {

// The PDF of `html` (a page from ReportHtml); empty when it could not be made.
QByteArray ReportPdf(const QString& html, const QString& title);

}  // namespace report
