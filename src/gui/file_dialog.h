// The open and save dialogs. Qt's own file dialog, the same on every desktop, with these
// changes: showing a folder never reads a file's content (a file such as /proc/kmsg
// would block); the completion list closes with the dialog; and a save dialog refuses a
// file in a folder that does not exist, or one that its command rules out, before it asks
// whether to replace an existing file.
#pragma once

#include <QFileDialog>
#include <QFileIconProvider>
#include <QString>
#include <functional>

namespace corvanel::gui {

class UserDialogs;

// Icons and type names from a file's kind and name only, never from its content.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

class FileDialog : public QFileDialog {
  Q_OBJECT

 public:
  FileDialog(QWidget* parent, UserDialogs& dialogs);

  // Why the save dialog must refuse `path` (an absolute file path), or an empty text when
  // it may be chosen.
  using Check = std::function<QString(const QString& path)>;
  void SetCheck(Check check) { check_ = std::move(check); }

  void accept() override;
  void done(int result) override;

 private:
  // Whether the save dialog may take `path`; says why not, or asks before a replace.
  bool MayChoose(const QString& path);

  UserDialogs& dialogs_;
  Check check_;
  NameOnlyIconProvider icons_;
};

}  // namespace corvanel::gui
