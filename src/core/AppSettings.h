#pragma once

#include <QString>

// Installation values from "quillaro-site.ini" beside the program. Never shown, never logged.
// A value the lab's program used to have built in is the default of its setting.
struct SiteValues
{
    static constexpr auto DefaultDatabasePassword = u"quillaro-db";
    static constexpr auto DefaultPartnerAWebPassword = u"hjkt2461";
    static constexpr auto DefaultPartnerBWebPassword = u"7093";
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

    // Reads both files from programDir; missing files read as empty (defaults for site values).
    static AppSettings load(const QString &programDir);

    QString iniPath;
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
};
