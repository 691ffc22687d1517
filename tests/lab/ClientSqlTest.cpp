// Every SQL text and procedure call the client sends (tests/lab/data/client_sql.txt), run in
// the client's order against a freshly seeded lab: no error, the columns the client reads,
// the rows it expects and the effect of every data-changing statement.
#include "EngineTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

using namespace lab;

namespace {

const char *const kNow = "2024-05-15 10:00:00";

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string bare(const std::string &name) { return lower(name.size() && name[0] == '@' ? name.substr(1) : name); }

std::vector<std::string> splitList(const std::string &s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        if (!trim(item).empty())
            out.push_back(trim(item));
    return out;
}

bool startsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::optional<double> number(const std::string &s)
{
    if (s.empty())
        return std::nullopt;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return *end == '\0' ? std::optional<double>(v) : std::nullopt;
}

// Texts equal, or the same number however it is written (8, 8.0, 8.00).
bool sameValue(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return true;
    auto a = number(actual), e = number(expected);
    return a && e && *a == *e;
}

// "rows: >=1", "rows: 0", "rows: 3", "rows: any"
struct Count {
    bool any = true;
    bool atLeast = false;
    int64_t n = 0;

    static Count parse(const std::string &s)
    {
        Count c;
        if (s == "any")
            return c;
        c.any = false;
        c.atLeast = startsWith(s, ">=");
        c.n = std::stoll(c.atLeast ? s.substr(2) : s);
        return c;
    }
    bool accepts(int64_t v) const { return any || (atLeast ? v >= n : v == n); }
    std::string text() const { return any ? "any" : (atLeast ? ">=" : "") + std::to_string(n); }
};

struct ParamDecl {
    std::string name;     // with "@"
    std::string type;     // as the client declares it
    bool output = false;
    std::string value;    // literal as written: 'text', number or null
};

struct Entry {
    std::string label;
    int line = 0;
    std::string sql;
    std::string call;                     // typed procedure call
    std::vector<ParamDecl> params;
    std::string control;                  // begin, commit, rollback
    std::vector<std::string> columns;
    int positions = 0;
    std::optional<Count> rows;
    std::optional<Count> affected;
    std::optional<std::string> first;
    std::vector<std::pair<std::string, std::optional<std::string>>> outputs;
    std::vector<std::pair<std::string, std::string>> keeps;   // VAR, Column | @Output | #n
    std::vector<std::pair<std::string, std::string>> checks;  // select, expected first value
};

std::string dataPath()
{
    return (std::filesystem::path(__FILE__).parent_path() / "data" / "client_sql.txt").string();
}

std::vector<Entry> loadEntries(const std::string &path, std::string *error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return {};
    }
    std::vector<Entry> entries;
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string &why) {
        *error = path + ":" + std::to_string(lineNo) + ": " + why;
        return std::vector<Entry>{};
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        if (startsWith(line, "== ")) {
            entries.push_back({});
            entries.back().label = line.substr(3);
            entries.back().line = lineNo;
            continue;
        }
        if (entries.empty())
            return fail("text before the first entry");
        Entry &e = entries.back();
        auto after = [&](const char *key) { return trim(line.substr(std::string(key).size())); };
        if (line[0] == '!') {
            e.control = line.substr(1);
        } else if (startsWith(line, "call ")) {
            e.call = after("call ");
        } else if (line[0] == '@') {
            ParamDecl p;
            const size_t blank = line.find(' ');
            if (blank == std::string::npos)
                return fail("parameter without a type");
            p.name = line.substr(0, blank);
            std::string rest = trim(line.substr(blank));
            const size_t eq = rest.find('=');
            if (eq != std::string::npos) {
                p.type = trim(rest.substr(0, eq));
                p.value = trim(rest.substr(eq + 1));
            } else if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, " out") == 0) {
                p.type = trim(rest.substr(0, rest.size() - 4));
                p.output = true;
            } else {
                return fail("parameter without a value or out");
            }
            e.params.push_back(p);
        } else if (startsWith(line, "columns:")) {
            for (const auto &c : splitList(after("columns:")))
                e.columns.push_back(c);
        } else if (startsWith(line, "positions:")) {
            e.positions = std::stoi(after("positions:"));
        } else if (startsWith(line, "rows:")) {
            e.rows = Count::parse(after("rows:"));
        } else if (startsWith(line, "affected:")) {
            e.affected = Count::parse(after("affected:"));
        } else if (startsWith(line, "first:")) {
            e.first = after("first:");
        } else if (startsWith(line, "outputs:")) {
            for (const auto &o : splitList(after("outputs:"))) {
                const size_t eq = o.find('=');
                if (eq == std::string::npos)
                    e.outputs.push_back({o, std::nullopt});
                else
                    e.outputs.push_back({trim(o.substr(0, eq)), trim(o.substr(eq + 1))});
            }
        } else if (startsWith(line, "keep:")) {
            const std::string k = after("keep:");
            const size_t eq = k.find('=');
            if (eq == std::string::npos)
                return fail("keep without =");
            e.keeps.push_back({trim(k.substr(0, eq)), trim(k.substr(eq + 1))});
        } else if (startsWith(line, "check:")) {
            const std::string c = after("check:");
            const size_t arrow = c.rfind("=>");
            if (arrow == std::string::npos)
                return fail("check without =>");
            e.checks.push_back({trim(c.substr(0, arrow)), trim(c.substr(arrow + 2))});
        } else {
            // the SQL text itself: kept exactly, trailing blanks included
            if (!e.sql.empty())
                e.sql += "\n";
            e.sql += raw;
        }
    }
    return entries;
}

