// The photo list fill against the lab stand-in: the size function, spec names and tolerance
// through the real database road.
#include "../integration/LabFixture.h"
#include "../support/RecordingPrompter.h"
#include "JpegFixtures.h"

#include "core/AppSettings.h"
#include "db/DbGateway.h"
#include "order/PhotoIntake.h"
#include "order/PhotoListFill.h"
#include "order/PhotoSizing.h"
#include "catalog/SelectionState.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One lab process is shared by the whole suite and started with a fixed clock; each test points
// its settings at it before the gateway connects.
class FillLab : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s); }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }
    void SetUp() override
    {
        // A failed suite start leaves s_lab null, so every test fails here instead of crashing.
        ASSERT_NE(s_lab, nullptr);
        // The gateway reads this string when it connects, which the unreachable-port case later
        // relies on.
        settings.mainConnectionString = s_lab->connectionString();
    }

    // A JPEG at 300 DPI of the given pixel size under the temporary folder.
    void photo(const QString &relative, int w, int h, int components = 3, int frame = 0xC0)
    {
        const QString path = dir.filePath(relative);
        // mkpath creates subfolders such as Wedding/sub or album folders before the write.
        QDir().mkpath(PhotoIntake::parentPath(path));
        jpegfix::write(path, jpegfix::headerOnly(w, h, components, frame));
    }
    QList<PhotoFile> collect(const QString &folder)
    {
        PhotoIntake::IntakeRequest request;
        request.treeFolder = dir.filePath(folder);
        request.displayFolder = PhotoIntake::treeDisplayFolder(request.treeFolder);
        request.recursive = true;
        const std::atomic<bool> never{false};
        // A never-set flag and a recursive walk give records with header facts already read.
        return PhotoIntake::IntakeRun::runNow(request, never).files;
    }
    void printFolder()
    {
        // At 300 DPI, 1200x1800 is 4x6 inches, 1500x2100 is 5x7, and 1000x1000 is 3.33 inches
        // square.
        photo(u"Wedding/a.jpg"_s, 1200, 1800);
        photo(u"Wedding/b.jpg"_s, 1200, 1800);
        photo(u"Wedding/c.jpg"_s, 1800, 1200);          // 6x4: the lab turns it
        photo(u"Wedding/g.jpg"_s, 1200, 1800, 3, 0xC2); // progressive
        photo(u"Wedding/sub/d.jpg"_s, 1500, 2100);      // 5x7
        photo(u"Wedding/sub/e.jpg"_s, 1000, 1000);      // no print size
        photo(u"Wedding/sub/f.jpg"_s, 1200, 1800, 4);   // CMYK
    }

    static labtest::LabProcess *s_lab;
    QTemporaryDir dir;
    AppSettings settings;
    RecordingPrompter prompter;
    // Members start in declaration order, so settings and prompter exist before the gateway takes
    // them; moving this line above them would break that.
    DbGateway gateway{settings, prompter};
    std::atomic<bool> bStop{false};
};

labtest::LabProcess *FillLab::s_lab = nullptr;

// One line per row: separators by their text, photos by name, size, width x height, paper.
QStringList describe(const PhotoRows &photos)
{
    QStringList out;
    for (const PhotoRow &r : photos.rows) {
        // Separator rows print as "== " plus their folder text; photo rows add " editable" when
        // their dimensions may be changed.
        if (r.separator)
            out << u"== "_s + r.folderText;
        else
            out << u"%1 %2 %3x%4 %5%6"_s.arg(r.fileName, r.sizeName, QString::number(r.width), QString::number(r.height),
                                            r.paper, r.dimensionsEditable ? u" editable"_s : QString());
    }
    return out;
}

} // namespace

