/*
 * Turns an ODBC statement's rows into DbRow values. StatementState owns the statement handle:
 * finish() drains every pending result with SQLMoreResults, lets an attached command collect its
 * outputs, then frees the handle. DbRecordset keeps exactly one row read ahead: each fetch() calls
 * SQLFetch and converts each column with SQLGetData according to its DbColumns::Kind. When a fetch
 * meets SQL_NO_DATA it finishes the statement, so an error the server sends after the last row is
 * thrown by the fetch that reaches the end, by close(), or is swallowed by the destructor.
 * fetchRemainingRows reads all rows but leaves the statement unfinished.
 */
#include "db/DbRecordset.h"

#include "db/OdbcInternals.h"

using namespace Qt::StringLiterals;

void StatementState::release()
{
    // Clearing the handle after freeing it makes release() and finish() do nothing when called
    // again, so a statement is never freed twice.
    if (handle == SQL_NULL_HSTMT)
        return;
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
    handle = SQL_NULL_HSTMT;
}

void StatementState::finish()
{
    if (handle == SQL_NULL_HSTMT)
        return;
    // Reading on to SQL_NO_DATA (instead of closing the cursor) leaves nothing unread, so the
    // driver has no reason to interrupt the server, and it is when a procedure's outputs arrive.
    while (!resultsDone) {
        const SQLRETURN rc = SQLMoreResults(handle);
        if (rc == SQL_NO_DATA) {
            resultsDone = true;
        } else if (!odbc::succeeded(rc)) {
            DbError error = odbc::diagnostics(SQL_HANDLE_STMT, handle, u"SQLMoreResults"_s);
            // The handle is freed before throwing, so a failed drain leaks nothing and a later
            // finish() returns at once.
            release();
            throw error;
        }
    }
    // Outputs are collected only after every result has been drained, because that is when the
    // driver has delivered them.
    if (command)
        command->collectOutputs();
    release();
}

