#pragma once
// The stand-in lab with its file server, shared by a suite, a gateway to its database, the demo
// studio logged in, and a download folder of each test's own. The runs report through queued
// signals, so the suite has a core application and waits in its event loop.

#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"
#include "../support/RecordingPrompter.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "download/DownloadRun.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace downloadtest {

using namespace Qt::StringLiterals;

inline const QString kPassword = u"내려받기 key-7"_s;

class CoreApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "download_tests";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
};

[[maybe_unused]] inline const auto *const coreApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

// Runs the event loop until `signal` of `sender` fires (at most a minute).
template<typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal)
{
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

class DownloadLabTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s,
                               {"--ftp-port", "0", "--ftp-password", kPassword.toStdString()});
        if (s_lab)
            s_ftpPort = s_lab->serverPort("ftp");
    }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }

protected:
    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        ASSERT_GT(s_ftpPort, 0);
        ASSERT_TRUE(m_local.isValid());
        settings.mainConnectionString = s_lab->connectionString();
        labtest::useStudio1(user);
        user.customerName = u"햇살사진관"_s;
        user.ftpDownloadRoot = u"/"_s;
        account.server = s_lab->host;
        account.port = QString::number(s_ftpPort);
        account.password = kPassword;
    }

    QString downFolder() const { return m_local.path(); }

    // What the lab holds at a server path, read from its folder.
    static QByteArray onServer(const QString &serverPath)
    {
        QFile f(s_lab->rootPath() + u"/ftp"_s + serverPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString serverPath(const QString &serverPath) { return s_lab->rootPath() + u"/ftp"_s + serverPath; }

    static QByteArray local(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every file below the download folder, relative to it.
    QStringList localFiles() const
    {
        QStringList files;
        QDirIterator it(downFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(downFolder().size() + 1);
        files.sort();
        return files;
    }

    QString scalar(const QString &sql)
    {
        if (!db.openMainConnection())
            return u"<no connection>"_s;
        DbRecordset rs = db.openQuery(sql, db.mainConnection());
        const QString value = rs.eof() ? QString() : rs.text(0);
        rs.close();
        db.closeConnection();
        return value;
    }
    void execute(const QString &sql)
    {
        ASSERT_TRUE(db.openMainConnection());
        db.execute(db.mainConnection(), sql);
        db.closeConnection();
    }

    static inline labtest::LabProcess *s_lab = nullptr;
    static inline int s_ftpPort = 0;

    AppSettings settings;
    RecordingPrompter prompter;
    DbGateway db{settings, prompter};
    UserContext user;
    FtpAccount account;

private:
    QTemporaryDir m_local;
};

}  // namespace downloadtest
