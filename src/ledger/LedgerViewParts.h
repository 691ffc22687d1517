#pragma once

#include <QDate>
#include <QString>

#include <functional>

class DbGateway;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QWidget;

// Pieces the two ledger views share: the period fields and the amount labels of their strips.
namespace LedgerViewParts {

// A yyyy-mm-dd date field with a calendar.
QDateEdit *dateField(const QString &objectName, const QDate &date, QWidget *parent);
// The first day of the month of the server's date, and the server's date (today when unset).
QDate periodStart(const QString &serverDate);
QDate periodEnd(const QString &serverDate);
// "caption" and a right-aligned value label named objectName, added to the row.
QLabel *amountLabel(QHBoxLayout *row, const QString &caption, const QString &objectName, QWidget *parent);
QString dateText(const QDateEdit *field);
// Runs a search of the period with the wait cursor; a database failure is reported. The query's
// answer, false after a failure.
bool searchShowingWait(DbGateway &db, const std::function<bool()> &query);

} // namespace LedgerViewParts
