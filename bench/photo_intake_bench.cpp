// What taking photos into an order costs, in one run:
//  (a) the facts of 1,000 real-size JPEGs (24 MP, camera-like EXIF block first) against only
//      reading the first 64 KB of each file, and a few full decodes for scale;
//  (b) the intake of a 1,000-photo folder to filled photo records with their print sizes, through
//      the real database road (DbGateway, unixODBC, FreeTDS, quillaro-lab as its own process);
//  (c) a 10,000-photo folder: the longest time the calling (user-interface) thread stays away
//      from its event loop during the intake, seen by a 1 ms timer on that thread.
// Corpora are written into a temporary folder under /tmp and removed at the end.
#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "db/DbGateway.h"
#include "order/ImageFacts.h"
#include "order/PhotoIntake.h"
#include "order/PhotoListFill.h"
#include "../tests/support/TestOdbcDriver.h"
#include "BenchLab.h"
#include "HeaderOnlyJpeg.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class SilentPrompter : public Prompter
{
public:
    void information(const QString &, const QString &t) override { note(t); }
    void warning(const QString &, const QString &t) override { note(t); }
    void error(const QString &, const QString &t) override { note(t); }
    bool yesNo(const QString &, const QString &t) override { note(t); return true; }
    bool okCancel(const QString &, const QString &t) override { note(t); return true; }
    int count = 0;

private:
    void note(const QString &t)
    {
        ++count;
        std::fprintf(stderr, "message: %s\n", qPrintable(t));
    }
};

constexpr int Passes = 11;

