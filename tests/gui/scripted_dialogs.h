// UserDialogs for tests: answers come from a script set up beforehand, and everything
// that would have been shown is recorded. Nothing ever waits for a user; a dialog that
// the script did not expect is answered with Cancel and recorded as such.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "gui/user_dialogs.h"

namespace corvanel::gui::testing {

struct ShownMessage {
  MessageIcon icon;
  QString title;
  QString text;
};

class ScriptedDialogs final : public UserDialogs {
 public:
  // The next file dialog returns `path`, with the file type `nameFilter` chosen when one is
  // given; an empty path cancels it.
  void setNextFileName(const QString& path, const QString& nameFilter = {}) {
    file_names_.append({path, false, nameFilter});
  }
  // The next file dialog is shown, gets `path` typed into its name field and Enter, and
  // returns what it chose then; a dialog that did not take the name is cancelled. The
  // file type `nameFilter` is chosen first when one is given.
  void typeNextFileName(const QString& path, const QString& nameFilter = {}) {
    file_names_.append({path, true, nameFilter});
  }
  // The next question is answered Yes (true) or No; an unexpected one is answered No.
  void setNextReply(bool yes) { replies_.append(yes); }
  // The next modal dialog first gets `edit` (the user's changes), then closes with
  // `result` (QDialog::Accepted or Rejected).
  void setNextAnswer(int result, std::function<void(QDialog&)> edit = {});

  void ShowMessage(QWidget* parent, MessageIcon icon, const QString& title,
                   const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
  QString RunFileDialog(QFileDialog& dialog) override;
  int RunModal(QDialog& dialog) override;
  // Records the document; the desktop opens it unless documentsOpen is false.
  void OpenDocument(QWidget* parent, const QUrl& url, std::function<void()> failed) override;

  // The texts of the recorded messages, in order.
  QStringList messageTexts() const;

  QList<ShownMessage> messages;
  QStringList questions;     // the texts of the questions asked, in order
  QStringList shownDialogs;  // objectName of every file or modal dialog, in order
  QList<QUrl> openedDocuments;
  bool documentsOpen = true;

 private:
  struct Answer {
    int result;
    std::function<void(QDialog&)> edit;
  };
  struct FileName {
    QString path;
    bool typed;
    QString nameFilter;
  };
  QString TypeFileName(QFileDialog& dialog, const QString& path, const QString& nameFilter);

  QList<FileName> file_names_;
  QList<bool> replies_;
  QList<Answer> answers_;
};

}  // namespace corvanel::gui::testing
