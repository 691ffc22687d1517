#pragma once

#include <QString>
#include <exception>

// A failure of the database road: what the driver (or the gateway) said.
// Thrown by queries, commands and transactions; the view operation that started the work
// catches it and hands it to DbGateway::reportError.
class DbError : public std::exception
{
public:
    DbError(qint64 number, QString description, QString source, bool alreadyShown = false)
        : m_number(number), m_description(std::move(description)), m_source(std::move(source)),
          m_alreadyShown(alreadyShown)
    {
    }

    qint64 number() const { return m_number; }              // the driver's native error number
    const QString &description() const { return m_description; }  // "[SQLSTATE] message", one line per record
    const QString &source() const { return m_source; }      // the call that failed
    // The user has already seen the messages (a failed connection); reportError shows nothing more.
    bool alreadyShown() const { return m_alreadyShown; }

    const char *what() const noexcept override;

private:
    qint64 m_number;
    QString m_description;
    QString m_source;
    bool m_alreadyShown;
    mutable QByteArray m_what;
};

// Numbers the gateway itself uses for failures that do not come from the driver.
namespace DbErrorNumber {
inline constexpr qint64 NoCurrentRow = 3021;     // read at the end of a result set
inline constexpr qint64 UnknownColumn = 3265;    // no column of that name
inline constexpr qint64 InvalidUseOfNull = 94;   // a null where a value must be
inline constexpr qint64 TypeMismatch = 13;       // a value that is not a number
inline constexpr qint64 BadArgument = 5;         // a name or value the gateway refuses to put into SQL
inline constexpr qint64 ConnectionFailed = 0x80004005; // the generic failure of opening a connection
}
