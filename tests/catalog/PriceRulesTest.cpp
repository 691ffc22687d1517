// The price arithmetic and the four amount rules, on prices from tables.
#include "FakePriceSource.h"

#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogMath.h"
#include "catalog/PhotoRows.h"
#include "catalog/SelectionState.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// applyDiscount takes price × (100 − rate) / 100 and rounds a half to even. For example, 1235 at
// 10 gives 1111.5, which becomes 1112; 1225 gives 1102.5, which becomes 1102; and 5 at 50 gives
// 2.5, which becomes 2, while 3 gives 1.5, which also becomes 2.
TEST(PriceArithmetic, DiscountsRoundHalvesToEven)
{
    struct Case { qint64 price; double rate; qint64 expected; };
    for (const Case &c : {Case{1235, 10, 1112}, Case{1225, 10, 1102}, Case{1000, 0, 1000}, Case{15000, 15, 12750},
                          Case{45000, 7.5, 41625}, Case{3, 50, 2}, Case{5, 50, 2}}) {
        EXPECT_EQ(CatalogMath::applyDiscount(c.price, c.rate), c.expected) << c.price << " " << c.rate;
    }
    EXPECT_EQ(CatalogMath::roundHalfEven(2.5), 2);
    EXPECT_EQ(CatalogMath::roundHalfEven(3.5), 4);
    EXPECT_EQ(CatalogMath::roundHalfEven(-2.5), -2);
    // A value just below one half rounds down, which matters for the single-precision print prices
    // below.
    EXPECT_EQ(CatalogMath::roundHalfEven(229.49999392032623), 229);
}

// priceFactor gives 1 for type 0, the page count for type 1, and half the pages rounded up for
// type 2 (7 gives 4, 8 gives 4, 0 gives 0). An unknown type such as 9 gives 1.
TEST(PriceArithmetic, FactorsNumbersAndTexts)
{
    struct Case { int type; qint64 pages; qint64 factor; };
    for (const Case &c : {Case{0, 7, 1}, Case{1, 7, 7}, Case{2, 7, 4}, Case{2, 8, 4}, Case{2, 0, 0}, Case{9, 30, 1}})
        EXPECT_EQ(CatalogMath::priceFactor(c.type, c.pages), c.factor) << c.type << " " << c.pages;
    // numberIn reads the first run of digits and gives 0 when the text has none.
    EXPECT_EQ(CatalogMath::numberIn(u"20페이지"_s), 20);
    EXPECT_EQ(CatalogMath::numberIn(u"<폴더별페이지>"_s), 0);
    EXPECT_EQ(CatalogMath::numberIn(u"30페이지(15장)"_s), 30);
    EXPECT_EQ(CatalogMath::numberIn(u"2권 10장"_s), 2);
    EXPECT_EQ(CatalogMath::thousands(1234567), u"1,234,567"_s);
    EXPECT_EQ(CatalogMath::thousands(-1000), u"-1,000"_s);
    EXPECT_EQ(CatalogMath::fromThousands(u"1,234"_s), 1234);
    // numberText prints with no exponent and no trailing zeros, so 1e7 comes out as all its
    // digits.
    for (const auto &[value, text] : {std::pair{150000.0, u"150000"_s}, {8.0, u"8"_s}, {12.5, u"12.5"_s},
                                      {1e7, u"10000000"_s}, {0.5, u"0.5"_s}})
        EXPECT_EQ(CatalogMath::numberText(value), text);
}

TEST(PriceArithmetic, PrintDiscountIsSinglePrecision)
{
    // printDiscountFactor works in float, and 0.9f widens to just under 0.9. As a result, 255 ×
    // factor falls just below 229.5 and rounds to 229, and 1000 × factor rounds to 900.
    const double factor = CatalogMath::printDiscountFactor(10.0f);
    EXPECT_EQ(factor, 0.8999999761581421);
    EXPECT_EQ(CatalogMath::numberText(255 * factor), u"229.49999392032623"_s);
    EXPECT_EQ(CatalogMath::numberText(1000 * factor), u"899.9999761581421"_s);
    EXPECT_EQ(CatalogMath::roundHalfEven(1000 * factor), 900);
}

