// A procedure that returns rows and output parameters: the outputs arrive after the rows.
// The lab has no such procedure, so this test runs the stand-in's server in-process with one added.
#include "../support/RecordingPrompter.h"
#include "LabFixture.h"

#include "core/AppSettings.h"
#include "db/DbGateway.h"

#include "engine/Engine.h"
#include "procedures/LabCatalog.h"
#include "tds/TdsServer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a lab::Param; a length of 0 is passed for types that take none, such as Int.
lab::Param param(const char *name, lab::SqlType type, int length, bool output)
{
    lab::Param p;
    p.name = name;
    p.type.type = type;
    p.type.length = length;
    p.output = output;
    return p;
}

class RowsAndOutputs : public ::testing::Test
{
protected:
    // The engine runs on a temporary root with a fixed clock, and the procedure is added to it
    // before the server is started on it.
    void SetUp() override
    {
        labtest::useTestOdbcDriverConfig();
        const lab::Engine::Options options = lab::labEngineOptions(m_root.path().toStdString(), "2018-09-03 10:00:00");
        std::string error;
        m_engine = lab::Engine::open(options, &error);
        ASSERT_TRUE(m_engine) << error;
        // Arguments and outputs are addressed by their position in this list: arg(0) is @Prefix,
        // setOutput(1) is @Total and setOutput(2) is @Label. With the prefix "사진" the procedure
        // returns rows "사진1" to "사진3", a total of 3, and the prefix plus one character as the
        // label.
        m_engine->addProcedure({"RowsThenOutputs",
                                {param("@Prefix", lab::SqlType::VarChar, 20, false),
                                 param("@Total", lab::SqlType::Int, 0, true),
                                 param("@Label", lab::SqlType::VarChar, 30, true)},
                                [](lab::ProcedureContext &ctx) {
                                    const std::string prefix = ctx.arg(0).toText();
                                    lab::ResultSet rs;
                                    rs.columns = {{"n", lab::ColumnType{lab::SqlType::Int}, false},
                                                  {"name", lab::ColumnType{lab::SqlType::VarChar, 30}, false}};
                                    for (int i = 1; i <= 3; ++i)
                                        rs.rows.push_back({lab::Value::integer(i), lab::Value::text(prefix + std::to_string(i))});
                                    ctx.addResultSet(std::move(rs));
                                    ctx.setOutput(1, lab::Value::integer(3));
                                    ctx.setOutput(2, lab::Value::text(prefix + "똠"));
                                }});
        const QString host = labtest::randomLoopbackHost();
        // Port 0 lets the server choose a free port, which m_server.port() then reports for the
        // connection string.
        ASSERT_TRUE(m_server.start(host.toStdString(), 0, *m_engine, "quillaro-db", &error)) << error;
        m_settings.mainConnectionString = labtest::connectionString(host, m_server.port());
        ASSERT_TRUE(m_db.openMainConnection());
    }
    // The client connection is closed before the server stops.
    void TearDown() override
    {
        m_db.closeConnection();
        m_server.stop();
    }

    // Each test builds a fresh command, because callProcedure writes the outputs back into the
    // command it is given. Label is declared 30 long, as the procedure declares it.
    DbCommand command() const
    {
        DbCommand c(u"RowsThenOutputs"_s);
        c.addInput(u"Prefix"_s, DbType::VarChar, 20, u"사진"_s)
            .addOutput(u"Total"_s, DbType::Int)
            .addOutput(u"Label"_s, DbType::VarChar, 30);
        return c;
    }

    QTemporaryDir m_root;
    std::unique_ptr<lab::Engine> m_engine;
    lab::TdsServer m_server;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    DbGateway m_db{m_settings, m_prompter};
};

} // namespace

// Reads every row first, then the outputs, which is the order the server delivers them in.
TEST_F(RowsAndOutputs, OutputsAreReadAfterTheRows)
{
    DbCommand c = command();
    DbRecordset rs = m_db.callProcedure(c, m_db.mainConnection());
    QStringList names;
    while (!rs.eof()) {
        names << rs.text(u"name"_s);
        rs.moveNext();
    }
    // The row order is the procedure's own insertion order.
    EXPECT_EQ(names, (QStringList{u"사진1"_s, u"사진2"_s, u"사진3"_s}));
    EXPECT_EQ(c.output(u"Total"_s).toInt(), 3);
    EXPECT_EQ(c.output(u"Label"_s).toString(), u"사진똠"_s);
}

// Two orders that break the plain read: close the rows before reading them all, or ask for an
// output before reading any rows.
TEST_F(RowsAndOutputs, ClosingEarlyOrAskingFirstStillDeliversTheOutputs)
{
    DbCommand first = command();
    DbRecordset rs = m_db.callProcedure(first, m_db.mainConnection());
    // The recordset is already on the first row when callProcedure returns.
    EXPECT_EQ(rs.text(u"name"_s), u"사진1"_s);
    rs.close();  // the other rows are discarded
    EXPECT_EQ(first.output(u"Total"_s).toInt(), 3);

    DbCommand second = command();
    // Nothing is read from this recordset before the output is asked for.
    DbRecordset unread = m_db.callProcedure(second, m_db.mainConnection());
    EXPECT_EQ(second.output(u"Label"_s).toString(), u"사진똠"_s);  // asking finishes the call
    unread.moveNext();  // only the row already read remains
    EXPECT_TRUE(unread.eof());

    // and the connection serves the next statement
    EXPECT_EQ(m_db.openQuery(u"select userid from customer where UID=7"_s, m_db.mainConnection()).text(0), u"studio1"_s);
}
