// Runs translated T-SQL batches on a session.
#include "engine/EngineInternal.h"
#include "engine/TsqlTranslator.h"

#include <cstring>

namespace lab {

namespace {

// Builds an error carrying only a number and a message. Every other field keeps the value SqlError
// default-constructs it with.
SqlError makeError(int number, std::string message)
{
    SqlError e;
    e.number = number;
    e.message = std::move(message);
    return e;
}

// Thrown by RETURN to unwind out of nested IF and block bodies. executeBatch catches it and ends
// the batch without an error.
struct ReturnFromBatch {};

using Kind = CompiledStatement::Kind;

// Runs the compiled statements of one batch in order. It reads and writes the session's variables,
// row count and transaction counters, and reports results and messages through the sink. An
// SqlError from any statement, even one nested inside an IF or block, stops the rest of the batch.
class BatchRunner {
public:
    BatchRunner(Session &session, SessionState &state, OutcomeSink &sink)
        : m_session(session), m_state(state), m_sink(sink)
    {
    }

    void run(const std::vector<CompiledStatement> &statements)
    {
        for (const auto &st : statements)
            runOne(st);
    }

private:
    Session &m_session;
    SessionState &m_state;
    OutcomeSink &m_sink;

    // The statement's line is stamped only on errors raised directly by the batch; errors carrying
    // a procedure name keep their own line. Transaction counters are resynced before rethrowing
    // because SQLite may already have rolled back. The interrupt check runs before each statement,
    // so a cancel takes effect between statements.
    void runOne(const CompiledStatement &st)
    {
        try {
            m_state.throwIfInterrupted();
            execute(st);
        } catch (SqlError &e) {
            if (e.procedure.empty())
                e.line = st.line;
            m_state.syncTransactionState();
            throw;
        }
    }

    // With implicit transactions on, the first data statement opens a transaction that stays open
    // until an explicit COMMIT or ROLLBACK. When a transaction is already open, nothing is nested.
    void beginImplicitTransaction()
    {
        if (m_state.implicitTransactions && m_session.transactionCount() == 0)
            m_session.beginTransaction();
    }

    // Clears any error stored by a lab function during an earlier statement, so it cannot be
    // reported against this one.
    void execute(const CompiledStatement &st)
    {
        m_state.pendingError.reset();
        switch (st.kind) {
        case Kind::Select:
            if (!st.assignTargets.empty())
                assignSelect(st);
            else
                query(st);
            break;
        case Kind::Insert:
        case Kind::Update:
        case Kind::Delete:
            change(st);
            break;
        case Kind::Exec:
            exec(st);
            break;
        case Kind::Declare:
            // Each declaration replaces any earlier variable of the same name. Without an
            // initializer the value stays as Param default-constructs it. An initializer runs as a
            // one-value query and is converted to the declared type, which can throw a conversion
            // error.
            for (const auto &d : st.declarations) {
                Param p;
                p.name = d.name;
                p.type = d.type;
                if (!d.initSql.empty())
                    p.value = convertToType(evaluate(d.initSql), d.type);
                m_state.variables[d.name] = p;
            }
            break;
        case Kind::SetVariable: {
            Param &var = variable(st.variable);
            var.value = convertToType(evaluate(st.sql), var.type);
            // A variable SET leaves the row count at 1, which later statements read through
            // :sys_rowcount.
            m_state.rowCount = 1;
            break;
        }
        case Kind::SetOption:
            // Only implicit_transactions is acted on; any other SET option is accepted and
            // ignored.
            if (st.option == "implicit_transactions")
                m_state.implicitTransactions = st.optionValue == "on";
            break;
        case Kind::BeginTran:
            m_session.beginTransaction();
            break;
        case Kind::CommitTran: {
            SqlError error;
            if (!m_session.commit(&error))
                throw error;
            break;
        }
        case Kind::RollbackTran:
            // ROLLBACK with no open transaction raises 3903. Otherwise every nesting level is
            // undone at once.
            if (m_session.transactionCount() == 0)
                throw makeError(3903, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
            m_session.rollback();
            break;
        case Kind::If: {
            Value v = evaluate(st.sql);
            // The condition is a compiled one-value query; a zero result takes the else body.
            run(v.toInt() ? st.body : st.elseBody);
            break;
        }
        case Kind::Block:
            run(st.body);
            break;
        case Kind::Print:
            m_sink.info(evaluate(st.sql).toText());
            break;
        case Kind::Return:
            throw ReturnFromBatch();
        case Kind::Noop:
            break;
        }
    }

    // Undeclared names raise 137. The returned reference stays valid until the variable map is
    // changed.
    Param &variable(const std::string &name)
    {
        auto it = m_state.variables.find(name);
        if (it == m_state.variables.end())
            throw makeError(137, "Must declare the scalar variable \"" + name + "\".");
        return it->second;
    }

    // Binds each named placeholder. The reserved :sys_ names supply the clock, the identities, the
    // row count, the transaction count and the session id; any other name must belong to a
    // declared variable, or 137 is raised. An identity not yet known binds a default-constructed
    // Value. Unnamed placeholders are skipped.
    StatementUse prepare(const std::string &sql)
    {
        StatementUse use = m_state.prepare(sql);
        sqlite3_stmt *stmt = use.get();
        int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const char *raw = sqlite3_bind_parameter_name(stmt, i);
            if (!raw)
                continue;
            std::string name = raw;
            Value v;
            if (name == ":sys_now") {
                v = Value::text(m_state.nowWithMillis());
            } else if (name == ":sys_identity") {
                if (auto id = m_state.lastIdentity())
                    v = Value::integer(*id);
            } else if (name == ":sys_scopeid") {
                if (m_state.batchIdentity)
                    v = Value::integer(*m_state.batchIdentity);
            } else if (name == ":sys_rowcount") {
                v = Value::integer(m_state.rowCount);
            } else if (name == ":sys_trancount") {
                v = Value::integer(m_session.transactionCount());
            } else if (name == ":sys_spid") {
                v = Value::integer(m_session.spid());
            } else {
                v = variable(variableOfParameter(name)).value;
            }
            bindValue(stmt, i, v);
        }
        return use;
    }