// Under adscode 3010020, pages past a base (20 for 스냅, 10 for 원판) are charged per page and per
// volume. Under 3010018 the amount goes in steps by page count whatever the volumes: 39 gives
// 20000, 40 gives 25000, 61 gives 30000, 140 gives 45000, and 141 gives 0.
TEST(PriceArithmetic, AlbumPageAmounts)
{
    struct Case { const char16_t *kind; const char16_t *code; qint64 pages, volumes, extra, expected; };
    const Case cases[] = {
        {u"스냅", u"3010020", 24, 2, 500, 4000},    // 500 x (24 - 20) x 2
        {u"스냅", u"3010020", 20, 2, 500, 0},
        {u"원판", u"3010020", 24, 2, 500, 14000},   // 500 x (24 - 10) x 2
        {u"원판", u"3010018", 8, 1, 700, 0},
        {u"스냅", u"3010018", 39, 3, 500, 20000},
        {u"스냅", u"3010018", 40, 3, 500, 25000},
        {u"스냅", u"3010018", 60, 2, 500, 25000},   // whatever the volumes
        {u"스냅", u"3010018", 61, 1, 500, 30000},
        {u"스냅", u"3010018", 100, 1, 500, 35000},
        {u"스냅", u"3010018", 140, 1, 500, 45000},
        {u"스냅", u"3010018", 141, 1, 500, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CatalogMath::albumPageAmount(QString::fromUtf16(c.kind), QString::fromUtf16(c.code), c.pages,
                                               c.volumes, c.extra),
                  c.expected)
            << c.pages;
    }
}

namespace {

// Builds an option row whose Values list holds only its Value; factorType chooses priceFactor's
// rule for that row.
OptionRow row(const QString &label, const QString &value, int factorType = 0)
{
    OptionRow r;
    r.Label = label;
    r.Value = value;
    r.Values = {value};
    r.PriceFactorType = factorType;
    return r;
}

// Feeds AmountCalculator from the table-driven FakePriceSource. SetUp makes the state an album
// group for UID 7 with code 3010018 and counts the changed notifications.
class AmountRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user.UID = 7;
        user.adscode = u"3010018"_s;
        state.group.CategoryA = u"앨범"_s;
        state.group.OnlyPrint = CategoryProperty::Album;
        calc.changed = [this] { ++changes; };
    }

    FakePriceSource prices;
    SelectionState state;
    PhotoRows photos;
    UserContext user;
    AmountCalculator calc{prices, state, photos, user};
    int changes = 0;
};

} // namespace

// Each priced row comes to price × volumes × priceFactor. The cover is 15000 × 2. The pages row
// (type 1) is 1000 × 2 × pages. The print method (type 2) is 1200 × 2 × 4 for both 7 and 8 pages,
// because 7 rounds up to 4.
TEST_F(AmountRules, OptionRuleMultipliesByVolumesAndPageFactor)
{
    prices.options.insert(u"커버|하드커버"_s, {15000, 16000, 2, 1});
    prices.options.insert(u"페이지|7페이지"_s, {1000, 1100, 0, 0});
    prices.options.insert(u"출력방식|은염 러스터"_s, {1200, 1300, 3, 0});
    for (const auto &[pagesText, methodAmount] : {std::pair{u"7페이지"_s, 1200 * 2 * 4}, {u"8페이지"_s, 1200 * 2 * 4}}) {
        prices.options.insert(u"페이지|"_s + pagesText, {1000, 1100, 0, 0});
        state.rows = {row(u"커버"_s, u"하드커버"_s), row(u"사이즈"_s, u"8x8"_s), row(u"페이지"_s, pagesText, 1),
                      row(u"출력방식"_s, u"은염 러스터"_s, 2), row(u"권수"_s, u"2권"_s)};
        // priceOptions prices the whole list of rows again and writes the amounts back into
        // state.rows.
        calc.priceOptions();
        const qint64 pages = CatalogMath::numberIn(pagesText);
        EXPECT_EQ(state.rows[0].Amount, 15000 * 2);
        EXPECT_EQ(state.rows[0].AreaAmount, 16000 * 2);
        EXPECT_EQ(state.rows[2].Amount, 1000 * 2 * pages);
        EXPECT_EQ(state.rows[3].Amount, methodAmount);
        // The size and volume rows keep no amount at all, which is different from an amount of 0.
        EXPECT_FALSE(state.rows[1].Amount.has_value());  // sizes and volumes are not priced
        EXPECT_FALSE(state.rows[4].Amount.has_value());
        EXPECT_EQ(state.totalAmount, 30000 + 2000 * pages + methodAmount);
        EXPECT_EQ(state.dueDate, u"2018-09-05"_s);
    }
}

