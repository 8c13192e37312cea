/*
 * Tests the dialog layer behind Dialogs(). RecordingDialogService logs each dialog and answers it
 * from a queue. ScopedDialogService swaps the active service for one scope. QtDialogService shows
 * real message boxes. Tests of the real boxes queue their actions with WhenModal before calling
 * the blocking method, so those actions run inside the box's own modal loop.
 */
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "dialog_service.h"
#include "recording_dialogs.h"

namespace {

// Runs `act` on the modal box once it is up; the calling test then runs the
// box's own event loop. A box that `act` leaves open (a failed check) is
// closed, so a failure never hangs the test.
void WhenModal(std::function<void(QWidget*)> act) {
  // A zero-delay timer fires only once an event loop runs, here the loop of the modal box, so the
  // active modal widget is that box.
  QTimer::singleShot(0, [act = std::move(act)] {
    // QPointer turns null if `act` deletes the box, and then the close below is skipped.
    QPointer<QWidget> w = QApplication::activeModalWidget();
    // A failing QVERIFY returns from this lambda only. The box is left to the test's own timeout.
    QVERIFY(w != nullptr);
    act(w);
    if (w && w->isVisible()) w->close();
  });
}

QPushButton* Button(QWidget* box, const char* objectName) {
  return box->findChild<QPushButton*>(QString::fromLatin1(objectName));
}

}  // namespace

class DialogServiceTest : public QObject {
  Q_OBJECT

 private slots:
  // The program title is the title of the Message box, so it is set before each test.
  void init() { SetProgramTitle(QStringLiteral("Кафе")); }

  // Answers are queued before the dialogs. Message and Error take none and still count as
  // answered. A password dialog is logged with the text passed in ("старый") and replaces it with
  // the queued "новый".
  void RecordingKeepsEveryDialogInOrder() {
    RecordingDialogService rec;
    rec.Answer(true);
    rec.AnswerPassword("новый");
    rec.Message(QStringLiteral("Готово"));
    QVERIFY(rec.Confirm(QStringLiteral("Удалить строку ?")));
    rec.Error(QStringLiteral("Кафе"), QStringLiteral("tZal: Field 'x' not found"));
    std::string pw = "старый";
    QVERIFY(rec.AskPassword(pw));
    QCOMPARE(pw, std::string("новый"));

    const std::vector<ShownDialog>& shown = rec.Shown();
    QCOMPARE(shown.size(), size_t{4});
    const DialogKind kinds[] = {DialogKind::Message, DialogKind::Confirm, DialogKind::Error, DialogKind::Password};
    const char* texts[] = {"Готово", "Удалить строку ?", "tZal: Field 'x' not found", "старый"};
    for (size_t i = 0; i < shown.size(); ++i) {
      QCOMPARE(shown[i].kind, kinds[i]);
      QCOMPARE(shown[i].text, QString::fromUtf8(texts[i]));
      QVERIFY(shown[i].answered);
    }
    QCOMPARE(shown[2].title, QStringLiteral("Кафе"));
    QCOMPARE(rec.Texts(DialogKind::Confirm), QStringList{QStringLiteral("Удалить строку ?")});
    QCOMPARE(rec.Unanswered(), 0);
    QCOMPARE(rec.PendingAnswers(), 0);
  }

  // Answers are consumed in order whether they fit or not. A prompt that meets a question's answer
  // is cancelled, leaves its value unchanged and counts as unanswered, and so does a dialog that
  // finds the queue empty. A SaveFile dialog is logged with the path it was given.
  void RecordingAnswersNoAndCancelAndCountsWhenNothingFits() {
    RecordingDialogService rec;
    rec.Answer(false);
    rec.CancelPassword();
    rec.Answer(true);  // a question's answer where a prompt comes
    QVERIFY(!rec.Confirm(QStringLiteral("a")));
    std::string pw = "keep";
    QVERIFY(!rec.AskPassword(pw));
    QCOMPARE(pw, std::string("keep"));
    QVERIFY(!rec.AskPassword(pw));  // mismatched: cancelled, answer used up
    QCOMPARE(pw, std::string("keep"));
    QVERIFY(!rec.Confirm(QStringLiteral("b")));  // queue empty
    QCOMPARE(rec.Unanswered(), 2);
    rec.AnswerFile(QStringLiteral("/tmp/продажи.csv"));
    rec.CancelFile();
    rec.Answer(true);
    QString path = QStringLiteral("отчет.csv");
    QVERIFY(rec.AskSaveFile(QStringLiteral("Сохранить"), QStringLiteral("CSV (*.csv)"), path));
    QCOMPARE(path, QStringLiteral("/tmp/продажи.csv"));
    QVERIFY(!rec.AskSaveFile(QStringLiteral("Сохранить"), QStringLiteral("CSV (*.csv)"), path));
    QVERIFY(!rec.AskSaveFile(QStringLiteral("Сохранить"), QStringLiteral("CSV (*.csv)"), path));  // a question's answer
    QCOMPARE(path, QStringLiteral("/tmp/продажи.csv"));
    QCOMPARE(rec.Texts(DialogKind::SaveFile), (QStringList{"отчет.csv", "/tmp/продажи.csv", "/tmp/продажи.csv"}));
    // Index 5 is the second SaveFile, after Confirm, two password prompts, Confirm and the first
    // SaveFile.
    QCOMPARE(rec.Shown()[5].title, QStringLiteral("Сохранить"));
    QCOMPARE(rec.Unanswered(), 3);
    QVERIFY(rec.Shown()[0].answered);
    QVERIFY(rec.Shown()[1].answered);
    QVERIFY(!rec.Shown()[2].answered);
    QVERIFY(!rec.Shown()[3].answered);
    rec.Clear();
    QVERIFY(rec.Shown().empty());
  }

