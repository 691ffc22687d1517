// quillaro-lab check: the lab's database files checked with the lab's own collation registered.
#include "cli/CheckCommand.h"

#include "engine/Engine.h"
#include "procedures/LabCatalog.h"
#include "procedures/PartnerCatalog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace lab {

namespace {

// 0 sound, 1 damaged; prints the verdict of one database file.
int checkOne(Engine::Options options, std::ostream &out)
{
    // The path is worked out before opening so that every verdict line can name the file, even one
    // that fails to open.
    const std::string path = Engine::databasePathIn(options.root, options.fileName);
    // The check must not build tables, so a missing or broken file shows up as damaged instead of
    // being repaired by the open.
    options.createTables = nullptr;   // a check creates nothing
    std::string error;
    std::unique_ptr<Engine> engine = Engine::open(options, &error);
    // A file that cannot even be opened counts as damaged, and the engine's error is printed as
    // the reason.
    if (!engine) {
        out << path << ": damaged: " << error << "\n";
        return 1;
    }
    std::vector<std::string> problems;
    if (engine->checkIntegrity(&problems)) {
        out << path << ": ok\n";
        return 0;
    }
    // Each problem that checkIntegrity collected is printed on its own indented line below the
    // verdict.
    out << path << ": damaged\n";
    for (const std::string &problem : problems)
        out << "  " << problem << "\n";
    return 1;
}

}  // namespace

int runCheck(const std::string &root, std::ostream &out, std::ostream &err)
{
    std::error_code ec;
    // Without the lab's own database there is nothing to check, so it returns 2 before any partner
    // file is looked at.
    if (!std::filesystem::is_regular_file(Engine::databasePathIn(root), ec)) {
        err << "quillaro-lab check: no lab database in " << root << "\n";
        return 2;
    }
    // each with its own functions known (an index may use them)
    int status = checkOne(labEngineOptions(root), out);
    for (const char *partner : {"Zentra", "Corvel"}) {
        const std::optional<Engine::Options> options = partnerEngineOptions(root, partner);
        // A partner file is checked only when its options exist and its file is present. Taking
        // the maximum keeps the result at 1 once any checked file is damaged.
        if (options && std::filesystem::is_regular_file(Engine::databasePathIn(root, options->fileName), ec))
            status = std::max(status, checkOne(*options, out));
    }
    return status;
}

}  // namespace lab

int runCheckCommand(int argc, char **argv)
{
    std::string root;
    // Only "--root DIR" pairs are accepted, and the last one wins. Any other argument, or a --root
    // with no value after it, clears root so the usage line is printed and 2 is returned.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else {
            root.clear();
            break;
        }
    }
    if (root.empty()) {
        std::cerr << "usage: quillaro-lab check --root DIR\n";
        return 2;
    }
    return lab::runCheck(root, std::cout, std::cerr);
}
