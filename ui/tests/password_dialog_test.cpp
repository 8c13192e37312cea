/*
 * Tests PasswordDialog's fixed layout, texts, 255-character limit and screen centring, plus which
 * keys and buttons accept or reject it. It also tests QtDialogService::AskPassword, which prefills
 * the prompt from a UTF-8 std::string and writes the typed text back only when accepted. Helpers
 * find controls by object name. WhenPromptUp queues a 0 ms timer that runs inside exec()'s modal
 * loop, acts on the active modal PasswordDialog, and closes it if still shown so exec returns.
 */
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "dialog_service.h"
#include "password_dialog.h"

namespace {

// Returns null when no child has that name, and callers dereference the result directly.
QLineEdit* Edit(QWidget* d) { return d->findChild<QLineEdit*>(QStringLiteral("passwordEdit")); }
QPushButton* Button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(QString::fromLatin1(name)); }

// Types text that QTest::keyClicks cannot spell (Cyrillic), one key event
// per character as a keyboard layout would send them.
void TypeText(QWidget* w, const QString& text) {
  // Each character goes out as a press and a release with key code 0 and only the text set.
  // sendEvent delivers them synchronously to the line edit.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

// Acts on the prompt once its modal loop runs; closes it if `act` did not.
void WhenPromptUp(std::function<void(PasswordDialog*)> act) {
  // A 0 ms timer queued before exec() fires once the modal loop runs. The callback is moved into
  // the lambda.
  QTimer::singleShot(0, [act = std::move(act)] {
    QPointer<QWidget> w = QApplication::activeModalWidget();
    auto* d = qobject_cast<PasswordDialog*>(w);
    QVERIFY(d != nullptr);
    act(d);
    // The QPointer becomes null if `act` destroyed the window. Otherwise an open window is closed
    // so exec() always returns.
    if (w && w->isVisible()) w->close();
  });
}

}  // namespace

class PasswordDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsSitWhereTheyShould() {
    PasswordDialog d(QString{});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.windowTitle(), QStringLiteral("Login password"));
    // Equal minimum and maximum sizes fix the dialog at 205×116.
    QCOMPARE(d.size(), QSize(205, 116));
    QCOMPARE(d.minimumSize(), QSize(205, 116));
    QCOMPARE(d.maximumSize(), QSize(205, 116));
    QLineEdit* edit = Edit(&d);
    QVERIFY(edit != nullptr);
    struct Row {
      const char* name;
      QRect rect;
    };
    const Row rows[] = {
        {"passwordLabel", QRect(18, 7, 170, 28)},
        {"passwordEdit", QRect(18, 45, 170, edit->sizeHint().height())},
        {"okButton", QRect(18, 77, 75, 25)},
        {"cancelButton", QRect(113, 77, 75, 25)},
    };
    for (const Row& r : rows) {
      QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(r.name));
      QVERIFY2(w != nullptr, r.name);
      QVERIFY2(w->geometry() == r.rect, r.name);
    }
  }

  void TextsAndSettings() {
    PasswordDialog d(QString{});
    auto* label = d.findChild<QLabel*>(QStringLiteral("passwordLabel"));
    QCOMPARE(label->text(), QStringLiteral("Enter password:"));
    QVERIFY(label->wordWrap());
    QCOMPARE(Button(&d, "okButton")->text(), QStringLiteral("OK"));
    QCOMPARE(Button(&d, "cancelButton")->text(), QStringLiteral("Cancel"));
    QVERIFY(Button(&d, "okButton")->isDefault());
    QVERIFY(!Button(&d, "cancelButton")->isDefault());
    QLineEdit* edit = Edit(&d);
    QCOMPARE(edit->maxLength(), 255);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    // Every control the user acts on is named for assistive tools.
    QCOMPARE(edit->accessibleName(), QStringLiteral("Enter password"));
    QCOMPARE(Button(&d, "okButton")->accessibleName(), QStringLiteral("OK"));
    QCOMPARE(Button(&d, "cancelButton")->accessibleName(), QStringLiteral("Cancel"));
  }

  void EveryCharacterShowsAsStar() {
    PasswordDialog d(QStringLiteral("пароль1"));
    d.show();
    // Seven characters give seven stars, one per QChar, including the Cyrillic ones.
    QCOMPARE(Edit(&d)->displayText(), QStringLiteral("*******"));
  }

  // The initial text is selected and the edit has focus, so typed keys replace it. Password()
  // returns the edit's current text.
  void StartsWithTheTextAllSelectedAndTypingReplacesIt() {
    PasswordDialog d(QStringLiteral("old"));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QLineEdit* edit = Edit(&d);
    QCOMPARE(edit->text(), QStringLiteral("old"));
    QCOMPARE(edit->selectedText(), QStringLiteral("old"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    QTest::keyClicks(edit, QStringLiteral("new"));
    QCOMPARE(d.Password(), QStringLiteral("new"));
  }

  void AtMost255Characters() {
    // A 300-character start text is cut to maxLength 255. Typing at the end cannot grow it.
    PasswordDialog d(QString(300, u'x'));
    QCOMPARE(Edit(&d)->text().size(), 255);
    QTest::keyClick(Edit(&d), Qt::Key_End);
    QTest::keyClicks(Edit(&d), QStringLiteral("y"));
    QCOMPARE(Edit(&d)->text().size(), 255);
  }

  void CentredOnTheScreenAlsoOverAParent() {
    QWidget parent;
    parent.setGeometry(10, 10, 120, 90);
    parent.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Runs once without a parent and once over a small parent at (10,10). Both times the centre
    // must be within 1 pixel of the screen's available-area centre, which allows for rounding on
    // odd sizes such as the 205-pixel width.
    for (QWidget* p : {static_cast<QWidget*>(nullptr), &parent}) {
      PasswordDialog d(QString{}, p);
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      const QPoint delta = d.geometry().center() - area.center();
      QVERIFY2(delta.manhattanLength() <= 1, qPrintable(QStringLiteral("off by %1,%2").arg(delta.x()).arg(delta.y())));
    }
  }

  void KeysAndButtonsCloseTheDialog() {
    struct Case {
      const char* name;
      std::function<void(PasswordDialog*)> act;
      int result;
    };
    const Case cases[] = {
        {"Enter", [](PasswordDialog* d) { QTest::keyClick(Edit(d), Qt::Key_Return); }, QDialog::Accepted},
        {"OK", [](PasswordDialog* d) { QTest::mouseClick(Button(d, "okButton"), Qt::LeftButton); }, QDialog::Accepted},
        {"Esc", [](PasswordDialog* d) { QTest::keyClick(Edit(d), Qt::Key_Escape); }, QDialog::Rejected},
        {"Cancel", [](PasswordDialog* d) { QTest::mouseClick(Button(d, "cancelButton"), Qt::LeftButton); },
         QDialog::Rejected},
        {"close", [](PasswordDialog* d) { d->close(); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
      PasswordDialog d(QStringLiteral("x"));
      // A fresh dialog per case, with the action queued before exec() starts.
      WhenPromptUp(c.act);
      QVERIFY2(d.exec() == c.result, c.name);
    }
  }

  void AskPasswordReturnsTheTypedTextAsUtf8() {
    QtDialogService qt;
    std::string pw = "прежний";
    QString startText, startSelection;
    // Captures the prefilled text and selection, types Cyrillic through TypeText, then accepts
    // with Return.
    WhenPromptUp([&](PasswordDialog* d) {
      startText = Edit(d)->text();
      startSelection = Edit(d)->selectedText();
      TypeText(Edit(d), QStringLiteral("Секрет"));
      QTest::keyClick(Edit(d), Qt::Key_Return);
    });
    QVERIFY(qt.AskPassword(pw));
    QCOMPARE(startText, QStringLiteral("прежний"));
    QCOMPARE(startSelection, QStringLiteral("прежний"));
    // The typed QString comes back as UTF-8 in `pw`.
    QCOMPARE(pw, std::string("Секрет"));
  }

  void AskPasswordCancelledLeavesTheTextAlone() {
    QtDialogService qt;
    // Key 0 selects the Cancel-button path instead of a key press.
    for (int key : {int(Qt::Key_Escape), 0}) {
      std::string pw = "keep";
      WhenPromptUp([key](PasswordDialog* d) {
        QTest::keyClicks(Edit(d), QStringLiteral("typed"));
        if (key != 0)
          QTest::keyClick(Edit(d), Qt::Key(key));
        else
          QTest::mouseClick(Button(d, "cancelButton"), Qt::LeftButton);
      });
      QVERIFY(!qt.AskPassword(pw));
      // Even after typing, a cancelled prompt leaves the string unchanged.
      QCOMPARE(pw, std::string("keep"));
    }
  }
};

QTEST_MAIN(PasswordDialogTest)
#include "password_dialog_test.moc"