    // Returns the first column of the first row, or NULL when the query yields no rows. Any
    // further rows are not read.
    Value evaluate(const std::string &sql)
    {
        StatementUse use = prepare(sql);
        int rc = sqlite3_step(use.get());
        if (rc == SQLITE_ROW)
            return columnValue(use.get(), 0);
        if (rc != SQLITE_DONE)
            m_state.fail(rc);
        return Value::null();
    }

    // A column's type is taken first from the translator's forced types and then from the type of
    // the variable it selects, both looked up by lower-cased column name. Columns matched neither
    // way are left to streamRows. A name starting with kUnnamedColumnMark is shown with an empty
    // header. The streamed row count becomes the new row count.
    void query(const CompiledStatement &st)
    {
        beginImplicitTransaction();
        StatementUse use = prepare(st.sql);
        sqlite3_stmt *stmt = use.get();
        int n = sqlite3_column_count(stmt);
        std::vector<std::optional<ColumnType>> forced(static_cast<size_t>(n));
        std::vector<std::optional<std::string>> names(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            std::string name = sqlite3_column_name(stmt, i);
            std::string key = asciiLower(name);
            size_t ui = static_cast<size_t>(i);
            if (auto it = st.forcedTypes.find(key); it != st.forcedTypes.end()) {
                forced[ui] = it->second;
            } else if (auto v = st.variableTypes.find(key); v != st.variableTypes.end()) {
                auto var = m_state.variables.find(v->second);
                if (var != m_state.variables.end())
                    forced[ui] = var->second.type;
            }
            if (!name.empty() && name[0] == kUnnamedColumnMark)
                names[ui] = std::string();
        }
        StatementOutcome out;
        out.rowCount = streamRows(m_state, stmt, m_sink, forced, names);
        m_state.rowCount = out.rowCount;
        m_sink.statementDone(out);
    }

    // Every target is checked as declared before the query runs, so an undeclared one fails before
    // any variable changes. Only the last row is assigned, each value converted to its variable's
    // type, and the row count is the number of rows read. Example: rows holding 4, 7 and 9 leave
    // the variable at 9 and the row count at 3.
    void assignSelect(const CompiledStatement &st)
    {
        beginImplicitTransaction();
        for (const auto &name : st.assignTargets)
            variable(name);
        StatementUse use = prepare(st.sql);
        sqlite3_stmt *stmt = use.get();
        int64_t rows = 0;
        std::vector<Value> last;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                m_state.fail(rc);
            ++rows;
            last.clear();
            for (size_t i = 0; i < st.assignTargets.size(); ++i)
                last.push_back(columnValue(stmt, static_cast<int>(i)));
        }
        // with no rows the variables keep their values, as in SQL Server
        for (size_t i = 0; i < last.size(); ++i) {
            Param &var = variable(st.assignTargets[i]);
            var.value = convertToType(last[i], var.type);
        }
        m_state.rowCount = rows;
    }