std::string substitute(std::string text, const std::map<std::string, std::string> &vars, std::string *missing)
{
    size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string::npos) {
        const size_t end = text.find('}', pos);
        if (end == std::string::npos)
            break;
        const std::string name = text.substr(pos + 1, end - pos - 1);
        const bool isVar = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isupper(c) || std::isdigit(c) || c == '_';
        });
        if (!isVar) {
            pos = end + 1;
            continue;
        }
        auto it = vars.find(name);
        if (it == vars.end()) {
            *missing = name;
            return text;
        }
        text.replace(pos, end - pos + 1, it->second);
        pos += it->second.size();
    }
    return text;
}

Value literal(const std::string &text)
{
    if (lower(text) == "null")
        return Value::null();
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string s;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            s += text[i];
            if (text[i] == '\'' && text[i + 1] == '\'')
                ++i;
        }
        return Value::text(s);
    }
    if (text.find_first_of(".eE") != std::string::npos)
        return Value::real(std::stod(text));
    return Value::integer(std::stoll(text));
}

// The declared parameters of the lab's procedure against those the client sends.
std::string signatureMismatch(const ProcedureDef &def, const std::vector<ParamDecl> &sent)
{
    std::ostringstream out;
    if (def.params.size() != sent.size())
        out << "the lab declares " << def.params.size() << " parameters, the client sends " << sent.size() << "; ";
    for (size_t i = 0; i < std::min(def.params.size(), sent.size()); ++i) {
        const Param &d = def.params[i];
        const ParamDecl &s = sent[i];
        ColumnType want = ColumnType::fromDeclaration(s.type);
        if (bare(d.name) != bare(s.name))
            out << "#" << i + 1 << " is " << d.name << ", the client sends " << s.name << "; ";
        if (d.type.type != want.type || (want.isText() && d.type.length != want.length))
            out << "#" << i + 1 << " " << s.name << " is " << d.type.declaration() << ", the client sends " << s.type
                << "; ";
        if (d.output != s.output)
            out << "#" << i + 1 << " " << s.name << (d.output ? " is an output" : " is an input") << "; ";
    }
    return out.str();
}

