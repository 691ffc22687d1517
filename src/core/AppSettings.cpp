/*
 * Reads the configuration and installation-value INI files beside the program, builds the database
 * connection strings from them and reports what is missing. load fills the site values first, then
 * the server entries, and builds connection strings only when a database server is configured;
 * useDatabaseServer can later replace the server and rebuild them. Each rebuild also records which
 * site value each connection string lacked, so missingValueFor can turn a string back into the
 * message naming that value. Values placed in connection strings pass through odbcValue, and the
 * temporary folder is derived separately from the system path.
 */
#include "core/AppSettings.h"

#include "core/IniFile.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

SiteValues SiteValues::load(const QString &path)
{
    const IniFile ini(path);
    SiteValues v;
    v.databasePassword = ini.value(u"Database"_s, u"Password"_s);
    // A port outside 1–65535, absent or unreadable, leaves the default 9001 in place.
    if (const int port = ini.value(u"FTP"_s, u"Port"_s).toInt(); port > 0 && port < 65536)
        v.ftpPort = port;
    v.ftpPassword = ini.value(u"FTP"_s, u"Password"_s);
    v.partnerADbHost = ini.value(u"PartnerA"_s, u"DbHost"_s);
    v.partnerADbPassword = ini.value(u"PartnerA"_s, u"DbPassword"_s);
    v.partnerAOrderHost = ini.value(u"PartnerA"_s, u"OrderHost"_s);
    v.partnerAWebPassword = ini.value(u"PartnerA"_s, u"WebPassword"_s);
    v.partnerBDbHost = ini.value(u"PartnerB"_s, u"DbHost"_s);
    v.partnerBDbPassword = ini.value(u"PartnerB"_s, u"DbPassword"_s);
    v.partnerBOrderHost = ini.value(u"PartnerB"_s, u"OrderHost"_s);
    v.partnerBSiteId = ini.value(u"PartnerB"_s, u"SiteId"_s);
    v.partnerBWebPassword = ini.value(u"PartnerB"_s, u"WebPassword"_s);
    v.briscoHost = ini.value(u"Brisco"_s, u"Host"_s);
    v.briscoSiteCode = ini.value(u"Brisco"_s, u"SiteCode"_s);
    v.uploadBaseUrl = ini.value(u"Web"_s, u"UploadBaseUrl"_s);
    bool ok = false;
    const int port = ini.value(u"Web"_s, u"Port"_s).toInt(&ok);
    v.webPort = ok && port > 0 && port < 65536 ? port : DefaultWebPort;
    v.administratorContact = ini.value(u"Contact"_s, u"Administrator"_s);
    return v;
}

AppSettings AppSettings::load(const QString &programDir)
{
    AppSettings s;
    s.iniPath = QDir(programDir).filePath(QString::fromUtf16(ConfigFileName));
    s.sitePath = QDir(programDir).filePath(QString::fromUtf16(SiteFileName));
    s.site = SiteValues::load(s.sitePath);
    const IniFile ini(s.iniPath);
    s.TMPIP = ini.value(u"SERVER"_s, u"TMPIP"_s);
    s.SMSIP = ini.value(u"SERVER"_s, u"SMSIP"_s);
    // Without a database server, SMSPORT is not read and every connection string stays empty until
    // useDatabaseServer supplies a server.
    if (!s.SMSIP.isEmpty()) {
        s.SMSPORT = ini.value(u"SERVER"_s, u"SMSPORT"_s);
        s.rebuildConnectionStrings();
    }
    return s;
}

QString AppSettings::readIniValue(const QString &section, const QString &key) const
{
    // Opens and reads the file on each call; nothing is cached.
    return IniFile(iniPath).value(section, key);
}

void AppSettings::rebuildConnectionStrings()
{
    mainConnectionString = buildMainConnectionString(SMSIP, SMSPORT, site.databasePassword);
    partnerAConnectionString = buildPartnerAConnectionString(site.partnerADbHost, site.partnerADbPassword);
    partnerBConnectionString = buildPartnerBConnectionString(site.partnerBDbHost, site.partnerBDbPassword);
    m_mainMissing = site.databasePassword.isEmpty() ? u"Database/Password"_s : QString();
    // A missing host is reported before a missing password, so with both empty the message names
    // DbHost.
    const auto partner = [](const QString &section, const QString &host, const QString &password) {
        if (host.isEmpty())
            return section + u"/DbHost"_s;
        return password.isEmpty() ? section + u"/DbPassword"_s : QString();
    };
    m_partnerAMissing = partner(u"PartnerA"_s, site.partnerADbHost, site.partnerADbPassword);
    m_partnerBMissing = partner(u"PartnerB"_s, site.partnerBDbHost, site.partnerBDbPassword);
}