    // The write lock is taken before the statement runs. Any returned rows are stepped past and
    // dropped. The count comes from sqlite3_changes64 after the last step. An insert that changed
    // rows records the last rowid as both the session and the batch identity.
    void change(const CompiledStatement &st)
    {
        beginImplicitTransaction();
        m_state.takeWriteLock();
        StatementUse use = prepare(st.sql);
        for (;;) {
            int rc = sqlite3_step(use.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                m_state.fail(rc);
        }
        int64_t changes = sqlite3_changes64(m_state.db());
        if (st.kind == Kind::Insert && changes > 0)
            m_state.noteInsert(true);
        StatementOutcome out;
        out.rowCount = changes;
        m_state.rowCount = changes;
        m_sink.statementDone(out);
    }

    // Variable arguments pass their current value; an undeclared variable is allowed only as
    // OUTPUT. DEFAULT arguments are flagged so runProcedure leaves their parameter unsupplied.
    // Afterwards each OUTPUT variable takes the parameter's final value, converted to the
    // variable's own type, and an undeclared variable is created with the parameter's type. Result
    // sets reach the sink before the statement outcome and are then cleared, so they are not
    // delivered twice.
    void exec(const CompiledStatement &st)
    {
        beginImplicitTransaction();
        const ProcedureDef *def = m_session.engine().findProcedure(st.procedure);
        if (!def)
            throw makeError(2812, "Could not find stored procedure '" + st.procedure + "'.");
        std::vector<Param> args;
        std::vector<bool> useDefault;
        for (const auto &a : st.args) {
            Param p;
            p.name = a.name;
            p.output = a.output;
            if (a.kind == tsql::ExecArgument::Kind::Variable) {
                auto it = m_state.variables.find(a.variable);
                if (it != m_state.variables.end()) {
                    p.value = it->second.value;
                } else if (!a.output) {
                    throw makeError(137, "Must declare the scalar variable \"" + a.variable + "\".");
                }
            }
            if (a.kind == tsql::ExecArgument::Kind::Value)
                p.value = a.value;
            useDefault.push_back(a.kind == tsql::ExecArgument::Kind::Default);
            args.push_back(std::move(p));
        }
        StatementOutcome out;
        std::vector<size_t> slots;
        std::vector<Param> finalParams;
        runProcedure(m_session, m_state, st.procedure, std::move(args), out, &useDefault, &slots, &finalParams);
        for (size_t i = 0; i < st.args.size(); ++i) {
            const auto &a = st.args[i];
            if (!a.output || a.kind != tsql::ExecArgument::Kind::Variable || i >= slots.size())
                continue;
            const Param &declared = finalParams[slots[i]];
            auto it = m_state.variables.find(a.variable);
            if (it == m_state.variables.end()) {
                // an OUTPUT argument of a variable never declared: take the parameter's type
                Param var;
                var.name = a.variable;
                var.type = declared.type;
                it = m_state.variables.emplace(a.variable, var).first;
            }
            it->second.value = convertToType(declared.value, it->second.type);
        }
        if (!st.returnVariable.empty())
            variable(st.returnVariable).value = Value::integer(out.returnStatus);
        for (const ResultSet &rs : out.resultSets)
            deliverResultSet(m_sink, rs, true);
        out.resultSets.clear();
        m_sink.statementDone(out);
    }
};

}  // namespace

// Each call starts with a fresh variable set taken from the caller's Params. Names are lower-cased
// and given an @ when missing, so "Id" becomes "@id". A translation error returns as the outcome's
// error before anything runs. Cancellation sets cancelled instead of error, RETURN ends quietly,
// and other exceptions become error 50000.
BatchOutcome Session::executeBatch(const std::string &tsql, const std::vector<Param> &variables, OutcomeSink *sink)
{
    BatchOutcome outcome;
    SessionState &state = *m_state;
    CollectingSink collector(outcome);
    OutcomeSink &out = sink ? *sink : collector;
    state.beginRequest();
    state.variables.clear();
    for (const auto &p : variables) {
        std::string name = asciiLower(p.name);
        if (name.empty() || name[0] != '@')
            name = "@" + name;
        Param v = p;
        v.name = name;
        state.variables[name] = v;
    }
    state.batchIdentity.reset();

    // The key is the exact batch text, so texts that differ only in whitespace or letter case are
    // translated and stored separately.
    std::shared_ptr<const TranslatedBatch> batch = m_engine.m_cache->find(tsql);
    if (!batch) {
        try {
            sqlite3 *db = m_db;
            // Gives the translator the declared type of table.column, or nullopt when the column
            // is unknown or has no declared type.
            auto columns = [db](const std::string &table, const std::string &column) -> std::optional<ColumnType> {
                const char *decl = nullptr;
                if (sqlite3_table_column_metadata(db, nullptr, table.c_str(), column.c_str(), &decl, nullptr, nullptr,
                                                  nullptr, nullptr)
                        != SQLITE_OK
                    || !decl || !*decl)
                    return std::nullopt;
                return ColumnType::fromDeclaration(decl);
            };
            batch = translateBatch(tsql, m_engine, columns);
        } catch (const SqlError &e) {
            outcome.error = e;
            return outcome;
        } catch (const std::exception &) {
            // e.g. a number too large for its place (a type length, a CONVERT style)
            outcome.error = makeError(102, "Incorrect syntax near the number.");
            return outcome;
        }
        m_engine.m_cache->store(tsql, batch);
    }
    BatchRunner runner(*this, state, out);
    try {
        runner.run(batch->statements);
    } catch (const SqlError &e) {
        if (e.number == kCancelledError)
            outcome.cancelled = true;
        else
            outcome.error = e;
    } catch (const ReturnFromBatch &) {
    } catch (const std::exception &e) {
        outcome.error = makeError(50000, e.what());
    }
    // Runs after both success and failure, so the session's counters match SQLite after a rollback
    // SQLite made on its own.
    state.syncTransactionState();
    return outcome;
}

}  // namespace lab
