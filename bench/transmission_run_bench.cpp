// A whole transmission run of 100 photos with their thumbnails against the stand-in (its
// database as its own process, its file server started here), beside its two parts alone:
//
//   upload alone      the 100 files through cFTP (one connection, FTPUploadFile as the run calls it)
//   thumbnails alone  the 100 thumbnails made and written as JPEG on one thread
//   run               TransmissionRun: folders, thumbnails made ahead while files go, thumbnail and
//                     file uploads with their size checks, registration of the orders, journal
//
// Goal: run <= 1.15 x max(upload alone, thumbnails alone). The three take turns, round by round;
// the table gives medians and the per-round ratio.
//
//   transmission_run_bench [rounds=3] [photos=100] [orders=1] [megapixels=12]
#include "../tests/support/TestOdbcDriver.h"
#include "BenchLab.h"
#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "ftp/FtpServer.h"
#include "order/OrderWaitList.h"
#include "transmit/ThumbnailMaker.h"
#include "transmit/TransmissionRun.h"
#include "transmit/cFTP.h"

#include "../tests/support/RecordingPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The bench's file server and every cFTP connection it opens, including the run's, use this one
// password.
const QString kFtpPassword = u"bench-Run-17"_s;

// Takes a copy and sorts it; an even count averages the two middle values, so {40, 10, 30, 20}
// gives (20 + 30) / 2 = 25. It is only called after every round has succeeded, so each vector
// holds at least one value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


// A camera-like photo: smooth light and shade with fine grain, as a JPEG of quality 90.
QString writePhoto(const QString &path, QSize size, int seed)
{
    QImage photo(size, QImage::Format_RGB32);
    // Red depends only on the column and green only on the row, so both are worked out once per
    // photo and the pixel loop needs no trigonometry.
    std::vector<int> red(size_t(size.width())), green(size_t(size.height()));
    for (int c = 0; c < size.width(); ++c)
        red[size_t(c)] = int(128 + 100 * std::sin((c + seed * 40) / 300.0));
    for (int y = 0; y < size.height(); ++y)
        green[size_t(y)] = int(128 + 90 * std::cos((y + seed * 25) / 220.0));
    // The grain state depends on the photo index, so each photo differs from the others but is the
    // same on every bench run.
    quint32 x = 2463534242u + quint32(seed) * 977u;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int c = 0; c < size.width(); ++c) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The low five bits give grain from -16 to 15, added equally to all three channels.
            const int grain = int(x & 31) - 16;
            const int r = std::clamp(red[size_t(c)] + grain, 0, 255);
            const int g = std::clamp(green[size_t(y)] + grain, 0, 255);
            // Blue ramps across the diagonal, from 0 at the top left to just under 255 at the
            // bottom right.
            const int b = std::clamp((c + y) * 255 / (size.width() + size.height()) + grain, 0, 255);
            line[c] = qRgb(r, g, b);
        }
    }
    // The result of save is not checked; the path is returned either way.
    photo.save(path, "jpeg", 90);
    return path;
}

