// quillaro-lab serve: runs the stand-in lab's servers until SIGTERM or SIGINT.
#include "engine/Engine.h"
#include "ftp/FtpServer.h"
#include "seed/DemoFiles.h"
#include "tds/BrowserServer.h"
#include "tds/TdsServer.h"
#include "web/WebServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <pthread.h>
#include <string>

namespace {

// Database TCP port used when --db-port is not given.
constexpr uint16_t kDefaultDbPort = 10433;
constexpr const char *kDefaultDbPassword = "quillaro-db";   // the demo lab's; override by option or environment
constexpr const char *kPasswordVariable = "QUILLARO_LAB_DB_PASSWORD";
// The FTP account's password has no built-in value: the installation (the demo, a test) chooses it.
constexpr const char *kFtpPasswordVariable = "QUILLARO_LAB_FTP_PASSWORD";

// The partner production services' databases on the same server, each with its own account.
// Their passwords have no built-in value either: the installation chooses them.
struct PartnerDatabase {
    const char *name;
    const char *option;
    const char *variable;
};
// Entry i pairs with partnerPasswords[i] and partnerEngines[i] by index, and parseOptions tells
// the two apart by option text, so adding an entry means resizing those arrays and the loops that
// count to 2.
constexpr PartnerDatabase kPartners[] = {
    {"Zentra", "--zentra-password", "QUILLARO_LAB_ZENTRA_PASSWORD"},
    {"Corvel", "--corvel-password", "QUILLARO_LAB_CORVEL_PASSWORD"},
};
// Service B's connection string names no port: its database is the named instance "ZENTRA",
// which the SQL Server Browser stand-in resolves to the database port.
constexpr const char *kPartnerBInstance = "ZENTRA";

// Filled by parseOptions; the optional ports start their servers only when present.
struct ServeOptions {
    std::string root;
    std::string host = "127.0.0.1";
    uint16_t dbPort = kDefaultDbPort;
    std::string dbPassword;
    std::string ftpPassword;
    std::string partnerPasswords[2];   // empty: that partner's database is not offered
    // 0 means the instance-lookup server is not started.
    uint16_t browserPort = lab::BrowserServer::kDefaultPort;
    std::string now;                  // frozen lab clock, empty = real time
    std::optional<uint16_t> webPort;
    std::optional<uint16_t> ftpPort;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: quillaro-lab serve --root DIR [--host H] [--db-port P] [--db-password S]\n"
                 "                          [--now 'yyyy-mm-dd hh:mi:ss'] [--web-port P]\n"
                 "                          [--ftp-port P [--ftp-password S]]\n"
                 "                          [--zentra-password S] [--corvel-password S] [--browser-port P]\n"
                 "The database password may also come from %s, the FTP password (required\n"
                 "with --ftp-port) from %s, the partner databases' passwords from %s and %s\n"
                 "(a partner database without one is not offered). --browser-port 0 leaves the\n"
                 "SQL Server Browser (UDP, default 1434) off.\n",
                 kPasswordVariable, kFtpPasswordVariable, kPartners[0].variable, kPartners[1].variable);
}

// Parses a whole decimal port: "8080" gives 8080, while "", "80x" (end not at the terminator),
// "-1" and "70000" fail. 0 is accepted and passed on as is.
bool parsePort(const std::string &text, uint16_t *port)
{
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v > 65535)
        return false;
    *port = uint16_t(v);
    return true;
}

