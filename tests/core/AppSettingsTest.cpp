// Configuration file, installation values, connection strings, database server choice and
// the temporary folder.
#include "core/AppSettings.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A failed ASSERT here returns only from this helper. The calling test keeps running and fails
// later on the missing content.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// An empty port puts the default 10433 after the host's comma, while a given port replaces it.
TEST(ConnectionString, MainStringFromHostAndPort)
{
    struct Case {
        QString host, port, expected;
    } cases[] = {
        {u"10.1.2.3"_s, u""_s,
         u"Driver={SQL Server};Server=10.1.2.3,10433;Database=quillaro;UID=quillaro;PWD=quillaro-db;"_s},
        {u"db.lab"_s, u"1433"_s,
         u"Driver={SQL Server};Server=db.lab,1433;Database=quillaro;UID=quillaro;PWD=quillaro-db;"_s},
    };
    // The host is streamed with each failure so a failing case names itself.
    for (const Case &c : cases)
        EXPECT_EQ(AppSettings::buildMainConnectionString(c.host, c.port, u"quillaro-db"_s), c.expected) << c.host.toStdString();
    // a password that would end the value goes in braces and stays one password
    EXPECT_EQ(AppSettings::buildMainConnectionString(u"h"_s, {}, u"pa;ss"_s),
              u"Driver={SQL Server};Server=h,10433;Database=quillaro;UID=quillaro;PWD={pa;ss};"_s);
}

// Partner A gets the same default port as the main string, while partner B's string names the host
// with no port.
TEST(ConnectionString, PartnerStrings)
{
    EXPECT_EQ(AppSettings::buildPartnerAConnectionString(u"a.host"_s, u"pw12345678"_s),
              u"Driver={SQL Server};Server=a.host,10433;Database=Corvel;UID=Corvel;PWD=pw12345678;"_s);
    EXPECT_EQ(AppSettings::buildPartnerBConnectionString(u"b.host"_s, u"pw87654321"_s),
              u"Driver={SQL Server};Server=b.host;Database=Zentra;UID=Zentra;PWD=pw87654321;"_s);
}

// The configuration file starts with a byte order mark and uses CRLF line ends. It has a comment,
// a same-named key in another section, a lowercase [server] section, spaces around a key and
// value, a quoted value and a repeated key.
TEST(AppSettingsLoad, ReadsServerSectionAndSiteValues)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"quillarocfg.ini"_s),
              "\xEF\xBB\xBF; lab configuration\r\n[Other]\r\nSMSIP=wrong\r\n[server]\r\n tmpip = 10.0.0.7 \r\n"
              "SMSIP=\"10.0.0.8\"\r\nSMSPORT=1433\r\nIP=typed-before\r\nSMSIP=second-entry-ignored\r\n");
    writeFile(dir.filePath(u"quillaro-site.ini"_s),
              "[Database]\nPassword=s3cret-db-pw\n[Web]\nPort=8080\nUploadBaseUrl=http://web.lab/tmp_client\n"
              "[PartnerA]\nDbHost=corvel.db\nDbPassword=corvelpass\n[PartnerB]\nDbHost=zentra.db\nDbPassword=zentrapass\n"
              "SiteId=1234567\n[Contact]\nAdministrator=02-555-0000\n");

    const AppSettings s = AppSettings::load(dir.path());
    EXPECT_EQ(s.iniPath, dir.filePath(u"quillarocfg.ini"_s));
    // The key is matched without regard to case, and the spaces around both key and value are
    // dropped.
    EXPECT_EQ(s.TMPIP, u"10.0.0.7"_s);
    // The quotes are removed. The first SMSIP in the section wins over the later one and over the
    // one in [Other].
    EXPECT_EQ(s.SMSIP, u"10.0.0.8"_s);
    EXPECT_EQ(s.SMSPORT, u"1433"_s);
    EXPECT_EQ(s.readIniValue(u"SERVER"_s, u"IP"_s), u"typed-before"_s);
    // The main string takes its host and port from SMSIP and SMSPORT and its password from the
    // site file's [Database] section.
    EXPECT_EQ(s.mainConnectionString,
              u"Driver={SQL Server};Server=10.0.0.8,1433;Database=quillaro;UID=quillaro;PWD=s3cret-db-pw;"_s);
    EXPECT_EQ(s.partnerAConnectionString,
              u"Driver={SQL Server};Server=corvel.db,10433;Database=Corvel;UID=Corvel;PWD=corvelpass;"_s);
    EXPECT_EQ(s.partnerBConnectionString,
              u"Driver={SQL Server};Server=zentra.db;Database=Zentra;UID=Zentra;PWD=zentrapass;"_s);
    EXPECT_EQ(s.site.webPort, 8080);
    EXPECT_EQ(s.site.partnerBSiteId, u"1234567"_s);
    EXPECT_EQ(s.site.administratorContact, u"02-555-0000"_s);
    EXPECT_TRUE(s.site.ftpPassword.isEmpty());  // not in the file: no password is built in
    // The web base URL pairs the SMSIP host with the site file's web port; UploadBaseUrl plays no
    // part in it.
    EXPECT_EQ(s.webBaseUrl(), u"http://10.0.0.8:8080"_s);
    EXPECT_TRUE(s.missingValueFor(s.mainConnectionString).isEmpty());
    EXPECT_TRUE(s.missingValueFor(s.partnerAConnectionString).isEmpty());

    // Without an [FTP] section the port is 9001. The rewritten file is read only when load is
    // called again.
    EXPECT_EQ(s.site.ftpPort, 9001);
    writeFile(dir.filePath(u"quillaro-site.ini"_s), "[FTP]\nPassword=k7 Ub-2?\nPort=2121\n");
    EXPECT_EQ(AppSettings::load(dir.path()).site.ftpPort, 2121);
}

