#pragma once
// A lab engine on a temporary folder for engine tests.

#include "engine/Engine.h"
#include "procedures/LabCatalog.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace labtest {

class TempLabRoot {
public:
    TempLabRoot()
    {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("quillaro-engine-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    }
    ~TempLabRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

inline std::unique_ptr<lab::Engine> openEngine(const std::string &root, bool seed = false,
                                                const std::string &now = "2018-09-03 10:20:30")
{
    // the lab's procedures and functions; its tables and demo data only when asked
    lab::Engine::Options options = lab::labEngineOptions(root, now);
    if (!seed)
        options.createTables = nullptr;
    std::string error;
    auto engine = lab::Engine::open(options, &error);
    EXPECT_TRUE(engine) << error;
    return engine;
}

inline void execRaw(lab::Session &session, const std::string &sql)
{
    char *err = nullptr;
    int rc = sqlite3_exec(session.db(), sql.c_str(), nullptr, nullptr, &err);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
}

// Rows of a result set as "a|b|c" lines, NULL as "NULL".
inline std::string rowsText(const lab::ResultSet &rs)
{
    std::string out;
    for (const auto &row : rs.rows) {
        if (!out.empty())
            out += "\n";
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += "|";
            out += row[i].isNull() ? std::string("NULL") : row[i].toText();
        }
    }
    return out;
}

}  // namespace labtest
