#pragma once

#include <QString>
#include <QVariant>
#include <memory>

struct CommandState;

// The parameter types of the lab's stored procedures.
enum class DbType {
    VarChar,        // text up to size characters
    Char,           // fixed text of size characters (dates as yyyy-mm-dd)
    Int,            // 32-bit signed
    Float,          // 64-bit floating point
    TinyInt,        // 8-bit unsigned
    BigIntUnsigned, // 64-bit unsigned
};

enum class ParamDirection { Input, Output };

// A stored procedure call: the name and its parameters in the order the procedure declares
// them (they are bound by position). Output values are read by name after the call and after
// its rows, if any, have been read or the result set closed; reading an output earlier
// discards the unread rows.
class DbCommand
{
public:
    explicit DbCommand(const QString &procedure = {});
    ~DbCommand();
    DbCommand(DbCommand &&) noexcept;
    DbCommand &operator=(DbCommand &&) noexcept;

    void setProcedure(const QString &procedure);
    QString procedure() const;

    DbCommand &addParameter(const QString &name, DbType type, ParamDirection direction, int size,
                            const QVariant &value = {});
    DbCommand &addInput(const QString &name, DbType type, int size, const QVariant &value)
    {
        return addParameter(name, type, ParamDirection::Input, size, value);
    }
    DbCommand &addOutput(const QString &name, DbType type, int size = 0)
    {
        return addParameter(name, type, ParamDirection::Output, size);
    }
    int parameterCount() const;

    // The value of an output parameter (names ignore case and a leading "@"); invalid when null.
    // Throws DbError for an unknown name or when the command was never executed.
    QVariant output(const QString &name) const;

private:
    friend class DbGateway;
    std::shared_ptr<CommandState> d;
};
