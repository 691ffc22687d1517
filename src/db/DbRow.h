#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct DbColumns;

// One row of a result set: values by position or by column name (names ignore letter case;
// with two columns of one name the first wins). A database null is an invalid QVariant.
// Every accessor throws DbError: for an unknown column, at the end of a result set, and where
// a value must be present but is null or not a number.
class DbRow
{
public:
    DbRow();
    DbRow(std::shared_ptr<const DbColumns> columns, QVariantList values);

    bool isValid() const { return m_columns != nullptr; }
    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const;  // -1 when there is no such column

    bool isNull(int index) const;
    bool isNull(const QString &name) const;
    QVariant value(int index) const;
    QVariant value(const QString &name) const;

    // Text; a null becomes the empty string.
    QString text(int index) const;
    QString text(const QString &name) const;
    // Text that must not be null.
    QString requiredText(const QString &name) const;
    // Numbers that must not be null; fractions round half to even, texts are parsed.
    qint32 toInt(int index) const;
    qint32 toInt(const QString &name) const;
    qint64 toInt64(int index) const;
    qint64 toInt64(const QString &name) const;
    double toDouble(int index) const;
    double toDouble(const QString &name) const;
    // The lab's flag columns: true when the value equals 1; a null is false.
    bool isOne(const QString &name) const;

    const QVariantList &values() const { return m_values; }

private:
    int resolve(const QString &name) const;
    const QVariant &at(int index) const;
    QString describe(int index) const;

    std::shared_ptr<const DbColumns> m_columns;
    QVariantList m_values;
};