TEST_F(FillLab, printsAskEachDistinctSizeOnce)
{
    printFolder();
    PhotoRows photos;
    photos.files = collect(u"Wedding"_s);
    QList<SpecItem> items;
    FillContext context;
    context.group = u"출력"_s;
    context.onlyPrint = CategoryProperty::SimplePrint;
    SizeQuestions sizes(gateway);
    PhotoListFill fill(photos, items, context, sizes, bStop);
    fill.run();

    EXPECT_EQ(photos.layout, PhotoRows::Layout::Print);
    // c.jpg gets the 4x6 size with its own 6x4 dimensions, e.jpg gets the non-standard name with
    // editable dimensions, and the CMYK and progressive files are still sized.
    EXPECT_EQ(describe(photos), (QStringList{u"== /Wedding"_s, u"a.jpg 4x6 4x6 은염"_s, u"b.jpg 4x6 4x6 은염"_s,
                                             u"c.jpg 4x6 6x4 은염"_s, u"g.jpg 4x6 4x6 은염"_s, u"== /Wedding/sub"_s,
                                             u"d.jpg 5x7 5x7 은염"_s, u"e.jpg 비규격 3.33x3.33 은염 editable"_s,
                                             u"f.jpg 4x6 4x6 은염"_s}));
    const FillTotals &t = fill.totals();
    EXPECT_EQ(t.cmykCount, 1);
    EXPECT_EQ(t.progressiveCount, 1);
    EXPECT_EQ(t.photoRows, 7);
    EXPECT_FALSE(t.stopped);
    // The tolerance comes from the lab.
    EXPECT_FLOAT_EQ(t.tolerance, 0.1f);
    // tolerance, four distinct size questions, two spec names
    EXPECT_EQ(sizes.sizeQuestionsAsked(), 4);
    // a, b, g and f share 1200x1800 and are asked once; c, d and e each add one, giving 4 size
    // questions, and 1 + 4 + 2 = 7 round trips.
    EXPECT_EQ(sizes.roundTrips(), 7u);

    // every record carries what the lab found; rows point back at their record
    for (const PhotoRow &r : photos.rows) {
        if (r.separator)
            continue;
        // fileOf maps a row back to its record in photos.files.
        const PhotoFile *f = photos.fileOf(r);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->fullPath, r.fullPath);
        EXPECT_EQ(r.resolution, f->resolutionText);
        // Only e.jpg, which has no print size, lacks a size code.
        EXPECT_EQ(f->foundSizeCode.isEmpty(), r.fileName == u"e.jpg"_s);
    }
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(FillLab, specItemCountersAndPerFileMode)
{
    printFolder();
    PhotoRows photos;
    photos.files = collect(u"Wedding"_s);
    SpecItem fourBySix;
    fourBySix.CategoryA = u"출력"_s;
    fourBySix.Wsize = 4;
    fourBySix.HSize = 6;
    // Starting from 99 shows that the fill sets the counters instead of adding to them.
    fourBySix.fileCount = 99;
    SpecItem fiveBySeven = fourBySix;
    fiveBySeven.Wsize = 5;
    fiveBySeven.HSize = 7;
    QList<SpecItem> items{fourBySix, fiveBySeven};
    FillContext context;
    context.group = u"액자"_s;
    context.onlyPrint = CategoryProperty::PerFile;
    context.perFileMode = true;
    SizeQuestions sizes(gateway);
    PhotoListFill fill(photos, items, context, sizes, bStop);
    fill.run();

    EXPECT_EQ(photos.layout, PhotoRows::Layout::General);
    // c counts on the 4x6 item turned, and e matches no item.
    EXPECT_EQ(items[0].fileCount, 5);   // a, b, c (turned), g, f
    EXPECT_EQ(items[1].fileCount, 1);
    for (const PhotoRow &r : photos.rows) {
        if (r.separator)
            continue;
        // per-file mode: the size goes only to the frame size column
        EXPECT_TRUE(r.sizeName.isEmpty()) << r.fileName.toStdString();
        EXPECT_FALSE(r.dimensionsEditable);
        if (r.fileName == u"d.jpg"_s) {
            EXPECT_EQ(r.frameSize, u"5x7"_s);
        }
    }
}

