/*
 * Free helpers that read and set the single chosen row of a QListWidget and keep its rows matching
 * a list of names.
 */
#include "SourceListRows.h"

#include <QListWidget>

namespace vigilor {

int chosenSourceRow(const QListWidget& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? -1 : list.row(selected.constFirst());
}

QString chosenSourceName(const QListWidget& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  return selected.isEmpty() ? QString() : selected.constFirst()->text();
}

void chooseSourceRow(QListWidget& list, int row) {
  // An index past either end, such as 5 in a three-row list, chooses none. Clearing the current
  // row alone could leave the old row selected.
  if (row >= 0 && row < list.count()) {
    list.setCurrentRow(row);
  } else {
    list.setCurrentRow(-1);
    list.clearSelection();
  }
}

bool chooseSourceNamed(QListWidget& list, const QString& name) {
  const QList<QListWidgetItem*> found = list.findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) {
    return false;
  }
  list.setCurrentItem(found.constFirst());
  return true;
}

void showSourceNames(QListWidget& list, const QStringList& names) {
  QStringList shown;
  for (int row = 0; row < list.count(); ++row) {
    shown << list.item(row)->text();
  }
  // Rebuilding only on a change keeps the chosen row when the names stay the same.
  if (shown != names) {
    list.clear();
    list.addItems(names);
  }
}

}  // namespace vigilor
