// The open and save dialogs as the user meets them: the completion list, and folders
// shown without looking into their files.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/file_dialog.h"
#include "scripted_dialogs.h"
#include "uecp_fixture.h"

using namespace corvanel::gui;
using namespace corvanel::gui::testing;

class FileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void completionListClosesWithDialog();
  void folderShownWithoutReadingFiles();
};

void FileDialogTest::completionListClosesWithDialog() {
  // Enter in the completion list accepts the typed name; the list must not stay behind
  // over the window below, where it would take the next key or click.
  QTemporaryDir dir;
  QVERIFY(WriteFile(dir.filePath("encoder-traffic.bin"), "log"));
  ScriptedDialogs dialogs;
  FileDialog dialog(nullptr, dialogs);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDirectory(dir.path());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(name);
  QTest::keyClicks(name, dir.path() + QStringLiteral("/enc"));
  QAbstractItemView* list = name->completer()->popup();
  QTRY_VERIFY(list->isVisible());
  QTest::keyClicks(list, QStringLiteral("oder-traffic.bin"));
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(dialog.selectedFiles(), QStringList({dir.filePath("encoder-traffic.bin")}));
  QVERIFY(!dialog.isVisible());
  QVERIFY(!list->isVisible());
}

void FileDialogTest::folderShownWithoutReadingFiles() {
  // A picture under a name that says nothing of it: only its content tells that it is one.
  // Reading files to tell their type hangs on files such as /proc/kmsg.
  QTemporaryDir dir;
  const QString path = dir.filePath("picture");
  QVERIFY(WriteFile(path, QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")));
  QVERIFY(QFileIconProvider().type(QFileInfo(path)).contains(QStringLiteral("PNG")));

  ScriptedDialogs dialogs;
  FileDialog dialog(nullptr, dialogs);
  dialog.setDirectory(dir.path());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* model = dialog.findChild<QFileSystemModel*>();
  QVERIFY(model);
  // The folder's listing is gathered in the background, its types with it.
  QTRY_VERIFY(model->index(path).isValid() && !model->type(model->index(path)).isEmpty());
  const QString type = model->type(model->index(path));
  QVERIFY2(!type.contains(QStringLiteral("PNG")), qPrintable(type));
  QVERIFY(!model->fileIcon(model->index(path)).isNull());
}

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