int columnIndex(const ResultSet &rs, const std::string &name)
{
    for (size_t c = 0; c < rs.columns.size(); ++c)
        if (lower(rs.columns[c].name) == lower(name))
            return int(c);
    return -1;
}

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
        if (!e.call.empty()) {
            const ProcedureDef *def = engine->findProcedure(e.call);
            if (!def)
                return "the lab has no procedure " + e.call;
            std::string mismatch = signatureMismatch(*def, e.params);
            if (!mismatch.empty())
                why << "signature: " << mismatch;
            std::vector<Param> params;
            for (const ParamDecl &p : e.params) {
                Param a{p.name, ColumnType::fromDeclaration(p.type), p.output, Value::null()};
                if (!p.output) {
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
        if (outcome.error)
            return why.str() + "error " + std::to_string(outcome.error->number) + ": " + outcome.error->message;
        if (outcome.statements.empty())
            return why.str() + "nothing ran";
        // the client reads the first result set of the batch, wherever it stands
        const auto withRows = std::find_if(outcome.statements.begin(), outcome.statements.end(),
                                           [](const StatementOutcome &s) { return !s.resultSets.empty(); });
        const StatementOutcome &st = withRows != outcome.statements.end() ? *withRows : outcome.statements.front();
        const ResultSet *rs = st.resultSets.empty() ? nullptr : &st.resultSets.front();

        const bool readsRows = !e.columns.empty() || e.positions > 0 || e.first;
        const Count rows = e.rows ? *e.rows : (readsRows ? Count::parse(">=1") : Count());
        if (!rs && (readsRows || e.rows))
            why << "no result set; ";
        if (rs) {
            for (const auto &c : e.columns)
                if (columnIndex(*rs, c) < 0)
                    why << "no column " << c << "; ";
            if (int(rs->columns.size()) < e.positions)
                why << rs->columns.size() << " columns, the client reads " << e.positions << "; ";
            if (!rows.accepts(int64_t(rs->rows.size())))
                why << rs->rows.size() << " rows, expected " << rows.text() << "; ";
            if (e.first) {
                const std::string expected = substitute(*e.first, vars, &missing);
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

    std::string runChecks(const Entry &e)
    {
        std::ostringstream why;
        for (const auto &[sql, expected] : e.checks) {
            std::string missing;
            const std::string text = substitute(sql, vars, &missing);
            const std::string want = substitute(expected, vars, &missing);
            if (!missing.empty()) {
                why << "check: no value kept for {" << missing << "}; ";
                continue;
            }
            BatchOutcome o = session->executeBatch(text);
            if (o.error) {
                why << "check '" << text << "': " << o.error->message << "; ";
                continue;
            }
            const ResultSet *rs = o.statements.empty() || o.statements[0].resultSets.empty()
                ? nullptr
                : &o.statements[0].resultSets[0];
            const std::string got = rs && !rs->rows.empty() && !rs->rows[0].empty() ? rs->rows[0][0].toText()
                                                                                     : std::string("<no row>");
            if (!sameValue(got, want))
                why << "check '" << text << "' gave '" << got << "', expected '" << want << "'; ";
        }
        return why.str();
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
    int failed = 0;
    for (const Entry &e : entries) {
        const std::string why = run(e);
        if (!why.empty()) {
            ++failed;
            ADD_FAILURE_AT(dataPath().c_str(), e.line) << "[" << e.label << "] " << why;
        }
    }
    EXPECT_EQ(failed, 0) << "of " << entries.size() << " entries";
}

// Each contract procedure is called with the same name, parameter order, types and
// directions wherever the client calls it.
TEST_F(ClientSql, TypedCallsAgreeWithTheLabsDeclarations)
{
    std::map<std::string, std::vector<ParamDecl>> seen;
    for (const Entry &e : entries) {
        if (e.call.empty())
            continue;
        auto [it, inserted] = seen.emplace(lower(e.call), e.params);
        if (inserted)
            continue;
        ASSERT_EQ(it->second.size(), e.params.size()) << e.label;
        for (size_t i = 0; i < e.params.size(); ++i)
            EXPECT_TRUE(bare(it->second[i].name) == bare(e.params[i].name) && it->second[i].type == e.params[i].type &&
                        it->second[i].output == e.params[i].output)
                << "[" << e.label << "] parameter " << i + 1 << " differs from an earlier call of " << e.call;
    }
    EXPECT_EQ(seen.size(), 23u) << "typed procedures of the contract";
}
