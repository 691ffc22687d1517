// quillaro-lab sql: runs T-SQL from standard input against a lab folder.
#include "cli/SqlCommand.h"

#include "engine/Engine.h"
#include "procedures/LabCatalog.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace lab {

namespace {

// Trims spaces, tabs and carriage returns from both ends and accepts only the two letters G and O
// in any case. A blank line is not a separator. "GO 2" and "GO;" are not separators either,
// because the trimmed word must be exactly two characters long.
bool isGoLine(const std::string &line)
{
    size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return false;
    size_t e = line.find_last_not_of(" \t\r");
    std::string word = line.substr(b, e - b + 1);
    return word.size() == 2 && (word[0] == 'G' || word[0] == 'g') && (word[1] == 'O' || word[1] == 'o');
}

bool isBlank(const std::string &text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Reads all of the input first, because the splitting mode depends on whether any GO line appears
// anywhere. With no GO line, each non-blank line is its own batch. With one or more, the lines
// between separators are joined with newlines and blank groups are dropped. Example: "select 1",
// "GO", "", "GO", "select 2" gives the two batches "select 1\n" and "select 2\n".
std::vector<std::string> splitBatches(std::istream &in)
{
    std::vector<std::string> lines;
    std::string line;
    bool anyGo = false;
    while (std::getline(in, line)) {
        // Drops a trailing carriage return so that CRLF input compares the same as LF input, both
        // for GO detection and in the batch text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        anyGo = anyGo || isGoLine(line);
        lines.push_back(line);
    }
    std::vector<std::string> batches;
    if (!anyGo) {
        for (const auto &l : lines)
            if (!isBlank(l))
                batches.push_back(l);
        return batches;
    }
    std::string current;
    for (const auto &l : lines) {
        if (isGoLine(l)) {
            if (!isBlank(current))
                batches.push_back(current);
            current.clear();
        } else {
            current += l + "\n";
        }
    }
    if (!isBlank(current))
        batches.push_back(current);
    return batches;
}

// A numeric value prints with exactly its column's scale in digits, so 2.5 at scale 2 prints
// "2.50". A text value in a numeric column prints as its text, untouched.
std::string show(const Value &v, const ColumnType &type)
{
    if (v.isNull())
        return "NULL";
    if (type.type == SqlType::Numeric && v.kind != Value::Kind::Text) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", type.scale, v.toDouble());
        return buf;
    }
    return v.toText();
}

std::string rowsAffected(int64_t n)
{
    return n == 1 ? "(1 row affected)" : "(" + std::to_string(n) + " rows affected)";
}

// Prints a header of column names, then one tab-separated line per row, then the row-count line.
// Each cell is formatted with the type of the column at the same index, so a row must not hold
// more values than there are columns.
void printResultSet(const ResultSet &rs, std::ostream &out)
{
    for (size_t i = 0; i < rs.columns.size(); ++i)
        out << (i ? "\t" : "") << rs.columns[i].name;
    out << "\n";
    for (const auto &row : rs.rows) {
        for (size_t i = 0; i < row.size(); ++i)
            out << (i ? "\t" : "") << show(row[i], rs.columns[i].type);
        out << "\n";
    }
    out << rowsAffected(static_cast<int64_t>(rs.rows.size())) << "\n";
}

}  // namespace

// Exit status 2 means the lab or its session could not be opened, and 1 means at least one batch
// failed. Later batches still run after a failure. Each batch's info messages print before its
// statement results.
int runSqlScript(const SqlCommandOptions &options, std::istream &in, std::ostream &out, std::ostream &err)
{
    std::string error;
    std::unique_ptr<Engine> engine = Engine::open(labEngineOptions(options.root, options.fixedNow), &error);
    if (!engine) {
        err << "quillaro-lab sql: " << error << "\n";
        return 2;
    }
    std::unique_ptr<Session> session = engine->newSession();
    if (!session) {
        err << "quillaro-lab sql: cannot open " << engine->databasePath() << "\n";
        return 2;
    }
    int status = 0;
    for (const std::string &batch : splitBatches(in)) {
        BatchOutcome outcome = session->executeBatch(batch);
        for (const auto &info : outcome.infos)
            out << info << "\n";
        for (const auto &st : outcome.statements) {
            for (const auto &rs : st.resultSets)
                printResultSet(rs, out);
            // A procedure call prints its OUTPUT parameters and return status instead of a row
            // count. Other statements print a count only when they produced no result set and
            // reported a non-negative count.
            if (st.isProcedure) {
                for (const auto &p : st.outputs)
                    out << p.name << "\t" << show(p.value, p.type) << "\n";
                out << "Return status\t" << st.returnStatus << "\n";
            } else if (st.resultSets.empty() && st.rowCount >= 0) {
                out << rowsAffected(st.rowCount) << "\n";
            }
        }
        // Flushing the results before the error is written keeps the two in order when both
        // streams reach one terminal.
        out.flush();
        if (outcome.error) {
            const SqlError &e = *outcome.error;
            // Writes the error in the "Msg, Level, State" layout, adding the procedure part only
            // when the error names one.
            err << "Msg " << e.number << ", Level " << e.severity << ", State " << e.state << ", ";
            if (!e.procedure.empty())
                err << "Procedure " << e.procedure << ", ";
            err << "Line " << e.line << "\n" << e.message << "\n";
            err.flush();
            status = 1;
        }
    }
    return status;
}

}  // namespace lab

// Reads the arguments after the subcommand as flag-value pairs. An unknown flag, or a flag without
// its value, prints the usage and returns 2. --root is required, and --now is optional.
int runSqlCommand(int argc, char **argv)
{
    lab::SqlCommandOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            options.root = argv[++i];
        } else if (std::strcmp(argv[i], "--now") == 0 && i + 1 < argc) {
            options.fixedNow = argv[++i];
        } else {
            std::cerr << "usage: quillaro-lab sql --root DIR [--now 'yyyy-mm-dd hh:mi:ss'] < script.sql\n";
            return 2;
        }
    }
    if (options.root.empty()) {
        std::cerr << "usage: quillaro-lab sql --root DIR [--now 'yyyy-mm-dd hh:mi:ss'] < script.sql\n";
        return 2;
    }
    return lab::runSqlScript(options, std::cin, std::cout, std::cerr);
}