namespace {


QVariant readText(SQLHSTMT h, SQLUSMALLINT column)
{
    // Starting from an empty, non-null string means a zero-length value reads as empty text rather
    // than a null QString.
    QString out(u""_s);
    SQLWCHAR buffer[2048];
    constexpr SQLLEN bufferBytes = sizeof(buffer);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(h, column, SQL_C_WCHAR, buffer, bufferBytes, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        odbc::check(rc, SQL_HANDLE_STMT, h, "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // The driver null-terminates text, so a value of exactly bufferBytes bytes did not fit
        // either; the last slot holds the terminator, which is why a partial chunk counts size
        // minus one characters. A complete chunk's indicator counts bytes, halved into characters.
        const bool partial = indicator == SQL_NO_TOTAL || indicator >= bufferBytes;
        const qsizetype chars = partial ? qsizetype(std::size(buffer)) - 1 : qsizetype(indicator / 2);
        out += odbc::fromWide(buffer, chars);
        if (!partial)
            break;
    }
    return out;
}

QVariant readBinary(SQLHSTMT h, SQLUSMALLINT column)
{
    QByteArray out;
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        // Binary data has no terminator, so a value of exactly 8192 bytes fits in one chunk; only
        // a larger length or SQL_NO_TOTAL asks for another round.
        const SQLRETURN rc = SQLGetData(h, column, SQL_C_BINARY, buffer, sizeof(buffer), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        odbc::check(rc, SQL_HANDLE_STMT, h, "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        const bool partial = indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof(buffer));
        out.append(buffer, partial ? qsizetype(sizeof(buffer)) : qsizetype(indicator));
        if (!partial)
            break;
    }
    return out;
}

template <typename T>
QVariant readFixed(SQLHSTMT h, SQLUSMALLINT column, SQLSMALLINT cType)
{
    // Fixed-size values arrive whole in one SQLGetData call, so there is no chunking loop; the
    // indicator only reports null.
    T value{};
    SQLLEN indicator = 0;
    odbc::check(SQLGetData(h, column, cType, &value, sizeof(value), &indicator), SQL_HANDLE_STMT, h, "SQLGetData");
    if (indicator == SQL_NULL_DATA)
        return QVariant();
    return QVariant::fromValue(value);
}

QVariant readColumn(SQLHSTMT h, SQLUSMALLINT column, DbColumns::Kind kind)
{
    switch (kind) {
    case DbColumns::Kind::Int32:
        return readFixed<qint32>(h, column, SQL_C_SLONG);
    case DbColumns::Kind::Int64:
        return readFixed<qint64>(h, column, SQL_C_SBIGINT);
    case DbColumns::Kind::Float32:
        return readFixed<float>(h, column, SQL_C_FLOAT);
    case DbColumns::Kind::Float64:
        return readFixed<double>(h, column, SQL_C_DOUBLE);
    // Decimals are read as text so no digits are lost. A whole value such as "12" becomes a qint64
    // 12. "12.50" fails toLongLong and becomes the double 12.5.
    case DbColumns::Kind::Decimal: {
        const QVariant text = readText(h, column);
        if (!text.isValid())
            return text;
        bool ok = false;
        const qint64 whole = text.toString().toLongLong(&ok);
        return ok ? QVariant(whole) : QVariant(text.toString().toDouble());
    }
    case DbColumns::Kind::Binary:
        return readBinary(h, column);
    case DbColumns::Kind::Text:
        break;
    }
    return readText(h, column);
}

} // namespace

// Unlike fetch(), this stops at SQL_NO_DATA without finishing the statement; draining and freeing
// the handle are left to its owner.
QList<DbRow> fetchRemainingRows(StatementState &statement, const std::shared_ptr<const DbColumns> &columns)
{
    QList<DbRow> rows;
    const SQLHSTMT h = statement.handle;
    for (;;) {
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            return rows;
        odbc::check(rc, SQL_HANDLE_STMT, h, "SQLFetch");
        QVariantList values;
        values.reserve(qsizetype(columns->kinds.size()));
        for (size_t i = 0; i < columns->kinds.size(); ++i)
            values << readColumn(h, SQLUSMALLINT(i + 1), columns->kinds[i]);
        rows << DbRow(columns, std::move(values));
    }
}

DbRecordset::DbRecordset() = default;

DbRecordset::DbRecordset(std::shared_ptr<StatementState> statement, std::shared_ptr<const DbColumns> columns)
    : m_statement(std::move(statement)), m_columns(std::move(columns)), m_open(true)
{
    // Reading the first row here is what leaves a new result set on its first row. An empty result
    // reaches SQL_NO_DATA at once and finishes the statement, so a procedure's outputs are
    // readable straight away.
    fetch();
}

DbRecordset::~DbRecordset()
{
    try {
        close();
    } catch (const DbError &) {
        // a failure while discarding unread results has no one left to tell
    }
}

DbRecordset::DbRecordset(DbRecordset &&other) noexcept
    : m_statement(std::move(other.m_statement)), m_columns(std::move(other.m_columns)),
      m_row(std::move(other.m_row)), m_open(std::exchange(other.m_open, false))
{
    // The moved-from row is reset so the source reports eof, and its m_open was already cleared;
    // its destructor then has no statement to finish.
    other.m_row = DbRow();
}

DbRecordset &DbRecordset::operator=(DbRecordset &&other) noexcept
{
    if (this != &other) {
        try {
            // Any current statement is finished before the new one is taken over; a DbError here
            // is dropped because the operator is noexcept.
            close();
        } catch (const DbError &) {
        }
        m_statement = std::move(other.m_statement);
        m_columns = std::move(other.m_columns);
        m_row = std::move(other.m_row);
        other.m_row = DbRow();
        m_open = std::exchange(other.m_open, false);
    }
    return *this;
}

void DbRecordset::fetch()
{
    // The row is cleared first, so a fetch that throws leaves the result set at eof rather than on
    // a stale row.
    m_row = DbRow();
    if (!m_statement || m_statement->handle == SQL_NULL_HSTMT)
        return;
    const SQLHSTMT h = m_statement->handle;
    const SQLRETURN rc = SQLFetch(h);
    if (rc == SQL_NO_DATA) {
        m_statement->finish();  // may throw an error the server sent after the rows
        return;
    }
    odbc::check(rc, SQL_HANDLE_STMT, h, "SQLFetch");
    QVariantList values;
    values.reserve(qsizetype(m_columns->kinds.size()));
    for (size_t i = 0; i < m_columns->kinds.size(); ++i)
        values << readColumn(h, SQLUSMALLINT(i + 1), m_columns->kinds[i]);
    m_row = DbRow(m_columns, std::move(values));
}

void DbRecordset::moveNext()
{
    if (eof())
        throw DbError(DbErrorNumber::NoCurrentRow, u"Either BOF or EOF is True."_s, u"DbRecordset"_s);
    fetch();
}

const DbRow &DbRecordset::row() const
{
    if (eof())
        throw DbError(DbErrorNumber::NoCurrentRow, u"Either BOF or EOF is True."_s, u"DbRecordset"_s);
    return m_row;
}

QList<DbRow> DbRecordset::fetchAll()
{
    QList<DbRow> rows;
    while (!eof()) {
        // The current row is copied before fetch() replaces it; the first row was already read by
        // the constructor.
        rows << m_row;
        fetch();
    }
    return rows;
}

int DbRecordset::countToEnd()
{
    int count = 0;
    while (!eof()) {
        ++count;
        fetch();
    }
    return count;
}

void DbRecordset::close()
{
    m_row = DbRow();
    m_open = false;
    // The pointer is taken out before finish() runs, and the row and open flag are already
    // cleared, so a throwing finish still leaves the result set closed and a second close() does
    // nothing.
    if (auto statement = std::exchange(m_statement, nullptr))
        statement->finish();
}

int DbRecordset::fieldCount() const
{
    return m_columns ? int(m_columns->names.size()) : 0;
}

QString DbRecordset::fieldName(int index) const
{
    if (!m_columns || index < 0 || index >= m_columns->names.size())
        throw DbError(DbErrorNumber::UnknownColumn, u"No column at position %1."_s.arg(index), u"DbRecordset"_s);
    return m_columns->names.at(index);
}
