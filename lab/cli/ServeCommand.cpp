// quillaro-lab serve: runs the stand-in lab's servers until SIGTERM or SIGINT.
#include "engine/Engine.h"
#include "procedures/LabCatalog.h"
#include "ftp/FtpServer.h"
#include "procedures/PartnerCatalog.h"
#include "seed/DemoFiles.h"
#include "tds/BrowserServer.h"
#include "tds/TdsServer.h"
#include "web/WebServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr uint16_t kDefaultDbPort = 10433;
// Half a minute would make the client's own time-outs the subject, not the distance.
constexpr int kMaxLatencyMs = 10000;

// A password of the lab's servers. None is built in, and none should come from the command
// line (every user of the machine sees it in the process list): a file named by an option,
// else the environment, else the lab folder's own file, made with a random password when
// missing. The old option that takes the password itself still works, with a warning.
struct SecretSource {
    const char *what;           // "database", "FTP"
    const char *option;         // --db-password
    const char *fileOption;     // --db-password-file
    const char *variable;       // QUILLARO_LAB_DB_PASSWORD
    const char *ownFile;        // file name in the lab folder
    size_t madeLength = 20;     // characters of a password made at random
};

const SecretSource kDbSecret{"database", "--db-password", "--db-password-file", "QUILLARO_LAB_DB_PASSWORD",
                             "db-password"};
const SecretSource kFtpSecret{"FTP", "--ftp-password", "--ftp-password-file", "QUILLARO_LAB_FTP_PASSWORD",
                              "ftp-password"};

// The partner production services' databases on the same server, each with its own account
// named as the database, and its password found like the others.
struct PartnerDatabase {
    const char *name;
    SecretSource secret;
};
const PartnerDatabase kPartners[] = {
    // the partners' own installations use 10-character passwords
    {"Zentra", {"Zentra database", "--zentra-password", "--zentra-password-file", "QUILLARO_LAB_ZENTRA_PASSWORD",
                "zentra-password", 10}},
    {"Corvel", {"Corvel database", "--corvel-password", "--corvel-password-file", "QUILLARO_LAB_CORVEL_PASSWORD",
                "corvel-password", 10}},
};
constexpr size_t kPartnerCount = std::size(kPartners);
// Service B's connection string names no port: its database is the named instance "ZENTRA",
// which the SQL Server Browser stand-in resolves to the database port.
constexpr const char *kPartnerBInstance = "ZENTRA";

struct SecretOptions {
    std::optional<std::string> value;   // the password itself (shows in the process list)
    std::optional<std::string> file;
};

struct ServeOptions {
    std::string root;
    std::string host = "127.0.0.1";
    uint16_t dbPort = kDefaultDbPort;
    SecretOptions dbPassword;
    SecretOptions ftpPassword;
    SecretOptions partnerPasswords[kPartnerCount];
    uint16_t browserPort = lab::BrowserServer::kDefaultPort;
    std::string now;                  // frozen lab clock, empty = real time
    std::optional<uint16_t> webPort;
    std::optional<uint16_t> ftpPort;
    int latencyMs = 0;                // every reply this much late: a lab across the internet
};

void usage()
{
    std::fprintf(stderr,
                 "usage: quillaro-lab serve --root DIR [--host H] [--db-port P] [--db-password-file FILE]\n"
                 "                          [--now 'yyyy-mm-dd hh:mi:ss'] [--web-port P]\n"
                 "                          [--ftp-port P [--ftp-password-file FILE]]\n"
                 "                          [--zentra-password-file FILE] [--corvel-password-file FILE]\n"
                 "                          [--browser-port P] [--latency-ms N]\n"
                 "Each password comes from its file option, else from the environment (%s,\n"
                 "%s, %s, %s), else from the lab folder's own file\n"
                 "(%s, %s, %s, %s; made with a random password when missing).\n"
                 "--browser-port 0 leaves the SQL Server Browser (UDP, default 1434) off.\n"
                 "--latency-ms N delays every reply of the database, its Browser, the web and FTP\n"
                 "servers by N ms (a new database connection's first reply by 2N: its TCP\n"
                 "handshake), as if the lab were across the internet.\n",
                 kDbSecret.variable, kFtpSecret.variable, kPartners[0].secret.variable, kPartners[1].secret.variable,
                 kDbSecret.ownFile, kFtpSecret.ownFile, kPartners[0].secret.ownFile, kPartners[1].secret.ownFile);
}

