// The desktop program: the main window and the export options dialog, then the event
// loop until the main window is closed. Nothing is kept between starts.
#include <QCommandLineParser>
#include <clocale>
#include <string_view>

#include "gui/application.h"
#include "gui/export_dialog.h"
#include "gui/main_window.h"
#include "gui/menu_icons.h"
#include "gui/user_dialogs.h"
#include "util/version.h"

namespace {

bool AsksForHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version")
      return true;
  }
  return false;
}

// Prints the help or the version and ends the process. A plain core application is
// enough, so this works without a display: in a terminal, and for help2man at build time.
int AnswerHelpOrVersion(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvanel"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(corvanel::kVersion));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Opens the Corvanel window, which checks the UECP frames of an RDS encoder capture\n"
      "log and reports on them or exports them. Help > Documentation opens the user guide."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.process(app);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Dates and decimal separators of the report follow the user's locale.
  std::setlocale(LC_ALL, "");
  if (AsksForHelpOrVersion(argc, argv)) return AnswerHelpOrVersion(argc, argv);
  corvanel::gui::QtUserDialogs dialogs;
  corvanel::gui::CorvanelApplication app(argc, argv, dialogs);
  QApplication::setWindowIcon(corvanel::gui::MakeApplicationIcon());
  corvanel::gui::TForm1 Form1(dialogs);
  corvanel::gui::TDEXP DEXP(&Form1);
  Form1.AttachExportDialog(DEXP);
  Form1.show();
  return app.exec();
}
