/*
 * Tests the photo intake. This covers the folder walk that finds JPEGs by name pattern in natural
 * order, the intake run that turns picked or dropped paths into photo records, and its threaded
 * wrapper with progress, cancel and a one-start-at-a-time rule. It also covers the helpers that
 * name display folders, option codes and set-album choices. A Tree builds each case's files under
 * a temporary folder, and results are compared as paths relative to its Wedding root. Every call
 * takes its stop flag explicitly, and most tests pass one that is never set.
 */
#include "JpegFixtures.h"

#include "order/PhotoIntake.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace PhotoIntake;

namespace {

// Files under a temporary folder; JPEG names get a header-only JPEG whose width tells them apart.
class Tree
{
public:
    explicit Tree(const QStringList &files)
    {
        // Widths start at 100 and grow by one per listed file, so every JPEG has its own pixel
        // width, which the resolution text check relies on.
        int n = 100;
        for (const QString &f : files)
            add(f, n++);
    }
    void add(const QString &relative, int width = 100)
    {
        const QString path = root(relative);
        // mkpath creates nested parents such as sub/deeper before the file is written.
        QDir().mkpath(parentPath(path));
        // Names that fail isJpegName, such as b.png or notes.jpg.txt, get four text bytes instead
        // of a header; every JPEG is 50 pixels high.
        jpegfix::write(path, isJpegName(path) ? jpegfix::headerOnly(width, 50) : QByteArray("text"));
    }
    QString root(const QString &relative = {}) const
    {
        // An empty relative path gives the Wedding folder itself with no trailing separator, which
        // the relative() overloads depend on when they cut the prefix.
        return relative.isEmpty() ? m_dir.path() + u"/Wedding"_s : m_dir.path() + u"/Wedding/"_s + relative;
    }
    QStringList relative(const QStringList &paths) const
    {
        QStringList out;
        // Cuts the root plus one separator, so ".../Wedding/sub/3.jpg" becomes "sub/3.jpg"; every
        // path is assumed to lie under the root.
        for (const QString &p : paths)
            out << p.mid(root().size() + 1);
        return out;
    }
    QStringList relative(const QList<PhotoFile> &files) const
    {
        QStringList out;
        for (const PhotoFile &f : files)
            out << f.fullPath.mid(root().size() + 1);
        return out;
    }

private:
    // QTemporaryDir removes the folder and its contents when the Tree is destroyed.
    QTemporaryDir m_dir;
};

// Mixes case variants, hidden files and folders, a PNG and a name that only contains ".jpg"; a
// flat walk keeps 4 of these 11 and a recursive walk keeps 7.
const QStringList sampleFiles = {u"10.jpg"_s,  u"2.jpg"_s,       u"1.JPG"_s,        u"a.jpeg"_s,        u"b.png"_s,
                                 u".hidden.jpg"_s, u"sub/3.jpg"_s, u"sub/deeper/4.jpg"_s, u".cache/5.jpg"_s,
                                 u"other/x.jpeg"_s, u"notes.jpg.txt"_s};

} // namespace

TEST(FileFinder, naturalOrderPatternsHiddenEntriesAndSubFolders)
{
    Tree tree(sampleFiles);
    const std::atomic<bool> stop{false};

    const FoundFiles flat = findFiles(tree.root(), JpegPatterns, false, stop);
    // Natural order puts 2 before 10, and 1.JPG sorts first regardless of case; .hidden.jpg is
    // skipped.
    EXPECT_EQ(tree.relative(flat.paths), (QStringList{u"1.JPG"_s, u"2.jpg"_s, u"10.jpg"_s, u"a.jpeg"_s}));
    EXPECT_EQ(flat.count, 4);
    qint64 sum = 0;
    for (int i = 0; i < flat.count; ++i) {
        // sizes runs parallel to paths, index by index.
        EXPECT_EQ(flat.sizes[i], QFileInfo(flat.paths[i]).size());
        sum += flat.sizes[i];
    }
    EXPECT_EQ(flat.sizeSum, sum);

    // the start folder first, then each sub-folder in the order found; a trailing separator is fine
    const FoundFiles deep = findFiles(tree.root() + u'/', JpegPatterns, true, stop);
    // The hidden .cache folder is skipped at every depth, and other/ comes before sub/.
    EXPECT_EQ(tree.relative(deep.paths), (QStringList{u"1.JPG"_s, u"2.jpg"_s, u"10.jpg"_s, u"a.jpeg"_s, u"other/x.jpeg"_s,
                                                      u"sub/3.jpg"_s, u"sub/deeper/4.jpg"_s}));

    // A missing folder yields a count of 0, not the -1 of a stopped walk.
    EXPECT_EQ(findFiles(tree.root(u"nothing-here"_s), JpegPatterns, true, stop).count, 0);
    Tree noPhotos({u"readme.txt"_s});
    EXPECT_EQ(findFiles(noPhotos.root(), JpegPatterns, true, stop).count, 0);
}

