#include "gui/user_dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "gui/application_info.h"

namespace corvanel::gui {

void QtUserDialogs::ShowMessage(QWidget* parent, MessageIcon icon, const QString& title,
                                const QString& text) {
  const QMessageBox::Icon shown = icon == MessageIcon::Error     ? QMessageBox::Critical
                                  : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                                 : QMessageBox::Information;
  QMessageBox box(shown, title, text, QMessageBox::Ok, parent);
  // Paths and engine texts are shown as they are, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool QtUserDialogs::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes;
}

QString QtUserDialogs::RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

int QtUserDialogs::RunModal(QDialog& dialog) {
  return dialog.exec();
}

void QtUserDialogs::OpenDocument(QWidget* parent, const QUrl& url, std::function<void()> failed) {
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
    failed();
    return;
  }
  // xdg-open ends with a failure status when no program takes the document, which
  // QDesktopServices, starting it detached, cannot tell.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) failed();
    return;
  }
  auto* launcher = new QProcess(qApp);
  // The viewer shares the program's output and no pipe, so it never waits for a reader.
  launcher->setProcessChannelMode(QProcess::ForwardedChannels);
  launcher->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(launcher, &QProcess::finished, parent,
                   [launcher, failed](int status, QProcess::ExitStatus how) {
                     if (how != QProcess::NormalExit || status != 0) failed();
                     launcher->deleteLater();
                   });
  QObject::connect(launcher, &QProcess::errorOccurred, parent,
                   [launcher, failed](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     failed();
                     launcher->deleteLater();
                   });
  // Some desktops' xdg-open waits until the viewer closes. The program does not wait for
  // it at its end: the launcher goes, the viewer it started stays.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, launcher, [launcher] {
    launcher->disconnect();
    launcher->kill();
    launcher->waitForFinished();
  });
  launcher->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
}

QString GeneralErrorText(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  if (bytes.isEmpty() || static_cast<unsigned char>(bytes.back()) <= '.') return text;
  return text + '.';
}

void ShowGeneralError(UserDialogs& dialogs, QWidget* parent, const QString& text) {
  dialogs.ShowMessage(parent, MessageIcon::Error, QString::fromLatin1(kApplicationTitle),
                      GeneralErrorText(text));
}

}  // namespace corvanel::gui
