// Selects sent together in one batch through the real driver: each answer is the one its select
// gets on its own, and a select the lab refuses (or never reaches) is left unanswered.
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
