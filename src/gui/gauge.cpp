/*
 * Paints the gauge by hand on each paint event: the background, then a fill from the left whose
 * width is the value's share of the range, then the centred text drawn twice under two clips so
 * each half contrasts with what lies beneath it.
 */
#include "gui/gauge.h"

#include <QPainter>

namespace corvanel::gui {

void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect whole = rect();
  painter.fillRect(whole, palette().color(QPalette::Button));

  const qint64 span = qint64{maximum()} - minimum();
  // The product and the span are taken in 64 bits. For example, width 200, range 0..100 and value
  // 37 give 74 pixels; an empty or inverted range fills nothing.
  const qint64 done = span > 0 ? qint64{whole.width()} * (value() - minimum()) / span : 0;
  const QRect filled(whole.topLeft(), QSize(static_cast<int>(done), whole.height()));
  painter.fillRect(filled, palette().color(QPalette::Highlight));
  if (!isTextVisible()) return;

  // The text once in each colour, each clipped to its side of the fill's edge.
  const QString label = text();
  painter.setClipRect(filled);
  painter.setPen(palette().color(QPalette::HighlightedText));
  painter.drawText(whole, Qt::AlignCenter, label);
  painter.setClipRect(whole.adjusted(static_cast<int>(done), 0, 0, 0));
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(whole, Qt::AlignCenter, label);
}

}  // namespace corvanel::gui