TEST(AppSettingsLoad, MissingFilesReadAsEmptyAndNoPasswordIsBuiltIn)
{
    QTemporaryDir dir;
    const AppSettings s = AppSettings::load(dir.path());
    EXPECT_TRUE(s.TMPIP.isEmpty());
    EXPECT_TRUE(s.SMSIP.isEmpty());
    EXPECT_TRUE(s.SMSPORT.isEmpty());
    EXPECT_TRUE(s.mainConnectionString.isEmpty());  // no server: nothing is tried
    EXPECT_TRUE(s.readIniValue(u"SERVER"_s, u"IP"_s).isEmpty());
    // With no site file the web port falls back to 80.
    EXPECT_EQ(s.site.webPort, 80);
    for (const QString &secret : {s.site.databasePassword, s.site.ftpPassword, s.site.partnerADbPassword,
                                  s.site.partnerAWebPassword, s.site.partnerBDbPassword, s.site.partnerBWebPassword})
        EXPECT_TRUE(secret.isEmpty());
}

// missingValueFor maps a built connection string to a message naming the site file, the section
// and the key that is absent. Main lacks [Database] Password, partner A lacks DbPassword, and
// partner B lacks DbHost.
TEST(AppSettingsLoad, AMissingPasswordIsNamedWithItsFileAndKey)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"quillarocfg.ini"_s), "[SERVER]\nSMSIP=10.0.0.8\n");
    writeFile(dir.filePath(u"quillaro-site.ini"_s), "[PartnerA]\nDbHost=corvel.db\n[Web]\nPort=8080\n");
    const AppSettings s = AppSettings::load(dir.path());
    const QString file = dir.filePath(u"quillaro-site.ini"_s);
    EXPECT_EQ(s.missingValueFor(s.mainConnectionString),
              u"설치 정보 파일 "_s + file + u"에 [Database] 항목의 Password 값이 없습니다.\n\n관리자에게 문의 하세요."_s);
    EXPECT_TRUE(s.missingValueFor(s.partnerAConnectionString).contains(u"[PartnerA] 항목의 DbPassword"_s));
    EXPECT_TRUE(s.missingValueFor(s.partnerBConnectionString).contains(u"[PartnerB] 항목의 DbHost"_s));
    EXPECT_EQ(s.missingValueMessage(u"FTP"_s, u"Password"_s),
              u"설치 정보 파일 "_s + file + u"에 [FTP] 항목의 Password 값이 없습니다.\n\n관리자에게 문의 하세요."_s);
    // A string not built from these settings gets an empty message.
    EXPECT_TRUE(s.missingValueFor(u"Driver={SQL Server};Server=other;"_s).isEmpty());
}