TEST_F(FillLab, setAlbumsOneRowPerFolder)
{
    photo(u"Albums/1_2_3_4_5_6_7_홍길동/01.jpg"_s, 3000, 3000);
    photo(u"Albums/1_2_3_4_5_6_7_홍길동/02.jpg"_s, 3000, 3000);
    photo(u"Albums/B_원판_3권_무광코팅/01.jpg"_s, 3000, 3000);
    // At 300 DPI, 3300x4200 is 11x14, which does not fit the 10x10 page item.
    photo(u"Albums/B_원판_3권_무광코팅/02.jpg"_s, 3300, 4200);   // 11x14: a size, but not this album's page
    photo(u"Albums/B_원판_3권_무광코팅/03.jpg"_s, 1000, 1000);   // no size at all: left out
    PhotoRows photos;
    photos.files = collect(u"Albums"_s);
    SpecItem page;
    page.CategoryA = u"세트앨범"_s;
    page.Spec = u"10x10 내지"_s;
    page.Wsize = 10;
    page.HSize = 10;
    QList<SpecItem> items{page};
    FillContext context;
    context.group = u"세트앨범"_s;
    context.onlyPrint = CategoryProperty::Album;
    // The album lists supply the choices matched against folder name tokens, such as 무광코팅 in the B
    // folder.
    context.albumLists = {{u"출력방식"_s, {u"은염 유광"_s, u"인디고 양면"_s}},
                          {u"코팅"_s, {u"코팅없음"_s, u"유광코팅"_s, u"무광코팅"_s}},
                          {u"속지"_s, {u"속지없음"_s, u"0.6mm"_s}},
                          {u"시작방향"_s, {u"좌시작"_s, u"우시작"_s}},
                          {u"절단유무"_s, {u"절단있음"_s, u"절단없음"_s}}};
    // Grid values fill what a folder name lacks: the 홍길동 folder takes 스냅 and 2권 from here.
    context.gridValues = {{u"출력방식"_s, u"인디고 양면"_s}, {u"권수"_s, u"2권"_s}, {u"종류"_s, u"스냅"_s}};
    SizeQuestions sizes(gateway);
    PhotoListFill fill(photos, items, context, sizes, bStop);
    fill.run();

    EXPECT_EQ(photos.layout, PhotoRows::Layout::Album);
    // Each folder gives a separator row followed by one album row.
    ASSERT_EQ(photos.albumRows.size(), 4);
    EXPECT_TRUE(photos.albumRows[0].separator);
    EXPECT_EQ(photos.albumRows[0].folderText, u"1_2_3_4_5_6_7_홍길동"_s);
    const AlbumRow &first = photos.albumRows[1];
    EXPECT_EQ(first.kind, u"스냅"_s);
    EXPECT_EQ(first.printMethod, u"인디고 양면"_s);
    // No coating token in the folder name, so the list's first item is used.
    EXPECT_EQ(first.coating, u"코팅없음"_s);
    EXPECT_EQ(first.volumes, u"2권"_s);
    // Both 3000x3000 files are 10x10 inches, one page each.
    EXPECT_EQ(first.pages, 2);
    EXPECT_EQ(first.singlePhotos, 2);
    EXPECT_EQ(first.size, u"10x10 내지"_s);
    EXPECT_EQ(first.paper, u"인디고"_s);
    const AlbumRow &second = photos.albumRows[3];
    EXPECT_EQ(photos.albumRows[2].folderText, u"B_원판_3권_무광코팅"_s);
    EXPECT_EQ(second.kind, u"원판"_s);
    EXPECT_EQ(second.volumes, u"3권"_s);
    EXPECT_EQ(second.coating, u"무광코팅"_s);
    // Only 01.jpg counts as a page: 02.jpg is reported as a size error, and 03.jpg has no size and
    // is left out.
    EXPECT_EQ(second.pages, 1);
    EXPECT_EQ(second.size, u"(오류)"_s);
    EXPECT_EQ(second.sizeErrorText, u"11x14 사이즈오류\n"_s);
    // Taken from the first album folder's eighth token.
    EXPECT_EQ(fill.totals().customerName, u"홍길동"_s);
    // the album's records keep their DPI alone as resolution text
    EXPECT_EQ(photos.files.first().resolutionText, u"300"_s);
}