// An empty value stops pricing before any question is asked: the earlier total stays, and changed
// is not called.
TEST_F(AmountRules, OptionRuleStopsAtAnEmptyRow)
{
    prices.options.insert(u"커버|하드커버"_s, {15000, 16000, 0, 0});
    state.rows = {row(u"커버"_s, u"하드커버"_s), row(u"사이즈"_s, QString()), row(u"수량"_s, u"1"_s)};
    state.totalAmount = 777;
    calc.priceOptions();
    EXPECT_TRUE(prices.asked.isEmpty());
    EXPECT_EQ(state.totalAmount, 777);
    EXPECT_EQ(changes, 0);
}

// The "출력 없음" value sets both itself and the print method row priced before it to 0, so only the
// cover's 15000 is left.
TEST_F(AmountRules, NoPrintChoiceZeroesThePrintMethodPricedBeforeIt)
{
    prices.options.insert(u"출력방식|은염 유광"_s, {800, 900, 3, 1});
    prices.options.insert(u"커버|하드커버"_s, {15000, 16000, 0, 0});
    state.rows = {row(u"커버"_s, u"하드커버"_s), row(u"사이즈"_s, u"10x10"_s), row(u"출력방식"_s, u"은염 유광"_s),
                  row(u"출력유무"_s, u"출력 없음"_s), row(u"수량"_s, u"1"_s)};
    calc.priceOptions();
    EXPECT_EQ(state.rows[2].Amount, 0);
    EXPECT_EQ(state.rows[2].AreaAmount, 0);
    EXPECT_EQ(state.rows[3].Amount, 0);
    EXPECT_EQ(state.totalAmount, 15000);

    // with printing, the print method is priced again with its own factor after "출력유무"
    prices.options.insert(u"출력유무|출력있음"_s, {100, 100, 0, 0});
    state.rows[3].Value = u"출력있음"_s;
    prices.asked.clear();
    calc.priceOptions();
    EXPECT_EQ(state.rows[2].Amount, 800);
    EXPECT_EQ(state.rows[3].Amount, 100);
    // With printing chosen, the print method is asked twice: once at its own row and once again
    // after the "출력유무" row.
    EXPECT_EQ(prices.asked.count(u"출력방식|은염 유광"_s), 2);
}

