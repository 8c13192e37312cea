/*
 * Implements the number edit and its calculator popup. A validator admits any prefix of a
 * regionally formatted number; TryValue and Value parse the text with rtl::TextToFloat, and
 * SetValue writes it with rtl::FloatToText. The button or Alt+Down builds a fresh CalculatorPopup
 * seeded with Value(). The popup feeds clicks and keystrokes to a Calculator and, on an error-free
 * accept, writes the result through SetValue and closes.
 */
#include "calc_edit.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QValidator>

#include "calculator.h"
#include "rtl/format_settings.h"
#include "rtl/numconv.h"

namespace {

QChar Separator() { return QLatin1Char(rtl::Formats().DecimalSeparator); }

// Lets through every prefix of a number, so that typing is never blocked
// half-way; the separator is read when validating, since tests and the
// start-up may change the settings after the edit was made.
class NumberValidator final : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int&) const override {
    // Escaped because a '.' separator would otherwise match any character in the pattern.
    const QString sep = QRegularExpression::escape(QString(Separator()));
    const QRegularExpression shape(QStringLiteral("^\\s*[+-]?[0-9]*(?:%1[0-9]*)?(?:[eE][+-]?[0-9]*)?\\s*$").arg(sep));
    if (!shape.match(input).hasMatch()) return Invalid;
    double v;
    // Empty text is Acceptable so the edit can be cleared; text that fits the shape but that
    // TextToFloat rejects, such as a lone sign, is Intermediate, which QLineEdit keeps while
    // typing goes on.
    if (input.trimmed().isEmpty() || rtl::TextToFloat(input.toStdString(), v)) return Acceptable;
    return Intermediate;
  }
};

// The calculator popup: a display and a keypad; Enter or "OK" puts the result
// into the edit, Esc or a click outside closes it without a change.
class CalculatorPopup final : public QFrame {
 public:
  // Qt::Popup with the edit as parent makes a popup window that closes on a click outside it; with
  // WA_DeleteOnClose below, every close also deletes it, so each ShowPopup builds a new one.
  CalculatorPopup(TCalcEdit* edit, double start) : QFrame(edit, Qt::Popup), edit_(edit), display_(new QLabel(this)) {
    setObjectName(QStringLiteral("calculatorPopup"));
    setAccessibleName(QStringLiteral("Калькулятор"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    calc_.SetValue(start);

    display_->setObjectName(QStringLiteral("calculatorDisplay"));
    display_->setAccessibleName(QStringLiteral("Результат"));
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    display_->setMinimumWidth(120);

    auto* keys = new QGridLayout;
    keys->setSpacing(2);
    struct Key {
      const char* text;
      const char* name;
      QChar typed;
      int row, col;
    };
    const QString sep(Separator());
    // The separator key has no fixed label: it shows the regional separator but sends '.', which
    // Calculator::Key treats as the point.
    const Key layout[] = {
        {"7", "7", u'7', 0, 0},        {"8", "8", u'8', 0, 1},
        {"9", "9", u'9', 0, 2},        {"/", "Разделить", u'/', 0, 3},
        {"4", "4", u'4', 1, 0},        {"5", "5", u'5', 1, 1},
        {"6", "6", u'6', 1, 2},        {"*", "Умножить", u'*', 1, 3},
        {"1", "1", u'1', 2, 0},        {"2", "2", u'2', 2, 1},
        {"3", "3", u'3', 2, 2},        {"-", "Вычесть", u'-', 2, 3},
        {"0", "0", u'0', 3, 0},        {nullptr, "Десятичный разделитель", u'.', 3, 1},
        {"=", "Равно", u'=', 3, 2},    {"+", "Сложить", u'+', 3, 3},
        {"C", "Сбросить", u'C', 4, 0},
    };
    for (const Key& k : layout) {
      // Copied out because the lambda outlives the local layout array.
      const QChar typed = k.typed;
      auto* b = MakeButton(k.text != nullptr ? QString::fromUtf8(k.text) : sep, QString::fromUtf8(k.name),
                           QStringLiteral("calc_") + typed);
      connect(b, &QPushButton::clicked, this, [this, typed] {
        calc_.Key(typed);
        Show();
      });
      keys->addWidget(b, k.row, k.col);
    }
    auto* back = MakeButton(QStringLiteral("←"), QStringLiteral("Стереть"), QStringLiteral("calc_back"));
    connect(back, &QPushButton::clicked, this, [this] {
      calc_.Backspace();
      Show();
    });
    keys->addWidget(back, 4, 1);
    auto* ok = MakeButton(QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("calc_ok"));
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    keys->addWidget(ok, 4, 2, 1, 2);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(3, 3, 3, 3);
    box->setSpacing(3);
    box->addWidget(display_);
    box->addLayout(keys);
    // Shows the seeded value before any key is pressed.
    Show();
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: Accept(); return;
      case Qt::Key_Escape: close(); return;
      case Qt::Key_Backspace:
        calc_.Backspace();
        Show();
        return;
      case Qt::Key_Delete:
        calc_.Clear();
        Show();
        return;
      default: break;
    }
    const QString t = e->text();
    // Only single-character text goes to the calculator; characters it rejects, and keys with no
    // text, fall back to QFrame.
    if (t.size() == 1 && calc_.Key(t[0])) {
      Show();
      return;
    }
    QFrame::keyPressEvent(e);
  }

 private:
  QPushButton* MakeButton(const QString& text, const QString& accessibleName, const QString& objectName) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setAccessibleName(accessibleName);
    // Keys go to the popup, which routes them to the calculator.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setFixedSize(28, 24);
    return b;
  }

  void Show() { display_->setText(calc_.Display()); }

  void Accept() {
    calc_.Equals();
    Show();
    // On an error the popup stays open showing the error text, and the edit keeps its old value.
    if (calc_.HasError()) return;
    edit_->SetValue(calc_.Value());
    close();
  }

  TCalcEdit* edit_;
  QLabel* display_;
  Calculator calc_;
};

}  // namespace

TCalcEdit::TCalcEdit(QWidget* parent) : ButtonEdit(QStringLiteral("="), QStringLiteral("Калькулятор"), parent) {
  setAccessibleName(QStringLiteral("Число"));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setValidator(new NumberValidator(this));
}

bool TCalcEdit::TryValue(double& value) const {
  double v;
  // Empty text is refused before parsing; parsing into a local leaves `value` untouched on
  // failure.
  if (text().trimmed().isEmpty() || !rtl::TextToFloat(text().toStdString(), v)) return false;
  value = v;
  return true;
}

double TCalcEdit::Value() const {
  double v = 0;
  return TryValue(v) ? v : 0;
}

void TCalcEdit::SetValue(double value) { setText(QString::fromStdString(rtl::FloatToText(value))); }

void TCalcEdit::ShowPopup() {
  // Seeded with Value(), so empty or unparsable text starts the calculator at 0.
  auto* popup = new CalculatorPopup(this, Value());
  // Placed before show, so the popup first appears at its final position.
  PlacePopup(popup);
  popup->show();
  popup->setFocus(Qt::PopupFocusReason);
}

void TCalcEdit::keyPressEvent(QKeyEvent* event) {
  const QString t = event->text();
  // Only a '.' or ',' that differs from the regional separator is replaced; the separator itself
  // is typed normally, and read-only edits are left to the base class.
  if (!isReadOnly() && (t == QLatin1String(".") || t == QLatin1String(",")) && t[0] != Separator()) {
    insert(QString(Separator()));
    return;
  }
  ButtonEdit::keyPressEvent(event);
}