TEST(FileFinder, stopsWithinOneFolderEntry)
{
    Tree tree(sampleFiles);
    std::atomic<bool> stop{false};
    QStringList shown;
    // The callback gets each folder before it is searched; setting stop inside it must end the
    // walk before any file from that first folder is kept.
    const FoundFiles found = findFiles(tree.root(), JpegPatterns, true, stop, [&](const QString &folder) {
        shown << folder;
        stop.store(true);
    });
    // -1 marks a stopped walk, and the paths are emptied rather than left partial.
    EXPECT_EQ(found.count, -1);
    EXPECT_TRUE(found.paths.isEmpty());
    EXPECT_EQ(shown, QStringList{tree.root()});

    // A flag that is already set stops even a flat walk that has no callback.
    stop.store(true);
    EXPECT_EQ(findFiles(tree.root(), JpegPatterns, false, stop).count, -1);
}

TEST(FileFinder, aFolderLinkBackUpTheTreeEndsTheWalk)
{
    Tree tree({u"1.jpg"_s, u"sub/2.jpg"_s});
    // POSIX symlink from sub/loop back to the root; the expected list shows nothing is found twice
    // through it.
    ASSERT_EQ(::symlink(QFile::encodeName(tree.root()).constData(),
                        QFile::encodeName(tree.root(u"sub/loop"_s)).constData()),
              0);
    const std::atomic<bool> stop{false};
    const FoundFiles found = findFiles(tree.root(), JpegPatterns, true, stop);
    EXPECT_EQ(tree.relative(found.paths), (QStringList{u"1.jpg"_s, u"sub/2.jpg"_s}));
}

TEST(PhotoIntake, folderPickedInTheTree)
{
    Tree tree(sampleFiles);
    const std::atomic<bool> stop{false};
    IntakeRequest request;
    // With the trailing separator, treeDisplayFolder still gives "/Wedding", the last folder name
    // behind a slash.
    request.treeFolder = tree.root() + u'/';
    request.displayFolder = treeDisplayFolder(request.treeFolder);
    request.recursive = true;
    // runNow works synchronously on the calling thread.
    const IntakeResult r = IntakeRun::runNow(request, stop);

    EXPECT_EQ(r.count, 7);
    EXPECT_EQ(tree.relative(r.files), (QStringList{u"1.JPG"_s, u"2.jpg"_s, u"10.jpg"_s, u"a.jpeg"_s, u"other/x.jpeg"_s,
                                                   u"sub/3.jpg"_s, u"sub/deeper/4.jpg"_s}));
    for (const PhotoFile &f : r.files) {
        EXPECT_EQ(f.displayFolder, u"/Wedding"_s);
        EXPECT_EQ(f.optionCode, u"PFX"_s);
        EXPECT_TRUE(f.factsRead);
        // Resolution text is width x height with the DPI in brackets; the fixture headers carry
        // 300 DPI.
        EXPECT_EQ(f.resolutionText, QString::number(f.pixelWidth) + u"x50(300)"_s);
        EXPECT_EQ(f.quantity, 1);
        EXPECT_EQ(f.sizeBytes, QFileInfo(f.fullPath).size());
    }
    EXPECT_EQ(separatorText(r.files.first()), u"/Wedding"_s);
    // Separator text is the display folder followed by the path below the picked folder.
    EXPECT_EQ(separatorText(r.files.last()), u"/Wedding/sub/deeper"_s);

    request.recursive = false;
    EXPECT_EQ(IntakeRun::runNow(request, stop).count, 4);
}

