// Built with the views: shared pieces of the ledger windows.
#include "ledger/LedgerViewParts.h"

#include "db/DbGateway.h"

#include <QCursor>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace LedgerViewParts {

// The display format matches the one dateText writes, so a field shows the same text that a search
// sends to the database.
QDateEdit *dateField(const QString &objectName, const QDate &date, QWidget *parent)
{
    auto *field = new QDateEdit(date, parent);
    field->setObjectName(objectName);
    field->setDisplayFormat(u"yyyy-MM-dd"_s);
    field->setCalendarPopup(true);
    return field;
}

QDate periodEnd(const QString &serverDate)
{
    // Only the first ten characters are parsed, so a server value that has a time part still gives
    // its date; an empty or unreadable value falls back to the local date.
    const QDate date = QDate::fromString(serverDate.left(10), u"yyyy-MM-dd"_s);
    return date.isValid() ? date : QDate::currentDate();
}

QDate periodStart(const QString &serverDate)
{
    const QDate end = periodEnd(serverDate);
    // Day 1 of the end date's month, so the default period runs from the start of the month to the
    // end date.
    return QDate(end.year(), end.month(), 1);
}

QLabel *amountLabel(QHBoxLayout *row, const QString &caption, const QString &objectName, QWidget *parent)
{
    // The caption label is not returned; only the value label gets the object name that callers
    // and tests look up.
    row->addWidget(new QLabel(caption, parent));
    auto *value = new QLabel(parent);
    value->setObjectName(objectName);
    value->setMinimumWidth(90);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFrameShape(QFrame::StyledPanel);
    row->addWidget(value);
    row->addSpacing(12);
    return value;
}

QString dateText(const QDateEdit *field)
{
    return field->date().toString(u"yyyy-MM-dd"_s);
}

bool searchShowingWait(DbGateway &db, const std::function<bool()> &query)
{
    // The cursor is restored on both paths before returning, so a database error message is not
    // shown under the wait cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const bool ok = query();
        QGuiApplication::restoreOverrideCursor();
        return ok;
    } catch (const DbError &error) {
        QGuiApplication::restoreOverrideCursor();
        db.reportError(error);
        return false;
    }
}

} // namespace LedgerViewParts
