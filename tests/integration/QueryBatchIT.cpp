// Selects sent together in one batch through the real driver: each answer is the one its select
// gets on its own, and a select the lab refuses (or never reaches) is left unanswered. Procedure
// calls sent together run in order with their own values, as many requests as the parameter limit
// needs, and a refused one fails the whole.
#include "LabGatewayFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class QueryBatch : public labtest::LabGatewaySuite<QueryBatch>
{
protected:
    QList<QStringList> alone(const QString &sql)
    {
        QList<QStringList> out;
        DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
        for (const DbRow &row : rs.fetchAll()) {
            QStringList values;
            for (const QVariant &v : row.values())
                values << v.toString();
            out << values;
        }
        return out;
    }
    static QList<QStringList> texts(const QList<DbRow> &rows)
    {
        QList<QStringList> out;
        for (const DbRow &row : rows) {
            QStringList values;
            for (const QVariant &v : row.values())
                values << v.toString();
            out << values;
        }
        return out;
    }
};

} // namespace

TEST_F(QueryBatch, EachSelectGetsItsOwnAnswer)
{
    int exchanges = 0;
    m_db.setExchangeRunner([&](const std::function<void()> &exchange) {
        ++exchanges;
        exchange();
    });
    ASSERT_TRUE(m_db.openMainConnection());
    const QStringList sqls = {
        u"select UID,customername from customer where userid='studio1'"_s,
        u"select specname from CategorySpec where CategoryA='앨범' and used=1 order by seq"_s,
        u"select UID from customer where userid='nobody'"_s,  // no row is an answer too
        u"select top 3 CategoryA,seqa from Category order by UID"_s,
    };
    const auto answers = m_db.queryBatch(sqls, m_db.mainConnection());
    EXPECT_EQ(exchanges, 2);  // the connection and the one batch
    ASSERT_EQ(answers.size(), sqls.size());
    for (qsizetype i = 0; i < sqls.size(); ++i) {
        ASSERT_TRUE(answers[i]) << i;
        EXPECT_EQ(texts(*answers[i]), alone(sqls[i])) << sqls[i].toStdString();
    }
    EXPECT_TRUE(answers[2]->isEmpty());
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST_F(QueryBatch, ARefusedSelectAndWhatTheLabNeverReachedAreUnanswered)
{
    ASSERT_TRUE(m_db.openMainConnection());
    const QStringList sqls = {
        u"select customername from customer where userid='studio1'"_s,
        u"select [P_-1] from CategoryUnitprice_1 where categoryUID=1"_s,
        u"select count(*) from customer"_s,
    };
    const auto answers = m_db.queryBatch(sqls, m_db.mainConnection());
    ASSERT_EQ(answers.size(), 3);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(texts(*answers[0]), alone(sqls[0]));
    EXPECT_FALSE(answers[1]);
    // a server that goes on after a refusal answers the rest; this one stops the batch there
    if (answers[2])
        EXPECT_EQ(texts(*answers[2]), alone(sqls[2]));
    // the connection serves on
    EXPECT_EQ(alone(sqls[2]).size(), 1);
}

TEST_F(QueryBatch, ProcedureCallsTogetherRunInOrderInFewRequests)
{
    int exchanges = 0;
    m_db.setExchangeRunner([&](const std::function<void()> &exchange) {
        ++exchanges;
        exchange();
    });
    ASSERT_TRUE(m_db.openMainConnection());
    DbConnection &c = m_db.mainConnection();
    const int auid = [&] {
        DbRecordset rs = m_db.openQuery(u"select max(AUID) from Acpt"_s, c);
        return rs.toInt(0);
    }();
    ASSERT_GT(auid, 0);
    const auto item = [](int i) { return u"묶음 '%1'"_s.arg(i); };
    const auto call = [&](int forOrder, int i) {
        DbCommand sub(u"AcptSubInsert_tmp"_s);
        sub.addInput(u"AUID"_s, DbType::Int, 0, forOrder)
            .addInput(u"OrderType"_s, DbType::VarChar, 50, u"출력"_s)
            .addInput(u"Item"_s, DbType::VarChar, 250, item(i))
            .addInput(u"Amount"_s, DbType::Int, 0, i * 10);
        return sub;
    };
    const auto stored = [&] {
        QList<QStringList> rows;
        DbRecordset rs = m_db.openQuery(
            u"select Item, Amount from AcptSub where AUID=%1 and Item like '묶음%%' order by UID"_s.arg(auid), c);
        for (const DbRow &row : rs.fetchAll())
            rows << QStringList{row.text(0), row.text(1)};
        return rows;
    };

    // 600 calls of 4 parameters: two requests under the limit of 2,000 parameters
    std::vector<DbCommand> calls;
    QList<QStringList> expected;
    for (int i = 0; i < 600; ++i) {
        calls.push_back(call(auid, i));
        expected << QStringList{item(i), QString::number(i * 10)};
    }
    exchanges = 0;
    m_db.callProceduresTogether(calls, c);
    EXPECT_EQ(exchanges, 2);
    EXPECT_EQ(stored(), expected);

    // a refused call (no such order) fails the whole; in a transaction nothing stays
    std::vector<DbCommand> refused;
    refused.push_back(call(auid, 1000));
    refused.push_back(call(-1, 1001));
    refused.push_back(call(auid, 1002));
    c.beginTransaction();
    try {
        m_db.callProceduresTogether(refused, c);
        ADD_FAILURE() << "a call for no order was taken";
    } catch (const DbError &error) {
        EXPECT_TRUE(error.description().contains(u"의 주문이 없습니다"_s)) << error.description().toStdString();
    }
    c.rollbackTransaction();
    EXPECT_EQ(stored(), expected);

    // a call with outputs cannot go with others: refused before anything is sent
    std::vector<DbCommand> withOutput;
    withOutput.push_back(call(auid, 2000));
    withOutput.emplace_back(u"maxSeqno"_s);
    withOutput.back().addInput(u"UserID"_s, DbType::VarChar, 20, u"3010018"_s).addOutput(u"maxseqno"_s, DbType::Char, 4);
    exchanges = 0;
    EXPECT_THROW(m_db.callProceduresTogether(withOutput, c), DbError);
    EXPECT_EQ(exchanges, 0);
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}
