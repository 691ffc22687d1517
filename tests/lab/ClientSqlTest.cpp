// Every SQL text and procedure call the client sends (tests/lab/data/client_sql.txt), run in
// the client's order against a freshly seeded lab: no error, the columns the client reads,
// the rows it expects and the effect of every data-changing statement.
#include "ClientSqlList.h"
#include "EngineTestSupport.h"

using namespace lab;
using namespace clientsql;

namespace {

// Fixed clock value handed to labtest::openEngine in SetUp, so every run of the fixture opens its
// lab with the same value.
const char *const kNow = "2024-05-15 10:00:00";

// Turns a parameter's text into a typed Value. "null" in any case gives NULL, text in single
// quotes gives unquoted text, and anything containing '.', 'e' or 'E' is read as a real.
// Everything else is read as an integer, so "'7'" gives text, "1.5" and "2e3" give reals, and "42"
// gives integer 42. Non-numeric text makes std::stod or std::stoll throw.
Value literal(const std::string &text)
{
    if (lower(text) == "null")
        return Value::null();
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return Value::text(unquote(text));
    if (text.find_first_of(".eE") != std::string::npos)
        return Value::real(std::stod(text));
    return Value::integer(std::stoll(text));
}

// The declared parameters of the lab's procedure against those the client sends.
std::string signatureMismatch(const ProcedureDef &def, const std::vector<ParamDecl> &sent)
{
    std::ostringstream out;
    // A count difference is reported, but the loop still compares the common prefix so that each
    // position's differences show as well.
    if (def.params.size() != sent.size())
        out << "the lab declares " << def.params.size() << " parameters, the client sends " << sent.size() << "; ";
    for (size_t i = 0; i < std::min(def.params.size(), sent.size()); ++i) {
        const Param &d = def.params[i];
        const ParamDecl &s = sent[i];
        // The client's declaration is parsed with the same ColumnType::fromDeclaration call that
        // run() uses to build the parameters it actually sends.
        ColumnType want = ColumnType::fromDeclaration(s.type);
        if (bare(d.name) != bare(s.name))
            out << "#" << i + 1 << " is " << d.name << ", the client sends " << s.name << "; ";
        // Length counts only for text types. varchar(50) against varchar(100) differs, while two
        // declarations of one non-text type always agree here.
        if (d.type.type != want.type || (want.isText() && d.type.length != want.length))
            out << "#" << i + 1 << " " << s.name << " is " << d.type.declaration() << ", the client sends " << s.type
                << "; ";
        if (d.output != s.output)
            out << "#" << i + 1 << " " << s.name << (d.output ? " is an output" : " is an input") << "; ";
    }
    // An empty result means the signatures agree. Each finding ends in "; " so it can be appended
    // straight to run()'s report.
    return out.str();
}

// Finds a column by a case-insensitive name and returns the first match, or -1 when no column has
// that name.
int columnIndex(const ResultSet &rs, const std::string &name)
{
    for (size_t c = 0; c < rs.columns.size(); ++c)
        if (lower(rs.columns[c].name) == lower(name))
            return int(c);
    return -1;
}

// Each test gets its own temporary lab root, engine and session. vars lives as long as one test
// and carries values kept by earlier entries into the {name} substitutions of later ones.
class ClientSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        entries = loadEntries(dataPath(), &error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_FALSE(entries.empty());
        engine = labtest::openEngine(root.path(), true, kNow);
        ASSERT_TRUE(engine);
        session = engine->newSession();
    }

