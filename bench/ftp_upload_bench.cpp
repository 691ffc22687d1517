// Upload throughput of the client's FTP layer against curl, side by side in one run: 50 files of
// 4 MB to the stand-in's file server (pyftpdlib, started in-process on a 127.x.y.z address),
// once through cFTP (one connection, block-wise upload with progress, resume check and size
// verification) and once with `curl -T` of the same files (one curl process, one connection for
// all files), the two taking turns round by round. Goal: cFTP at 0.9 x curl's throughput or more.
//
//   ftp_upload_bench [rounds=5] [files=50] [megabytes=4]
#include "ftp/FtpServer.h"
#include "transmit/cFTP.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The same password starts the file server and logs in both cFTP and curl.
const QString kPassword = u"bench-Upload-42"_s;

// Works on a sorted copy. An even count averages the two middle values: {1,2,3,4} gives 2.5. The
// vector must not be empty, which rounds ≥ 1 ensures.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString randomHost()
{
    auto *rng = QRandomGenerator::global();
    return u"127.%1.%2.%3"_s.arg(rng->bounded(1, 250)).arg(rng->bounded(1, 250)).arg(rng->bounded(2, 250));
}

}  // namespace

int main(int argc, char **argv)
{
    // Each argument is at least 1; a non-numeric argument gives 0 from atoi and so 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const qint64 megabytes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
    // For example, 4 MB gives 4,194,304 bytes per file.
    const qint64 fileSize = megabytes * 1024 * 1024;
    const double totalMiB = double(files) * double(megabytes);

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString localDir = work.filePath(u"local"_s);
    const QString ftpRoot = work.filePath(u"ftp"_s);
    QDir().mkpath(localDir);
    QStringList names;
    {
        // One buffer, refilled with random words for each file, so the files differ and do not
        // compress. The size is a whole number of MiB, so size/4 covers it exactly.
        QByteArray data(fileSize, Qt::Uninitialized);
        for (int i = 0; i < files; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
            const QString name = u"photo_%1.jpg"_s.arg(i + 1, 4, 10, QLatin1Char('0'));
            QFile f(localDir + u'/' + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
            names << name;
        }
    }

    const QString host = randomHost();
    lab::FtpServer server;
    std::string error;
    // The server serves ftpRoot, so the check after each round can read the uploaded files
    // straight from disk.
    if (!server.start(host.toStdString(), 0, ftpRoot.toStdString(), kPassword.toStdString(), &error)) {
        std::fprintf(stderr, "the file server did not start: %s\n", error.c_str());
        return 1;
    }
    const QString port = QString::number(server.port());
    std::printf("file server on %s:%s; %d files of %lld MiB per run, %d rounds\n", qPrintable(host), qPrintable(port),
                files, static_cast<long long>(megabytes), rounds);

    std::vector<double> ftpSeconds;
    std::vector<double> curlSeconds;
    for (int round = 1; round <= rounds; ++round) {
        // --- the client's FTP layer, as a transmission run uses it
        const auto runFtp = [&]() -> bool {
            // The stop flag is never set here, so every upload can run to the end.
            std::atomic<bool> stop{false};
            cFTP ftp(stop);
            long long blocks = 0;
            // Counts progress signals. The lambda is tied to ftp's lifetime and dies with it at
            // the end of the round.
            QObject::connect(&ftp, &cFTP::FileTransferProgress, &ftp, [&blocks](double, double, bool) { ++blocks; });
            QElapsedTimer timer;
            // The timed span covers connecting, creating the folder, every upload and closing, the
            // same span that curl's process covers.
            timer.start();
            ftp.SetModePassive();
            ftp.SetTransferBinary();
            bool ok = ftp.OpenConnection(host, port, u"quillaro_client"_s, kPassword);
            // A folder per round keeps rounds apart, and the size check below sums that folder
            // alone.
            const QString folder = u"/cftp_%1"_s.arg(round);
            if (ok) {
                ok = ftp.CreateFTPDirectory(folder) && ftp.SetFTPDirectory(folder);
            }
            for (const QString &name : std::as_const(names)) {
                if (!ok)
                    break;
                // The first failed upload stops the rest, and the failure is reported after the
                // connection is closed.
                ok = ftp.FTPUploadFile(localDir + u'/' + name, name, true, quint32(fileSize));
            }
            ftp.CloseConnection();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (!ok) {
                std::fprintf(stderr, "cFTP failed: %s\n", qPrintable(ftp.GetLastErrorMessage()));
                return false;
            }
            ftpSeconds.push_back(seconds);
            std::printf("round %d  cFTP  %7.3f s  %7.1f MiB/s  (%lld progress events)\n", round, seconds,
                        totalMiB / seconds, blocks);
            std::fflush(stdout);
            return true;
        };
        // --- curl, one process for all files over one connection; the account comes on stdin
        const auto runCurl = [&]() -> bool {
            // "-K -" reads a config from stdin, which carries the account; -s hides the progress
            // meter while -S still shows errors, and --ftp-create-dirs makes the curl_N folder.
            QStringList arguments = {u"-s"_s, u"-S"_s, u"--ftp-create-dirs"_s, u"-K"_s, u"-"_s};
            for (const QString &name : std::as_const(names))
                arguments << u"-T"_s << localDir + u'/' + name
                          << u"ftp://%1:%2/curl_%3/%4"_s.arg(host, port).arg(round).arg(name);
            QProcess curl;
            curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer timer;
            timer.start();
            curl.start(u"curl"_s, arguments);
            // The stdin channel is closed right after the single config line so curl sees end of
            // input and starts.
            curl.write("user = \"quillaro_client:" + kPassword.toUtf8() + "\"\n");
            curl.closeWriteChannel();
            // -1 waits with no time limit.
            const bool finished = curl.waitForFinished(-1);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            if (!finished || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
                std::fprintf(stderr, "curl failed (exit code %d)\n", curl.exitCode());
                return false;
            }
            curlSeconds.push_back(seconds);
            std::printf("round %d  curl  %7.3f s  %7.1f MiB/s\n", round, seconds, totalMiB / seconds);
            std::fflush(stdout);
            return true;
        };
        // the two take turns at going first
        const bool ok = round % 2 ? runFtp() && runCurl() : runCurl() && runFtp();
        if (!ok)
            return 1;
        // both trees complete, then gone before the next round
        for (const QString &tree : {u"cftp_%1"_s.arg(round), u"curl_%1"_s.arg(round)}) {
            QDir dir(ftpRoot + u'/' + tree);
            qint64 bytes = 0;
            for (const QFileInfo &info : dir.entryInfoList(QDir::Files))
                bytes += info.size();
            if (bytes != qint64(files) * fileSize) {
                std::fprintf(stderr, "%s holds %lld bytes, not %lld\n", qPrintable(tree), static_cast<long long>(bytes),
                             static_cast<long long>(qint64(files) * fileSize));
                return 1;
            }
            dir.removeRecursively();
        }
    }

    std::vector<double> ratios;
    // Both vectors have one entry per round, since any failure ends the program. Equal data per
    // run makes curl time over cFTP time equal cFTP throughput over curl's: 2.0 s against 2.2 s
    // gives 0.909.
    for (size_t i = 0; i < ftpSeconds.size(); ++i)
        ratios.push_back(curlSeconds[i] / ftpSeconds[i]);
    const double ftpMedian = median(ftpSeconds);
    const double curlMedian = median(curlSeconds);
    std::printf("\n| upload of %d x %lld MiB | median s | MiB/s |\n|---|---|---|\n", files,
                static_cast<long long>(megabytes));
    std::printf("| cFTP | %.3f | %.1f |\n", ftpMedian, totalMiB / ftpMedian);
    std::printf("| curl -T | %.3f | %.1f |\n", curlMedian, totalMiB / curlMedian);
    std::printf("\ncFTP throughput / curl throughput: median of the rounds %.3f (min %.3f, max %.3f); goal >= 0.9\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
