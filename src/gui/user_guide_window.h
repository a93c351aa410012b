// The user guide in a window of the program's own: Help > Documentation shows it when the
// desktop cannot open corvanel.pdf. The text is the guide that the PDF is printed from,
// built into the program.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace corvanel::gui {

class UserGuideWindow : public QWidget {
  Q_OBJECT

 public:
  explicit UserGuideWindow(QWidget* parent = nullptr);

  QTextBrowser* Text;
};

}  // namespace corvanel::gui