    // Runs one entry; returns what went wrong, empty when nothing did.
    std::string run(const Entry &e)
    {
        std::ostringstream why;
        std::string missing;
        // Transaction-control entries run no SQL or call. They only change the session's
        // transaction and then run the entry's checks.
        if (!e.control.empty()) {
            if (e.control == "begin")
                session->beginTransaction();
            else if (e.control == "commit") {
                SqlError error;
                if (!session->commit(&error))
                    return "commit failed: " + error.message;
            } else if (e.control == "rollback")
                session->rollback();
            else
                return "unknown control !" + e.control;
            return runChecks(e);
        }

        BatchOutcome outcome;
        // A procedure call checks the lab's declaration first. A signature mismatch is recorded
        // but the call still goes ahead, so the report shows both the mismatch and what the call
        // did.
        if (!e.call.empty()) {
            const ProcedureDef *def = engine->findProcedure(e.call);
            if (!def)
                return "the lab has no procedure " + e.call;
            std::string mismatch = signatureMismatch(*def, e.params);
            if (!mismatch.empty())
                why << "signature: " << mismatch;
            std::vector<Param> params;
            for (const ParamDecl &p : e.params) {
                // Parameters carry the client's declared type and direction, not the lab's.
                // Outputs are sent as NULL.
                Param a{p.name, ColumnType::fromDeclaration(p.type), p.output, Value::null()};
                if (!p.output) {
                    // substitute fills {name} placeholders from vars. Any name with no kept value
                    // stops the entry before anything reaches the engine.
                    const std::string value = substitute(p.value, vars, &missing);
                    if (!missing.empty())
                        return "no value kept for {" + missing + "}";
                    a.value = literal(value);
                }
                params.push_back(a);
            }
            outcome = session->callProcedure(e.call, params);
        } else {
            const std::string sql = substitute(e.sql, vars, &missing);
            if (!missing.empty())
                return "no value kept for {" + missing + "}";
            if (sql.empty())
                return "entry has no SQL text";
            outcome = session->executeBatch(sql);
        }
        // An engine error ends the entry. Any signature notes come before the error so both are
        // reported.
        if (outcome.error)
            return why.str() + "error " + std::to_string(outcome.error->number) + ": " + outcome.error->message;
        if (outcome.statements.empty())
            return why.str() + "nothing ran";
        // the client reads the first result set of the batch, wherever it stands
        const auto withRows = std::find_if(outcome.statements.begin(), outcome.statements.end(),
                                           [](const StatementOutcome &s) { return !s.resultSets.empty(); });
        // When no statement returned rows, the first statement is used, so rowCount and outputs
        // are still checked. Otherwise rowCount and outputs come from the statement that produced
        // the first result set.
        const StatementOutcome &st = withRows != outcome.statements.end() ? *withRows : outcome.statements.front();
        const ResultSet *rs = st.resultSets.empty() ? nullptr : &st.resultSets.front();

        if (!rs && (e.readsRows() || e.rows))
            why << "no result set; ";
        if (rs) {
            checkRowSetShape(e, *rs, columnIndex, why);
            if (e.first) {
                const std::string expected = substitute(*e.first, vars, &missing);
                // "notnull" accepts any non-NULL first cell. Any other expected text is compared
                // through sameValue with the first cell of the first row.
                if (rs->rows.empty() || rs->columns.empty())
                    why << "no first value; ";
                else if (expected == "notnull" ? rs->rows[0][0].isNull()
                                               : !sameValue(rs->rows[0][0].toText(), expected))
                    why << "first value '" << (rs->rows[0][0].isNull() ? "NULL" : rs->rows[0][0].toText())
                        << "', expected '" << expected << "'; ";
            }
        }
        if (e.affected && !e.affected->accepts(st.rowCount))
            why << st.rowCount << " rows affected, expected " << e.affected->text() << "; ";
        // With no expected value, an output only has to exist and be non-NULL. If several outputs
        // share a bare name, the last one is used.
        for (const auto &[name, expected] : e.outputs) {
            const Param *found = nullptr;
            for (const Param &p : st.outputs)
                if (bare(p.name) == bare(name))
                    found = &p;
            if (!found)
                why << "no output " << name << "; ";
            else if (!expected && found->value.isNull())
                why << "output " << name << " is NULL; ";
            else if (expected && !sameValue(found->value.toText(), substitute(*expected, vars, &missing)))
                why << "output " << name << " '" << found->value.toText() << "', expected '" << *expected << "'; ";
        }
        // A keep source starting with '@' reads an output parameter. "#n" reads zero-based column
        // n of the first row, so "#2" is the third column, and any other source is a column name.
        // An out-of-range index or an unknown name keeps nothing.
        for (const auto &[var, from] : e.keeps) {
            std::optional<Value> v;
            if (from[0] == '@') {
                for (const Param &p : st.outputs)
                    if (bare(p.name) == bare(from))
                        v = p.value;
            } else if (rs && !rs->rows.empty()) {
                int c = from[0] == '#' ? std::stoi(from.substr(1)) : columnIndex(*rs, from);
                if (c >= 0 && c < int(rs->columns.size()))
                    v = rs->rows[0][size_t(c)];
            }
            if (!v || v->isNull()) {
                // later entries then send NULL and fail on their own effect, not on this
                why << "nothing to keep as " << var << "; ";
                vars[var] = "null";
            } else {
                vars[var] = v->toText();
            }
        }
        const std::string checks = runChecks(e);
        return why.str() + checks;
    }

    // Runs the entry's checks through clientsql::runChecks with a query callback. The callback
    // returns the engine's error message, or sets *got to the first cell of the first statement's
    // first result set, or "<no row>" when there is none.
    std::string runChecks(const Entry &e)
    {
        return clientsql::runChecks(e, vars, [this](const std::string &sql, std::string *got) -> std::string {
            BatchOutcome o = session->executeBatch(sql);
            if (o.error)
                return o.error->message + "; ";
            const ResultSet *rs = o.statements.empty() || o.statements[0].resultSets.empty()
                ? nullptr
                : &o.statements[0].resultSets[0];
            *got = rs && !rs->rows.empty() && !rs->rows[0].empty() ? rs->rows[0][0].toText() : std::string("<no row>");
            return {};
        });
    }

    labtest::TempLabRoot root;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Session> session;
    std::vector<Entry> entries;
    std::map<std::string, std::string> vars;
};

}  // namespace

TEST_F(ClientSql, EveryTextAndCallRunsAgainstTheSeededLab)
{
    // runEntries returns how many entries gave a non-empty report from run().
    const int failed = runEntries(entries, [this](const Entry &e) { return run(e); });
    EXPECT_EQ(failed, 0) << "of " << entries.size() << " entries";
}

// Each contract procedure is called with the same name, parameter order, types and
// directions wherever the client calls it.
TEST_F(ClientSql, TypedCallsAgreeWithTheLabsDeclarations)
{
    // Keyed by lower-cased procedure name, so calls differing only in case are treated as the same
    // procedure. The first call seen becomes the reference for later ones.
    std::map<std::string, std::vector<ParamDecl>> seen;
    for (const Entry &e : entries) {
        if (e.call.empty())
            continue;
        // emplace leaves an existing entry in place, so each later call is compared against the
        // first call's parameters.
        auto [it, inserted] = seen.emplace(lower(e.call), e.params);
        if (inserted)
            continue;
        // A count difference stops the test, because the per-parameter loop below would otherwise
        // index past the shorter list.
        ASSERT_EQ(it->second.size(), e.params.size()) << e.label;
        for (size_t i = 0; i < e.params.size(); ++i)
            EXPECT_TRUE(bare(it->second[i].name) == bare(e.params[i].name) && it->second[i].type == e.params[i].type &&
                        it->second[i].output == e.params[i].output)
                << "[" << e.label << "] parameter " << i + 1 << " differs from an earlier call of " << e.call;
    }
    // The client's calls must name exactly 23 distinct procedures.
    EXPECT_EQ(seen.size(), 23u) << "typed procedures of the contract";
}
