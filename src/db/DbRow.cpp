/*
 * Holds one row's values beside column metadata shared by every row of the result. Every accessor
 * goes through at() or resolve(): a default-constructed row throws NoCurrentRow, and a bad
 * position or an unknown name throws UnknownColumn. numberOf applies the numeric rules: numeric
 * types are taken directly, text is trimmed and parsed, a null throws InvalidUseOfNull and
 * unparseable text throws TypeMismatch. Whole-number conversions round fractions half to even.
 */
#include "db/DbRow.h"

#include "db/DbError.h"
#include "db/OdbcInternals.h"

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

DbRow::DbRow() = default;

DbRow::DbRow(std::shared_ptr<const DbColumns> columns, QVariantList values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

int DbRow::fieldCount() const
{
    return m_columns ? int(m_columns->names.size()) : 0;
}

QString DbRow::fieldName(int index) const
{
    // at() is called only for its checks, so a bad position or a missing row throws the same
    // errors as the value accessors.
    at(index);
    return m_columns->names.at(index);
}

int DbRow::fieldIndex(const QString &name) const
{
    return m_columns ? m_columns->indexOf(name) : -1;
}

const QVariant &DbRow::at(int index) const
{
    if (!m_columns)
        throw DbError(DbErrorNumber::NoCurrentRow, u"There is no current row."_s, u"DbRecordset"_s);
    if (index < 0 || index >= m_values.size())
        throw DbError(DbErrorNumber::UnknownColumn, u"No column at position %1."_s.arg(index), u"DbRecordset"_s);
    return m_values.at(index);
}

int DbRow::resolve(const QString &name) const
{
    if (!m_columns)
        throw DbError(DbErrorNumber::NoCurrentRow, u"There is no current row."_s, u"DbRecordset"_s);
    const int index = m_columns->indexOf(name);
    if (index < 0)
        throw DbError(DbErrorNumber::UnknownColumn, u"The result has no column named %1."_s.arg(name),
                      u"DbRecordset"_s);
    return index;
}

QString DbRow::describe(int index) const
{
    // Unchecked; it is called only with an index that at() or resolve() has already validated, to
    // name the column in error messages.
    return m_columns->names.at(index);
}

bool DbRow::isNull(int index) const
{
    return !at(index).isValid();
}

bool DbRow::isNull(const QString &name) const
{
    return isNull(resolve(name));
}

QVariant DbRow::value(int index) const
{
    return at(index);
}

QVariant DbRow::value(const QString &name) const
{
    return at(resolve(name));
}

QString DbRow::text(int index) const
{
    const QVariant &v = at(index);
    if (!v.isValid())
        return QString();
    // Doubles use the shortest text that round-trips, so 0.1 prints as "0.1".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.typeId() == QMetaType::Float) {
        // shortest text of the single-precision value (0.1, not 0.10000000149)
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v.toFloat());
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    return v.toString();
}

QString DbRow::text(const QString &name) const
{
    return text(resolve(name));
}

QString DbRow::requiredText(const QString &name) const
{
    const int index = resolve(name);
    if (!at(index).isValid())
        throw DbError(DbErrorNumber::InvalidUseOfNull, u"Invalid use of Null (column %1)."_s.arg(describe(index)),
                      u"DbRecordset"_s);
    return text(index);
}

namespace {

double numberOf(const QVariant &v, const QString &column)
{
    if (!v.isValid())
        throw DbError(DbErrorNumber::InvalidUseOfNull, u"Invalid use of Null (column %1)."_s.arg(column),
                      u"DbRecordset"_s);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    // A bool counts as a number: true gives 1 and false gives 0.
    case QMetaType::Bool:
        return v.toDouble();
    default:
        break;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw DbError(DbErrorNumber::TypeMismatch, u"Type mismatch (column %1)."_s.arg(column), u"DbRecordset"_s);
    return d;
}

} // namespace

qint64 DbRow::toInt64(int index) const
{
    const QVariant &v = at(index);
    // Integers are returned without passing through double, which keeps values above 2^53 exact. A
    // null falls through to numberOf, which throws.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    // whole numbers from fractions round half to even, as every amount conversion does
    return qint64(std::nearbyint(numberOf(v, describe(index))));
}

qint64 DbRow::toInt64(const QString &name) const
{
    return toInt64(resolve(name));
}

qint32 DbRow::toInt(int index) const
{
    return qint32(toInt64(index));
}

qint32 DbRow::toInt(const QString &name) const
{
    return toInt(resolve(name));
}

double DbRow::toDouble(int index) const
{
    return numberOf(at(index), describe(index));
}

double DbRow::toDouble(const QString &name) const
{
    return toDouble(resolve(name));
}

bool DbRow::isOne(const QString &name) const
{
    const int index = resolve(name);
    const QVariant &v = at(index);
    if (!v.isValid())
        return false;
    bool ok = false;
    // Text is trimmed and parsed first, so " 1 " and "1.0" count as one. Unparseable text gives
    // false instead of throwing.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok && d == 1.0;
}