// Checks shape only: each d must be a digit and every other character must match exactly, so
// "9999-99-99 99:99:99" passes, while an 18-character string or one using slashes fails.
bool isTimestamp(const std::string &s)
{
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    if (s.size() != sizeof pattern - 1)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (pattern[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != pattern[i])
            return false;
    return true;
}

// false (after printing why) when the command line is wrong
bool parseOptions(int argc, char **argv, ServeOptions *o)
{
    std::optional<std::string> password;
    std::optional<std::string> ftpPassword;
    std::optional<std::string> partnerPasswords[2];
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Only a "--name=value" argument is split, at its first '='; the value may itself contain
        // '='.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        } else if (i + 1 < argc) {
            value = argv[i + 1];
        }
        // Fails only when a value is needed but the argument list has ended.
        auto take = [&]() -> bool {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    std::fprintf(stderr, "quillaro-lab: %s needs a value\n", arg.c_str());
                    return false;
                }
                ++i;
            }
            return true;
        };
        uint16_t port = 0;
        if (arg == "--root") {
            if (!take())
                return false;
            o->root = value;
        } else if (arg == "--host") {
            if (!take())
                return false;
            o->host = value;
        } else if (arg == "--db-password") {
            if (!take())
                return false;
            password = value;
        } else if (arg == "--ftp-password") {
            if (!take())
                return false;
            ftpPassword = value;
        } else if (arg == kPartners[0].option || arg == kPartners[1].option) {
            if (!take())
                return false;
            // Picks the partner slot by which option text matched.
            partnerPasswords[arg == kPartners[0].option ? 0 : 1] = value;
        } else if (arg == "--browser-port") {
            if (!take())
                return false;
            if (!parsePort(value, &o->browserPort)) {
                std::fprintf(stderr, "quillaro-lab: bad port for %s: %s\n", arg.c_str(), value.c_str());
                return false;
            }
        } else if (arg == "--now") {
            if (!take())
                return false;
            if (!isTimestamp(value)) {
                std::fprintf(stderr, "quillaro-lab: --now wants 'yyyy-mm-dd hh:mi:ss'\n");
                return false;
            }
            o->now = value;
        } else if (arg == "--db-port" || arg == "--web-port" || arg == "--ftp-port") {
            if (!take())
                return false;
            if (!parsePort(value, &port)) {
                std::fprintf(stderr, "quillaro-lab: bad port for %s: %s\n", arg.c_str(), value.c_str());
                return false;
            }
            if (arg == "--db-port")
                o->dbPort = port;
            else if (arg == "--web-port")
                o->webPort = port;
            else
                o->ftpPort = port;
        } else {
            std::fprintf(stderr, "quillaro-lab: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    if (o->root.empty()) {
        std::fprintf(stderr, "quillaro-lab: --root is required\n");
        return false;
    }
    // Precedence is the option, then a non-empty environment variable, then the built-in default,
    // so the main database always gets a password.
    if (password)
        o->dbPassword = *password;
    else if (const char *env = std::getenv(kPasswordVariable); env && *env)
        o->dbPassword = env;
    else
        o->dbPassword = kDefaultDbPassword;
    // Same precedence without a default: a partner with neither the option nor a non-empty
    // variable keeps an empty password and is not offered.
    for (int i = 0; i < 2; ++i) {
        if (partnerPasswords[i])
            o->partnerPasswords[i] = *partnerPasswords[i];
        else if (const char *env = std::getenv(kPartners[i].variable); env && *env)
            o->partnerPasswords[i] = env;
    }
    // Here an empty environment variable is still taken, but an empty FTP password is refused
    // below only when --ftp-port is set; without FTP it is never used.
    if (ftpPassword)
        o->ftpPassword = *ftpPassword;
    else if (const char *env = std::getenv(kFtpPasswordVariable))
        o->ftpPassword = env;
    if (o->ftpPort && o->ftpPassword.empty()) {
        std::fprintf(stderr, "quillaro-lab: --ftp-port needs the FTP password (--ftp-password or %s)\n",
                     kFtpPasswordVariable);
        return false;
    }
    return true;
}

}  // namespace