TEST(PhotoIntake, droppedFilesAndFolders)
{
    Tree tree(sampleFiles);
    const std::atomic<bool> stop{false};
    IntakeRequest request;
    // a folder, a JPEG twice, a text file; NUL characters as some drag sources leave them
    request.dropped = cleanDroppedPaths({tree.root(u"sub"_s), tree.root(u"1.JPG"_s) + QChar(u'\0'),
                                         tree.root(u"1.JPG"_s), tree.root(u"b.png"_s)});
    // The display folder is the parent of the first dropped path, here the tree root.
    request.displayFolder = dropDisplayFolder(request.dropped);
    request.dropOptionCode = dropOptionCode(u"좌시작"_s);
    EXPECT_EQ(request.displayFolder, tree.root());

    IntakeResult r = IntakeRun::runNow(request, stop);
    // Non-recursive: the dropped sub folder yields only its own 3.jpg; 1.JPG still comes first
    // although the folder was dropped first.
    EXPECT_EQ(tree.relative(r.files), (QStringList{u"1.JPG"_s, u"sub/3.jpg"_s}));
    EXPECT_EQ(r.files[0].optionCode, u"LFX"_s);   // dropped file
    EXPECT_EQ(r.files[1].optionCode, u"PFX"_s);   // found in a dropped folder
    // The display folder here is a full path, so the separator text becomes the folder's full
    // path.
    EXPECT_EQ(separatorText(r.files[1]), tree.root(u"sub"_s));

    request.recursive = true;
    r = IntakeRun::runNow(request, stop);
    EXPECT_EQ(tree.relative(r.files), (QStringList{u"1.JPG"_s, u"sub/3.jpg"_s, u"sub/deeper/4.jpg"_s}));

    // add mode: a file already collected is not taken again
    IntakeRequest again;
    again.existing = r.files;
    again.dropped = {tree.root(u"1.JPG"_s), tree.root(u"2.jpg"_s)};
    again.displayFolder = dropDisplayFolder(again.dropped);
    const IntakeResult added = IntakeRun::runNow(again, stop);
    // count and factsRead cover only the new 2.jpg, so existing records are not read again; the
    // merged list stays in natural path order.
    EXPECT_EQ(added.count, 1);
    EXPECT_EQ(tree.relative(added.files),
              (QStringList{u"1.JPG"_s, u"2.jpg"_s, u"sub/3.jpg"_s, u"sub/deeper/4.jpg"_s}));
    EXPECT_EQ(added.factsRead, 1);
}

TEST(PhotoIntake, aCancelledIntakeKeepsWhatWasCollected)
{
    Tree tree(sampleFiles);
    std::atomic<bool> stop{false};
    IntakeRequest request;
    // A record for a path that does not exist shows that existing entries are kept without being
    // checked.
    request.existing = {makePhotoFile(u"/x/keep.jpg"_s, 10, u"/x"_s, u"/x"_s, u"PFX"_s)};
    request.treeFolder = tree.root();
    request.recursive = true;
    const IntakeResult r = IntakeRun::runNow(request, stop, [&](const QString &) { stop.store(true); });
    // The cancelled run reports -1 but still returns the existing records.
    EXPECT_EQ(r.count, -1);
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_EQ(r.files[0].fullPath, u"/x/keep.jpg"_s);
}

namespace {

IntakeResult waitFor(IntakeRun &run)
{
    IntakeResult result;
    QEventLoop loop;
    // The lambda copies the result and quits the nested loop, so the call blocks until finished is
    // delivered.
    QObject::connect(&run, &IntakeRun::finished, &loop, [&](const IntakeResult &r) {
        result = r;
        loop.quit();
    });
    loop.exec();
    return result;
}

} // namespace

