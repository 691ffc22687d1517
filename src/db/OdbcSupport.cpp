/*
 * Sets up the one ODBC 3 environment the db code shares, and turns a failed ODBC call into a
 * DbError that carries every diagnostic record of its handle, so callers wrap each call in check()
 * and catch DbError.
 */
#include "db/OdbcInternals.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace odbc {

SQLHENV environment()
{
    static SQLHENV env = SQL_NULL_HENV;
    static std::once_flag once;
    // call_once runs the setup at most once per process, so a failed setup leaves env null for
    // good and every later call throws instead of trying again.
    std::call_once(once, [] {
        SQLHENV handle = SQL_NULL_HENV;
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            return;
        if (!succeeded(SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            SQLFreeHandle(SQL_HANDLE_ENV, handle);
            return;
        }
        env = handle;
    });
    if (env == SQL_NULL_HENV)
        throw DbError(-1, u"The ODBC driver manager could not be initialised."_s,
                      u"SQLAllocHandle"_s);
    return env;
}

DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString &source, qint64 numberOverride)
{
    QStringList lines;
    qint64 firstNative = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        // Records are numbered from 1, and past the last one the call stops succeeding, which ends
        // the loop.
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message,
                                            SQLSMALLINT(std::size(message)), &length);
        if (!succeeded(rc))
            break;
        if (record == 1)
            firstNative = native;
        // The returned length counts the whole message even when it was cut to fit, so it is
        // capped at the buffer less its terminator, 1023 characters.
        const qsizetype chars = qMin<qsizetype>(length, qsizetype(std::size(message)) - 1);
        lines << u'[' + fromWide(state, 5) + u"] "_s + fromWide(message, chars);
    }
    if (lines.isEmpty())
        lines << u"The ODBC call failed without a diagnostic message."_s;
    // A nonzero numberOverride replaces the first record's native number.
    return DbError(numberOverride ? numberOverride : firstNative, lines.join(u'\n'), source);
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char *source)
{
    if (!succeeded(rc))
        throw diagnostics(handleType, handle, QString::fromLatin1(source));
}

} // namespace odbc