TEST(IniFile, ValueIsCutAtNulAndAt1023Characters)
{
    const QString longValue(2000, u'x');
    // The value stops at the embedded NUL and is cut to 1023 characters, and an absent key gives a
    // null QString.
    const IniFile ini = IniFile::fromText(u"[SERVER]\nTMPIP=abc\0def\nSMSIP="_s + longValue + u'\n');
    EXPECT_EQ(ini.value(u"SERVER"_s, u"TMPIP"_s), u"abc"_s);
    EXPECT_EQ(ini.value(u"SERVER"_s, u"SMSIP"_s).size(), 1023);
    EXPECT_EQ(ini.value(u"SERVER"_s, u"MISSING"_s), QString());
}

TEST(DatabaseServerChoice, TypedServerReplacesHostForTheRun)
{
    AppSettings s;
    s.SMSIP = u"old.host"_s;
    s.SMSPORT = u"2000"_s;
    s.site.databasePassword = u"pw"_s;

    // A bare host keeps the stored port, and the connection string is rebuilt with the stored
    // password.
    ASSERT_TRUE(s.useDatabaseServer(u"new.host"_s));
    EXPECT_EQ(s.SMSIP, u"new.host"_s);
    EXPECT_EQ(s.mainConnectionString, u"Driver={SQL Server};Server=new.host,2000;Database=quillaro;UID=quillaro;PWD=pw;"_s);

    // Surrounding spaces are trimmed and "host, port" is split at the comma, replacing both the
    // host and the port.
    ASSERT_TRUE(s.useDatabaseServer(u" 127.0.0.5, 1433 "_s));
    EXPECT_EQ(s.SMSIP, u"127.0.0.5"_s);
    EXPECT_EQ(s.SMSPORT, u"1433"_s);
    EXPECT_EQ(s.mainConnectionString, u"Driver={SQL Server};Server=127.0.0.5,1433;Database=quillaro;UID=quillaro;PWD=pw;"_s);

    // nothing that could smuggle keys into the connection string, no impossible ports
    for (const QString &bad : {u""_s, u"host;PWD=x"_s, u"host,99999"_s, u"a b"_s, u"{SQL Server}"_s, u"host,1;x=y"_s}) {
        EXPECT_FALSE(s.useDatabaseServer(bad)) << bad.toStdString();
        EXPECT_EQ(s.SMSIP, u"127.0.0.5"_s);
    }
}

// The path is cut after its last component named temp, whatever the case, with both separators
// accepted. A trailing separator is dropped, and /var/temp/a/temp/b keeps the inner temp.
TEST(TempFolder, CutBackToTheTempFolder)
{
    struct Case {
        QString systemPath, expected;
    } cases[] = {
        {uR"(C:\Users\k\AppData\Local\Temp\)"_s, uR"(C:\Users\k\AppData\Local\Temp)"_s},
        {uR"(C:\Users\k\AppData\Local\Temp\3\)"_s, uR"(C:\Users\k\AppData\Local\Temp)"_s},
        {u"/tmp"_s, u"/tmp"_s},
        {u"/tmp/"_s, u"/tmp"_s},
        {u"/home/k/TEMP/12/"_s, u"/home/k/TEMP"_s},
        {u"/var/temp/a/temp/b"_s, u"/var/temp/a/temp"_s},
        // no folder named temp: the path as given; a name merely starting with temp is not cut
        {u"/run/user/1000/scratch/"_s, u"/run/user/1000/scratch"_s},
        {u"/data/temporary/x"_s, u"/data/temporary/x"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppSettings::tempFolderFrom(c.systemPath), c.expected) << c.systemPath.toStdString();
}