// Builds one print line of quantity 1 per photo with fixed option fields. Its size is read from
// the file on disk, and wholeRun sums these sizes into each order's byte total.
FileEntry printEntry(const QString &path)
{
    FileEntry f;
    f.localPath = path;
    f.folderPart = u"photos"_s;
    f.sizeBytes = qint32(QFileInfo(path).size());
    f.quantity = 1;
    f.optionCode = u"PNX"_s;
    f.coating = u"<없음>"_s;
    f.edit = u"<없음>"_s;
    f.sizeName = u"4*6"_s;
    f.sizeCode = u"0406"_s;
    f.dpi = 300;
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A missing or non-numeric argument gives 0 from atoi, which becomes 1. Orders are kept
    // between 1 and the photo count.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int photos = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const int orderCount = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, photos) : 1;
    const double megapixels = argc > 4 ? std::max(1.0, std::atof(argv[4])) : 12.0;

    // The folder and everything written into it are removed when work goes out of scope at the end
    // of main.
    QTemporaryDir work(QDir::tempPath() + u"/quillaro-run-bench-XXXXXX"_s);
    if (!work.isValid() || !labtest::useTestOdbcDriver()) {
        std::fprintf(stderr, "no temporary folder or no FreeTDS driver\n");
        return 1;
    }
    // Finds a 4:3 width whose area is the asked megapixels: width × width·3/4 = mp·1e6. For 12
    // that is sqrt(16e6) = 4000, giving 4000×3000.
    const int width = int(std::lround(std::sqrt(megapixels * 1e6 * 4.0 / 3.0)));
    const QSize size(width, width * 3 / 4);
    std::printf("writing %d photos of %dx%d ...\n", photos, size.width(), size.height());
    std::fflush(stdout);
    QDir().mkpath(work.filePath(u"photos"_s));
    QStringList paths;
    qint64 bytes = 0;
    for (int i = 0; i < photos; ++i) {
        // Names run IMG_0001.JPG, IMG_0002.JPG and so on, zero-padded to four digits.
        paths << writePhoto(work.filePath(u"photos/IMG_%1.JPG"_s.arg(i + 1, 4, 10, QLatin1Char('0'))), size, i);
        bytes += QFileInfo(paths.last()).size();
    }

    bench::Lab lab;
    if (!lab.start(work.filePath(u"lab"_s))) {
        std::fprintf(stderr, "the lab did not start\n");
        return 1;
    }
    lab::FtpServer ftpServer;
    std::string error;
    // Port 0 leaves the choice of port to the server; later calls to ftpServer.port() read it
    // back.
    if (!ftpServer.start(lab.host.toStdString(), 0, work.filePath(u"lab/ftp"_s).toStdString(), kFtpPassword.toStdString(),
                         &error)) {
        std::fprintf(stderr, "the file server did not start: %s\n", error.c_str());
        return 1;
    }

    AppSettings settings;
    settings.mainConnectionString = lab.connectionString();
    RecordingPrompter prompter;
    DbGateway db(settings, prompter);
    UserContext user;
    user.UID = 7;
    user.adscode = u"3010018"_s;
    user.userId = u"studio1"_s;
    user.customerName = u"햇살사진관"_s;
    user.ftpUploadRoot = u"/"_s;
    user.serverDate = u"2018-09-03"_s;

    // every photo read once, so that no part pays for the first read from disk
    for (const QString &p : paths) {
        // Reads each photo through in 1 MiB chunks until a read returns nothing.
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            while (!f.read(1 << 20).isEmpty()) {
            }
    }

    // The timing includes connecting. Each round uploads into its own folder, such as /alone0, so
    // files do not collide with earlier rounds. Any failure returns -1, which main treats as a
    // failed round.
    const auto uploadAlone = [&](int round) {
        std::atomic<bool> stop{false};
        cFTP ftp(stop);
        ftp.SetModePassive();
        ftp.SetTransferBinary();
        QElapsedTimer t;
        t.start();
        if (!ftp.OpenConnection(lab.host, QString::number(ftpServer.port()), u"quillaro_client"_s, kFtpPassword))
            return -1.0;
        const QString folder = u"/alone%1"_s.arg(round);
        ftp.CreateFTPDirectory(folder);
        for (const QString &p : paths) {
            if (!ftp.FTPUploadFile(p, folder + u'/' + QFileInfo(p).fileName(), true, quint32(QFileInfo(p).size())))
                return -1.0;
        }
        return double(t.nsecsElapsed()) / 1e6;
    };
    // Every thumbnail overwrites the same output file, so only making and writing are measured, on
    // the calling thread.
    const auto thumbnailsAlone = [&] {
        QElapsedTimer t;
        t.start();
        const QString out = work.filePath(u"thumb.jpg"_s);
        for (const QString &p : paths)
            ThumbnailMaker::save(ThumbnailMaker::make(p).image, out);
        return double(t.nsecsElapsed()) / 1e6;
    };
    int registered = 0;
    const auto wholeRun = [&] {
        OrderWaitList waitList;
        // Uses ceiling division so that every photo lands in an order: 100 photos and 3 orders
        // give 34 per order, split as 34, 34 and 32.
        const int perOrder = (photos + orderCount - 1) / orderCount;
        for (int o = 0; o < orderCount; ++o) {
            QList<FileEntry> files;
            for (int i = o * perOrder; i < std::min(photos, (o + 1) * perOrder); ++i)
                files << printEntry(paths[i]);
            WaitingOrder w;
            w.customerName = u"주문 %1"_s.arg(o + 1);
            w.orderKind = u"출력"_s;
            w.productText = u"4x6/1"_s;
            w.amount = u"1,000"_s;
            w.fileCount = int(files.size());
            for (const FileEntry &f : files)
                w.bytes += f.sizeBytes;
            w.optionLines[0].CategoryA = u"출력"_s;
            w.optionLines[0].CategoryB = u"4x6"_s;
            w.optionLines[0].CategoryC = u"은염 유광"_s;
            w.optionLines[0].Speccode = u"0406"_s;
            w.optionLines[0].Amount = 1000;
            w.optionLines[0].Qty = 1;
            waitList.append(w, files);
        }
        SiteValues site;
        // Each call builds a new wait list and run, so no round inherits queued orders from an
        // earlier one.
        TransmissionRun run(db, user, site, prompter, waitList);
        TransmissionRun::Params params;
        params.connection.server = lab.host;
        params.connection.port = QString::number(ftpServer.port());
        params.connection.password = kFtpPassword;
        params.journalFolder = work.filePath(u"data"_s);
        params.onlyPrint = {{u"출력"_s, 1}};
        QEventLoop loop;
        bool ok = false;
        // A run counts as good only when it completed and registered exactly as many orders as
        // were queued.
        QObject::connect(&run, &TransmissionRun::finished, &loop, [&](const TransmissionRun::Result &r) {
            ok = r.end == TransmissionRun::End::Completed && r.registered == orderCount;
            registered += r.registered;
            loop.quit();
        });
        QElapsedTimer t;
        t.start();
        if (!run.start(params))
            return -1.0;
        // If the run ended inside start, finished has already called quit, and a quit given before
        // exec does not end a later exec; so the loop only waits while the run is still going.
        if (run.isRunning())
            loop.exec();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The run must also have emptied the wait list of every order it sent.
        return ok && waitList.isEmpty() ? ms : -1.0;
    };

    std::vector<double> upload, thumbs, runs, ratios;
    for (int r = 0; r < rounds; ++r) {
        double u = 0, th = 0, w = 0;
        // the three take turns at going first
        for (int k = 0; k < 3; ++k) {
            // Rotates the order of the three parts: round 0 runs upload, thumbnails, run; round 1
            // runs thumbnails, run, upload; round 2 runs run, upload, thumbnails.
            switch ((r + k) % 3) {
            case 0: u = uploadAlone(r); break;
            case 1: th = thumbnailsAlone(); break;
            case 2: w = wholeRun(); break;
            }
        }
        // Only the upload and the run report failure, and the prompter's recorded texts are shown
        // with the failure.
        if (u < 0 || w < 0) {
            std::fprintf(stderr, "round %d failed (upload %.0f, run %.0f): %s\n", r + 1, u, w,
                         prompter.texts().join(u" | "_s).toUtf8().constData());
            return 1;
        }
        upload.push_back(u);
        thumbs.push_back(th);
        runs.push_back(w);
        // Compares the run with its slower part: with upload at 8000 ms, thumbnails at 6000 ms and
        // the run at 8800 ms, the ratio is 8800 / 8000 = 1.100.
        ratios.push_back(w / std::max(u, th));
        std::printf("round %d: upload %.0f ms, thumbnails %.0f ms, run %.0f ms, ratio %.3f\n", r + 1, u, th, w,
                    ratios.back());
        std::fflush(stdout);
    }

    std::printf("\n%d photos of %dx%d, %.1f MB in all, %d order(s) a run, %d rounds\n", photos, size.width(),
                size.height(), double(bytes) / 1e6, orderCount, rounds);
    std::printf("%-18s %10s\n", "part", "median ms");
    // Bytes divided by 1e3, then by milliseconds, gives megabytes per second: 500e6 bytes in 5000
    // ms is 100 MB/s.
    std::printf("%-18s %10.0f  (%.0f MB/s)\n", "upload alone", median(upload), double(bytes) / 1e3 / median(upload));
    std::printf("%-18s %10.0f  (%.1f ms a photo)\n", "thumbnails alone", median(thumbs), median(thumbs) / photos);
    std::printf("%-18s %10.0f\n", "whole run", median(runs));
    std::printf("run / max(upload, thumbnails): median %.3f, min %.3f, max %.3f (goal <= 1.15)\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