// Each ticked photo asks two prices, one under the customer's code and one under 3010000 for the B
// prices. A price string splits on "_" into print, coating and edit prices. Only the customer's
// prices are discounted: 1000_100_50 at 10 gives 900, 90 and 45, while the B prices 300 and 120
// stay as they are.
TEST_F(AmountRules, PrintRuleDiscountsInSinglePrecision)
{
    state.group.CategoryA = u"출력"_s;
    state.group.OnlyPrint = CategoryProperty::SimplePrint;
    state.printType = u"은염"_s;
    state.paper = u"유광"_s;
    calc.setPrintSpecs({PrintSpec{u"0406"_s, u"4x6"_s}, PrintSpec{u"0810"_s, u"8x10"_s}});
    prices.discount = 10;
    prices.printPrices.insert(u"3010018|0406|<없음>"_s, u"255_0_0"_s);
    prices.printPrices.insert(u"3010000|0406|<없음>"_s, u"300_0_0"_s);
    prices.printPrices.insert(u"3010018|0810|유광코팅"_s, u"1000_100_50"_s);
    prices.printPrices.insert(u"3010000|0810|유광코팅"_s, u"1200_120_0"_s);

    // files holds one entry per fileIndex, and the price results for each photo row land in the
    // entry its fileIndex points to.
    photos.files.resize(3);
    PhotoRow a;
    a.fileName = u"a.jpg"_s;
    a.fullPath = u"/p/a.jpg"_s;
    a.sizeName = u"4x6"_s;
    a.quantity = 3;
    a.fileIndex = 0;
    PhotoRow b = a;
    b.fileName = u"b.jpg"_s;
    b.sizeName = u"8x10"_s;
    b.quantity = 2;
    b.coating = u"유광코팅"_s;
    b.edit = u"보정"_s;
    b.fileIndex = 1;
    PhotoRow text = a;
    text.fullPath = u"/p/readme.TXT"_s;
    text.fileIndex = 2;
    PhotoRow unticked = a;
    unticked.ticked = false;
    photos.rows = {a, b, text, unticked};

    // Passing -1 prices every row. The .TXT row and the unticked row get no print price.
    calc.recalcPrintAmounts(-1);
    EXPECT_EQ(photos.rows[0].printUnitPrice, u"229.49999392032623"_s);
    EXPECT_EQ(photos.rows[0].coatingUnitPrice, QString());
    EXPECT_EQ(photos.rows[0].editPrice, QString());  // "<없음>": no editing price
    EXPECT_EQ(photos.rows[0].edit, u"<없음>"_s);
    EXPECT_EQ(photos.files[0].printPrice, 229);
    EXPECT_EQ(photos.files[0].printPriceB, 300);
    EXPECT_EQ(photos.files[0].sizeCode, u"0406"_s);
    EXPECT_EQ(photos.files[0].quantity, 3);
    EXPECT_EQ(photos.rows[1].printUnitPrice, u"899.9999761581421"_s);
    EXPECT_EQ(photos.files[1].printPrice, 900);
    EXPECT_EQ(photos.files[1].coatingPrice, 90);
    EXPECT_EQ(photos.files[1].coatingPriceB, 120);
    EXPECT_EQ(photos.files[1].editPrice, 45);
    EXPECT_TRUE(photos.rows[2].printUnitPrice.isEmpty());
    // 3 x 229 + 2 x 900 + 2 x 90 + 45 once per photo
    EXPECT_EQ(state.totalAmount, 687 + 1800 + 180 + 45);
    EXPECT_EQ(prices.asked.size(), 4);  // two questions per priced photo
}