double ms(qint64 ns) { return double(ns) / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

using bench::put16;

// A camera-like EXIF block: IFD0 with the resolution, then a 160x120 thumbnail as cameras embed.
QByteArray cameraExif()
{
    QByteArray thumb;
    {
        QImage t(160, 120, QImage::Format_RGB32);
        t.fill(qRgb(90, 120, 150));
        QBuffer buffer(&thumb);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(t);
    }
    QByteArray tiff("II*\0", 4);
    const auto u16 = [&](int v) { tiff.append(char(v & 0xFF)); tiff.append(char((v >> 8) & 0xFF)); };
    const auto u32 = [&](quint32 v) { for (int s = 0; s < 32; s += 8) tiff.append(char((v >> s) & 0xFF)); };
    u32(8);
    u16(3);
    const quint32 rational = 8 + 2 + 3 * 12 + 4;
    u16(0x011A); u16(5); u32(1); u32(rational);
    u16(0x011B); u16(5); u32(1); u32(rational);
    u16(0x0128); u16(3); u32(1); u16(2); u16(0);
    u32(0);
    u32(300); u32(1);
    QByteArray body("Exif\0\0", 6);
    body.append(tiff);
    body.append(QByteArray(8000, '\0'));   // maker notes and the like
    body.append(thumb);
    QByteArray seg;
    seg.append(char(0xFF));
    seg.append(char(0xE1));
    put16(seg, int(body.size()) + 2);
    seg.append(body);
    return seg;
}

// One 24 MP photo of noisy gradients, its EXIF block first as a camera writes it.
QByteArray realPhoto()
{
    QImage img(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator rng(20240515);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(12)) - 6;
            line[x] = qRgb(qBound(0, x / 24 + n, 255), qBound(0, y / 16 + n, 255), qBound(0, (x + y) / 40 + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(img);
    // drop Qt's JFIF header: camera files start with EXIF
    if (bytes.size() > 4 && uchar(bytes[2]) == 0xFF && uchar(bytes[3]) == 0xE0) {
        const int len = uchar(bytes[4]) << 8 | uchar(bytes[5]);
        bytes.remove(2, len + 2);
    }
    bytes.insert(2, cameraExif());
    return bytes;
}

// Pixel sizes of a studio's folder: mostly 4x6 both ways at 300 DPI, some 5x7 and 8x10, a few
// odd crops. `distinct` sizes in all.
QList<QSize> folderSizes(int distinct)
{
    QList<QSize> out = {{1200, 1800}, {1800, 1200}, {1500, 2100}, {2100, 1500}, {2400, 3000}, {3000, 2400}};
    for (int i = 0; out.size() < distinct; ++i)
        out << QSize(1000 + 37 * i, 1400 + 53 * i);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ---------------------------------------------------------------- one intake as the view runs it

struct IntakeFigures
{
    double totalMs = 0;
    double walkMs = 0;      // the worker's part: walk, facts, sort
    double fillMs = 0;      // the calling thread's part, in slices
    quint64 roundTrips = 0;
    int sizeQuestions = 0;
    int photos = 0;
    int withSize = 0;
    double longestGapMs = 0;
    double longestSliceMs = 0;
    bool ok = false;
};

IntakeFigures intake(DbGateway &db, const QString &folder, bool probe)
{
    IntakeFigures fig;
    std::atomic<bool> bStop{false};
    PhotoIntake::IntakeRun run(bStop);
    PhotoRows photos;
    QList<SpecItem> items;
    FillContext context;
    context.group = u"출력"_s;
    context.onlyPrint = CategoryProperty::SimplePrint;
    std::unique_ptr<PhotoListFillRun> fill;
    QEventLoop loop;
    QElapsedTimer clock;

    // the probe: a 1 ms timer on this thread; the gap between two of its ticks is how long the
    // thread was away from its event loop
    QTimer probeTimer;
    probeTimer.setTimerType(Qt::PreciseTimer);
    probeTimer.setInterval(1);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QObject::connect(&probeTimer, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    QObject::connect(&run, &PhotoIntake::IntakeRun::finished, [&](const PhotoIntake::IntakeResult &r) {
        fig.walkMs = ms(clock.nsecsElapsed());
        photos.files = r.files;
        fill = std::make_unique<PhotoListFillRun>(db, photos, items, context, bStop);
        QObject::connect(fill.get(), &PhotoListFillRun::finished, [&](bool ok) {
            fig.ok = ok;
            loop.quit();
        });
        fill->start();
    });
    PhotoIntake::IntakeRequest request;
    request.treeFolder = folder;
    request.displayFolder = PhotoIntake::treeDisplayFolder(folder);
    request.recursive = true;
    if (probe) {
        sinceTick.start();
        probeTimer.start();
    }
    clock.start();
    run.start(request);
    loop.exec();
    fig.totalMs = ms(clock.nsecsElapsed());
    probeTimer.stop();
    fig.fillMs = fig.totalMs - fig.walkMs;
    fig.roundTrips = fill->roundTrips();
    fig.sizeQuestions = fill->sizeQuestionsAsked();
    fig.longestSliceMs = double(fill->longestSliceMicroseconds()) / 1000;
    fig.longestGapMs = ms(longestGap);
    for (const PhotoFile &f : std::as_const(photos.files)) {
        ++fig.photos;
        if (!f.foundSizeCode.isEmpty())
            ++fig.withSize;
    }
    return fig;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.contains(u"--quick"_s) ? 200 : 1000;
    const bool onlyC = args.contains(u"--only-c"_s);   // while working on the fill: part (c) alone
    QTemporaryDir work(u"/tmp/quillaro-photo-bench-XXXXXX"_s);
    if (!work.isValid())
        return 1;
    std::printf("corpora in %s (removed at the end)\n", qPrintable(work.path()));

    const int realCount = onlyC ? 3 : count;
    // ---- (a) facts of real-size photos against reading their first 64 KB
    const QString real = work.filePath(u"real"_s);
    QDir().mkpath(real);
    QElapsedTimer t;
    t.start();
    const QByteArray photo = realPhoto();
    for (int i = 0; i < realCount; ++i)
        writeFile(real + u"/IMG_%1.JPG"_s.arg(i + 1, 4, 10, QChar(u'0')), photo);
    std::printf("(a) wrote %d photos of %.1f MB (6000x4000) in %.1f s\n", realCount, photo.size() / 1048576.0,
                t.elapsed() / 1000.0);
    QStringList paths;
    for (int i = 0; i < realCount; ++i)
        paths << real + u"/IMG_%1.JPG"_s.arg(i + 1, 4, 10, QChar(u'0'));

    std::vector<double> readRuns;
    std::vector<double> factsRuns;
    QString sample;
    const auto readPass = [&] {
        QElapsedTimer c;
        c.start();
        // the floor: open, one read of 64 KB into a buffer kept for the pass, close
        qint64 bytes = 0;
        std::vector<char> buffer(64 * 1024);
        for (const QString &p : std::as_const(paths)) {
            const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), 0);
            bytes += n > 0 ? n : 0;
            ::close(fd);
        }
        readRuns.push_back(ms(c.nsecsElapsed()));
        if (bytes != qint64(realCount) * 64 * 1024)
            std::printf("(a) unexpected: %lld bytes\n", static_cast<long long>(bytes));
    };
    const auto factsPass = [&] {
        QElapsedTimer c;
        c.start();
        int valid = 0;
        for (const QString &p : std::as_const(paths)) {
            const ImageFacts facts = inspectImage(p);
            valid += facts.valid() ? 1 : 0;
            sample = facts.resolutionText();
        }
        factsRuns.push_back(ms(c.nsecsElapsed()));
        if (valid != realCount)
            std::printf("(a) unexpected: %d valid\n", valid);
    };
    // the machine is shared: many short passes, the two kinds alternating which goes first
    for (int rep = 0; rep < Passes; ++rep) {
        if (rep % 2) {
            readPass();
            factsPass();
        } else {
            factsPass();
            readPass();
        }
    }
    const double readMs = median(readRuns);
    const double factsMs = median(factsRuns);
    const double readBest = *std::min_element(readRuns.begin(), readRuns.end());
    const double factsBest = *std::min_element(factsRuns.begin(), factsRuns.end());
    t.restart();
    const int decodes = 3;
    for (int i = 0; i < decodes; ++i) {
        QImageReader reader(paths[i]);
        reader.setAllocationLimit(0);
        if (reader.read().isNull())
            std::printf("(a) decode failed: %s\n", qPrintable(reader.errorString()));
    }
    const double decodeMs = ms(t.nsecsElapsed()) / decodes;

    // ---- (b) a 1,000-photo folder through the database road
    const QString folder = work.filePath(u"studio/2024-05-15 졸업"_s);
    QDir().mkpath(folder);
    const QList<QSize> sizes = folderSizes(20);
    for (int i = 0; i < count; ++i) {
        // three in four photos 4x6; the rest spread over the other sizes
        const QSize s = i % 4 != 3 ? sizes[i % 2] : sizes[2 + (i / 4) % (sizes.size() - 2)];
        writeFile(folder + u"/%1.jpg"_s.arg(i + 1), bench::headerOnlyJpeg(s.width(), s.height(), 2000));
    }
    if (!labtest::useTestOdbcDriver()) {
        std::printf("the FreeTDS ODBC driver is not installed\n");
        return 1;
    }
    bench::Lab lab;
    if (!lab.start(work.filePath(u"lab"_s))) {
        std::printf("quillaro-lab did not start\n");
        return 1;
    }
    AppSettings settings;
    settings.mainConnectionString = lab.connectionString();
    SilentPrompter prompter;
    DbGateway db(settings, prompter);
    const IntakeFigures cold = intake(db, folder, false);
    std::vector<IntakeFigures> warm;
    for (int rep = 0; rep < (onlyC ? 1 : 5); ++rep)
        warm.push_back(intake(db, folder, false));
    std::sort(warm.begin(), warm.end(), [](const auto &a, const auto &b) { return a.totalMs < b.totalMs; });
    const IntakeFigures warmMedian = warm[warm.size() / 2];
    const IntakeFigures realFolder = intake(db, real, false);

    // ---- (c) 10,000 photos: how long the calling thread stays away from its event loop
    const QString big = work.filePath(u"big"_s);
    QDir().mkpath(big);
    const int bigCount = count * 10;
    for (int i = 0; i < bigCount; ++i) {
        const QSize s = sizes[i % sizes.size()];
        writeFile(big + u"/%1.jpg"_s.arg(i + 1), bench::headerOnlyJpeg(s.width(), s.height(), 2000));
    }
    std::vector<IntakeFigures> probes;
    for (int rep = 0; rep < 3; ++rep)
        probes.push_back(intake(db, big, true));

    std::printf("\n(a) photo facts of %d real-size JPEGs (%.1f MB each), %d passes each, warm cache\n", realCount,
                photo.size() / 1048576.0, Passes);
    std::printf("  %-38s %10s %12s %10s %12s\n", "", "median ms", "us / photo", "best ms", "us / photo");
    std::printf("  %-38s %10.1f %12.1f %10.1f %12.1f\n", "read the first 64 KB only", readMs, readMs * 1000 / realCount,
                readBest, readBest * 1000 / realCount);
    std::printf("  %-38s %10.1f %12.1f %10.1f %12.1f\n", "photo facts (inspectImage)", factsMs, factsMs * 1000 / realCount,
                factsBest, factsBest * 1000 / realCount);
    std::printf("  %-38s %10s %12.0f\n", "full decode (QImageReader), 3 photos", "-", decodeMs * 1000);
    std::printf("  facts / 64 KB read = %.2fx median, %.2fx best (goal <= 3x); one photo: %s\n", factsMs / readMs,
                factsBest / readBest, qPrintable(sample));

    std::printf("\n(b) intake of a %d-photo folder to photo records with print sizes, through quillaro-lab\n", count);
    std::printf("  %-22s %9s %9s %9s %8s %9s %9s\n", "", "total ms", "walk ms", "fill ms", "trips", "sizes", "sized");
    const auto row = [](const char *name, const IntakeFigures &f) {
        std::printf("  %-22s %9.1f %9.1f %9.1f %8llu %9d %5d/%d%s\n", name, f.totalMs, f.walkMs, f.fillMs,
                    static_cast<unsigned long long>(f.roundTrips), f.sizeQuestions, f.withSize, f.photos,
                    f.ok ? "" : "  FAILED");
    };
    row("first (cold)", cold);
    row("warm, median of 5", warmMedian);
    row("warm, best of 5", warm.front());
    row("24 MP folder (a), warm", realFolder);
    std::printf("  trips = the tolerance + per window of 128 photos one batch of its new size questions and one of the\n"
                "  names they found (goal well under 1 s warm)\n");

    std::printf("\n(c) a %d-photo folder: the calling thread away from its event loop (1 ms probe)\n", bigCount);
    std::printf("  %-10s %9s %9s %9s %16s %14s %6s\n", "run", "total ms", "walk ms", "fill ms", "longest gap ms",
                "longest slice", "trips");
    for (size_t i = 0; i < probes.size(); ++i)
        std::printf("  %-10zu %9.1f %9.1f %9.1f %16.1f %11.1f ms %6llu\n", i + 1, probes[i].totalMs, probes[i].walkMs,
                    probes[i].fillMs, probes[i].longestGapMs, probes[i].longestSliceMs,
                    static_cast<unsigned long long>(probes[i].roundTrips));
    std::printf("  goal: longest gap < 100 ms\n");
    if (prompter.count)
        std::printf("\n%d messages were shown (see stderr)\n", prompter.count);
    return 0;
}
