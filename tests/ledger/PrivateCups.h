#pragma once
// A CUPS scheduler of the test's own: its own configuration, spool and socket in a temporary
// folder, the PDF printer of printer-driver-cups-pdf as its default queue and a queue whose driver
// knows only US Letter. The client reaches it through CUPS_SERVER, so nothing of the machine's own
// printing is touched. Needs root (the PDF backend runs as root) and the Debian packages cups and
// printer-driver-cups-pdf; without them the tests skip.

#include "PdfTools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cupstest {

inline const char *kLetterOnlyPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LETTER.PPD"
*Manufacturer: "Quillaro"
*Product: "(Letter Only)"
*ModelName: "Letter Only"
*ShortNickName: "Letter Only"
*NickName: "Letter Only"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 36 594 756"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
)ppd";

class PrivateCups
{
public:
    static constexpr const char *kPdfQueue = "QuillaroPDF";
    static constexpr const char *kLetterQueue = "QuillaroLetter";

    PrivateCups() = default;
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;
    ~PrivateCups() { stop(); }

    // Starts the scheduler and sets up its queues; false with the reason to skip.
    bool start(QString *why)
    {
        const QString cupsd = u"/usr/sbin/cupsd"_s;
        const QString backend = u"/usr/lib/cups/backend/cups-pdf"_s;
        m_ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        m_lpadmin = QStandardPaths::findExecutable(u"lpadmin"_s);
        const QString lpstatTool = QStandardPaths::findExecutable(u"lpstat"_s);
        if (::getuid() != 0)
            return fail(why, u"the PDF printer's backend runs only for root"_s);
        // every scheduler's PDF printer writes into the same folder with job numbers from 1: test
        // processes running side by side take turns
        m_lock = ::open("/tmp/quillaro-test-cups.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0)
            return fail(why, u"the test printers' lock could not be taken"_s);
        for (const QString &need : {cupsd, backend, m_ppd, m_lpadmin, lpstatTool})
            if (need.isEmpty() || !QFileInfo::exists(need))
                return fail(why, u"CUPS or its PDF printer is not installed (scripts/setup): "_s + need);
        // a short path: the socket name must fit a sockaddr_un
        char pattern[] = "/tmp/qcupsXXXXXX";
        if (!::mkdtemp(pattern))
            return fail(why, u"no temporary folder"_s);
        m_root = QString::fromLocal8Bit(pattern);
        ::chmod(pattern, 0755);  // filters run as the lp user and read the queue's driver here
        for (const char *sub : {"spool", "cache", "state", "log", "ppd"})
            QDir(m_root).mkpath(QString::fromLatin1(sub));
        QDir(m_root).mkpath(u"tmp"_s);
        ::chmod(QFile::encodeName(m_root + u"/tmp"_s).constData(), 01777);
        socket = m_root + u"/cups.sock"_s;
        write(u"cupsd.conf"_s, u"Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"_s
                                   .arg(socket));
        write(u"cups-files.conf"_s,
              u"ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
              "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
              "SystemGroup root\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nFileDevice Yes\n"_s.arg(m_root));
        write(u"letter.ppd"_s, QString::fromLatin1(kLetterOnlyPpd));

        const QByteArray conf = QFile::encodeName(m_root + u"/cupsd.conf"_s);
        const QByteArray files = QFile::encodeName(m_root + u"/cups-files.conf"_s);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.constData(), "-s", files.constData(),
                    static_cast<char *>(nullptr));
            std::_Exit(127);
        }
        if (m_pid < 0)
            return fail(why, u"fork failed"_s);
        // the scheduler answers once its socket is up
        bool running = false;
        for (int i = 0; i < 100 && !running; ++i) {
            running = QFileInfo::exists(socket) && lpstat({u"-r"_s}).contains(u"scheduler is running"_s);
            if (!running)
                QThread::msleep(100);
        }
        if (!running)
            return fail(why, u"the test's cupsd did not start: "_s + log());
        if (!lpadmin({u"-p"_s, QString::fromLatin1(kPdfQueue), u"-E"_s, u"-v"_s, u"cups-pdf:/"_s, u"-P"_s, m_ppd})
            || !lpadmin({u"-p"_s, QString::fromLatin1(kLetterQueue), u"-E"_s, u"-v"_s, u"file:///dev/null"_s, u"-P"_s,
                         m_root + u"/letter.ppd"_s})
            || !lpadmin({u"-d"_s, QString::fromLatin1(kPdfQueue)}))
            return fail(why, u"lpadmin failed: "_s + log());
        // the client's CUPS calls go to this scheduler
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        return true;
    }

    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (!m_root.isEmpty()) {
            QDir(m_root).removeRecursively();
            m_root.clear();
        }
        if (m_lock >= 0) {
            ::close(m_lock);  // releases the lock
            m_lock = -1;
        }
    }

    // Where the PDF printer writes the jobs of this user: cups-pdf.conf's "Out" (${HOME}/PDF).
    static QString outputFolder()
    {
        const passwd *pw = ::getpwuid(::getuid());
        const QString home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
        QString out = u"${HOME}/PDF"_s;
        QFile conf(u"/etc/cups/cups-pdf.conf"_s);
        if (conf.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : conf.readAll().split('\n'))
                if (line.startsWith("Out "))
                    out = QString::fromLocal8Bit(line.mid(4).trimmed());
        }
        return out.replace(u"${HOME}"_s, home);
    }

    // The PDF the printer made of job `job` after `since` (another scheduler may have left a file
    // of the same job number), once it is there; empty after `timeoutMs`.
    static QString waitForJobOutput(int job, const QDateTime &since, int timeoutMs = 60000)
    {
        const QString tag = u"job_%1"_s.arg(job);
        for (int waited = 0; waited <= timeoutMs; waited += 100) {
            const QDir dir(outputFolder());
            for (const QFileInfo &file : dir.entryInfoList({u"*.pdf"_s}, QDir::Files, QDir::Time)) {
                if (!file.fileName().contains(tag) || file.size() == 0 || file.lastModified() < since)
                    continue;
                // the backend writes the file in place: it is there when it reads as a whole PDF
                if (pdftest::pageCount(file.absoluteFilePath()) > 0)
                    return file.absoluteFilePath();
            }
            QThread::msleep(100);
        }
        return {};
    }

    QString log() const
    {
        QFile f(m_root + u"/log/error_log"_s);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

    QString socket;

private:
    bool fail(QString *why, const QString &reason)
    {
        if (why)
            *why = reason;
        stop();
        return false;
    }

    void write(const QString &name, const QString &text)
    {
        QFile f(m_root + u'/' + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    QString lpstat(const QStringList &args) const
    {
        QProcess p;
        p.start(u"lpstat"_s, QStringList{u"-h"_s, socket} + args);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    bool lpadmin(const QStringList &args) const
    {
        QProcess p;
        p.start(m_lpadmin, QStringList{u"-h"_s, socket} + args);
        p.waitForFinished(30000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_root;
    QString m_ppd;
    QString m_lpadmin;
    pid_t m_pid = -1;
    int m_lock = -1;
};

} // namespace cupstest
