#pragma once
// A stand-in lab with its web pages and partner databases for the order tracking tests: the
// database on port 10433 of a loopback address of its own (partner service A's connection
// string names that port), service B's named instance through the lab's SQL Server Browser,
// and Brisco and the thumbnail tree on the lab's web server.

#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"
#include "../support/RecordingPrompter.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"
#include "seed/DemoPartners.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace labtest {

// Network replies need an event loop: one application object for the whole test program.
inline void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tracking_tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

struct TrackingLab
{
    static constexpr auto ZentraPassword = "zentra-db1";
    static constexpr auto CorvelPassword = "corvel-db1";

    LabProcess *lab = nullptr;
    int webPort = 0;

    void start(const QString &now = QStringLiteral("2018-09-03 10:00:00"))
    {
        ensureCoreApplication();
        const QString probeHost = randomLoopbackHost();
        webPort = unusedPort(probeHost);
        startSuiteLab(lab, now,
                      {"--web-port", std::to_string(webPort), "--db-port", "10433", "--zentra-password", ZentraPassword,
                       "--corvel-password", CorvelPassword});
        if (!lab)
            return;
        // the web pages come up right after the database
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(lab->host, quint16(webPort));
            if (probe.waitForConnected(100))
                break;
            QThread::msleep(50);
        }
    }
    void stop() { stopSuiteLab(lab); }

    // The installation values of a client of this lab.
    void configure(AppSettings &settings) const
    {
        settings.mainConnectionString = lab->connectionString();
        settings.SMSIP = lab->host;
        settings.TMPIP = lab->host;
        settings.site.webPort = webPort;
        settings.site.briscoHost = lab->host + QStringLiteral(":") + QString::number(webPort);
        settings.site.briscoSiteCode = QString::fromLatin1(lab::seed::kBriscoSiteCode);
        settings.partnerAConnectionString =
            AppSettings::buildPartnerAConnectionString(lab->host, QString::fromLatin1(CorvelPassword));
        settings.partnerBConnectionString = AppSettings::buildPartnerBConnectionString(
            lab->host + QStringLiteral("\\ZENTRA"), QString::fromLatin1(ZentraPassword));
    }

    QString webBase() const { return QStringLiteral("http://%1:%2").arg(lab->host).arg(webPort); }
};

// Rows of a select on a connection opened for it alone.
inline QList<DbRow> selectRows(DbGateway &db, const QString &connectionString, const QString &sql)
{
    DbConnection connection;
    connection.open(connectionString);
    DbRecordset rs = db.openQuery(sql, connection);
    QList<DbRow> rows = rs.isOpen() ? rs.fetchAll() : QList<DbRow>();
    rs.close();
    return rows;
}

inline void executeOn(DbGateway &db, const QString &connectionString, const QString &sql)
{
    DbConnection connection;
    connection.open(connectionString);
    db.execute(connection, sql);
}

// The seeded order of studio1 with this client name.
inline qint32 orderNamed(DbGateway &db, const QString &connectionString, const QString &userMemo)
{
    const QList<DbRow> rows = selectRows(db, connectionString,
                                         QStringLiteral("select AUID from acpt where CustomerUID=7 and UserMemo=")
                                             + sqlQuote(userMemo));
    return rows.isEmpty() ? 0 : rows.first().toInt(0);
}

} // namespace labtest