bool parsePort(const std::string &text, uint16_t *port)
{
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v > 65535)
        return false;
    *port = uint16_t(v);
    return true;
}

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

// The password options `arg` names, if any; `fileOption` tells the file form.
SecretOptions *secretOf(const std::string &arg, ServeOptions *o, bool *fileOption)
{
    const std::pair<const SecretSource *, SecretOptions *> all[] = {
        {&kDbSecret, &o->dbPassword}, {&kFtpSecret, &o->ftpPassword},
        {&kPartners[0].secret, &o->partnerPasswords[0]}, {&kPartners[1].secret, &o->partnerPasswords[1]}};
    for (const auto &[source, options] : all) {
        if (arg == source->option || arg == source->fileOption) {
            *fileOption = arg == source->fileOption;
            return options;
        }
    }
    return nullptr;
}

// false (after printing why) when the command line is wrong
bool parseOptions(int argc, char **argv, ServeOptions *o)
{
    bool fileOption = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        } else if (i + 1 < argc) {
            value = argv[i + 1];
        }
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
        } else if (SecretOptions *secret = secretOf(arg, o, &fileOption)) {
            if (!take())
                return false;
            (fileOption ? secret->file : secret->value) = value;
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
        } else if (arg == "--latency-ms") {
            if (!take())
                return false;
            char *end = nullptr;
            const long ms = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || ms < 0 || ms > kMaxLatencyMs) {
                std::fprintf(stderr, "quillaro-lab: --latency-ms wants 0 to %d\n", kMaxLatencyMs);
                return false;
            }
            o->latencyMs = int(ms);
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
    return true;
}

// The first line of a password file; false (after saying why) when it cannot be read or is empty.
bool readPasswordFile(const std::string &path, std::string *password)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077))
        std::fprintf(stderr, "quillaro-lab: warning: %s can be read by other users (chmod 600 it)\n", path.c_str());
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        std::fprintf(stderr, "quillaro-lab: cannot read a password from %s\n", path.c_str());
        return false;
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.empty()) {
        std::fprintf(stderr, "quillaro-lab: %s holds no password\n", path.c_str());
        return false;
    }
    *password = line;
    return true;
}

// A new random password in a file only its owner may read.
bool createPasswordFile(const std::string &path, size_t length, std::string *password)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr unsigned kAlphabetSize = sizeof alphabet - 1;
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string made;
    while (random && made.size() < length) {
        const auto byte = static_cast<unsigned char>(random.get());
        if (byte < 256 - 256 % kAlphabetSize)   // no bias toward the first letters
            made += alphabet[byte % kAlphabetSize];
    }
    const int fd = made.size() == length ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    const std::string line = made + "\n";
    const bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        std::fprintf(stderr, "quillaro-lab: cannot create %s\n", path.c_str());
        return false;
    }
    *password = made;
    std::printf("quillaro-lab: a new password is in %s\n", path.c_str());
    return true;
}

bool resolvePassword(const SecretSource &source, const SecretOptions &given, const std::string &root,
                     std::string *password)
{
    if (given.file)
        return readPasswordFile(*given.file, password);
    if (given.value) {
        std::fprintf(stderr, "quillaro-lab: warning: %s shows the %s password to every user of this machine "
                             "(in the process list); use %s or %s\n",
                     source.option, source.what, source.fileOption, source.variable);
        *password = *given.value;
        return !password->empty();
    }
    if (const char *env = std::getenv(source.variable); env && *env) {
        *password = env;
        return true;
    }
    const std::string own = (std::filesystem::path(root) / source.ownFile).string();
    std::error_code ec;
    if (std::filesystem::exists(own, ec))
        return readPasswordFile(own, password);
    return createPasswordFile(own, source.madeLength, password);
}

}  // namespace

