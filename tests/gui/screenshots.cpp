// Saves pictures of the main window after a run, of the Export dialog and of the
// Problems window:
//   corvanel_screenshots LOG OUTPUT_FOLDER
// Runs under any Qt platform (e.g. xvfb-run or QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "gui/export_dialog.h"
#include "gui/main_window.h"
#include "gui/menu_icons.h"
#include "gui/problems_window.h"
#include "scripted_dialogs.h"

using namespace corvanel::gui;

int main(int argc, char** argv) {
  // Takes the C library locale from the environment before Qt starts.
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  // QApplication has already taken its own options, such as -platform, out of argc and argv. The
  // count of three therefore covers only the program name, the log and the folder.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOG OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  QApplication::setWindowIcon(MakeApplicationIcon());
  const QDir out(QString::fromLocal8Bit(argv[2]));
  // No answers are scripted, so any dialog the form opens is cancelled at once and any message is
  // only recorded.
  testing::ScriptedDialogs dialogs;
  TForm1 form(dialogs);
  TDEXP dexp(&form);
  form.AttachExportDialog(dexp);
  form.show();
  form.OpenFile(QString::fromLocal8Bit(argv[1]));
  form.Button1Click();
  // Each step waits 300 ms so the event loop can show and paint what the previous step opened
  // before it is grabbed. The nested timers fix the order, and the reference captures stay valid
  // because every local outlives exec().
  QTimer::singleShot(300, [&] {
    form.grab().save(out.filePath(QStringLiteral("main-window.png")));
    form.File1->popup(form.mapToGlobal(QPoint(0, 0)));
    QTimer::singleShot(300, [&] {
      form.File1->grab().save(out.filePath(QStringLiteral("file-menu.png")));
      form.File1->hide();
      dexp.show();
      QTimer::singleShot(300, [&] {
        dexp.grab().save(out.filePath(QStringLiteral("export-dialog.png")));
        // grab() paints the dialog on the spot, so the picture after the click needs no wait.
        dexp.RBEXPOutsideData->click();
        dexp.grab().save(out.filePath(QStringLiteral("export-dialog-outside.png")));
        dexp.hide();
        form.Problems1Click();
        QTimer::singleShot(300, [&] {
          // With no Problems window found nothing is saved; with several, each writes the same
          // file and the last one stays.
          for (ProblemsWindow* problems : form.findChildren<ProblemsWindow*>()) {
            problems->grab().save(out.filePath(QStringLiteral("problems-window.png")));
          }
          QApplication::quit();
        });
      });
    });
  });
  const int status = QApplication::exec();
  // Messages the form showed during the run are printed only after the loop ends.
  for (const auto& message : dialogs.messages) {
    std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
  }
  return status;
}
