#pragma once

#include <QString>
#include <QStringList>

class QListWidget;

namespace vigilor {

// The rows of the video source panel's list, one chosen at most. The rows
// follow the video source's names, so a row always opens what it names.

// The chosen row, or -1.
int chosenSourceRow(const QListWidget& list);
// The chosen row's name; empty when none is chosen.
QString chosenSourceName(const QListWidget& list);
// A row outside the list chooses none.
void chooseSourceRow(QListWidget& list, int row);
// False, choosing nothing new, when no row has that name.
bool chooseSourceNamed(QListWidget& list, const QString& name);
// Lists `names`, rebuilding the rows only when they changed.
void showSourceNames(QListWidget& list, const QStringList& names);

}  // namespace vigilor
