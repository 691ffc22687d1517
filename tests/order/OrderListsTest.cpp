// The wait list, its copy on disk, the name template, the photo list edits and the rule
// procedures that need no lab.
#include "../catalog/FakePriceSource.h"
#include "../support/RecordingPrompter.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLookup.h"
#include "catalog/OptionSelection.h"
#include "catalog/PhotoRows.h"
#include "catalog/SelectionState.h"
#include "db/DbGateway.h"
#include "order/NameTemplate.h"
#include "order/OrderQueue.h"
#include "order/OrderRules.h"
#include "order/OrderWaitList.h"
#include "order/PhotoListEdits.h"
#include "order/WaitListStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Lets googletest print a QString in a failure message as quoted text; toStdString gives UTF-8, so
// Korean names show as written.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Builds a waiting order whose first option line repeats the customer name in CategoryC, so after
// a removal each remaining order can be matched with its own option lines. Amounts are text, with
// or without thousands commas.
WaitingOrder order(const QString &name, const QString &amount, const QString &set = {})
{
    WaitingOrder w;
    w.customerName = name;
    w.orderKind = u"출력"_s;
    w.amount = amount;
    w.setNumber = set;
    w.optionLines[0].CategoryA = u"출력"_s;
    w.optionLines[0].CategoryC = name;
    return w;
}

QList<FileEntry> files(const QStringList &paths)
{
    QList<FileEntry> out;
    for (const QString &p : paths) {
        FileEntry f;
        f.localPath = p;
        out << f;
    }
    return out;
}

// Flattens the list's files to "position:path"; for example, order a's two files become "1:a1" and
// "1:a2".
QStringList positionsAndPaths(const OrderWaitList &list)
{
    QStringList out;
    for (const FileEntry &f : list.fileEntries())
        out << QString::number(f.position) + u':' + f.localPath;
    return out;
}

} // namespace

TEST(WaitList, RemovalRenumbersTheFilesAndKeepsTheOptionLinesInStep)
{
    struct Case
    {
        int remove;                 // index
        QStringList names;          // rows left
        QStringList files;          // position:path left
        qint64 total;
    };
    // Every case removes one index from the same four orders, worth 1,000, 2,000, 3000 and 4,000.
    // Removing index 1 leaves 1000+3000+4000 = 8000 and moves c1 from position 3 to 2 and d1 from
    // 4 to 3. Index 7 is past the end, so nothing changes and the total stays 10000.
    const Case cases[] = {
        {1, {u"a"_s, u"c"_s, u"d"_s}, {u"1:a1"_s, u"1:a2"_s, u"2:c1"_s, u"3:d1"_s}, 1000 + 3000 + 4000},
        {0, {u"b"_s, u"c"_s, u"d"_s}, {u"1:b1"_s, u"2:c1"_s, u"3:d1"_s}, 2000 + 3000 + 4000},
        {3, {u"a"_s, u"b"_s, u"c"_s}, {u"1:a1"_s, u"1:a2"_s, u"2:b1"_s, u"3:c1"_s}, 6000},
        // an order without files goes with its option lines
        {2, {u"a"_s, u"b"_s, u"d"_s}, {u"1:a1"_s, u"1:a2"_s, u"2:b1"_s, u"3:d1"_s}, 7000},
        {7, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"1:a1"_s, u"1:a2"_s, u"2:b1"_s, u"3:c1"_s, u"4:d1"_s}, 10000},
    };
    for (const Case &c : cases) {
        OrderWaitList list;
        list.append(order(u"a"_s, u"1,000"_s), files({u"a1"_s, u"a2"_s}));
        list.append(order(u"b"_s, u"2,000"_s), files({u"b1"_s}));
        // When a case removes index 2, order c has no files, which checks that an order without
        // files still takes its option lines with it.
        list.append(order(u"c"_s, u"3000"_s), c.remove == 2 ? QList<FileEntry>() : files({u"c1"_s}));
        list.append(order(u"d"_s, u"4,000"_s), files({u"d1"_s}));
        int changed = 0;
        // Connected after the appends, so only the removal's emissions are counted: one for an
        // index in range and none for index 7.
        QObject::connect(&list, &OrderWaitList::changed, &list, [&] { ++changed; });
        list.removeWaitingOrder(c.remove);
        QStringList names, lines;
        for (const WaitingOrder &w : list.orders()) {
            names << w.customerName;
            lines << w.optionLines[0].CategoryC;
        }
        EXPECT_EQ(names, c.names) << c.remove;
        // Compared with the names because each option line carries its order's name, so any shift
        // between orders and option lines shows here.
        EXPECT_EQ(lines, c.names) << c.remove;
        QStringList expectedFiles = c.files;
        if (c.remove == 2)
            expectedFiles.removeIf([](const QString &s) { return s.endsWith(u"c1"_s); });
        EXPECT_EQ(positionsAndPaths(list), expectedFiles) << c.remove;
        EXPECT_EQ(list.totalAmount(), c.total) << c.remove;
        EXPECT_EQ(changed, c.remove < 4 ? 1 : 0);
    }

    // Removing the only order must empty the files as well and bring the total to 0.
    OrderWaitList only;
    only.append(order(u"x"_s, u"5,000"_s), files({u"x1"_s}));
    only.removeWaitingOrder(0);
    EXPECT_TRUE(only.isEmpty());
    EXPECT_TRUE(only.fileEntries().isEmpty());
    EXPECT_EQ(only.totalAmount(), 0);
}

