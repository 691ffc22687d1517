/*
 * Holds a stored-procedure call's name and parameter slots in a shared CommandState, which
 * DbGateway binds and executes. After execution, collectOutputs turns the buffers the driver
 * filled into QVariants, and output looks them up by name. The state is shared so that a running
 * statement can point back at its command. Before returning a value, output makes that statement
 * finish, so the values exist.
 */
#include "db/DbCommand.h"

#include "db/OdbcInternals.h"

using namespace Qt::StringLiterals;

// Trims, lowercases and drops one leading '@', so "@Total ", "total" and "TOTAL" all compare
// equal.
static QString normalisedName(const QString &name)
{
    QString n = name.trimmed().toLower();
    if (n.startsWith(u'@'))
        n.remove(0, 1);
    return n;
}

// Reads every output slot after the driver has written it. A null indicator gives an invalid
// QVariant, and input slots are skipped.
void CommandState::collectOutputs()
{
    for (const auto &slot : params) {
        if (slot->direction != ParamDirection::Output)
            continue;
        if (slot->indicator == SQL_NULL_DATA) {
            slot->output = QVariant();
            continue;
        }
        switch (slot->type) {
        case DbType::VarChar:
        case DbType::Char: {
            // The buffer holds the characters plus a terminator, so one less than its size is the
            // most text it can carry.
            const qsizetype capacity = qsizetype(slot->text.size()) - 1;
            // The indicator counts bytes of two-byte characters, so 10 bytes gives 5 characters. A
            // negative, non-null indicator takes the whole buffer, and qMin keeps a reported
            // length that is longer than the buffer inside it.
            qsizetype chars = slot->indicator >= 0 ? qsizetype(slot->indicator / 2) : capacity;
            chars = qMin(chars, capacity);
            QString value = odbc::fromWide(slot->text.data(), chars);
            // Cuts at the first NUL so that padding after the text is not returned.
            const qsizetype nul = value.indexOf(QChar(u'\0'));
            if (nul >= 0)
                value.truncate(nul);
            slot->output = value;
            break;
        }
        case DbType::Int:
            slot->output = slot->int32;
            break;
        case DbType::Float:
            slot->output = slot->float64;
            break;
        case DbType::TinyInt:
            slot->output = int(slot->uint8);
            break;
        case DbType::BigIntUnsigned:
            // The value travelled as a signed bigint and is reinterpreted as unsigned here.
            slot->output = quint64(slot->int64);
            break;
        }
    }
}

DbCommand::DbCommand(const QString &procedure) : d(std::make_shared<CommandState>())
{
    d->procedure = procedure;
}

DbCommand::~DbCommand() = default;
DbCommand::DbCommand(DbCommand &&) noexcept = default;
DbCommand &DbCommand::operator=(DbCommand &&) noexcept = default;

void DbCommand::setProcedure(const QString &procedure)
{
    d->procedure = procedure;
}

QString DbCommand::procedure() const
{
    return d->procedure;
}

// Slots are appended in call order, which is also the position they are bound at. Names are not
// checked for duplicates, and output returns the first match.
DbCommand &DbCommand::addParameter(const QString &name, DbType type, ParamDirection direction, int size,
                                   const QVariant &value)
{
    auto slot = std::make_unique<ParamSlot>();
    slot->name = name;
    slot->type = type;
    slot->direction = direction;
    slot->size = size;
    slot->value = value;
    d->params.push_back(std::move(slot));
    return *this;
}

int DbCommand::parameterCount() const
{
    return int(d->params.size());
}

QVariant DbCommand::output(const QString &name) const
{
    // Takes the first slot whose normalised name matches. An input parameter of that name is
    // reported as unknown.
    const QString wanted = normalisedName(name);
    ParamSlot *found = nullptr;
    for (const auto &slot : d->params) {
        if (normalisedName(slot->name) == wanted) {
            found = slot.get();
            break;
        }
    }
    if (!found || found->direction != ParamDirection::Output)
        throw DbError(DbErrorNumber::UnknownColumn, u"The command has no output parameter named %1."_s.arg(name),
                      u"DbCommand"_s);
    if (!d->executed)
        throw DbError(DbErrorNumber::BadArgument, u"The command has not been executed."_s, u"DbCommand"_s);
    if (auto running = d->running.lock())
        running->finish();  // the values arrive only after every result
    return found->output;
}
