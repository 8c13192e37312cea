#include "one_press.h"

#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include "handler.h"

namespace {

// Eats the second press of a double click: Qt would make a click of it.
// Told by the events' own time stamps, so a double click whose second press
// is only read once the first click's work is done is still known.
class DoubleClickEater final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() != QEvent::MouseButtonPress) return false;
    const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
    const bool second =
        pressed_ && at - last_ < static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (second) return true;
    pressed_ = true;
    last_ = at;
    return false;
  }

 private:
  bool pressed_ = false;
  quint64 last_ = 0;
};

// The work, run once at a time.
std::function<void()> Once(std::function<void()> work) {
  auto busy = std::make_shared<bool>(false);
  return [busy, work = std::move(work)] {
    if (*busy) return;
    *busy = true;
    struct Done {
      bool& busy;
      ~Done() { busy = false; }
    } done{*busy};
    RunHandler(work);
  };
}

}  // namespace

void ConnectOnePress(QAbstractButton* button, QObject* context, std::function<void()> work) {
  button->installEventFilter(new DoubleClickEater(button));
  QObject::connect(button, &QAbstractButton::clicked, context, [once = Once(std::move(work))] { once(); });
}

void ConnectOnePress(QAction* action, QObject* context, std::function<void()> work) {
  QObject::connect(action, &QAction::triggered, context, [once = Once(std::move(work))] { once(); });
}