TEST(WaitList, SavedCopyComesBackWholeAndMarksChangedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three real 100-byte files, matching the sizeBytes recorded below, so checkFiles has
    // something on disk to compare with.
    const QString photo1 = dir.filePath(u"p1.jpg"_s), photo2 = dir.filePath(u"p2.jpg"_s), gone = dir.filePath(u"p3.jpg"_s);
    for (const QString &p : {photo1, photo2, gone}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    OrderWaitList list;
    // Quotes in the name, a set number, an option line at index 100, a fractional width and a byte
    // count beyond 32-bit range must each survive the save and load unchanged.
    WaitingOrder w = order(u"홍길동 \"A\""_s, u"12,300"_s, u"2"_s);
    w.optionLines[100].CategoryA = u"앨범"_s;
    w.optionLines[100].nonStandardWidth = 8.5;
    w.bytes = 5'000'000'000;
    QList<FileEntry> entries = files({photo1, photo2, gone});
    for (FileEntry &f : entries)
        f.sizeBytes = 100;
    entries[0].quantity = 3;
    entries[0].optionCode = u"PNX"_s;
    list.append(w, entries);
    list.append(order(u"b"_s, u"700"_s), {});

    // The store takes a folder, a number and a code. A store with another number and code finds
    // nothing. fromJson refuses a copy when only the code differs, and it refuses malformed JSON.
    const WaitListStore store(dir.filePath(u"data"_s), 7, u"3010018"_s);
    ASSERT_TRUE(store.save(list));
    WaitListStore::Saved saved;
    ASSERT_TRUE(store.load(saved));
    // Whole-value comparison, so every field of every order and file entry must round-trip.
    EXPECT_EQ(saved.orders, list.orders());
    EXPECT_EQ(saved.files, list.fileEntries());

    // another customer's store does not see it; an empty list removes the file
    WaitListStore::Saved other;
    EXPECT_FALSE(WaitListStore(dir.filePath(u"data"_s), 8, u"3010019"_s).load(other));
    WaitListStore::Saved foreign;
    EXPECT_FALSE(WaitListStore::fromJson(WaitListStore::toJson(list, 7, u"3010018"_s), 7, u"9999999"_s, foreign));
    EXPECT_FALSE(WaitListStore::fromJson("{not json", 7, u"3010018"_s, foreign));

    OrderWaitList restored;
    // restore rebuilds the list from the loaded parts. Then p3 is deleted and p2 grows by 4 bytes
    // to 104, so two files no longer match the recorded 100 bytes.
    restored.restore(saved.orders, saved.files);
    QFile::remove(gone);
    {
        QFile f(photo2);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("more");
    }
    int marked = 0;
    QObject::connect(&restored, &OrderWaitList::filesMarked, &restored, [&] { ++marked; });
    // checkFiles returns how many files changed and emits filesMarked once for the whole pass, not
    // once per file.
    EXPECT_EQ(WaitListStore::checkFiles(restored), 2);
    EXPECT_EQ(marked, 1);
    EXPECT_FALSE(restored.fileEntries()[0].stale);
    EXPECT_TRUE(restored.fileEntries()[1].stale);
    EXPECT_TRUE(restored.fileEntries()[2].stale);
    // staleFileCount takes a 1-based order number: all three files belong to order 1 and order 2
    // has none. largestSetNumber reads "2" from the first order; the second has no set number.
    EXPECT_EQ(restored.staleFileCount(1), 2);
    EXPECT_EQ(restored.staleFileCount(2), 0);
    EXPECT_EQ(restored.largestSetNumber(), 2);

    OrderWaitList empty;
    // Saving an empty list removes the saved file instead of writing an empty copy.
    ASSERT_TRUE(store.save(empty));
    EXPECT_FALSE(store.exists());
}

TEST(NameTemplate, LinksInsertEachPlaceholderOnceAndJoinNeighbours)
{
    struct Case
    {
        QString before;
        int caret;
        QString placeholder;
        QString after;
        QString message;
    };
    // The inserted placeholder is joined by "_" to any placeholder beside it. In the second case
    // the two placeholders that already touched are separated too, giving three joined by
    // underscores. Caret 6 lies past the end of the five-character text and still appends. A
    // placeholder already present leaves the text unchanged and returns a message; otherwise the
    // message is empty.
    const Case cases[] = {
        {u"{폴더명}"_s, 6, u"{파일명}"_s, u"{폴더명}_{파일명}"_s, {}},
        {u"{폴더명}{파일명}"_s, 0, u"{상위폴더명}"_s, u"{상위폴더명}_{폴더명}_{파일명}"_s, {}},
        {u"{폴더명}_{파일명}"_s, 3, u"{파일명}"_s, u"{폴더명}_{파일명}"_s, u"이미 {파일명]이 있습니다."_s},
        {u"{파일명}"_s, 0, u"{폴더명}"_s, u"{폴더명}_{파일명}"_s, {}},
        {u"x{상위폴더명}"_s, 1, u"{상위폴더명}"_s, u"x{상위폴더명}"_s, u"이미 {상위폴더명]이 있습니다."_s},
        {u"{파일명}"_s, 0, u"{파일명}"_s, u"{파일명}"_s, u"이미 {파일명]이 있습니다."_s},
    };
    for (const Case &c : cases) {
        const NameTemplate::Insertion in = NameTemplate::insert(c.before, c.caret, c.placeholder);
        EXPECT_EQ(in.text, c.after) << c.before.toStdString();
        EXPECT_EQ(in.message, c.message) << c.before.toStdString();
    }
}

TEST(NameTemplate, ExpandsFromTheFirstTickedPhoto)
{
    SelectionState state;
    state.group.CategoryA = u"출력"_s;
    state.needsFiles = true;
    PhotoRows photos;
    EXPECT_EQ(NameTemplate::expand(u"{폴더명}"_s, photos, state), QString());  // blank, files needed
    state.needsFiles = false;
    // With files not needed and no photo list, the placeholders expand to nothing and the literal
    // prefix stays.
    EXPECT_EQ(NameTemplate::expand(u"주문-{폴더명}{파일명}"_s, photos, state), u"주문-"_s);

    photos.tag = PhotoRows::Tag::Exists;
    EXPECT_EQ(NameTemplate::expand(u"{폴더명}"_s, photos, state), QString());  // no rows
    PhotoRow separator;
    separator.separator = true;
    PhotoRow a;
    a.fullPath = u"/home/studio/wedding/x/a01.jpeg"_s;
    a.ticked = false;
    PhotoRow b;
    b.fullPath = u"/home/studio/wedding/y/b&1.jpg"_s;
    // The separator and the unticked a are skipped, so the ticked b supplies the parts: folder
    // "y", parent "wedding" and stem "b&1", whose "&" becomes "_". A full stop between
    // placeholders is also turned into "_".
    photos.rows = {separator, a, b};
    struct Case
    {
        QString pattern;
        QString name;
    };
    const Case cases[] = {
        {u"{폴더명}_{파일명}"_s, u"y_b_1"_s},
        {u"{상위폴더명}-{폴더명}"_s, u"wedding-y"_s},
        {u"{파일명}.{파일명}"_s, u"b_1_b_1"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameTemplate::expand(c.pattern, photos, state), c.name) << c.pattern.toStdString();
    // none ticked: the first photo; ".jpeg" keeps a full stop that the clean-up turns into "_"
    photos.rows[2].ticked = false;
    EXPECT_EQ(NameTemplate::expand(u"{폴더명}_{파일명}"_s, photos, state), u"x_a01_"_s);

    state.group.CategoryA = u"세트앨범"_s;
    // For a set album the extra folder argument is used instead of the photo's path; with its
    // trailing slash, "/home/studio/wedding/album1/" yields "wedding".
    EXPECT_EQ(NameTemplate::expand(u"{폴더명}"_s, photos, state, u"/home/studio/wedding/album1/"_s), u"wedding"_s);
    // fillFromPhoto works from one path: the "/" separators in the pattern stay and the ".jpg"
    // extension is dropped.
    EXPECT_EQ(NameTemplate::fillFromPhoto(u"{상위폴더명}/{폴더명}/{파일명}"_s, u"/s/wedding/x/a01.jpg"_s),
              u"wedding/x/a01"_s);
}

namespace {

// The composition without a lab: prices from tables.
struct Composition
{
    // Sets up a simple print order with the user number and code that prefix the price key below.
    // The specs hold three fixed sizes and one free size, which is marked by the fourth field.
    // Only 4x6 has a print price, so one ticked 4x6 print totals 100 in the edit test.
    Composition()
    {
        user.UID = 7;
        user.adscode = u"3010018"_s;
        state.group.CategoryA = u"출력"_s;
        state.group.OnlyPrint = CategoryProperty::SimplePrint;
        state.printType = u"은염"_s;
        state.paper = u"유광"_s;
        specs = {{u"0406"_s, u"4x6"_s, 0, false, 4, 6, true},
                 {u"0305"_s, u"3x5"_s, 0, false, 3.5, 5, true},
                 {u"0395"_s, u"3.9X5.85"_s, 0, false, 3.9f, 5.85f, true},
                 {u"9999"_s, u"비규격"_s, 0, true, 0, 0, true}};
        amounts.setPrintSpecs(specs);
        prices.printPrices.insert(u"3010018|0406|<없음>"_s, u"100_0_0"_s);
    }
    // Appends a photo record and its row, linked by fileIndex. The returned reference points into
    // the row list, so callers change it at once, before the next add can reallocate.
    PhotoRow &add(const QString &path, const QString &resolution, double w = 4, double h = 6)
    {
        PhotoFile f;
        f.fullPath = path;
        photos.files << f;
        PhotoRow r;
        r.fullPath = path;
        r.fileName = path.section(u'/', -1);
        r.resolution = resolution;
        r.sizeName = u"4x6"_s;
        r.width = w;
        r.height = h;
        r.fileIndex = int(photos.files.size()) - 1;
        photos.rows << r;
        photos.tag = PhotoRows::Tag::Exists;
        return photos.rows.last();
    }

    // Members are built in declaration order, and each later object takes references to earlier
    // ones, so this order must be kept when members are added.
    AppSettings settings;
    RecordingPrompter prompter;
    DbGateway gateway{settings, prompter};
    UserContext user;
    CatalogDb db{gateway};
    CatalogLookup catalog{db, user, u"http://lab.test"_s};
    FakePriceSource prices;
    SelectionState state;
    PhotoRows photos;
    AmountCalculator amounts{prices, state, photos, user};
    OptionSelection selection{catalog, state, photos, amounts, prompter, user};
    OrderRules rules{state, photos, catalog, prices, amounts, selection, prompter, user};
    QList<PrintSpec> specs;
    PhotoListEdits edits{state, photos, amounts, specs};
};

} // namespace

TEST(OrderRules, ResolutionRuleCountsOutOfRangeAndFindsMixedResolutions)
{
    struct Case
    {
        QStringList dpis;
        int bad;
        bool mixed;
    };
    // In-range resolution is 200 to 400 DPI inclusive: 198 and 401 fail, while 200 and 400 pass.
    // Mixing is judged only among in-range files, so 300,150,300 is not mixed. 300.4 beside 300 is
    // mixed, so fractions count.
    const Case cases[] = {
        {{u"198"_s}, 1, false},
        {{u"200"_s}, 0, false},     // 199 is reported as 200
        {{u"400"_s}, 0, false},
        {{u"401"_s}, 1, false},
        {{u"0"_s}, 1, false},       // unreadable file
        {{u"300"_s, u"350"_s}, 0, true},
        {{u"150"_s, u"300"_s}, 1, true},  // the first out of range leaves the reference at 0
        {{u"300"_s, u"150"_s, u"300"_s}, 1, false},
        {{u"300.4"_s, u"300"_s}, 0, true},
    };
    for (const Case &c : cases) {
        Composition k;
        for (int i = 0; i < c.dpis.size(); ++i)
            k.add(u"/p/%1.jpg"_s.arg(i), u"3000x2000("_s + c.dpis[i] + u')');
        const OrderRules::Resolution r = k.rules.resolutionRule();
        EXPECT_EQ(r.bad, c.bad) << c.dpis.join(u',').toStdString();
        EXPECT_EQ(r.mixed, c.mixed) << c.dpis.join(u',').toStdString();
    }

    // unticked photos and separators are not looked at
    Composition k;
    k.add(u"/p/a.jpg"_s, u"3000x2000(300)"_s);
    k.add(u"/p/b.jpg"_s, u"3000x2000(100)"_s).ticked = false;
    EXPECT_EQ(k.rules.resolutionRule().bad, 0);
}

TEST(OrderRules, MinimumSizeAndInkjetSizes)
{
    Composition k;
    // Two of the three fall below the 3.5-inch minimum after rounding. Because 2.5 goes to 2 while
    // 3.5 goes to 4, halves round to the even neighbour, so c fails while b passes.
    k.add(u"/p/a.jpg"_s, u"1000x1000(300)"_s, 3.5, 3.4).sizeName = u"비규격"_s;   // 3.4 rounds to 3
    k.add(u"/p/b.jpg"_s, u"1000x1000(300)"_s, 3.5, 3.5).sizeName = u"비규격"_s;   // 3.5 rounds to 4
    k.add(u"/p/c.jpg"_s, u"1000x1000(300)"_s, 2.5, 3.5).sizeName = u"비규격"_s;   // 2.5 rounds to 2
    EXPECT_FALSE(k.rules.minimumSizeRule());
    EXPECT_EQ(k.prompter.texts(), QStringList{u"주문할 수 있는 최소 사이즈는 [3.5 Inch]입니다.\r\n\r\n부적합한 사이즈가 [2개] 있습니다."_s});

    struct Case
    {
        QList<std::pair<QString, std::pair<double, double>>> photos;  // resolution, size
        QString message;
        QString chosen = u"3.9X5.85"_s;
    };
    // Each inkjet case expects one refusal: a 150 DPI photo, two photo sizes in one order, an 8x10
    // photo that no print spec matches, and a 6.2x3.9 photo with no size chosen. The chosen size
    // defaults to "3.9X5.85" unless a case overrides it.
    const Case cases[] = {
        {{{u"10x10(150)"_s, {4, 6}}}, u"200DPI이하 파일은 주문하실 수 없습니다."_s},
        {{{u"10x10(300)"_s, {4, 6}}, {u"10x10(300)"_s, {5, 7}}}, u"한가지 사이즈만 불러올수 있습니다."_s},
        {{{u"10x10(300)"_s, {8, 10}}}, u"선택된 사진 사이즈와 일치하는 출력 사이즈가 없습니다."_s},
        {{{u"10x10(300)"_s, {6.2, 3.9}}}, u"선택된 사이즈와 사진의 사이즈가 일치하지 않습니다."_s, QString()},
    };
    for (const Case &c : cases) {
        Composition g;
        g.state.group.CategoryA = u"잉크젯(출력)"_s;
        g.state.group.OnlyPrint = 0;
        OptionRow size;
        size.Label = u"사이즈"_s;
        size.Values = {u"4X6"_s, u"3.9X5.85"_s};
        size.Value = c.chosen;
        g.state.rows = {size};
        for (const auto &[resolution, wh] : c.photos)
            g.add(u"/p/x.jpg"_s, resolution, wh.first, wh.second);
        EXPECT_FALSE(g.rules.inkjetPrintRule(OrderRules::Mode::Queue));
        EXPECT_EQ(g.prompter.texts().value(0), c.message);
    }
}

TEST(PhotoListEdits, TicksQuantitiesAndTypedSizes)
{
    Composition k;
    k.add(u"/p/a.jpg"_s, u"1200x1800(300)"_s);
    k.add(u"/p/b.jpg"_s, u"1200x1800(300)"_s);

    // A quantity of 0 unticks the row. Ticking it again restores quantity 1, and unticking sets
    // quantity 0. With one 4x6 print left at 100, the total is 100.
    k.edits.setQuantity(0, 0);
    EXPECT_FALSE(k.photos.rows[0].ticked);
    EXPECT_TRUE(k.edits.setTicked(0, true));
    EXPECT_EQ(k.photos.rows[0].quantity, 1);
    k.edits.setTicked(1, false);
    EXPECT_EQ(k.photos.rows[1].quantity, 0);
    EXPECT_EQ(k.state.totalAmount, 100);
    // While searching is set, setTicked refuses and returns false.
    k.edits.searching = true;
    EXPECT_FALSE(k.edits.setTicked(1, true));
    k.edits.searching = false;

    // The header toggles: the first click unticks every row and shows "선택", and the second ticks
    // every row and shows "취소".
    k.edits.headerClicked();
    EXPECT_EQ(k.edits.headerText(), u"선택"_s);
    EXPECT_FALSE(k.photos.rows[0].ticked);
    k.edits.headerClicked();
    EXPECT_EQ(k.edits.headerText(), u"취소"_s);
    EXPECT_TRUE(k.photos.rows[1].ticked);

    struct Case
    {
        double w, h;
        QString size;
    };
    // Orientation is ignored, so 6x4 is 4x6, and 5x3.5 matches the 3.5x5 spec named "3x5". 6.01
    // matches no spec, and 0x0 is free size.
    const Case cases[] = {{4, 6, u"4x6"_s}, {6, 4, u"4x6"_s}, {5, 3.5, u"3x5"_s}, {3.9, 5.85, u"3.9X5.85"_s},
                          {4, 6.01, u"비규격"_s}, {0, 0, u"비규격"_s}};
    for (const Case &c : cases) {
        k.edits.setDimensions(0, c.w, c.h);
        EXPECT_EQ(k.photos.rows[0].sizeName, c.size) << c.w << "x" << c.h;
    }
    // A nonzero width makes it visible when choosing free size resets the width to 0.
    k.photos.rows[0].width = 4;
    k.edits.dropDownClosed(0, u"사이즈"_s, u"비규격"_s);
    EXPECT_TRUE(k.photos.rows[0].dimensionsEditable);
    EXPECT_EQ(k.photos.rows[0].width, 0);
    k.edits.dropDownClosed(0, u"사이즈"_s, u"4x6"_s);
    EXPECT_FALSE(k.photos.rows[0].dimensionsEditable);
}

TEST(OrderQueue, ResolutionTextsFolderPartsAndSizes)
{
    const OrderQueue::Resolution r = OrderQueue::parseResolution(u"3000x2000(300)"_s);
    EXPECT_EQ(r.width, 3000);
    EXPECT_EQ(r.height, 2000);
    EXPECT_EQ(r.dpi, 300);
    EXPECT_EQ(OrderQueue::parseResolution(u"0x0(0)"_s).dpi, 0);
    EXPECT_EQ(OrderQueue::parseResolution(QString()).width, 0);

    // The result starts at the display folder's last name and continues with the rest of the
    // actual path; a leading backslash is accepted as well as a slash.
    EXPECT_EQ(OrderQueue::folderPart(u"/wedding"_s, u"/home/s/wedding/day 1"_s), u"wedding/day 1"_s);
    EXPECT_EQ(OrderQueue::folderPart(u"/home/s/drop"_s, u"/home/s/drop/sub"_s), u"drop/sub"_s);
    EXPECT_EQ(OrderQueue::folderPart(u"\\wedding"_s, u"/home/s/wedding"_s), u"wedding"_s);

    // Sizes are divided by 1024*1024 and shown with up to two decimals. 12,345,678 bytes is
    // 11.7737 MB and shows as "11.77MB", while 1,572,864 is exactly 1.5.
    EXPECT_EQ(OrderQueue::megabytes(0), u"0MB"_s);
    EXPECT_EQ(OrderQueue::megabytes(1024 * 1024 * 3 / 2), u"1.5MB"_s);
    EXPECT_EQ(OrderQueue::megabytes(12'345'678), u"11.77MB"_s);
}
