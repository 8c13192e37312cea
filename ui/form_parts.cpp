/*
 * Builds the shared widgets of the windows, each with an object name for tests and an accessible
 * name for screen readers: tool bars, tool buttons with painted icons, push buttons, labels and
 * grids. AddListPane stacks a tool bar over a grid in a vertical layout, and ListPane::Connect
 * then wires that pane's buttons and double click. StoreAndClose gives an edit window its default
 * store button and a close button that rejects the dialog. Every widget is given its parent when
 * created, so the parent deletes it.
 */
#include "form_parts.h"

#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "handler.h"

namespace {

// Drawn rather than loaded, so the programs need no image files.
QIcon Picture(ToolIcon icon) {
  // The icon is a 16 × 16 transparent pixmap with a 3-pixel bar across its middle. Add adds an
  // upright bar to make a green plus, and Delete stays a red minus.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const bool add = icon == ToolIcon::Add;
  p.setPen(QPen(add ? QColor(0, 128, 0) : QColor(176, 0, 0), 3));
  p.drawLine(3, 8, 13, 8);
  if (add) p.drawLine(8, 3, 8, 13);
  return QIcon(pm);
}

QString WithoutMnemonic(QString text) {
  // The pattern removes each "&" that is not followed by another "&". For example, "&Внести"
  // becomes "Внести", and "a&&b" becomes "a&b": the first "&" stays because an "&" follows it.
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text;
}

}  // namespace

QToolBar* ToolBar(QWidget* parent, const char* objectName, const QString& accessibleName) {
  auto* bar = new QToolBar(parent);
  bar->setObjectName(objectName);
  bar->setAccessibleName(accessibleName);
  bar->setMovable(false);
  bar->setFloatable(false);
  // The button that shows what a narrow bar has no room for.
  if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
    more->setAccessibleName(QStringLiteral("Ещё"));
  return bar;
}

QToolButton* AddToolButton(QToolBar* bar, const char* objectName, const QString& hint, ToolIcon icon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(objectName);
  b->setIcon(Picture(icon));
  b->setFixedSize(23, 21);
  b->setAutoRaise(true);
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  bar->addWidget(b);
  return b;
}

QPushButton* PushButton(QWidget* parent, const char* objectName, const QString& caption, QRect geometry) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(objectName);
  b->setAccessibleName(WithoutMnemonic(caption));
  // A null QRect, the default, skips setGeometry so that a layout can place the button.
  if (!geometry.isNull()) b->setGeometry(geometry);
  // Push buttons in a dialog default to autoDefault, which would let a focused button take Enter.
  // Turning it off stops that.
  b->setAutoDefault(false);
  return b;
}

QLabel* Caption(QWidget* parent, const QString& text, QRect geometry, QWidget* field) {
  auto* l = new QLabel(text, parent);
  if (!geometry.isNull()) l->setGeometry(geometry);
  if (field) {
    l->setBuddy(field);
    QString name = text;
    // The colon is cut before trimming. For example, "Цена :" becomes "Цена " and then "Цена".
    if (name.endsWith(':')) name.chop(1);
    field->setAccessibleName(name.trimmed());
  }
  return l;
}

TDBGrid* Grid(QWidget* parent, const char* objectName, const QString& accessibleName, std::vector<GridColumn> columns,
              TDataSource* source) {
  auto* grid = new TDBGrid(parent);
  grid->setObjectName(objectName);
  grid->setAccessibleName(accessibleName);
  grid->SetColumns(std::move(columns));
  grid->SetDataSource(source);
  return grid;
}

void ListPane::Connect(QObject* owner, std::function<void()> onAdd, std::function<void()> onDelete,
                       std::function<void()> onOpen) const {
  // The button slots are tied to `owner`, so they end when `owner` is destroyed. onOpen goes
  // straight into OnDblClick, which TDBGrid itself runs under RunHandler. Calling Connect again
  // adds a second connection to each button, but replaces the double-click handler.
  QObject::connect(add, &QToolButton::clicked, owner, Guarded(std::move(onAdd)));
  QObject::connect(del, &QToolButton::clicked, owner, Guarded(std::move(onDelete)));
  grid->OnDblClick = std::move(onOpen);
}

ListPane AddListPane(QWidget* box, const ListNames& names, const QString& accessibleName,
                     std::vector<GridColumn> columns, TDataSource* source) {
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ListPane pane;
  pane.bar = ToolBar(box, names.bar, accessibleName);
  pane.add = AddToolButton(pane.bar, names.add, QStringLiteral("Добавить"), ToolIcon::Add);
  pane.del = AddToolButton(pane.bar, names.del, QStringLiteral("Удалить"), ToolIcon::Delete);
  pane.grid = Grid(box, names.grid, accessibleName, std::move(columns), source);
  layout->addWidget(pane.bar);
  // The stretch factor of 1 gives the grid all the spare height, while the bar keeps its own size.
  layout->addWidget(pane.grid, 1);
  return pane;
}

std::pair<QPushButton*, QPushButton*> StoreAndClose(QDialog* window, QRect store, QRect close) {
  QPushButton* b1 = PushButton(window, "BitBtn1", QStringLiteral("Внести"), store);
  // Enter in any field of an editor stores, as its button says.
  b1->setDefault(true);
  QPushButton* b2 = PushButton(window, "BitBtn2", QStringLiteral("Закрыть"), close);
  // Only "Закрыть" is wired here. "Внести" is returned unconnected, for the caller to wire to its
  // store action.
  QObject::connect(b2, &QPushButton::clicked, window, &QDialog::reject);
  return {b1, b2};
}
