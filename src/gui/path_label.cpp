/*
 * Shows a path in whatever width the layout gives: setText keeps the full text and puts it in the
 * tooltip, and each paint elides it to the current contents width through ElidePath. The size
 * hints ask for the full text's width but allow zero, so a layout may shrink the label freely.
 */
#include "gui/path_label.h"

#include <QFontMetrics>
#include <QPainter>

namespace corvanel::gui {

// Keeps the file name whole where it can: the folders are elided in the middle to the room the
// name leaves, e.g. a name needing 80 of 200 pixels leaves 120 for the folders. With no slash, no
// room, or a join that is too wide, the whole path is elided from the left, which still keeps its
// end.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) {
    const QString name = path.mid(slash + 1);
    const int room = width - metrics.horizontalAdvance(name);
    if (room > 0) {
      const QString folders = metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, room);
      const QString shown = folders + name;
      // Kerning across the join may cost a pixel or two.
      if (!folders.isEmpty() && metrics.horizontalAdvance(shown) <= width) return shown;
    }
  }
  return metrics.elidedText(path, Qt::ElideLeft, width);
}

void PathLabel::setText(const QString& text) {
  text_ = text;
  setToolTip(text);
  // updateGeometry lets the layout see the new size hint; update repaints with the new text.
  updateGeometry();
  update();
}

QString PathLabel::ShownText() const {
  return ElidePath(text_, fontMetrics(), contentsRect().width());
}

QSize PathLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize PathLabel::minimumSizeHint() const {
  return {0, fontMetrics().height()};
}

void PathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

}  // namespace corvanel::gui