TEST(IntakeRun, runsOffTheCallingThreadAndRefusesASecondStart)
{
    Tree tree(sampleFiles);
    // Cancelling leaves the flag set, as the cancel test shows; start must clear it or this run
    // would stop at once.
    std::atomic<bool> bStop{true};   // left set by an earlier cancel: a start clears it
    IntakeRun run(bStop);
    IntakeRequest request;
    request.treeFolder = tree.root();
    request.displayFolder = treeDisplayFolder(tree.root());
    request.recursive = true;
    QStringList shown;
    // Using run as the context queues the call to the test thread, where it is handled inside
    // waitFor's loop.
    QObject::connect(&run, &IntakeRun::progress, &run, [&](const QString &folder) { shown << folder; });

    ASSERT_TRUE(run.start(request));
    EXPECT_TRUE(run.isRunning());
    EXPECT_FALSE(run.start(request));
    const IntakeResult r = waitFor(run);
    EXPECT_FALSE(run.isRunning());

    const std::atomic<bool> never{false};
    const IntakeResult direct = IntakeRun::runNow(request, never);
    EXPECT_EQ(r.count, direct.count);
    EXPECT_EQ(tree.relative(r.files), tree.relative(direct.files));
    EXPECT_FALSE(shown.isEmpty());
    // The walk sees Wedding, other, sub and sub/deeper, since .cache is hidden, hence at most four
    // progress calls.
    EXPECT_LE(shown.size(), 4);   // at most once per folder
    // waitFor drains this run too, so the object is not destroyed while it is still working.
    EXPECT_TRUE(run.start(request));   // free again
    waitFor(run);
}

TEST(IntakeRun, cancelFromTheProgressLabel)
{
    // enough folders that the walk is still going when its first progress is seen
    QTemporaryDir dir;
    const QDir top(dir.path());
    // 400 empty folders, with the only photo in the last, keep the walk busy past its first
    // progress signal.
    for (int i = 0; i < 400; ++i)
        top.mkdir(u"f%1"_s.arg(i));
    jpegfix::write(dir.filePath(u"f399/a.jpg"_s), jpegfix::headerOnly(10, 10));
    std::atomic<bool> bStop{false};
    IntakeRun run(bStop);
    IntakeRequest request;
    request.treeFolder = dir.path();
    request.recursive = true;
    QObject::connect(&run, &IntakeRun::progress, &run, [&] { run.cancel(); });
    ASSERT_TRUE(run.start(request));
    const IntakeResult r = waitFor(run);
    EXPECT_EQ(r.count, -1);
    EXPECT_TRUE(r.files.isEmpty());
    // cancel works by setting the shared flag, which stays set after the run ends.
    EXPECT_TRUE(bStop.load());
}

TEST(IntakeRun, destroyedWhileRunningStopsAndWaits)
{
    QTemporaryDir dir;
    const QDir top(dir.path());
    for (int i = 0; i < 100; ++i)
        top.mkdir(u"f%1"_s.arg(i));
    std::atomic<bool> bStop{false};
    {
        // Leaving this scope destroys the run mid-walk; the destructor must set the flag and wait
        // for the thread.
        IntakeRun run(bStop);
        IntakeRequest request;
        request.treeFolder = dir.path();
        request.recursive = true;
        ASSERT_TRUE(run.start(request));
    }
    EXPECT_TRUE(bStop.load());
}

