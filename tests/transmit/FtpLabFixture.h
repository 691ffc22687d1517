#pragma once
// The stand-in lab with its file server and web pages, shared by a suite, and a cFTP logged in
// for each test in a folder of the test's own.

#include "../integration/LabFixture.h"

#include "transmit/cFTP.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

namespace ftptest {

using namespace Qt::StringLiterals;

// Not ASCII on purpose: the account's password travels in code page 949 like every name.
inline const QString kPassword = u"열쇠 tray-42?"_s;

inline QByteArray randomBytes(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    return data;
}

class FtpLabTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s,
                               {"--web-port", "0", "--ftp-port", "0", "--ftp-password", kPassword.toStdString()});
        if (s_lab) {
            s_webPort = s_lab->serverPort("web");
            s_ftpPort = s_lab->serverPort("ftp");
        }
    }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }

protected:
    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        ASSERT_GT(s_ftpPort, 0);
        ASSERT_TRUE(m_local.isValid());
        ftp = std::make_unique<cFTP>(stop);
        ftp->SetModePassive();
        ftp->SetTransferBinary();
        ASSERT_TRUE(connect(*ftp)) << ftp->GetLastErrorMessage().toStdString();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = u"/"_s + QString::fromLatin1(info->test_suite_name()) + u'_' + QString::fromLatin1(info->name());
        folder.replace(u'/', u'_').replace(0, 1, u"/"_s);
        ftp->CreateMultDirectory(folder);
        ASSERT_EQ(ftp->GetFTPDirectory(), folder);
    }

    bool connect(cFTP &client, const QString &password = kPassword) const
    {
        return client.OpenConnection(s_lab->host, QString::number(s_ftpPort), u"quillaro_client"_s, password);
    }

    // A local file of `size` random bytes; its content is returned.
    QByteArray makeLocal(const QString &name, qint64 size) const
    {
        const QByteArray data = randomBytes(size);
        QFile f(localPath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != size)
            ADD_FAILURE() << "cannot write " << name.toStdString();
        return data;
    }
    QString localPath(const QString &name) const { return m_local.filePath(name); }

    // What the lab holds at a server path, read from its folder.
    static QByteArray onServer(const QString &serverPath)
    {
        QFile f(s_lab->rootPath() + u"/ftp"_s + serverPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The file at a server path as the lab's web pages serve it (the upload tree under
    // /tmp_client), asked for with the path's UTF-8 or code page 949 bytes percent-encoded.
    static QByteArray overWeb(const QByteArray &encodedPath, int *status = nullptr)
    {
        httplib::Client web(s_lab->host.toStdString(), s_webPort);
        web.set_url_encode(false);
        const auto reply = web.Get(("/tmp_client" + encodedPath.toPercentEncoding("/")).toStdString());
        if (status)
            *status = reply ? reply->status : 0;
        return reply && reply->status == 200 ? QByteArray::fromStdString(reply->body) : QByteArray();
    }

    static inline labtest::LabProcess *s_lab = nullptr;
    static inline int s_webPort = 0;
    static inline int s_ftpPort = 0;

    std::atomic<bool> stop{false};
    std::unique_ptr<cFTP> ftp;
    QString folder;   // this test's folder on the server, also the working directory at start

private:
    QTemporaryDir m_local;
};

}  // namespace ftptest
