/*
 * Builds one password-protected table file and installs the password prompt. The tests then open
 * that file while a RecordingDialogService supplies queued answers. A wrong answer brings the
 * "Password is invalid" message and another prompt. Cancelling the first prompt makes Open throw
 * EDatabaseError with no message shown. init removes the password from the default session before
 * each test, so an earlier success cannot skip the prompt.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "DunorTbl.h"
#include "recording_dialogs.h"
#include "session_prompt.h"

// The engine asks for a protected table's password through the program's
// dialogs: the prompt, and the message between wrong answers.
class SessionPromptTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    file_ = (dir_.path() + "/locked.d").toStdString();
    // Writes one "tea" record, sets the password and saves the file. The password prompt is
    // installed only after this.
    TDunorTable maker;
    maker.FieldDefs.Add("name", ftString, 40);
    maker.Open();
    maker.AppendRecord({TFieldValue::OfText("tea")});
    maker.SetPassword("Пароль");
    maker.SaveToFile(file_);
    maker.Close();
    InstallPasswordPrompt();
  }
  void init() { DefaultSession().RemovePassword("Пароль"); }

  void theRightAnswerOpensTheTable() {
    RecordingDialogService dialogs;
    ScopedDialogService use(dialogs);
    // Answers are queued in order: the wrong one first, then the right one, so two prompts are
    // expected.
    dialogs.AnswerPassword("wrong");
    dialogs.AnswerPassword("Пароль");
    TDunorTable t;
    t.SetTableName(file_);
    t.Open();
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(dialogs.Texts(DialogKind::Message), QStringList{"Password is invalid. Try again"});
    QCOMPARE(dialogs.Texts(DialogKind::Password).size(), 2);
  }

  void cancellingTheFirstPromptFailsTheOpen() {
    RecordingDialogService dialogs;
    ScopedDialogService use(dialogs);
    dialogs.CancelPassword();
    // The name given here is the "tLocked:" prefix of the expected error text.
    TDunorTable t("tLocked");
    t.SetTableName(file_);
    try {
      t.Open();
      QFAIL("opened without a password");
    } catch (const EDatabaseError& e) {
      QCOMPARE(QString(e.what()), QString("tLocked: Error opening table: Invalid password. Table cannot be open"));
    }
    // No retry message appears when the prompt is cancelled.
    QVERIFY(dialogs.Texts(DialogKind::Message).isEmpty());
  }

 private:
  QTemporaryDir dir_;
  std::string file_;
};

QTEST_MAIN(SessionPromptTest)
#include "session_prompt_test.moc"