// Separator rows are skipped, and the cover key carries the album kind. The cover is 25500 × 2 =
// 51000, print 100 × 25 × 2 = 5000, coating 20 × 25 × 2 = 1000, inner paper 15 × 12.5 × 2 = 375 on
// half the pages, and pages 500 × (25 − 20) × 2 = 5000, for a total of 62375.
TEST_F(AmountRules, SetAlbumRowsFollowTheAlbumRule)
{
    state.group.CategoryA = u"세트앨범"_s;
    state.rows = {row(u"커버"_s, u"크리스탈커버"_s), row(u"사이즈"_s, u"10x10"_s)};
    prices.options.insert(u"커버|크리스탈커버|스냅"_s, {25500, 30000, 0, 0});
    prices.options.insert(u"1p추가단가|스냅"_s, {500, 500, 0, 0});
    prices.options.insert(u"출력방식|은염 유광"_s, {100, 100, 0, 0});
    prices.options.insert(u"코팅|유광코팅"_s, {20, 20, 0, 0});
    prices.options.insert(u"속지|0.6mm"_s, {15, 15, 0, 0});
    AlbumRow separator;
    separator.separator = true;
    AlbumRow album;
    album.kind = u"스냅"_s;
    album.printMethod = u"은염 유광"_s;
    album.coating = u"유광코팅"_s;
    album.innerPaper = u"0.6mm"_s;
    album.size = u"10x10"_s;
    album.pages = 25;
    album.volumes = u"2권"_s;
    photos.albumRows = {separator, album};

    user.adscode = u"3010020"_s;
    calc.priceOptions();
    const AlbumRow &r = photos.albumRows[1];
    EXPECT_EQ(r.coverAmount, u"51,000"_s);
    EXPECT_EQ(r.printMethodAmount, u"5,000"_s);
    EXPECT_EQ(r.coatingAmount, u"1,000"_s);
    EXPECT_EQ(r.innerPaperAmount, u"375"_s);   // 15 x 12.5 x 2
    EXPECT_EQ(r.pageAmount, u"5,000"_s);       // 500 x 5 x 2
    EXPECT_EQ(r.amount, u"62,375"_s);
    EXPECT_EQ(state.totalAmount, 62375);

    // The adscode changes the page rule: 60 pages under 3010018 take the stepped 25000.
    user.adscode = u"3010018"_s;
    photos.albumRows[1].pages = 60;
    calc.priceAlbumRows();
    EXPECT_EQ(photos.albumRows[1].pageAmount, u"25,000"_s);
}

// Within one run, each option is asked once however many photos share the size. A unit costs 9000
// for 원목 plus the group's own 1000 asked with an empty kind and value, so 10000 in all. The size
// placeholder row is never asked, and orderAmount is 10000 × quantity.
TEST_F(AmountRules, PerFileRuleAsksOncePerSizeWithinARun)
{
    state.group.CategoryA = u"액자"_s;
    state.group.OnlyPrint = CategoryProperty::PerFile;
    state.perFileMode = true;
    state.rows = {row(u"액자재질"_s, u"원목"_s), row(u"사이즈"_s, u"<파일별 주문생성>"_s), row(u"수량"_s, u"1"_s)};
    prices.options.insert(u"액자재질|원목"_s, {9000, 9500, 1, 0});
    prices.options.insert(u"|"_s, {1000, 1000, 0, 0});  // the group's own price, asked by the size row
    for (int i = 0; i < 4; ++i) {
        PhotoRow p;
        p.fileName = u"IMG_%1.Jpg"_s.arg(i);
        p.fullPath = u"/p/"_s + p.fileName;
        p.sizeName = u"8x10"_s;
        p.quantity = i + 1;
        photos.rows << p;
    }
    calc.pricePerFile(-1);
    EXPECT_EQ(prices.asked.count(u"액자재질|원목"_s), 1);
    EXPECT_EQ(prices.asked.count(u"|"_s), 1);
    EXPECT_FALSE(prices.asked.contains(u"사이즈|<파일별 주문생성>"_s));
    EXPECT_EQ(photos.rows[3].orderAmount, u"40000"_s);
    EXPECT_EQ(photos.rows[2].baseName, u"IMG_2"_s);
    EXPECT_EQ(state.totalAmount, 10000 * (1 + 2 + 3 + 4));

    // a single row is priced on its own
    prices.asked.clear();
    photos.rows[1].quantity = 5;
    // Index 1 prices only that row in a new run, so the price is asked again. The total is then
    // summed over all rows with the new quantity 5.
    calc.pricePerFile(1);
    EXPECT_EQ(prices.asked.count(u"액자재질|원목"_s), 1);
    EXPECT_EQ(photos.rows[1].orderAmount, u"50000"_s);
    EXPECT_EQ(state.totalAmount, 10000 * (1 + 5 + 3 + 4));
}