TEST(PhotoIntake, namesAndCodes)
{
    EXPECT_EQ(treeDisplayFolder(u"/home/kim/Wedding/"_s), u"/Wedding"_s);
    // Only the first path counts: /other is ignored instead of yielding a common parent.
    EXPECT_EQ(dropDisplayFolder({u"/home/kim/a.jpg"_s, u"/other/b.jpg"_s}), u"/home/kim"_s);
    // Backslash separators are handled as well.
    EXPECT_EQ(ownName(u"C:\\photos\\b.jpg"_s), u"b.jpg"_s);
    EXPECT_EQ(parentPath(u"C:\\photos\\b.jpg"_s), u"C:\\photos"_s);
    // The root separator alone is kept rather than emptied.
    EXPECT_EQ(withoutTrailingSeparator(u"/"_s), u"/"_s);

    for (const char *yes : {"a.jpg", "a.JPG", "a.Jpeg", "/x/y.JPEG"})
        EXPECT_TRUE(isJpegName(QString::fromLatin1(yes))) << yes;
    // Only .jpg and .jpeg pass, in any case; "a.jpe" and a bare "jpg" fail.
    for (const char *no : {"a.jpe", "a.jpg.txt", "a.png", "jpg"})
        EXPECT_FALSE(isJpegName(QString::fromLatin1(no))) << no;

    EXPECT_EQ(dropOptionCode(u"좌시작"_s), u"LFX"_s);
    EXPECT_EQ(dropOptionCode(u"우시작"_s), u"RFX"_s);
    EXPECT_EQ(dropOptionCode(u"페이퍼풀"_s), u"PFX"_s);
    // An unknown or empty label falls back to PFX.
    EXPECT_EQ(dropOptionCode(QString()), u"PFX"_s);

    const PhotoFile picked = makePhotoFile(u"/a/Wedding/x/Wedding/Wedding/1.jpg"_s, 1536, u"/Wedding"_s,
                                           u"/a/Wedding/x/Wedding"_s, u"PFX"_s);
    // folderPath minus the base folder leaves "/Wedding", appended to the display folder; the cut
    // is made by position, so the repeated names do not confuse it.
    EXPECT_EQ(separatorText(picked), u"/Wedding/Wedding"_s);
    EXPECT_EQ(picked.folderPath, u"/a/Wedding/x/Wedding/Wedding"_s);
    // 1536 bytes / 1024 = 1.5KB.
    EXPECT_EQ(picked.sizeText, u"1.5KB"_s);
    const PhotoFile dropped = makePhotoFile(u"/a/b/c/1.jpg"_s, 1, u"/a/b"_s, u"/a/b"_s, u"LFX"_s);
    // "/a/b" plus the remainder "/c" of "/a/b/c" below the base folder.
    EXPECT_EQ(separatorText(dropped), u"/a/b/c"_s);
}

TEST(PhotoIntake, setAlbumFolderNames)
{
    const QStringList kinds = albumKindItems();
    const QStringList volumes = albumVolumeItems();
    ASSERT_EQ(volumes.size(), 10);
    EXPECT_EQ(volumes.first(), u"1권"_s);
    EXPECT_EQ(volumes.last(), u"10권"_s);

    const struct
    {
        const char *folder;
        const char *grid;
        const char *kind;
        const char *volume;
    } cases[] = {
        {"xxx_스냅_1권_yy_zzz", "원판", "스냅", "1권"},
        {"A_원판_3권", "스냅", "원판", "3권"},
        {"김철수", "원판", "원판", "1권"},             // nothing matches: the grid's choice, else the first item
        {"김철수_스냅사진_10권", "", "스냅", "10권"},   // tokens match whole, not in part
        {"원판_스냅", "", "스냅", "1권"},                // the first item in list order that matches
    };
    // Each folder is matched against the kinds with the grid's value, and against the volumes with
    // a value that is not in the list, so that case falls back to "1권".
    for (const auto &c : cases) {
        const QString folder = QString::fromUtf8(c.folder);
        EXPECT_EQ(albumChoice(folder, kinds, QString::fromUtf8(c.grid)), QString::fromUtf8(c.kind)) << c.folder;
        EXPECT_EQ(albumChoice(folder, volumes, u"없는값"_s), QString::fromUtf8(c.volume)) << c.folder;
    }
    // With no items the choice is an empty string.
    EXPECT_EQ(albumChoice(u"a_b"_s, {}, u"x"_s), QString());

    // The customer name is the eighth underscore token; a name with only seven tokens gives an
    // empty string.
    EXPECT_EQ(albumCustomerName(u"1_2_3_4_5_6_7_홍길동_9"_s), u"홍길동"_s);
    EXPECT_EQ(albumCustomerName(u"1_2_3_4_5_6_7_홍길동"_s), u"홍길동"_s);
    EXPECT_EQ(albumCustomerName(u"1_2_3_4_5_6_7"_s), QString());
}
