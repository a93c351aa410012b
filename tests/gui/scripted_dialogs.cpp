/*
 * Plays back a test's script of answers to the program's dialogs and records each one shown. Each
 * kind of dialog has its own queue, filled in order by the setters and consumed from the front by
 * the matching override. The setters must therefore be called in the same order the code under
 * test opens dialogs of that kind. An empty queue gives the cancelling answer: No, an empty file
 * name or Rejected, while typed file names drive the real QFileDialog with QTest key events.
 */
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

namespace corvanel::gui::testing {

void ScriptedDialogs::setNextAnswer(int result, std::function<void(QDialog&)> edit) {
  answers_.append({result, std::move(edit)});
}

void ScriptedDialogs::ShowMessage(QWidget*, MessageIcon icon, const QString& title,
                                  const QString& text) {
  messages.append({icon, title, text});
}

bool ScriptedDialogs::AskYesNo(QWidget*, const QString&, const QString& text) {
  questions.append(text);
  // Answers No once the replies run out.
  return !replies_.isEmpty() && replies_.takeFirst();
}

QString ScriptedDialogs::RunFileDialog(QFileDialog& dialog) {
  shownDialogs.append(dialog.objectName());
  if (file_names_.isEmpty()) return {};
  const FileName next = file_names_.takeFirst();
  if (next.typed) return TypeFileName(dialog, next.path, next.nameFilter);
  if (!next.nameFilter.isEmpty()) dialog.selectNameFilter(next.nameFilter);
  return next.path;
}

QString ScriptedDialogs::TypeFileName(QFileDialog& dialog, const QString& path,
                                      const QString& nameFilter) {
  // Preset to Rejected so a result left from an earlier showing cannot pass for acceptance.
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (types && !nameFilter.isEmpty()) {
    // Chosen with the keyboard, as a user would.
    QTest::keyClick(types, Qt::Key_Home);
    while (types->currentText() != nameFilter && types->currentIndex() + 1 < types->count()) {
      QTest::keyClick(types, Qt::Key_Down);
    }
  }
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!name) return {};
  name->setText(path);
  QTest::keyClick(name, Qt::Key_Return);
  // Enter counts as taken only if the dialog both accepted and closed; one still open after Enter
  // is read as cancelled.
  const bool taken = dialog.result() == QDialog::Accepted && !dialog.isVisible();
  const QString chosen = taken ? dialog.selectedFiles().value(0) : QString();
  dialog.hide();
  return chosen;
}

int ScriptedDialogs::RunModal(QDialog& dialog) {
  shownDialogs.append(dialog.objectName());
  if (answers_.isEmpty()) return QDialog::Rejected;
  const Answer answer = answers_.takeFirst();
  if (answer.edit) answer.edit(dialog);
  return answer.result;
}

void ScriptedDialogs::OpenDocument(QWidget*, const QUrl& url, std::function<void()> failed) {
  openedDocuments.append(url);
  // The failure callback is the only effect here; with documentsOpen true nothing else happens.
  if (!documentsOpen) failed();
}

QStringList ScriptedDialogs::messageTexts() const {
  QStringList texts;
  for (const ShownMessage& message : messages) texts.append(message.text);
  return texts;
}

}  // namespace corvanel::gui::testing
