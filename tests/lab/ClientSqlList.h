#pragma once
// The client's SQL list (tests/lab/data/client_sql.txt): its entries, the {VAR} values
// kept between them and the lenient comparison the list's expectations use. Shared by
// the run on the engine and the run through ODBC.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace clientsql {

inline std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

inline std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

inline std::string bare(const std::string &name) { return lower(name.size() && name[0] == '@' ? name.substr(1) : name); }

inline std::vector<std::string> splitList(const std::string &s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        if (!trim(item).empty())
            out.push_back(trim(item));
    return out;
}

inline bool startsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

inline std::optional<double> number(const std::string &s)
{
    if (s.empty())
        return std::nullopt;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return *end == '\0' ? std::optional<double>(v) : std::nullopt;
}

// Texts equal, or the same number however it is written (8, 8.0, 8.00).
inline bool sameValue(const std::string &actual, const std::string &expected)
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

    bool readsRows() const { return !columns.empty() || positions > 0 || first; }
    // rows the first result set must have: as written, else at least one when the client reads any
    Count expectedRows() const { return rows ? *rows : (readsRows() ? Count::parse(">=1") : Count()); }
};

inline std::string dataPath()
{
    return (std::filesystem::path(__FILE__).parent_path() / "data" / "client_sql.txt").string();
}

inline std::vector<Entry> loadEntries(const std::string &path, std::string *error)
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

// Replaces {VAR} (upper case, digits, '_') with its kept value; an unknown one is named
// in `missing` and the text comes back as it was.
inline std::string substitute(std::string text, const std::map<std::string, std::string> &vars, std::string *missing)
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

// 'text' with doubled quotes → text; anything else as written.
inline std::string unquote(const std::string &text)
{
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'')
        return text;
    std::string s;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        s += text[i];
        if (text[i] == '\'' && text[i + 1] == '\'')
            ++i;
    }
    return s;
}

// The shape of the row set the client reads against the entry: the columns it reads by name,
// how many it reads by position and the row count. `columnIndex(rs, name)` is -1 for a missing
// column.
template<typename RowSet, typename ColumnIndex>
void checkRowSetShape(const Entry &e, const RowSet &rs, ColumnIndex columnIndex, std::ostream &why)
{
    const Count rows = e.expectedRows();
    for (const auto &c : e.columns)
        if (columnIndex(rs, c) < 0)
            why << "no column " << c << "; ";
    if (int(rs.columns.size()) < e.positions)
        why << rs.columns.size() << " columns, the client reads " << e.positions << "; ";
    if (!rows.accepts(int64_t(rs.rows.size())))
        why << rs.rows.size() << " rows, expected " << rows.text() << "; ";
}

// The entry's checks once it has run: each select's first value against the expected one.
// `firstValue(sql, &got)` runs one select and returns its error, else sets `got` ("<no row>"
// without a value).
template<typename FirstValue>
std::string runChecks(const Entry &e, const std::map<std::string, std::string> &vars, FirstValue firstValue)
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
        std::string got;
        const std::string error = firstValue(text, &got);
        if (!error.empty()) {
            why << "check '" << text << "': " << error;
            continue;
        }
        if (!sameValue(got, want))
            why << "check '" << text << "' gave '" << got << "', expected '" << want << "'; ";
    }
    return why.str();
}

// Runs every entry in the list's order; each that goes wrong fails at its line of the list.
// Returns how many went wrong.
template<typename Run>
int runEntries(const std::vector<Entry> &entries, Run run)
{
    int failed = 0;
    for (const Entry &e : entries) {
        const std::string why = run(e);
        if (!why.empty()) {
            ++failed;
            ADD_FAILURE_AT(dataPath().c_str(), e.line) << "[" << e.label << "] " << why;
        }
    }
    return failed;
}

}  // namespace clientsql
