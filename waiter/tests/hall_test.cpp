/*
 * Checks the hall window and the station's start-up against a demo data folder made per test in a
 * temporary directory. init creates the folder with schema::CreateDataFolder and makes it the
 * current directory, so files the window opens by relative name, such as zal.d and garc.d, resolve
 * there; cleanup switches back before the folder is deleted. The slots cover the panels' captions,
 * geometry and name labels, what a click records, labels after a restart, the rollback of a failed
 * handler, a missing table file, a folder without the cafe's files and the single running station.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "children.h"
#include "handler.h"
#include "lock_child.h"
#include "modal_script.h"
#include "recording_dialogs.h"
#include "schema.h"
#include "station.h"
#include "uCodeGarc.h"

class HallTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // An empty string means the folder was created.
    const std::string error = schema::CreateDataFolder(folder_->path().toStdString(), true);
    QVERIFY2(error.empty(), error.c_str());
    // The previous directory is kept so cleanup can return to it.
    previous_ = QDir::currentPath();
    QDir::setCurrent(folder_->path());
  }
  void cleanup() {
    // The directory is switched back first, so the temporary folder is not the current directory
    // when it is deleted.
    QDir::setCurrent(previous_);
    folder_.reset();
  }

  void panelsHaveTheirCaptionsGeometryAndLabels_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("label");
    // The name labels do not follow the table numbers: table 11 uses Label17, table 17 Label11 and
    // table 33 Label5.
    QTest::newRow("1") << 1 << "Кабинка 1" << QRect(8, 127, 105, 73) << "Label1";
    QTest::newRow("4") << 4 << "VIP (4)" << QRect(8, 439, 105, 73) << "Label4";
    QTest::newRow("11") << 11 << "11" << QRect(352, 463, 81, 49) << "Label17";
    QTest::newRow("17") << 17 << "17" << QRect(352, 127, 81, 49) << "Label11";
    QTest::newRow("21") << 21 << "21" << QRect(240, 415, 81, 49) << "Label10";
    QTest::newRow("23") << 23 << "23" << QRect(240, 303, 81, 49) << "Label8";
    QTest::newRow("33") << 33 << "33" << QRect(136, 303, 81, 49) << "Label5";
  }
  void panelsHaveTheirCaptionsGeometryAndLabels() {
    QFETCH(int, number);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(QString, label);
    RecordingDialogService dialogs;
    // Installs the recording service for this scope, so any dialog is recorded and none blocks.
    ScopedDialogService use(dialogs);
    TfMain window;
    QPushButton* panel = window.Panel(number);
    QVERIFY(panel);
    QCOMPARE(panel->text(), caption);
    // A panel's accessible name is its caption; its name label has no accessible name but carries
    // a description.
    QCOMPARE(panel->accessibleName(), caption);
    QCOMPARE(panel->geometry(), geometry);
    QCOMPARE(window.NameLabel(number)->objectName(), label);
    QVERIFY(window.NameLabel(number)->accessibleName().isEmpty());
    QVERIFY(!window.NameLabel(number)->accessibleDescription().isEmpty());
  }

  void theHallHasSeventeenTablesAndATitle() {
    TfMain window;
    // Exactly one push button for each of the 17 tables in schema::TableNumbers.
    QCOMPARE(window.findChildren<QPushButton*>().size(), 17);
    QCOMPARE(window.windowTitle(), QString("Кафе \"Лотан\""));
    for (int n : schema::TableNumbers()) QVERIFY2(window.Panel(n), std::to_string(n).c_str());
    QCOMPARE(Child<QAction>(&window, "N2")->text(), QString("Закрыть смену"));
  }

  void aClickRecordsTheTableAndShowNameWritesItsLabel() {
    TfMain window;
    window.show();
    int chosen = 0;
    connect(&window, &TfMain::TableChosen, [&](int n) { chosen = n; });
    // The sign-in that follows each click is left with the prompt's close button.
    ModalScript script;
    // Each panel click opens the code prompt; rejecting it ends the click, one handler for each of
    // the two clicks.
    auto closePrompt = [](TfCodeGarc* prompt) { prompt->reject(); };
    script.On<TfCodeGarc>(closePrompt).On<TfCodeGarc>(closePrompt);
    QTest::mouseClick(window.Panel(33), Qt::LeftButton);
    QCOMPARE(window.StolNo, 33);
    QCOMPARE(chosen, 33);
    window.ShowName("Анна");
    QCOMPARE(window.findChild<QLabel*>("Label5")->text(), QString("Анна"));
    QTest::mouseClick(window.Panel(11), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    window.ShowName("Борис");
    QCOMPARE(window.findChild<QLabel*>("Label17")->text(), QString("Борис"));
    // Table 5 has no label, so ShowName changes none of the 17.
    window.StolNo = 5;  // no such table: nothing changes
    window.ShowName("x");
    for (int i = 1; i <= 17; ++i) QVERIFY(window.findChild<QLabel*>(QString("Label%1").arg(i))->text() != "x");
  }

  // The first window saves a line for table 33 with Анна to zal.d; a new window loads it, yet
  // Label5 starts empty.
  void labelsStartEmptyEvenWithOpenLines() {
    {
      TfMain window;
      window.tZal.Append();
      window.tZal.FieldByName("stol")->SetAsInteger(33);
      window.tZal.FieldByName("garc")->SetAsString("Анна");
      window.tZal.Post();
      window.tZal.SaveToFile("zal.d");
    }
    TfMain window;
    QCOMPARE(window.tZal.RecordCount(), 1);
    QVERIFY(window.findChild<QLabel*>("Label5")->text().isEmpty());
  }

  void aFailedHandlerCancelsTheRecordItLeftOpen() {
    RecordingDialogService dialogs;
    ScopedDialogService use(dialogs);
    TfMain window;
    const int before = window.tZal.RecordCount();
    // RunHandler returns false when the body throws; the record the body left open is cancelled
    // and the error is shown.
    QVERIFY(!RunHandler([&] {
      window.tZal.Append();
      window.tZal.FieldByName("stol")->SetAsInteger(1);
      throw EDatabaseError("tMenu: broken");
    }));
    QCOMPARE(window.tZal.State(), dsBrowse);
    QCOMPARE(window.tZal.RecordCount(), before);
    QCOMPARE(dialogs.Texts(DialogKind::Error), QStringList{"tMenu: broken"});
  }

  void aMissingTableShowsTheEnginesErrorAndStops() {
    QFile::remove("garc.d");
    RecordingDialogService dialogs;
    ScopedDialogService use(dialogs);
    InstanceLock lock("Davudoru", ".");
    QVERIFY(!StartStation(lock));
    // Without garc.d the station shows the engine's error text, does not start and releases its
    // lock.
    QCOMPARE(dialogs.Texts(DialogKind::Error), QStringList{"tGarc: Error opening file garc.d"});
    QVERIFY(!lock.Held());
  }

  void aFolderWithoutTheCafesFilesSaysHowToMakeOne() {
    RecordingDialogService dialogs;
    ScopedDialogService use(dialogs);
    // In the demo folder both files exist; in an empty folder the check fails and shows the
    // message built for that folder.
    QVERIFY(LooksLikeCafeFolder({"menu.d", "zal.d"}));
    QTemporaryDir empty;
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(empty.path()));
    QVERIFY(!LooksLikeCafeFolder({"menu.d", "zal.d"}));
    QVERIFY(QDir::setCurrent(here));
    QCOMPARE(dialogs.Texts(DialogKind::Message), QStringList{NoCafeFolderMessage(empty.path())});
    // The message names the command that creates a demo cafe in the quoted folder.
    QVERIFY2(NoCafeFolderMessage("/home/anna/cafe").contains("dunor init \"/home/anna/cafe\" --demo"),
             qPrintable(NoCafeFolderMessage("/home/anna/cafe")));
  }

  void aSecondStationIsRefusedUntilTheFirstDies() {
    InstanceLock theirs("Davudoru", ".");
    // The child process takes the lock, so this process sees a station already running.
    LockChild child(theirs);
    QVERIFY(child.Held());
    RecordingDialogService dialogs;
    ScopedDialogService use(dialogs);
    {
      InstanceLock lock("Davudoru", ".");
      QVERIFY(!StartStation(lock));
      QCOMPARE(dialogs.Texts(DialogKind::Message), QStringList{"Программа уже запущена"});
    }
    // Once the child is killed, its lock is free and a new station starts and holds it.
    child.Kill();
    InstanceLock lock("Davudoru", ".");
    QVERIFY(StartStation(lock) != nullptr);
    QVERIFY(lock.Held());
  }

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  QString previous_;
};

QTEST_MAIN(HallTest)
#include "hall_test.moc"
