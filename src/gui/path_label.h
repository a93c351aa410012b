// One line that shows a file's path. When the path is wider than the line, folders in the
// middle give way to an ellipsis so that the file name stays in view; the whole path is
// always the tooltip.
#pragma once

#include <QString>
#include <QWidget>

class QFontMetrics;

namespace corvanel::gui {

// `path` as it fits into `width` pixels: whole if it fits; else the folders elided in the
// middle before the whole file name; else, for a name too wide by itself, the path's end
// after an ellipsis.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);

class PathLabel : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  QString text() const { return text_; }
  void setText(const QString& text);
  // What the label shows at its present width.
  QString ShownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace corvanel::gui
