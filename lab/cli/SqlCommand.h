#pragma once
// quillaro-lab sql: runs T-SQL text against a lab folder and prints what it gives.

#include <iosfwd>
#include <string>

namespace lab {

struct SqlCommandOptions {
    std::string root;       // lab folder (seeded when empty)
    std::string fixedNow;   // "yyyy-mm-dd hh:mi:ss" or empty for the real clock
};

// Batches are separated by lines reading GO; without such lines every non-empty line is a
// batch. Result sets print as tab-separated text with a header. Returns 0 when every batch
// succeeded, 1 otherwise (2 when the lab cannot be opened).
int runSqlScript(const SqlCommandOptions &options, std::istream &in, std::ostream &out, std::ostream &err);

}  // namespace lab

// Command-line entry: sql --root DIR [--now 'yyyy-mm-dd hh:mi:ss'], script on standard input.
int runSqlCommand(int argc, char **argv);
