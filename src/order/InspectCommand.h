#pragma once

#include <QStringList>

#include <cstdio>

// quillaro-client --inspect PATH...: the facts of every JPEG in the given files and folders
// (folders recursively, hidden ones left out), without a display or a database. One line per
// photo, tab-separated: path, pixel width, pixel height, DPI, colour kind, progressive (0/1),
// resolution text. Lines of a folder come in natural order of their paths.
namespace InspectCommand {

inline constexpr const char *Option = "--inspect";

// True when the command line asks for the inspection (its first argument is the option).
bool requested(int argc, char **argv);

// Prints the lines to `out` and one message per missing path to `err`; returns 0, or 2 when
// a path does not exist (the others are still printed).
int run(const QStringList &paths, std::FILE *out, std::FILE *err);

// The line of one photo, without the line break.
QString line(const QString &path);

} // namespace InspectCommand