int runServeCommand(int argc, char **argv)
{
    ServeOptions options;
    // Exit status 2 means a command-line error, printed with usage; 1 below means a database or
    // server failed.
    if (!parseOptions(argc, argv, &options)) {
        usage();
        return 2;
    }

    // Every thread started from here on inherits the blocked set; the main thread
    // collects the stop signal with sigwait.
    sigset_t stopSignals;
    // Blocked before any engine or server can start a thread, so SIGTERM and SIGINT reach only the
    // sigwait at the end instead of ending the process or landing on a worker.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a closed peer socket fail with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::error_code ec;
    // The error code is discarded, so a failure here does not stop startup by itself.
    std::filesystem::create_directories(options.root, ec);
    lab::Engine::Options engineOptions;
    engineOptions.root = options.root;
    engineOptions.fixedNow = options.now;
    engineOptions.seedWhenEmpty = true;
    std::string error;
    std::unique_ptr<lab::Engine> engine = lab::Engine::open(engineOptions, &error);
    if (!engine) {
        std::fprintf(stderr, "quillaro-lab: cannot open the lab in %s: %s\n", options.root.c_str(), error.c_str());
        return 1;
    }

    std::unique_ptr<lab::Engine> partnerEngines[2];
    for (int i = 0; i < 2; ++i) {
        // Each partner engine copies the main options, including root, clock and seeding, and
        // differs only in the database name; both are opened even when their password is missing.
        lab::Engine::Options partnerOptions = engineOptions;
        partnerOptions.database = kPartners[i].name;
        partnerEngines[i] = lab::Engine::open(partnerOptions, &error);
        if (!partnerEngines[i]) {
            std::fprintf(stderr, "quillaro-lab: cannot open the %s database in %s: %s\n", kPartners[i].name,
                         options.root.c_str(), error.c_str());
            return 1;
        }
    }

    lab::TdsServer database;
    for (int i = 0; i < 2; ++i) {
        // Partner databases are registered before start, which takes the main engine and its
        // password.
        if (!options.partnerPasswords[i].empty())
            database.addDatabase(kPartners[i].name, kPartners[i].name, options.partnerPasswords[i], *partnerEngines[i]);
        else
            std::printf("quillaro-lab: no password for the %s database (%s or %s): it is not offered\n",
                        kPartners[i].name, kPartners[i].option, kPartners[i].variable);
    }
    if (!database.start(options.host, options.dbPort, *engine, options.dbPassword, &error)) {
        std::fprintf(stderr, "quillaro-lab: %s\n", error.c_str());
        return 1;
    }
    lab::BrowserServer browser;
    if (options.browserPort != 0) {
        // The instance maps to database.port(), the port actually bound after start, not
        // options.dbPort. A browser that fails to start is reported but does not stop the other
        // servers.
        if (browser.start(options.host, options.browserPort, {{kPartnerBInstance, database.port()}}, &error))
            std::printf("quillaro-lab: SQL Server Browser on %s:%u/udp (instance %s)\n", options.host.c_str(),
                        unsigned(options.browserPort), kPartnerBInstance);
        else
            std::fprintf(stderr, "quillaro-lab: no SQL Server Browser: %s\n", error.c_str());
    }
    std::printf("quillaro-lab: database on %s:%u\n", options.host.c_str(), unsigned(database.port()));
    std::fflush(stdout);

    // ---- Web and FTP servers start here, from options.webPort / options.ftpPort, and
    // ---- stop below before the database does.
    if (options.webPort || options.ftpPort) {
        // the files the download tables name, for a lab that does not have them yet
        std::string filesError;
        // Written once for both web and FTP, since both serve the same ftp/ folder; a failure is
        // only reported.
        if (!lab::writeDemoFiles(*engine, (std::filesystem::path(options.root) / "ftp").string(), &filesError))
            std::fprintf(stderr, "quillaro-lab: %s\n", filesError.c_str());
    }
    lab::WebServer web;
    if (options.webPort) {
        // The file server's web side serves the FTP root: the lab folder's ftp/ tree.
        const std::string fileRoot = (std::filesystem::path(options.root) / "ftp").string();
        if (!web.start(options.host, *options.webPort, *engine, fileRoot, &error)) {
            std::fprintf(stderr, "quillaro-lab: %s\n", error.c_str());
            // Servers already started are stopped explicitly on this early return; the browser is
            // left to its destructor.
            database.stop();
            return 1;
        }
        std::printf("quillaro-lab: web on %s:%d\n", options.host.c_str(), web.port());
        std::fflush(stdout);
    }

    lab::FtpServer ftp;
    if (options.ftpPort) {
        const std::string ftpRoot = (std::filesystem::path(options.root) / "ftp").string();
        if (!ftp.start(options.host, *options.ftpPort, ftpRoot, options.ftpPassword, &error)) {
            std::fprintf(stderr, "quillaro-lab: %s\n", error.c_str());
            web.stop();
            database.stop();
            return 1;
        }
        std::printf("quillaro-lab: ftp on %s:%d\n", options.host.c_str(), ftp.port());
        std::fflush(stdout);
    }

    int signal = 0;
    // Retries until sigwait succeeds; the signal number is not used, since both signals stop the
    // same way.
    while (sigwait(&stopSignals, &signal) != 0) {
    }
    // Shuts down in reverse start order, so the database stays up until the web and FTP servers
    // have stopped.
    ftp.stop();
    web.stop();
    browser.stop();
    database.stop();
    return 0;
}
