#pragma once
// A progress bar that paints itself: a sunken frame, the bar, and a centred text whose
// colour changes exactly where the bar's edge passes under it. The window text is the
// template of the percentage text ("%d" becomes the percentage followed by "%"); an overlay
// text, while set, is shown instead and is cleared by the next SetPos.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

class CProgTextCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CProgTextCtrl(QWidget* parent = nullptr);

  // Stores the position and clears the overlay text; repaints at once when the bar's width
  // in pixels changed or the percentage is 0. Returns the previous position.
  int SetPos(int pos);
  int GetPos() const { return pos_; }

  // A copy of the font at normal weight becomes the text's font; repaints at once.
  void SetTextFont(const QFont& font);

  // Set by the owner, who repaints when it needs to.
  void SetMinimum(int minimum) { min_ = minimum; }
  void SetMaximum(int maximum) { max_ = maximum; }
  int GetMinimum() const { return min_; }
  int GetMaximum() const { return max_; }
  void SetOverlayText(const QString& text) { overlay_ = text; }
  const QString& GetOverlayText() const { return overlay_; }
  void SetWindowText(const QString& text) { setWindowTitle(text); }
  QString GetWindowText() const { return windowTitle(); }

  void SetBarColor(const QColor& c) { bar_color_ = c; }
  void SetBackgroundColor(const QColor& c) { background_color_ = c; }
  void SetTextColorOnBackground(const QColor& c) { text_on_background_ = c; }
  void SetTextColorOnBar(const QColor& c) { text_on_bar_ = c; }
  QColor BarColor() const { return bar_color_; }
  QColor BackgroundColor() const { return background_color_; }
  QColor TextColorOnBackground() const { return text_on_background_; }
  QColor TextColorOnBar() const { return text_on_bar_; }

  // The text the control shows now ("" when none).
  QString CurrentText() const;

  // The window text formatted with a percentage: each "%d" gives the number and a "%",
  // "%%" gives "%", any other "%" sequence stays as it is.
  static QString FormatPercentText(const QString& window_text, int percent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Position within the range as a fraction; nullopt for an empty range.
  std::optional<double> Fraction() const;

  std::optional<QFont> text_font_;
  int last_bar_width_ = -1;
  int pos_ = 0;
  int min_ = 0;
  int max_ = 100;
  QString overlay_;
  QColor bar_color_;
  QColor background_color_;
  QColor text_on_background_;
  QColor text_on_bar_;
};
