// quillaro-client --inspect, run as a studio runs it: no display, no database, no configuration.
#ifdef QUILLARO_CLIENT_BIN

#include "JpegFixtures.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Outcome
{
    // Stays -1 when the process times out or does not exit normally.
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome inspect(const QStringList &paths, const QString &workingDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Display variables are removed so the client must run with no display, as a studio runs it.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.start(QString::fromUtf8(QUILLARO_CLIENT_BIN), QStringList{u"--inspect"_s} + paths);
    // After 60 seconds the default Outcome is returned, with exit code -1 and no output.
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(InspectCommand, printsOneLinePerJpegInNaturalOrder)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(u"사진"_s);
    // A plain subfolder and a dot folder. The dot folder's picture must not appear in the output.
    QDir().mkpath(root + u"/sub"_s);
    QDir().mkpath(root + u"/.thumbs"_s);
    jpegfix::write(root + u"/10.jpg"_s, jpegfix::headerOnly(3000, 2000));
    jpegfix::write(root + u"/2.JPG"_s,
                   jpegfix::insertedFirst(jpegfix::headerOnly(1200, 1800, 3, 0xC0, 0), jpegfix::exifSegment(3004, 10, 2)));
    jpegfix::write(root + u"/sub/cmyk.jpeg"_s, jpegfix::headerOnly(40, 30, 4, 0xC2, 0, 0));
    jpegfix::write(root + u"/sub/grey.jpg"_s, jpegfix::headerOnly(40, 30, 1, 0xC0, 200));
    jpegfix::write(root + u"/broken.jpg"_s, QByteArray("not a photo"));
    jpegfix::write(root + u"/.thumbs/t.jpg"_s, jpegfix::headerOnly(10, 10));
    jpegfix::write(root + u"/notes.txt"_s, QByteArray("x"));
    const QString single = dir.filePath(u"single.jpg"_s);
    jpegfix::write(single, jpegfix::headerOnly(640, 480, 3, 0xC0, 72));

    // A folder and a single file together. The single file's line comes after all the folder's
    // lines.
    const Outcome r = inspect({root, single}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Tab-separated columns: path, width, height, dpi, colour, CMYK count, resolution text. 2.JPG
    // has no JFIF density, so its dpi is EXIF's 300.4, and "2" sorts before "10". The unreadable
    // file still gets a zero line, while notes.txt and the dot folder's file get none. cmyk.jpeg
    // has no density at all and shows dpi 0.
    const QString expected = root + u"/2.JPG\t1200\t1800\t300.4\tRGB\t0\t1200x1800(300.4)\n"_s
                             + root + u"/10.jpg\t3000\t2000\t300\tRGB\t0\t3000x2000(300)\n"_s
                             + root + u"/broken.jpg\t0\t0\t0\t\t0\t0x0(0)\n"_s
                             + root + u"/sub/cmyk.jpeg\t40\t30\t0\tCMYK\t1\t40x30(0)\n"_s
                             + root + u"/sub/grey.jpg\t40\t30\t200\tGray\t0\t40x30(200)\n"_s
                             + single + u"\t640\t480\t72\tRGB\t0\t640x480(72)\n"_s;
    EXPECT_EQ(r.out.toStdString(), expected.toStdString());
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(InspectCommand, aMissingPathGivesExitCodeTwoAfterTheOthers)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(u"a.jpg"_s);
    jpegfix::write(photo, jpegfix::headerOnly(100, 50));
    // The missing path is reported on standard error and the photo is still printed. The exit code
    // is 2.
    const Outcome r = inspect({dir.filePath(u"missing"_s), photo}, dir.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, photo + u"\t100\t50\t300\tRGB\t0\t100x50(300)\n"_s);
    EXPECT_TRUE(r.err.contains(dir.filePath(u"missing"_s)));

    // With no paths there is no output and the exit code is 0.
    const Outcome none = inspect({}, dir.path());
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty());
}

#endif