QString AppSettings::missingValueMessage(const QString &section, const QString &key) const
{
    const QString file = sitePath.isEmpty() ? QString::fromUtf16(SiteFileName) : sitePath;
    return QString::fromUtf16(MissingValueText).arg(file, section, key);
}

QString AppSettings::missingValueFor(const QString &connectionString) const
{
    QString missing;
    // Main is compared first, so strings that happen to be equal (all empty, say) take the main
    // marker.
    if (connectionString == mainConnectionString)
        missing = m_mainMissing;
    else if (connectionString == partnerAConnectionString)
        missing = m_partnerAMissing;
    else if (connectionString == partnerBConnectionString)
        missing = m_partnerBMissing;
    if (missing.isEmpty())
        return {};
    // A marker such as "PartnerA/DbHost" splits into section "PartnerA" and key "DbHost".
    const qsizetype slash = missing.indexOf(u'/');
    return missingValueMessage(missing.left(slash), missing.mid(slash + 1));
}

bool AppSettings::useDatabaseServer(const QString &typed)
{
    // host names and addresses only: nothing that could add keys to the connection string
    static const QRegularExpression form(u"^([A-Za-z0-9._\\-\\\\]+|\\[[0-9A-Fa-f:.]+\\])(?:\\s*,\\s*([0-9]{1,5}))?$"_s);
    const QRegularExpressionMatch m = form.match(typed.trimmed());
    if (!m.hasMatch())
        return false;
    const QString port = m.captured(2);
    // The pattern admits up to five digits, so values like 0 or 70000 are rejected here; the
    // trimmed text "db1 , 1500" yields host "db1" and port "1500".
    if (!port.isEmpty() && (port.toInt() < 1 || port.toInt() > 65535))
        return false;
    SMSIP = m.captured(1);
    // Without a typed port, the previous SMSPORT stays.
    if (!port.isEmpty())
        SMSPORT = port;
    rebuildConnectionStrings();
    return true;
}

QString AppSettings::webBaseUrl() const
{
    if (site.webPort == SiteValues::DefaultWebPort)
        return u"http://"_s + SMSIP;
    return u"http://"_s + SMSIP + u':' + QString::number(site.webPort);
}

// A connection-string value as it is, or in braces when it holds characters that would
// otherwise end it or start another key (a password with ";" stays one password).
static QString odbcValue(const QString &value)
{
    static const QRegularExpression special(u"[;{}=]|^\\s|\\s$"_s);
    if (!value.contains(special))
        return value;
    QString escaped = value;
    // Closing braces are doubled inside the braces, so "a;b}" becomes "{a;b}}}".
    escaped.replace(u'}', u"}}"_s);
    return u'{' + escaped + u'}';
}

QString AppSettings::buildMainConnectionString(const QString &host, const QString &port, const QString &password)
{
    // An empty port falls back to 10433; host and port are joined with a comma.
    return u"Driver={SQL Server};Server="_s + odbcValue(host) + u','
        + (port.isEmpty() ? QString::fromUtf16(DefaultDatabasePort) : odbcValue(port))
        + u";Database=quillaro;UID=quillaro;PWD="_s + odbcValue(password) + u';';
}

QString AppSettings::buildPartnerAConnectionString(const QString &host, const QString &password)
{
    return u"Driver={SQL Server};Server="_s + odbcValue(host) + u",10433;Database=Corvel;UID=Corvel;PWD="_s
        + odbcValue(password) + u';';
}

QString AppSettings::buildPartnerBConnectionString(const QString &host, const QString &password)
{
    return u"Driver={SQL Server};Server="_s + odbcValue(host) + u";Database=Zentra;UID=Zentra;PWD="_s
        + odbcValue(password) + u';';
}

QString AppSettings::tempFolderFrom(const QString &systemTempPath)
{
    QString path = systemTempPath;
    // Stops at one character so that a bare root separator survives.
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    // the last folder named "temp" (any case) on the path, as a whole folder name
    static const QRegularExpression tempFolder(u"[/\\\\]temp(?=[/\\\\]|$)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    qsizetype cut = -1;
    for (auto it = tempFolder.globalMatch(path); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Keeps the end of the last match: "C:\A\Temp\3\" is trimmed to "C:\A\Temp\3" and then cut
        // to "C:\A\Temp".
        cut = m.capturedEnd();
    }
    // Without a "temp" folder, the path is returned with only its trailing separators removed.
    if (cut >= 0)
        path.truncate(cut);
    return path;
}

void AppSettings::computeTempFolder()
{
    tempFolder = tempFolderFrom(QDir::tempPath());
}