  // The default service is a QtDialogService. Nested scopes restore the previous service in
  // reverse order, and a message shown in the inner scope reaches only the inner recorder.
  void ScopedServiceInstallsAndRestores() {
    DialogService* before = &Dialogs();
    QVERIFY(dynamic_cast<QtDialogService*>(before) != nullptr);
    RecordingDialogService outer;
    {
      ScopedDialogService useOuter(outer);
      QCOMPARE(&Dialogs(), static_cast<DialogService*>(&outer));
      RecordingDialogService inner;
      {
        ScopedDialogService useInner(inner);
        Dialogs().Message(QStringLiteral("x"));
        QCOMPARE(inner.Shown().size(), size_t{1});
      }
      QCOMPARE(&Dialogs(), static_cast<DialogService*>(&outer));
      QVERIFY(outer.Shown().empty());
    }
    QCOMPARE(&Dialogs(), before);
  }

  // Only Да or Enter returns true, since Enter activates Да. Нет, Esc and closing the window
  // return false. The text keeps its leading space, and the title is always "Подтверждение".
  void ConfirmShowsDaNetAndOnlyYesProceeds() {
    struct Case {
      const char* name;
      std::function<void(QWidget*)> act;
      bool expected;
    };
    const Case cases[] = {
        {"Да", [](QWidget* box) { QTest::mouseClick(Button(box, "yesButton"), Qt::LeftButton); }, true},
        {"Нет", [](QWidget* box) { QTest::mouseClick(Button(box, "noButton"), Qt::LeftButton); }, false},
        {"Enter", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
        {"Esc", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"close", [](QWidget* box) { box->close(); }, false},
    };
    QtDialogService qt;
    for (const Case& c : cases) {
      QString seenText, seenTitle, yesText, noText, yesName, noName;
      WhenModal([&](QWidget* box) {
        auto* mb = qobject_cast<QMessageBox*>(box);
        QVERIFY(mb != nullptr);
        seenText = mb->text();
        seenTitle = mb->windowTitle();
        yesText = Button(box, "yesButton")->text();
        noText = Button(box, "noButton")->text();
        yesName = Button(box, "yesButton")->accessibleName();
        noName = Button(box, "noButton")->accessibleName();
        c.act(box);
      });
      const bool answer = qt.Confirm(QStringLiteral(" Удалить ингридиент ?"));
      QVERIFY2(answer == c.expected, c.name);
      QCOMPARE(seenText, QStringLiteral(" Удалить ингридиент ?"));
      QCOMPARE(seenTitle, QStringLiteral("Подтверждение"));
      QCOMPARE(yesText, QStringLiteral("Да"));
      QCOMPARE(noText, QStringLiteral("Нет"));
      QCOMPARE(yesName, QStringLiteral("Да"));
      QCOMPARE(noName, QStringLiteral("Нет"));
    }
  }

  void MessageAndErrorShowTheirTextsWithOk() {
    QtDialogService qt;
    QString text, title, okName;
    // Starting from Warning means a box that was never read fails the NoIcon check below.
    QMessageBox::Icon icon = QMessageBox::Warning;
    auto read = [&](QWidget* box) {
      auto* mb = qobject_cast<QMessageBox*>(box);
      QVERIFY(mb != nullptr);
      text = mb->text();
      title = mb->windowTitle();
      icon = mb->icon();
      QPushButton* ok = Button(box, "okButton");
      QVERIFY(ok != nullptr);
      QCOMPARE(ok->text(), QStringLiteral("OK"));
      okName = ok->accessibleName();
      QTest::mouseClick(ok, Qt::LeftButton);
    };

    WhenModal(read);
    qt.Message(QStringLiteral("Программа уже запущена"));
    QCOMPARE(text, QStringLiteral("Программа уже запущена"));
    QCOMPARE(title, QStringLiteral("Кафе"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(okName, QStringLiteral("OK"));

    WhenModal(read);
    // Error shows the title it is given and a Critical icon. Message uses the program title and
    // shows no icon.
    qt.Error(QStringLiteral("garc"), QStringLiteral("Cannot perform this operation on an empty dataset"));
    QCOMPARE(text, QStringLiteral("Cannot perform this operation on an empty dataset"));
    QCOMPARE(title, QStringLiteral("garc"));
    QCOMPARE(icon, QMessageBox::Critical);
  }

  // Esc must close a box whose only button is OK, leaving no modal widget behind.
  void EscClosesAMessage() {
    QtDialogService qt;
    bool seen = false;
    WhenModal([&](QWidget* box) {
      seen = true;
      QTest::keyClick(box, Qt::Key_Escape);
    });
    qt.Message(QStringLiteral("Password is invalid. Try again"));
    QVERIFY(seen);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }
};

QTEST_MAIN(DialogServiceTest)
#include "dialog_service_test.moc"
