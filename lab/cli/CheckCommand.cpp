// quillaro-lab check: the lab database checked with the lab's own collation registered.
#include "cli/CheckCommand.h"

#include "engine/Engine.h"
#include "procedures/LabCatalog.h"

#include <cstring>
#include <filesystem>
#include <iostream>

namespace lab {

int runCheck(const std::string &root, std::ostream &out, std::ostream &err)
{
    const std::string path = Engine::databasePathIn(root);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        err << "quillaro-lab check: no lab database in " << root << "\n";
        return 2;
    }
    // with the lab's functions known (an index may use them), creating nothing
    Engine::Options options = labEngineOptions(root);
    options.createTables = nullptr;
    std::string error;
    std::unique_ptr<Engine> engine = Engine::open(options, &error);
    if (!engine) {
        out << path << ": damaged: " << error << "\n";
        return 1;
    }
    std::vector<std::string> problems;
    if (engine->checkIntegrity(&problems)) {
        out << path << ": ok\n";
        return 0;
    }
    out << path << ": damaged\n";
    for (const std::string &problem : problems)
        out << "  " << problem << "\n";
    return 1;
}

}  // namespace lab

int runCheckCommand(int argc, char **argv)
{
    std::string root;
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
