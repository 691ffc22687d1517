// A closed connection is kept a while and serves the next opening with the same string, through
// the real driver: the lab sees one session (@@SPID), nothing of one operation leaks into the
// next, and a lab restarted in between costs no message.
#include "LabGatewayFixture.h"

#include "db/SqlText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString kConnectFailed = u"데이터베이스 연결 실패!!!"_s;

class ConnectionReuse : public labtest::LabGatewaySuite<ConnectionReuse>
{
protected:
    DbConnection &main() { return m_db.mainConnection(); }
    int sessionOf(DbConnection &connection)
    {
        DbRecordset rs = m_db.openQuery(u"select @@spid"_s, connection);
        return rs.eof() ? -1 : rs.toInt(0);
    }
    QString address(const char *user)
    {
        DbRecordset rs = m_db.openQuery(u"select Addr2 from customer where userid="_s + sqlQuote(QString::fromLatin1(user)),
                                        main());
        return rs.eof() ? u"(none)"_s : rs.text(0);
    }
    void restartLab()
    {
        std::string error;
        ASSERT_TRUE(s_lab->restart(labNow(), &error)) << error;
    }
};

} // namespace

TEST_F(ConnectionReuse, AClosedConnectionServesTheNextOpeningAndKeepsNothingOfIt)
{
    ASSERT_TRUE(m_db.openMainConnection());
    const int session = sessionOf(main());
    m_db.closeConnection();
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_EQ(sessionOf(main()), session);

    // open at the same time, the secondary connection is a session of its own
    DbConnection &secondary = m_db.secondaryConnection();
    ASSERT_TRUE(m_db.openConnection(secondary, m_db.mainConnectionString()));
    EXPECT_NE(sessionOf(secondary), session);
    m_db.closeConnection(secondary);

    // a transaction left open is rolled back, and the next user of the session has autocommit
    main().beginTransaction();
    m_db.execute(main(), u"update customer set Addr2='never' where userid='newbie'"_s);
    m_db.closeConnection();
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_EQ(sessionOf(main()), session);
    EXPECT_FALSE(main().inTransaction());
    EXPECT_NE(address("newbie"), u"never"_s);
    m_db.execute(main(), u"update customer set Addr2='stays' where userid='newbie'"_s);
    m_db.closeConnection();
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_EQ(address("newbie"), u"stays"_s);
    m_db.closeConnection();

    // a result set left after its first row: the lab is told to stop, and the session serves on
    {
        ASSERT_TRUE(m_db.openMainConnection());
        DbRecordset many = m_db.openQuery(u"select a.UID, b.UID, c.UID from Category a, Category b, Category c"_s, main());
        ASSERT_FALSE(many.eof());
        m_db.closeConnection();
    }
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_EQ(sessionOf(main()), session);
    EXPECT_EQ(address("newbie"), u"stays"_s);
    m_db.closeConnection();

    // at the program's end the kept sessions end: the next opening is a session of its own
    DbConnection::closeIdle();
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_NE(sessionOf(main()), session);
    m_db.closeConnection();
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u'|').toStdString();
}

TEST_F(ConnectionReuse, AConnectionKeptPastItsTimeIsEnded)
{
    DbConnection::setKeepIdleFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(m_db.openMainConnection());
    const int session = sessionOf(main());
    m_db.closeConnection();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DbConnection::closeExpired();
    ASSERT_TRUE(m_db.openMainConnection());
    const int next = sessionOf(main());
    EXPECT_NE(next, session);
    m_db.closeConnection();

    // kept for no time: every opening is a session of its own
    DbConnection::setKeepIdleFor(std::chrono::milliseconds(0));
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_NE(sessionOf(main()), next);
    m_db.closeConnection();
    DbConnection::setKeepIdleFor(std::chrono::seconds(60));
}

TEST_F(ConnectionReuse, ALabRestartedMeanwhileIsReachedAgainWithoutAWord)
{
    // each kind of first exchange finds the kept session dead and goes on a new one
    const auto afterRestart = [&](const char *what, const std::function<void()> &work) {
        ASSERT_TRUE(m_db.openMainConnection());
        sessionOf(main());
        m_db.closeConnection();
        restartLab();
        ASSERT_TRUE(m_db.openMainConnection());
        EXPECT_NO_THROW(work()) << what;
        m_db.closeConnection();
    };
    afterRestart("query", [&] { EXPECT_EQ(address("studio1").isEmpty(), false); });
    afterRestart("batch", [&] {
        const auto answers = m_db.queryBatch({u"select 1"_s, u"select 2"_s}, main());
        ASSERT_EQ(answers.size(), 2);
        EXPECT_TRUE(answers[0] && answers[1]);
    });
    afterRestart("statement", [&] {
        EXPECT_EQ(m_db.execute(main(), u"update customer set Addr2='again' where userid='newbie'"_s), 1);
    });
    afterRestart("procedure", [&] {
        DbCommand serial(u"maxSeqno"_s);
        serial.addInput(u"UserID"_s, DbType::VarChar, 20, u"3010018"_s)
            .addInput(u"Update"_s, DbType::Int, 0, 0)
            .addOutput(u"maxseqno"_s, DbType::Char, 4);
        m_db.callProcedure(serial, main());
        EXPECT_EQ(serial.output(u"maxseqno"_s).toString().size(), 4);
    });
    afterRestart("transaction", [&] {
        main().beginTransaction();
        m_db.execute(main(), u"update customer set Addr2='committed' where userid='newbie'"_s);
        main().commitTransaction();
        EXPECT_EQ(address("newbie"), u"committed"_s);
    });
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u'|').toStdString();
}

TEST_F(ConnectionReuse, ALabGoneIsToldAsAnOpeningThatFails)
{
    ASSERT_TRUE(m_db.openMainConnection());
    sessionOf(main());
    m_db.closeConnection();
    s_lab->stop();

    // the kept session is taken, its lab is gone, a new connection fails: the boxes of a failed
    // opening, and the caller's step ends with an error already told
    if (m_db.openMainConnection()) {
        try {
            sessionOf(main());
            ADD_FAILURE() << "a query reached a stopped lab";
        } catch (const DbError &error) {
            EXPECT_EQ(error.number(), DbErrorNumber::ConnectionFailed);
            EXPECT_TRUE(error.alreadyShown());
        }
        m_db.closeConnection();
    }
    ASSERT_FALSE(m_prompter.messages.isEmpty());
    EXPECT_EQ(m_prompter.messages.last().text, kConnectFailed);

    restartLab();
    m_prompter.clear();
    ASSERT_TRUE(m_db.openMainConnection());
    EXPECT_GT(sessionOf(main()), 0);
    m_db.closeConnection();
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}