TEST_F(FillLab, runOnTheEventLoop)
{
    printFolder();
    PhotoRows photos;
    photos.files = collect(u"Wedding"_s);
    QList<SpecItem> items;
    FillContext context;
    context.group = u"출력"_s;
    // The run opens its own database session through the gateway.
    PhotoListFillRun run(gateway, photos, items, context, bStop);
    int progressCalls = 0;
    QObject::connect(&run, &PhotoListFillRun::progress, &run, [&](int done, int total) {
        ++progressCalls;
        EXPECT_LE(done, total);
    });
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&run, &PhotoListFillRun::finished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    ASSERT_TRUE(run.start());
    EXPECT_FALSE(run.start());
    loop.exec();
    EXPECT_TRUE(ok);
    EXPECT_GE(progressCalls, 1);
    // Two separators plus seven photo rows.
    EXPECT_EQ(describe(photos).size(), 9);
    EXPECT_EQ(run.sizeQuestionsAsked(), 4);
    EXPECT_FALSE(gateway.mainConnection().isOpen());   // the run's session closed it

    // a database that cannot be reached ends the run with its message shown once
    settings.mainConnectionString = labtest::connectionString(s_lab->host, labtest::unusedPort(s_lab->host));
    PhotoRows again;
    // A fresh PhotoRows gets copies of the records so the first run's rows stay apart.
    again.files = photos.files;
    PhotoListFillRun failing(gateway, again, items, context, bStop);
    // The same loop is reused, and ok is overwritten by this run's result.
    QObject::connect(&failing, &PhotoListFillRun::finished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    ASSERT_TRUE(failing.start());
    loop.exec();
    EXPECT_FALSE(ok);
    // the gateway's own connection messages, ending with its failure box, and nothing more
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_EQ(prompter.messages.last().text, u"데이터베이스 연결 실패!!!"_s);
    EXPECT_LE(prompter.messages.size(), 3);
}

TEST_F(FillLab, aSetStopFlagEndsTheFill)
{
    printFolder();
    PhotoRows photos;
    photos.files = collect(u"Wedding"_s);
    QList<SpecItem> items;
    FillContext context;
    context.group = u"출력"_s;
    SizeQuestions sizes(gateway);
    PhotoListFill fill(photos, items, context, sizes, bStop);
    // Driving begin, step and finish by hand; step returns true once the fill is done or stopped.
    fill.begin();
    EXPECT_FALSE(fill.step(2));
    bStop.store(true);
    EXPECT_TRUE(fill.step(100));
    fill.finish();
    EXPECT_TRUE(fill.totals().stopped);
    // Only the two rows from the first step are counted before the stop.
    EXPECT_EQ(fill.totals().photoRows, 2);
}

TEST(FillContext, fromTheOpenGroup)
{
    SelectionState state;
    state.group.CategoryA = u"세트앨범"_s;
    state.group.OnlyPrint = CategoryProperty::Album;
    for (const auto &[label, value] : {std::pair{u"커버"_s, u"가죽커버"_s}, std::pair{u"출력방식"_s, u"인디고 양면"_s},
                                       std::pair{u"권수"_s, u"2권"_s}}) {
        OptionRow row;
        row.Label = label;
        row.Value = value;
        state.rows << row;
    }
    // With a null second argument, no album lists are filled in.
    const FillContext c = fillContextOf(state, nullptr);
    EXPECT_TRUE(c.isSetAlbum());
    // The print method comes from the row labelled 출력방식.
    EXPECT_EQ(c.printMethod, std::optional<QString>(u"인디고 양면"_s));
    EXPECT_EQ(c.gridValues.value(u"권수"_s), u"2권"_s);
    EXPECT_TRUE(c.albumLists.isEmpty());

    state.rows.removeAt(1);
    // Without that row the print method is absent, not an empty string.
    EXPECT_FALSE(fillContextOf(state, nullptr).printMethod.has_value());
}
