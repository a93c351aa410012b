#include "gui/file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include "gui/user_dialogs.h"

namespace corvanel::gui {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  // Qt's own provider looks into a file whose name says nothing of its type.
  if (!info.isFile()) return QFileIconProvider::type(info);
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

FileDialog::FileDialog(QWidget* parent, UserDialogs& dialogs)
    : QFileDialog(parent), dialogs_(dialogs) {
  setOptions(DontUseNativeDialog | DontUseCustomDirectoryIcons | DontConfirmOverwrite);
  setIconProvider(&icons_);
}

void FileDialog::accept() {
  const QStringList chosen = selectedFiles();
  // A folder typed into the name field is entered, not chosen.
  if (acceptMode() == AcceptSave && chosen.size() == 1 && !QFileInfo(chosen.first()).isDir() &&
      !MayChoose(chosen.first())) {
    return;
  }
  QFileDialog::accept();
}

bool FileDialog::MayChoose(const QString& path) {
  const QFileInfo file(path);
  if (!file.dir().exists()) {
    dialogs_.ShowMessage(this, MessageIcon::Warning, windowTitle(),
                         QDir::toNativeSeparators(file.path()) +
                             QStringLiteral("\nThe folder does not exist.\n"
                                            "Please check the folder name and try again."));
    return false;
  }
  if (check_) {
    const QString refusal = check_(file.absoluteFilePath());
    if (!refusal.isEmpty()) {
      dialogs_.ShowMessage(this, MessageIcon::Error, QStringLiteral("Error"), refusal);
      return false;
    }
  }
  return !file.exists() ||
         dialogs_.AskYesNo(
             this, windowTitle(),
             QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(file.fileName()));
}

void FileDialog::done(int result) {
  // Enter in the name field accepts the dialog but leaves the completion list open: it
  // would stay over the main window and take the next key or click.
  for (QCompleter* completer : findChildren<QCompleter*>()) {
    if (completer->popup()->isVisible()) completer->popup()->hide();
  }
  QFileDialog::done(result);
}

}  // namespace corvanel::gui
