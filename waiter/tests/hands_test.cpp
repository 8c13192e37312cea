// The station in a waiter's hands: what a person types is what is stored or
// a plain refusal, a double click prints one bill, the keys enter a dish, and
// the hall shows which tables are busy and for how much.
#include <QDir>
#include <QStyleHints>
#include <QtTest>

#include "children.h"
#include "keyboard.h"
#include "modal_script.h"
#include "program_under_test.h"
#include "recording_dialogs.h"
#include "station_steps.h"
#include "uCodeGarc.h"
#include "uMain.h"
#include "uStolDetal.h"
#include "uZakazDetal.h"
#include "window_steps.h"

namespace {

// "stol bname kol" of every line of a table file.
QStringList FileLines(const std::string& file) { return FileRows(file, {"stol", "bname", "kol"}); }

int Printouts(const QString& templateBase) {
  return QDir("print").entryList({templateBase + "-*.pdf"}, QDir::Files).size();
}

// A double click as the window system delivers it: a press and a release,
// then a second press with Qt's double-click event and a release, 60 ms
// apart. (QTest spaces its own presses past the double-click time.)
void DoubleClick(QWidget* w) {
  static quint64 clock = 1'000'000'000;
  const QPointF at = QPointF(w->rect().center());
  const QPointF global = QPointF(w->mapToGlobal(w->rect().center()));
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
    e.setTimestamp(clock += 60);
    QApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  clock += 10'000;
}

// Replaces the text of a field as a person does: select all, type.
void Retype(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  TypeText(field, text);
}

}  // namespace

class HandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    run_ = std::make_unique<ProgramUnderTest<TfMain>>();
    run_->window->fRep.SetPrintDestination(report::PrintDestination::PdfFile);
    run_->window->show();
  }
  void cleanup() { run_.reset(); }

  void aQuantityIsStoredAsShownOrRefused() {
    ModalScript script;
    script.On<TfCodeGarc>(TypeCode("111"));
    script.On<TfStolDetal>([](TfStolDetal* w) {
      Child<QToolButton>(w, "sAdd")->click();
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([&](TfZakazDetal* w) {
      auto* kol = Child<TSpinEdit>(w, "eKol");
      TypeText(Child<QLineEdit>(w, "efName"), "борщ");
      Retype(kol, "3");
      QTest::mouseClick(Child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
      for (const char* typed : {"0", "", "2.5", "-5", "1000", "три"}) {
        Retype(kol, QString::fromUtf8(typed));
        // The click takes the focus from the field: what it shows must stay.
        QTest::mouseClick(Child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(kol->text(), QString::fromUtf8(typed));
      }
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    QTest::mouseClick(run_->window->Panel(12), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(FileLines("zal.d"), QStringList{"12 Борщ 3"});
    QStringList refusals;
    for (const char* typed : {"0", "", "2.5", "-5", "1000", "три"})
      refusals << QStringLiteral(
                      "«Количество»: «%1» — нужно целое число порций от 1 до 999. Строка заказа не добавлена.")
                      .arg(QString::fromUtf8(typed));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), refusals);
    QVERIFY(run_->dialogs.Texts(DialogKind::Error).isEmpty());
  }

  void aDoubleClickPrintsOneBillAndOneTicket() {
    ModalScript script;
    script.On<TfCodeGarc>(TypeCode("111"));
    script.On<TfStolDetal>([&](TfStolDetal* w) {
      Child<QToolButton>(w, "sAdd")->click();
      DoubleClick(Child<QPushButton>(w, "BitBtn3"));
      QCOMPARE(Printouts("zakkuh"), 1);
      DoubleClick(Child<QPushButton>(w, "BitBtn1"));
      QCOMPARE(Printouts("check"), 1);
      // A press after the double-click time works again: a second bill of
      // the now empty table, as asked.
      QTest::mouseClick(Child<QPushButton>(w, "BitBtn1"), Qt::LeftButton, {}, QPoint(),
                        QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
      QCOMPARE(Printouts("check"), 2);
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([](TfZakazDetal* w) {
      TypeText(Child<QLineEdit>(w, "efName"), "борщ");
      // Two presses on purpose are two lines.
      Child<QPushButton>(w, "BitBtn1")->click();
      Child<QPushButton>(w, "BitBtn1")->click();
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    QTest::mouseClick(run_->window->Panel(11), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QVERIFY(FileLines("zal.d").isEmpty());
    QCOMPARE(FileLines("smena.d"), (QStringList{"11 Борщ 1", "11 Борщ 1"}));
  }

  void aSecondShiftCloseWhileTheFirstAsksDoesNothing() {
    TfMain& m = *run_->window;
    auto* close = Child<QAction>(&m, "N2");
    // While the question is open, the waiter chooses the command again.
    struct PressAgainWhileAsked final : DialogService {
      RecordingDialogService& rec;
      QAction* action;
      int asked = 0;
      PressAgainWhileAsked(RecordingDialogService& r, QAction* a) : rec(r), action(a) {}
      void Message(const QString& t) override { rec.Message(t); }
      bool Confirm(const QString& t) override {
        if (++asked == 1) action->trigger();
        return rec.Confirm(t);
      }
      void Error(const QString& title, const QString& t) override { rec.Error(title, t); }
      bool AskPassword(std::string& p) override { return rec.AskPassword(p); }
    } pressing(run_->dialogs, close);
    ScopedDialogService use(pressing);
    run_->dialogs.Answer(false);
    close->trigger();
    QCOMPARE(pressing.asked, 1);
    // Done, the command works again.
    run_->dialogs.Answer(false);
    close->trigger();
    QCOMPARE(pressing.asked, 2);
  }

  void enterAndADoubleClickEnterADishAndTheSearchIsReadyForTheNext() {
    ModalScript script;
    script.On<TfCodeGarc>(TypeCode("222"));
    script.On<TfStolDetal>([](TfStolDetal* w) {
      Child<QToolButton>(w, "sAdd")->click();
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([](TfZakazDetal* w) {
      auto* search = Child<QLineEdit>(w, "efName");
      QCOMPARE(w->focusWidget(), search);
      TypeText(search, "борщ");
      QTest::keyClick(search, Qt::Key_Return);
      QCOMPARE(w->focusWidget(), search);
      QCOMPARE(search->selectedText(), QString("борщ"));
      TypeText(search, "сырн");  // replaces the selected search
      QCOMPARE(search->text(), QString("сырн"));
      Retype(Child<TSpinEdit>(w, "eKol"), "2");
      QTest::keyClick(Child<TSpinEdit>(w, "eKol"), Qt::Key_Return);
      Retype(search, "чай");
      auto* menu = Child<TDBGrid>(w, "RxDBGrid1");
      const QRect second = menu->visualRect(menu->Model()->index(1, 0));
      QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, second.center());
      QTest::mouseDClick(menu->viewport(), Qt::LeftButton, {}, second.center());
      QCOMPARE(w->focusWidget(), search);
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    QTest::mouseClick(run_->window->Panel(13), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(FileLines("zal.d"), (QStringList{"13 Борщ 1", "13 Сырники 2", "13 Чай зелёный 2"}));
  }

  void busyTablesShowTheirSumOnTheHallAndTheTotalInTheirWindow() {
    TfMain& m = *run_->window;
    QCOMPARE(m.Panel(21)->accessibleDescription(), QString("Свободен"));
    {
      ModalScript script;
      script.On<TfCodeGarc>(TypeCode("111"));
      script.On<TfStolDetal>([&](TfStolDetal* w) {
        QCOMPARE(Child<QLabel>(w, "lTotal")->text(), QString("Итого: 0 р."));
        Child<QToolButton>(w, "sAdd")->click();
        QCOMPARE(Child<QLabel>(w, "lTotal")->text(), QString("Итого: 440 р."));
        QCOMPARE(m.Panel(21)->accessibleDescription(), QString("Занят: 440 р."));
        QVERIFY(m.Panel(21)->property("busy").toBool());
        Child<QPushButton>(w, "BitBtn2")->click();
      });
      script.On<TfZakazDetal>([&](TfZakazDetal* w) {
        TypeText(Child<QLineEdit>(w, "efName"), "борщ");
        Child<QPushButton>(w, "BitBtn1")->click();
        // The hall follows every line, while the entry window is still open.
        QCOMPARE(Child<QLabel>(&m, "Sum21")->text(), QString("180 р."));
        Retype(Child<QLineEdit>(w, "efName"), "пельм");
        Child<QPushButton>(w, "BitBtn1")->click();
        QCOMPARE(Child<QLabel>(&m, "Sum21")->text(), QString("430 р."));
        Retype(Child<QLineEdit>(w, "efName"), "хлеб");
        Child<QPushButton>(w, "BitBtn1")->click();
        Child<QPushButton>(w, "BitBtn2")->click();
      });
      QTest::mouseClick(m.Panel(21), Qt::LeftButton);
      QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    }

    // A new start shows the busy table from the first moment, its waiter's
    // name empty as before.
    run_->window = std::make_unique<TfMain>();
    TfMain& again = *run_->window;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(Child<QLabel>(&again, "Sum21")->text(), QString("440 р."));
    QVERIFY(again.Panel(21)->property("busy").toBool());
    QVERIFY(!again.Panel(22)->property("busy").toBool());
    QVERIFY(again.NameLabel(21)->text().isEmpty());

    ModalScript settle;
    settle.On<TfCodeGarc>(TypeCode("111"));
    settle.On<TfStolDetal>([&](TfStolDetal* w) {
      Child<QPushButton>(w, "BitBtn1")->click();
      QCOMPARE(Child<QLabel>(w, "lTotal")->text(), QString("Итого: 0 р."));
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    QTest::mouseClick(again.Panel(21), Qt::LeftButton);
    QVERIFY2(settle.Finished(), qPrintable(settle.Failure()));
    QVERIFY(!again.Panel(21)->property("busy").toBool());
    QVERIFY(Child<QLabel>(&again, "Sum21")->text().isEmpty());
  }

 private:
  std::unique_ptr<ProgramUnderTest<TfMain>> run_;
};

QTEST_MAIN(HandsTest)
#include "hands_test.moc"
