#include "report/report_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdint>

#include "ui/embedded_font_data.h"

namespace report {
namespace {

std::uint16_t Read16(const QByteArray& font, qsizetype at) {
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(font[at]) << 8) | static_cast<std::uint8_t>(font[at + 1]));
}
std::uint32_t Read32(const QByteArray& font, qsizetype at) {
  return (static_cast<std::uint32_t>(Read16(font, at)) << 16) | Read16(font, at + 2);
}
void Write16(QByteArray& font, qsizetype at, std::uint16_t value) {
  font[at] = static_cast<char>(value >> 8);
  font[at + 1] = static_cast<char>(value & 0xFF);
}

// The face maps the control characters below U+0020 to its space glyph, and Qt names each
// glyph in the PDF by the lowest character that reaches it: every space would be copied
// and searched as U+0001. The copy laid out here maps them to no glyph instead (they are
// never drawn); the window's face is not touched.
QByteArray WithoutControlCharacters(std::string_view data) {
  QByteArray font(data.data(), static_cast<qsizetype>(data.size()));
  const auto fits = [&font](qsizetype at, qsizetype size) { return at >= 0 && size >= 0 && at + size <= font.size(); };
  if (!fits(0, 12)) return font;
  const int tables = Read16(font, 4);
  for (int t = 0; t < tables && fits(12 + 16 * t, 16); ++t) {
    if (font.mid(12 + 16 * t, 4) != "cmap") continue;
    const qsizetype cmap = Read32(font, 12 + 16 * t + 8);
    if (!fits(cmap, 4)) return font;
    for (int s = 0, count = Read16(font, cmap + 2); s < count && fits(cmap + 4 + 8 * s, 8); ++s) {
      const qsizetype sub = cmap + static_cast<qsizetype>(Read32(font, cmap + 4 + 8 * s + 4));
      if (!fits(sub, 14) || Read16(font, sub) != 4) continue;
      const int segments = Read16(font, sub + 6) / 2;
      const qsizetype ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                      ranges = deltas + 2 * segments;
      if (!fits(ranges, 2 * segments)) continue;
      for (int i = 0; i < segments; ++i) {
        const std::uint16_t end = Read16(font, ends + 2 * i);
        if (end >= 0x20) break;
        // Only the last character stays in the segment, and it reaches glyph 0.
        Write16(font, starts + 2 * i, end);
        Write16(font, deltas + 2 * i, static_cast<std::uint16_t>(0x10000 - end));
        Write16(font, ranges + 2 * i, 0);
      }
    }
  }
  return font;
}

// The system may hold the same face (fonts-nanum) under the same family, and would then be
// laid out in place of the copy above: the copy takes a family of its own, as long as the
// original's so the name table keeps its layout.
constexpr char kOriginalFamily[] = "NanumGothicCoding";
constexpr char kReportFamily[] = "OrvaneNanumCoding";
static_assert(sizeof kOriginalFamily == sizeof kReportFamily);

void RenameFamily(QByteArray& font) {
  const auto fits = [&font](qsizetype at, qsizetype size) { return at >= 0 && size >= 0 && at + size <= font.size(); };
  const QByteArray latin(kOriginalFamily);
  QByteArray utf16;
  for (const char c : latin) utf16.append('\0').append(c);
  const int tables = fits(0, 12) ? Read16(font, 4) : 0;
  for (int t = 0; t < tables && fits(12 + 16 * t, 16); ++t) {
    if (font.mid(12 + 16 * t, 4) != "name") continue;
    const qsizetype name = Read32(font, 12 + 16 * t + 8);
    if (!fits(name, 6)) return;
    const qsizetype strings = name + Read16(font, name + 4);
    for (int r = 0, count = Read16(font, name + 2); r < count && fits(name + 6 + 12 * r, 12); ++r) {
      const qsizetype record = name + 6 + 12 * r;
      const int id = Read16(font, record + 6);
      if (id != 1 && id != 16) continue;  // the family names; the PostScript name stays
      const qsizetype at = strings + Read16(font, record + 10), length = Read16(font, record + 8);
      if (!fits(at, length)) continue;
      const QByteArray text = font.mid(at, length);
      if (text == latin) font.replace(at, length, QByteArray(kReportFamily));
      if (text == utf16) {
        QByteArray renamed;
        for (const char c : QByteArray(kReportFamily)) renamed.append('\0').append(c);
        font.replace(at, length, renamed);
      }
    }
  }
}

QString Register(std::string_view data) {
  QByteArray bytes = WithoutControlCharacters(data);
  RenameFamily(bytes);
  const int id = QFontDatabase::addApplicationFontFromData(bytes);
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

// The family of the built-in face; registered once a process.
QString ReportFamily() {
  static const QString family = [] {
    const QString regular = Register(ui::EmbeddedRegularFont());
    Register(ui::EmbeddedBoldFont());
    return regular;
  }();
  return family;
}

}  // namespace

QByteArray ReportPdf(const QString& html, const QString& title) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  {
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("orvane-report-pdf"));
    QTextDocument document;
    QFont font(ReportFamily());
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.setHtml(html);
    document.print(&writer);
  }
  buffer.close();
  return pdf.startsWith("%PDF") ? pdf : QByteArray();
}

}  // namespace report
