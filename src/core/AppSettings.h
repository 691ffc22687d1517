#pragma once

#include <QString>

// Installation values from "quillaro-site.ini" beside the program. Never shown, never logged.
// No secret has a value in the program: a password the file lacks stays empty, and whoever
// needs it shows AppSettings::missingValueMessage instead of trying. Other values keep the old
// program's value as their default.
struct SiteValues
{
    static constexpr int DefaultWebPort = 80;
    static constexpr int DefaultFtpPort = 9001;

    QString databasePassword;     // [Database] Password
    QString ftpPassword;          // [FTP] Password (account quillaro_client); empty when not installed
    int ftpPort = DefaultFtpPort; // [FTP] Port: the lab's file server on TMPIP
    // partner production service A (Corvel, ink-jet)
    QString partnerADbHost;       // [PartnerA] DbHost
    QString partnerADbPassword;   // [PartnerA] DbPassword
    QString partnerAOrderHost;    // [PartnerA] OrderHost: the partner's web order server
    QString partnerAWebPassword;  // [PartnerA] WebPassword
    // partner production service B (Zentra, silver halide)
    QString partnerBDbHost;       // [PartnerB] DbHost
    QString partnerBDbPassword;   // [PartnerB] DbPassword
    QString partnerBOrderHost;    // [PartnerB] OrderHost
    QString partnerBSiteId;       // [PartnerB] SiteId: the site number service B gave the lab
    QString partnerBWebPassword;  // [PartnerB] WebPassword
    // the external print partner (Brisco)
    QString briscoHost;           // [Brisco] Host: order request, status and cancel services
    QString briscoSiteCode;       // [Brisco] SiteCode
    // the lab
    QString uploadBaseUrl;        // [Web] UploadBaseUrl: the upload tree as published on the lab's web server
    int webPort = DefaultWebPort; // [Web] Port: port of the lab's web pages on SMSIP
    QString administratorContact; // [Contact] Administrator: the administrator's telephone number

    static SiteValues load(const QString &path);
};

// The values every part of the program takes from the configuration: the configuration file
// "quillarocfg.ini" ([SERVER] TMPIP, SMSIP, SMSPORT, IP), the installation values and the
// connection strings built from them. Filled once at start; only the database-connection
// dialog changes the database server for the run.
class AppSettings
{
public:
    static constexpr auto ConfigFileName = u"quillarocfg.ini";
    static constexpr auto SiteFileName = u"quillaro-site.ini";
    static constexpr auto DefaultDatabasePort = u"10433";
    // The text shown when the installation values lack one that is needed.
    static constexpr auto MissingValueText = u"설치 정보 파일 %1에 [%2] 항목의 %3 값이 없습니다.\n\n관리자에게 문의 하세요.";

    // Reads both files from programDir; missing files read as empty (defaults for site values).
    static AppSettings load(const QString &programDir);

    QString iniPath;
    QString sitePath;  // the installation values' file
    QString TMPIP;    // file server: FTP and the host of thumbnail addresses
    QString SMSIP;    // database server, also the host of the lab's web pages
    QString SMSPORT;  // database port; empty means 10433
    QString mainConnectionString;
    QString partnerAConnectionString;
    QString partnerBConnectionString;
    QString tempFolder;  // no trailing separator; set by the main window's load
    SiteValues site;

    // A value of the configuration file at iniPath.
    QString readIniValue(const QString &section, const QString &key) const;

    // The database server typed in the database-connection dialog ("host" or "host,port")
    // replaces SMSIP (and SMSPORT when a port is given) for this run and rebuilds the main
    // connection string. False, changing nothing, for text that is not a host name or address.
    bool useDatabaseServer(const QString &typed);

    // "http://" + SMSIP, with ":port" when the web port is not 80.
    QString webBaseUrl() const;

    // The message for an installation value the site file lacks, naming the file and the key.
    QString missingValueMessage(const QString &section, const QString &key) const;
    // For the main or a partner connection string built from site values that were missing:
    // the message to show instead of trying to connect. Empty when nothing is missing.
    QString missingValueFor(const QString &connectionString) const;

    static QString buildMainConnectionString(const QString &host, const QString &port, const QString &password);
    static QString buildPartnerAConnectionString(const QString &host, const QString &password);
    static QString buildPartnerBConnectionString(const QString &host, const QString &password);
    // The temporary folder from the system's temporary path: a numbered folder below a "temp"
    // folder is cut back to that folder; without one the path itself, in both cases without
    // trailing separator. Both "/" and "\" separate folders.
    static QString tempFolderFrom(const QString &systemTempPath);
    // tempFolder from the system's temporary path.
    void computeTempFolder();

private:
    void rebuildConnectionStrings();
    // what each connection string built from the site values lacks ("section/key"), if anything
    QString m_mainMissing, m_partnerAMissing, m_partnerBMissing;
};
