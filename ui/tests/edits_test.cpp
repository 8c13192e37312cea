/*
 * Tests the whole-number, calculator and date edits and the Calculator itself. Init installs
 * Russian format settings before each test. Cleanup closes any popup left open, so it cannot catch
 * the next test's input. The calculator cases feed key strings and compare the display. The edit
 * tests type or click and then read back the text and the parsed value.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "children.h"

#include "calc_edit.h"
#include "calculator.h"
#include "date_edit.h"
#include "rtl/format_settings.h"
#include "spin_edit.h"

namespace {

// The Russian settings, except that the decimal separator is a point.
rtl::FormatSettings WithPoint() {
  rtl::FormatSettings s = rtl::RussianFormatSettings();
  s.DecimalSeparator = '.';
  return s;
}

}  // namespace

class EditsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ru_ = std::make_unique<rtl::ScopedFormatSettings>(rtl::RussianFormatSettings()); }
  void cleanup() {
    // Closes a leftover popup before the settings go back.
    if (QWidget* p = QApplication::activePopupWidget()) p->close();
    ru_.reset();
  }

  // --- TSpinEdit ---

  void SpinEditKeepsWholeNumbersInItsRange() {
    // The default minimum is 0. setRange(1, 999) lifts the shown 0 to 1, and setValue clamps 1000
    // to 999 and -5 to 1.
    TSpinEdit e;
    QCOMPARE(e.accessibleName(), QStringLiteral("Число"));
    QCOMPARE(e.minimum(), 0);
    e.setRange(1, 999);
    QCOMPARE(e.value(), 1);
    e.setValue(1000);
    QCOMPARE(e.value(), 999);
    e.setValue(-5);
    QCOMPARE(e.value(), 1);
    e.show();
    e.selectAll();
    // The typing replaces the selected text. Up steps to 38, and two clicks on the stepDown button
    // bring it to 36.
    QTest::keyClicks(&e, QStringLiteral("37"));
    QCOMPARE(e.TypedValue(), std::optional<int>(37));
    QTest::keyClick(&e, Qt::Key_Up);
    QCOMPARE(e.text(), QStringLiteral("38"));
    Child<QToolButton>(&e, "stepDown")->click();
    Child<QToolButton>(&e, "stepDown")->click();
    QCOMPARE(e.TypedValue(), std::optional<int>(36));
  }

  // What a person types stays as typed, and reads as no number unless it is
  // a whole number in the range: nothing is swapped for a number not shown.
  void SpinEditNeverShowsOneNumberAndMeansAnother() {
    // The second line edit is somewhere for the focus to go.
    QWidget window;
    auto* e = new TSpinEdit(&window);
    e->setRange(1, 999);
    e->setValue(3);
    auto* other = new QLineEdit(&window);
    window.show();
    const struct {
      const char* typed;
      std::optional<int> value;
    } cases[] = {{"0", std::nullopt},
                 {"", std::nullopt},
                 {"2.5", std::nullopt},
                 {"2,5", std::nullopt},
                 {"-5", std::nullopt},
                 {"1000", std::nullopt},
                 {"x", std::nullopt},
                 {"12", 12},
                 {" 7 ", 7},
                 {"999", 999},
                 {"1", 1}};
    // Each case clears the field, types, then moves the focus away. " 7 " reads as 7 with its
    // spaces kept in the text. "0" and "1000" lie outside 1..999, and "2,5" is no whole number.
    for (const auto& c : cases) {
      e->setFocus();
      e->selectAll();
      QTest::keyClick(e, Qt::Key_Backspace);
      QTest::keyClicks(e, QString::fromUtf8(c.typed));
      other->setFocus();  // leaving the field changes nothing
      QCOMPARE(e->text(), QString::fromUtf8(c.typed));
      QCOMPARE(e->TypedValue(), c.value);
    }
    // With no number in the text, a step up gives the minimum, 1, and a step down gives the
    // maximum, 999.
    e->setText("x");
    e->StepBy(1);
    QCOMPARE(e->text(), QStringLiteral("1"));
    e->setText("x");
    e->StepBy(-1);
    QCOMPARE(e->text(), QStringLiteral("999"));
  }

  // --- Calculator ---

  void CalculatorWorksLeftToRight() {
    // Operators apply in the order typed, with no precedence: "2+3*4=" is (2+3)*4 = 20, and "5*="
    // repeats 5 to give 25.
    struct Case {
      const char* keys;
      const char* display;
    };
    const Case cases[] = {
        {"2+3*4=", "20"},    {"7/2=", "3,5"}, {"1,25*4=", "5"},
        {"0,1+0,2=", "0,3"}, {"5*=", "25"},   {"9-+4=", "13"},  // the second operator replaces the first
        {"1/0=", "Ошибка"},  {"1/0=3", "3"},                    // a digit after an error starts afresh
        {"12C7", "7"},       {"3,,5", "3,5"},                   // one separator only
        {",5", "0,5"},       {"6*", "6"},
    };
    // A fresh calculator per case, and every key must be accepted. Key returns false for a
    // character it does not know.
    for (const Case& c : cases) {
      Calculator calc;
      for (QChar k : QString::fromUtf8(c.keys)) QVERIFY(calc.Key(k));
      QVERIFY2(calc.Display() == QString::fromUtf8(c.display),
               qPrintable(QStringLiteral("%1 gave %2").arg(QString::fromUtf8(c.keys), calc.Display())));
    }
    Calculator calc;
    QVERIFY(!calc.Key(u'x'));
  }

  // Backspace removes the 1, so the result is 2.5 * 4 = 10.
  void CalculatorStartsFromAValueAndTakesBackspace() {
    Calculator calc;
    calc.SetValue(2.5);
    QCOMPARE(calc.Display(), QStringLiteral("2,5"));
    calc.Operator('*');
    calc.Digit(4);
    calc.Digit(1);
    calc.Backspace();
    calc.Equals();
    QCOMPARE(calc.Value(), 10.0);
    QVERIFY(!calc.HasError());
  }

  // --- TCalcEdit ---

  void CalcEditShowsAndReadsTheRegionalSeparator() {
    // The text uses the current decimal separator, and 3 shows with no decimals. The point
    // settings apply until the end of this function.
    TCalcEdit e;
    QCOMPARE(e.accessibleName(), QStringLiteral("Число"));
    e.SetValue(2.5);
    QCOMPARE(e.text(), QStringLiteral("2,5"));
    QCOMPARE(e.Value(), 2.5);
    e.SetValue(3);
    QCOMPARE(e.text(), QStringLiteral("3"));
    rtl::ScopedFormatSettings point(WithPoint());
    e.SetValue(0.1);
    QCOMPARE(e.text(), QStringLiteral("0.1"));
  }

  // Typing either '.' or ',' inserts the regional separator. An exponent is accepted, so "-1,5e2"
  // is -150.
  void CalcEditTypingEitherSeparatorEntersTheRegionalOne() {
    struct Case {
      char separator;
      const char* typed;
      const char* text;
      double value;
    };
    const Case cases[] = {
        {',', "3.25", "3,25", 3.25},     {',', "3,25", "3,25", 3.25}, {'.', "3,25", "3.25", 3.25},
        {',', "-1,5e2", "-1,5e2", -150}, {',', "1a2b", "12", 12},  // letters are refused
        {',', "1,2,3", "1,23", 1.23},                              // a second separator is refused
    };
    // The settings are installed before the edit is made, and each case gets its own.
    for (const Case& c : cases) {
      rtl::FormatSettings s = rtl::RussianFormatSettings();
      s.DecimalSeparator = c.separator;
      rtl::ScopedFormatSettings scoped(s);
      TCalcEdit e;
      e.show();
      QTest::keyClicks(&e, QString::fromUtf8(c.typed));
      QVERIFY2(e.text() == QString::fromUtf8(c.text), qPrintable(e.text()));
      QCOMPARE(e.Value(), c.value);
    }
  }

  // TryValue fails on empty text and on a lone "-", leaving v as it was. Value gives 0 in both
  // cases.
  void CalcEditEmptyOrUnfinishedReadsAsZero() {
    TCalcEdit e;
    double v = 42;
    QVERIFY(!e.TryValue(v));
    QCOMPARE(v, 42.0);
    QCOMPARE(e.Value(), 0.0);
    e.setText(QStringLiteral("-"));
    QVERIFY(!e.TryValue(v));
    QCOMPARE(e.Value(), 0.0);
  }

  // The popup opens on 2,5. Clicking the calc_* button, typing 4 and pressing Return writes 10
  // back into the edit and closes the popup.
  void CalcEditPopupComputesIntoTheEdit() {
    TCalcEdit e;
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.SetValue(2.5);
    QToolButton* button = e.PopupButton();
    QCOMPARE(button->accessibleName(), QStringLiteral("Калькулятор"));
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    QCOMPARE(popup->objectName(), QStringLiteral("calculatorPopup"));
    auto* display = popup->findChild<QLabel*>(QStringLiteral("calculatorDisplay"));
    QCOMPARE(display->text(), QStringLiteral("2,5"));
    QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("calc_*")), Qt::LeftButton);
    QTest::keyClicks(popup, QStringLiteral("4"));
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(e.text(), QStringLiteral("10"));
    QVERIFY(QApplication::activePopupWidget() == nullptr);
  }

  // Esc closes the popup and throws away "+1", so the edit keeps 7.
  void CalcEditPopupEscLeavesTheValue() {
    TCalcEdit e;
    e.show();
    e.SetValue(7);
    QTest::mouseClick(e.PopupButton(), Qt::LeftButton);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    QTest::keyClicks(popup, QStringLiteral("+1"));
    QTest::keyClick(popup, Qt::Key_Escape);
    QCOMPARE(e.text(), QStringLiteral("7"));
    QVERIFY(QApplication::activePopupWidget() == nullptr);
  }

  // The test expects 19 buttons and a non-empty accessible name on each. It closes the popup
  // itself.
  void CalcEditPopupButtonsAreNamed() {
    TCalcEdit e;
    e.show();
    QTest::mouseClick(e.PopupButton(), Qt::LeftButton);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    const QList<QPushButton*> buttons = popup->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 19);
    for (QPushButton* b : buttons) QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->text()));
    popup->close();
  }

  // The popup button is visible exactly when the edit is not read-only.
  void ReadOnlyEditHidesItsButton() {
    TCalcEdit e;
    e.show();
    QVERIFY(e.PopupButton()->isVisible());
    e.setReadOnly(true);
    QVERIFY(!e.PopupButton()->isVisible());
    e.setReadOnly(false);
    QVERIFY(e.PopupButton()->isVisible());
  }

  // --- TDateEdit ---

  void DayNumbersMatchDates() {
    // Day 1 is QDate(1, 1, 1), and each pair must convert both ways. An invalid date or a year
    // before 1 gives 0, and 0 gives an invalid QDate.
    struct Case {
      QDate date;
      int32_t day;
    };
    const Case cases[] = {
        {QDate(1, 1, 1), 1},
        {QDate(1899, 12, 30), 693594},
        {QDate(2000, 1, 1), 730120},
        {QDate(9999, 12, 31), 3652059},
    };
    for (const Case& c : cases) {
      QCOMPARE(QDateToDayNumber(c.date), c.day);
      QCOMPARE(DayNumberToQDate(c.day), c.date);
    }
    QCOMPARE(QDateToDayNumber(QDate()), 0);
    QCOMPARE(QDateToDayNumber(QDate(-5, 1, 1)), 0);
    QVERIFY(!DayNumberToQDate(0).isValid());
  }

  // Russian short dates show as dd.MM.yyyy. Reading also accepts unpadded "5.3.2023".
  void DateEditShowsAndReadsTheShortDateFormat() {
    TDateEdit e;
    QCOMPARE(e.accessibleName(), QStringLiteral("Дата"));
    e.SetDate(QDate(2024, 2, 1));
    QCOMPARE(e.text(), QStringLiteral("01.02.2024"));
    QCOMPARE(e.Date(), QDate(2024, 2, 1));
    QCOMPARE(e.DayNumber(), QDateToDayNumber(QDate(2024, 2, 1)));
    e.setText(QStringLiteral("5.3.2023"));
    QCOMPARE(e.Date(), QDate(2023, 3, 5));
    e.SetDayNumber(730120);
    QCOMPARE(e.text(), QStringLiteral("01.01.2000"));
  }

  // Blank text, an impossible 31 February, words or trailing characters all read as the null date,
  // day 0. Setting a null date empties the text.
  void DateEditEmptyOrUnreadableIsTheNullDate() {
    TDateEdit e;
    for (const char* text : {"", "  ", "31.02.2024", "завтра", "1.2.2024x"}) {
      e.setText(QString::fromUtf8(text));
      QVERIFY2(!e.Date().isValid(), text);
      QCOMPARE(e.DayNumber(), 0);
    }
    e.SetDate(QDate(2024, 2, 1));
    e.SetDate(QDate());
    QCOMPARE(e.text(), QString());
  }

  // The calendar opens on the edit's date. Three Right presses and Return give 4 February and
  // close the popup.
  void DateEditCalendarTakesTheClickedDay() {
    TDateEdit e;
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    e.SetDate(QDate(2024, 2, 1));
    QCOMPARE(e.PopupButton()->accessibleName(), QStringLiteral("Календарь"));
    QTest::mouseClick(e.PopupButton(), Qt::LeftButton);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    auto* calendar = popup->findChild<QCalendarWidget*>(QStringLiteral("calendar"));
    QVERIFY(calendar != nullptr);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 2, 1));
    // Three days on with the arrow keys, then Enter.
    QWidget* grid = calendar->focusWidget();
    QVERIFY(grid != nullptr);
    for (int i = 0; i < 3; ++i) QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(e.Date(), QDate(2024, 2, 4));
    QVERIFY(QApplication::activePopupWidget() == nullptr);
  }

  // Alt+Down opens the calendar too. A null date opens it on today, and Esc closes it leaving the
  // text empty.
  void DateEditCalendarOpensOnTodayForANullDateAndEscKeepsIt() {
    TDateEdit e;
    e.show();
    QTest::keyClick(&e, Qt::Key_Down, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup != nullptr);
    auto* calendar = popup->findChild<QCalendarWidget*>(QStringLiteral("calendar"));
    QCOMPARE(calendar->selectedDate(), QDate::currentDate());
    QTest::keyClick(popup, Qt::Key_Escape);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(e.text(), QString());
  }

 private:
  // Holds the Russian settings from init until cleanup.
  std::unique_ptr<rtl::ScopedFormatSettings> ru_;
};

QTEST_MAIN(EditsTest)
#include "edits_test.moc"
