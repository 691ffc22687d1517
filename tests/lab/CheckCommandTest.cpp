// quillaro-lab check: a sound lab file, a damaged one and a folder without one.
#include "EngineTestSupport.h"

#include "cli/CheckCommand.h"

#include <fstream>
#include <sstream>

using namespace lab;

TEST(CheckCommandTest, TellsASoundLabFromADamagedOne)
{
    labtest::TempLabRoot root;
    {
        // an index ordered by the lab's collation, which plain SQLite tools do not know
        auto engine = labtest::openEngine(root.path());
        auto session = engine->newSession();
        labtest::execRaw(*session, "CREATE TABLE t (id INTEGER PRIMARY KEY, name varchar(40) COLLATE TSQL);"
                                   "CREATE INDEX t_name ON t (name);"
                                   "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                                   "INSERT INTO t (name) SELECT '사진 ' || (x * 7919 % 3000) FROM n");
    }
    std::ostringstream out, err;
    EXPECT_EQ(runCheck(root.path(), out, err), 0) << err.str();
    EXPECT_NE(out.str().find(": ok"), std::string::npos) << out.str();

    // pages in the middle of the file overwritten
    {
        std::fstream file(Engine::databasePathIn(root.path()), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        const std::streamoff size = file.tellp();
        ASSERT_GT(size, 8 * 4096);
        file.seekp(size / 2);
        const std::string junk(2 * 4096, '\x5A');
        file.write(junk.data(), std::streamsize(junk.size()));
    }
    out.str("");
    EXPECT_EQ(runCheck(root.path(), out, err), 1);
    EXPECT_NE(out.str().find("damaged"), std::string::npos) << out.str();

    out.str("");
    EXPECT_EQ(runCheck(root.path() + "/nothing", out, err), 2);
}
