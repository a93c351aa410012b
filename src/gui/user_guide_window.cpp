#include "gui/user_guide_window.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "gui/application_info.h"

// The guide is compiled into a static library, whose resources are only linked in when
// something asks for them.
static void LinkUserGuide() {
  Q_INIT_RESOURCE(user_guide);
}

namespace corvanel::gui {

UserGuideWindow::UserGuideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  LinkUserGuide();
  setObjectName(QStringLiteral("UserGuide"));
  setWindowTitle(QString::fromLatin1(kApplicationTitle) + QStringLiteral(" User Guide"));
  resize(640, 720);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  Text = new QTextBrowser(this);
  Text->setObjectName(QStringLiteral("UserGuideText"));
  Text->setOpenExternalLinks(true);
  QFile guide(QStringLiteral(":/corvanel/user-guide.md"));
  if (guide.open(QIODevice::ReadOnly)) Text->setMarkdown(QString::fromUtf8(guide.readAll()));
  column->addWidget(Text);
}

}  // namespace corvanel::gui
