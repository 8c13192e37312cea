#include "password_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int kMaxPasswordLength = 255;
}  // namespace

PasswordDialog::PasswordDialog(const QString& initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      label_(new QLabel(QStringLiteral("Enter password:"), this)),
      edit_(new QLineEdit(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setWindowTitle(QStringLiteral("Login password"));
  setFixedSize(205, 116);

  label_->setObjectName(QStringLiteral("passwordLabel"));
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setGeometry(18, 7, 170, 28);
  label_->setBuddy(edit_);

  edit_->setObjectName(QStringLiteral("passwordEdit"));
  edit_->setAccessibleName(QStringLiteral("Enter password"));
  edit_->setMaxLength(kMaxPasswordLength);
  edit_->setEchoMode(QLineEdit::Password);
  // The style decides the mask character (often a bullet); the prompt always
  // shows "*".
  edit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  edit_->setGeometry(18, 45, 170, edit_->sizeHint().height());
  edit_->setText(initial);
  edit_->selectAll();

  ok_->setObjectName(QStringLiteral("okButton"));
  ok_->setAccessibleName(ok_->text());
  ok_->setGeometry(18, 77, 75, 25);
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

  cancel_->setObjectName(QStringLiteral("cancelButton"));
  cancel_->setAccessibleName(cancel_->text());
  cancel_->setGeometry(113, 77, 75, 25);
  cancel_->setAutoDefault(false);
  // Esc already rejects a QDialog; the button does the same.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(edit_, ok_);
  setTabOrder(ok_, cancel_);
  edit_->setFocus(Qt::OtherFocusReason);

  // Centred on the screen, not over the parent; placing it now also keeps
  // QDialog from centring it over the parent when it is shown. The client
  // area is placed, since the frame's size is known only once the window is
  // on the screen.
  QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    QRect client(QPoint(0, 0), size());
    client.moveCenter(screen->availableGeometry().center());
    setGeometry(client);
  }
}

QString PasswordDialog::Password() const { return edit_->text(); }