int runServeCommand(int argc, char **argv)
{
    ServeOptions options;
    if (!parseOptions(argc, argv, &options)) {
        usage();
        return 2;
    }

    // Every thread started from here on inherits the blocked set; the main thread
    // collects the stop signal with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::error_code ec;
    std::filesystem::create_directories(options.root, ec);
    std::string dbPassword, ftpPassword, partnerPasswords[kPartnerCount];
    if (!resolvePassword(kDbSecret, options.dbPassword, options.root, &dbPassword)
        || (options.ftpPort && !resolvePassword(kFtpSecret, options.ftpPassword, options.root, &ftpPassword)))
        return 2;
    for (size_t i = 0; i < kPartnerCount; ++i)
        if (!resolvePassword(kPartners[i].secret, options.partnerPasswords[i], options.root, &partnerPasswords[i]))
            return 2;
    std::fflush(stdout);
    std::string error;
    std::unique_ptr<lab::Engine> engine = lab::Engine::open(lab::labEngineOptions(options.root, options.now), &error);
    if (!engine) {
        std::fprintf(stderr, "quillaro-lab: cannot open the lab in %s: %s\n", options.root.c_str(), error.c_str());
        return 1;
    }

    std::unique_ptr<lab::Engine> partnerEngines[kPartnerCount];
    for (size_t i = 0; i < kPartnerCount; ++i) {
        partnerEngines[i] = lab::Engine::open(*lab::partnerEngineOptions(options.root, kPartners[i].name, options.now),
                                              &error);
        if (!partnerEngines[i]) {
            std::fprintf(stderr, "quillaro-lab: cannot open the %s database in %s: %s\n", kPartners[i].name,
                         options.root.c_str(), error.c_str());
            return 1;
        }
    }

    lab::TdsServer database;
    for (size_t i = 0; i < kPartnerCount; ++i)
        database.addDatabase(kPartners[i].name, kPartners[i].name, partnerPasswords[i], *partnerEngines[i]);
    database.setReplyDelay(std::chrono::milliseconds(options.latencyMs));
    if (!database.start(options.host, options.dbPort, *engine, dbPassword, &error)) {
        std::fprintf(stderr, "quillaro-lab: %s\n", error.c_str());
        return 1;
    }
    if (options.latencyMs > 0)
        std::printf("quillaro-lab: every reply %d ms late\n", options.latencyMs);
    lab::BrowserServer browser;
    browser.setReplyDelay(std::chrono::milliseconds(options.latencyMs));
    if (options.browserPort != 0) {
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
        if (!lab::writeDemoFiles(*engine, (std::filesystem::path(options.root) / "ftp").string(), &filesError))
            std::fprintf(stderr, "quillaro-lab: %s\n", filesError.c_str());
    }
    lab::WebServer web;
    web.setReplyDelay(std::chrono::milliseconds(options.latencyMs));
    if (options.webPort) {
        // The file server's web side serves the FTP root: the lab folder's ftp/ tree.
        const std::string fileRoot = (std::filesystem::path(options.root) / "ftp").string();
        if (!web.start(options.host, *options.webPort, *engine, fileRoot, &error)) {
            std::fprintf(stderr, "quillaro-lab: %s\n", error.c_str());
            database.stop();
            return 1;
        }
        std::printf("quillaro-lab: web on %s:%d\n", options.host.c_str(), web.port());
        std::fflush(stdout);
    }

    lab::FtpServer ftp;
    ftp.setReplyDelay(options.latencyMs);
    if (options.ftpPort) {
        const std::string ftpRoot = (std::filesystem::path(options.root) / "ftp").string();
        if (!ftp.start(options.host, *options.ftpPort, ftpRoot, ftpPassword, &error)) {
            std::fprintf(stderr, "quillaro-lab: %s\n", error.c_str());
            web.stop();
            database.stop();
            return 1;
        }
        std::printf("quillaro-lab: ftp on %s:%d\n", options.host.c_str(), ftp.port());
        std::fflush(stdout);
    }

    int signal = 0;
    while (sigwait(&stopSignals, &signal) != 0) {
    }
    ftp.stop();
    web.stop();
    browser.stop();
    database.stop();
    return 0;
}
