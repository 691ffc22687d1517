#pragma once

#include "db/DbRow.h"

#include <QList>
#include <memory>

struct StatementState;

// A forward-only, read-only result set, positioned on its first row when opened.
// Read the current row, moveNext() until eof(). Reaching the end finishes the statement,
// which also makes a procedure's output parameters readable. Move-only.
class DbRecordset
{
public:
    DbRecordset();
    ~DbRecordset();
    DbRecordset(DbRecordset &&other) noexcept;
    DbRecordset &operator=(DbRecordset &&other) noexcept;
    DbRecordset(const DbRecordset &) = delete;
    DbRecordset &operator=(const DbRecordset &) = delete;

    // A result with columns was returned (possibly without rows) and not yet closed.
    bool isOpen() const { return m_open; }
    // No current row: the result was empty, had no columns, or is read to its end.
    bool eof() const { return !m_row.isValid(); }
    void moveNext();
    // The current row; throws DbError at eof.
    const DbRow &row() const;
    // The current row and all rows after it; leaves the result set at eof.
    QList<DbRow> fetchAll();
    // Counts the current row and all rows after it, leaving the result set at eof.
    int countToEnd();
    // Ends reading; unread rows are discarded. Closing a closed result set does nothing.
    void close();

    int fieldCount() const;
    QString fieldName(int index) const;

    bool isNull(const QString &name) const { return row().isNull(name); }
    QVariant value(int index) const { return row().value(index); }
    QVariant value(const QString &name) const { return row().value(name); }
    QString text(int index) const { return row().text(index); }
    QString text(const QString &name) const { return row().text(name); }
    QString requiredText(const QString &name) const { return row().requiredText(name); }
    qint32 toInt(int index) const { return row().toInt(index); }
    qint32 toInt(const QString &name) const { return row().toInt(name); }
    qint64 toInt64(const QString &name) const { return row().toInt64(name); }
    double toDouble(int index) const { return row().toDouble(index); }
    double toDouble(const QString &name) const { return row().toDouble(name); }
    bool isOne(const QString &name) const { return row().isOne(name); }

private:
    friend class DbGateway;
    DbRecordset(std::shared_ptr<StatementState> statement, std::shared_ptr<const DbColumns> columns);
    void fetch();

    std::shared_ptr<StatementState> m_statement;
    std::shared_ptr<const DbColumns> m_columns;
    DbRow m_row;
    bool m_open = false;
};
