#pragma once

#include <QString>

class Prompter;
struct SelectionState;

// The checks that run before any photo is taken in (a folder picked in the tree, or items
// dropped on the photo list), in their order.
namespace IntakeChecks {

enum class Source { FolderTree, Drop };

// The message of the first failing check, empty when the intake may go ahead.
QString refusal(const SelectionState &state, Source source);

// Shows the refusal (OK only) through the prompter; true when the intake may go ahead.
bool allowed(const SelectionState &state, Source source, Prompter &prompter);

// Groups that take photos although their product carries no files.
bool takesPhotosAnyway(const QString &group, Source source);

} // namespace IntakeChecks
