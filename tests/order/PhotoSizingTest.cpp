#include "order/PhotoSizing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PhotoSizing, sizeQuestionText)
{
    EXPECT_EQ(SizeQuestions::autoSizeCodeSql(u"출력"_s, 0, 3000, 2000, 300),
              u"Select dbo.FNFindSize_Category_new('출력',0,3000,2000,300)"_s);
    EXPECT_EQ(SizeQuestions::autoSizeCodeSql(u"세트앨범"_s, 1, 1200, 1800, 300.4),
              u"Select dbo.FNFindSize_Category_new('세트앨범',1,1200,1800,300.4)"_s);
    // a group name can never close the literal
    EXPECT_EQ(SizeQuestions::autoSizeCodeSql(u"a'b"_s, 0, 1, 1, 0), u"Select dbo.FNFindSize_Category_new('a''b',0,1,1,0)"_s);

    const SizeCodeResult r = SizeCodeResult::parse(u"0406|4|6"_s);
    EXPECT_TRUE(r.fits());
    EXPECT_EQ(r.code, u"0406"_s);
    EXPECT_EQ(r.widthValue(), 4);
    EXPECT_EQ(r.heightValue(), 6);
    const SizeCodeResult none = SizeCodeResult::parse(u"|3.33|3.33"_s);
    EXPECT_FALSE(none.fits());
    EXPECT_EQ(none.width, u"3.33"_s);
    EXPECT_FALSE(SizeCodeResult::parse(QString()).fits());
}

TEST(PhotoSizing, sizeMatchWithinTolerance)
{
    const double T = double(0.1f);
    const struct
    {
        double w, h, W, H;
        bool upright, turned, spread;
    } cases[] = {
        {4, 6, 4, 6, true, false, false},
        {6, 4, 4, 6, false, true, false},           // a 6x4 photo fits a 4x6 item turned
        {4.1, 6.1, 4, 6, true, false, false},       // bounds are inclusive
        {4.11, 6, 4, 6, false, false, false},
        {16, 12, 8, 12, false, false, true},        // double width
        {8, 24, 8, 12, false, false, true},         // double height
        {12, 16, 8, 12, false, false, true},        // double width, turned item
        {10, 10, 8, 12, false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SizeMatch::upright(c.w, c.h, c.W, c.H, T), c.upright) << c.w << "x" << c.h;
        EXPECT_EQ(SizeMatch::turned(c.w, c.h, c.W, c.H, T), c.turned) << c.w << "x" << c.h;
        EXPECT_EQ(SizeMatch::spread(c.w, c.h, c.W, c.H, T), c.spread) << c.w << "x" << c.h;
    }
}

TEST(PhotoSizing, paperKinds)
{
    const struct
    {
        const char *method;
        const char *paper;
    } cases[] = {{"은염 유광", "은염"}, {"잉크젯 은염", "은염"}, {"잉크젯", "잉크젯"}, {"인디고 양면", "인디고"},
                 {"단면", "인디고"},     {"", "은염"},              {"기타", "은염"}};
    for (const auto &c : cases)
        EXPECT_EQ(paperKind(QString::fromUtf8(c.method)), QString::fromUtf8(c.paper)) << c.method;
}

namespace {

SpecItem item(double w, double h, int printQty, const QString &paper, bool cover = false)
{
    SpecItem s;
    s.Wsize = w;
    s.HSize = h;
    s.PrintQty = printQty;
    s.Paper = paper;
    s.IsCover = cover;
    return s;
}

PhotoRow photo(const QString &name, double w, double h)
{
    PhotoRow r;
    r.fileName = name;
    r.fullPath = u"/p/"_s + name;
    r.width = w;
    r.height = h;
    return r;
}

} // namespace

TEST(PhotoSizing, assignPaper)
{
    PhotoRows photos;
    PhotoRow separator;
    separator.separator = true;
    photos.rows = {separator,
                   photo(u"001.jpg"_s, 10, 10),         // page item: the print method's paper
                   photo(u"002.jpg"_s, 20, 10),         // a spread of the page item
                   photo(u"표지.jpg"_s, 10, 10),        // a cover file never takes a page item
                   photo(u"003.jpg"_s, 22.5, 11.5),     // the cover item's own paper
                   photo(u"004.jpg"_s, 5, 5),           // nothing fits: the first cover item's paper
                   photo(u"memo.txt"_s, 0, 0)};
    const QList<SpecItem> items = {item(22.5, 11.5, 1, u"커버지"_s, true), item(10, 10, -1, u"내지"_s)};
    assignPaper(photos, items, u"인디고 양면"_s, 0.1);
    EXPECT_EQ(photos.rows[1].paper, u"인디고"_s);
    EXPECT_EQ(photos.rows[2].paper, u"인디고"_s);
    EXPECT_EQ(photos.rows[3].paper, u"커버지"_s);
    EXPECT_EQ(photos.rows[4].paper, u"커버지"_s);
    EXPECT_EQ(photos.rows[5].paper, u"커버지"_s);
    EXPECT_TRUE(photos.rows[0].paper.isEmpty());
    EXPECT_TRUE(photos.rows[6].paper.isEmpty());

    // without a cover item an unmatched photo takes the print method's paper; without the row, none
    assignPaper(photos, {item(10, 10, 2, u"전용지"_s)}, std::nullopt, 0.1);
    EXPECT_EQ(photos.rows[1].paper, u"전용지"_s);
    EXPECT_EQ(photos.rows[3].paper, QString());
    assignPaper(photos, {item(10, 10, 2, u"전용지"_s)}, u"잉크젯"_s, 0.1);
    EXPECT_EQ(photos.rows[5].paper, u"잉크젯"_s);

    // no spec items: silver halide for every photo
    assignPaper(photos, {}, u"잉크젯"_s, 0.1);
    EXPECT_EQ(photos.rows[1].paper, u"은염"_s);
    EXPECT_TRUE(photos.rows[6].paper.isEmpty());
}

TEST(PhotoSizing, assignAlbumPaper)
{
    PhotoRows photos;
    AlbumRow separator;
    separator.separator = true;
    AlbumRow a;
    a.printMethod = u"인디고 양면"_s;
    AlbumRow b;
    b.printMethod = u"은염 무광"_s;
    photos.albumRows = {separator, a, separator, b};
    assignAlbumPaper(photos);
    EXPECT_EQ(photos.albumRows[1].paper, u"인디고"_s);
    EXPECT_EQ(photos.albumRows[3].paper, u"은염"_s);
    EXPECT_TRUE(photos.albumRows[0].paper.isEmpty());
}

TEST(PhotoSizing, albumPages)
{
    const double T = double(0.1f);
    // 16x12 on 8x12 pages is a spread of two; 8x12 one page and one single photo; 12x8 is not turned
    const AlbumPages p = countAlbumPages({{16, 12, 3}, {8, 12, 2}, {12, 8, 1}, {8.1, 11.9, 1}}, 8, 12, T);
    EXPECT_EQ(p.pages, 3 * 2 + 2 + 1);
    EXPECT_EQ(p.singlePhotos, 3);
    EXPECT_EQ(p.errorText, u"12x8 사이즈오류\n"_s);
    const AlbumPages ok = countAlbumPages({{8, 12, 20}}, 8, 12, T);
    EXPECT_EQ(ok.pages, 20);
    EXPECT_TRUE(ok.errorText.isEmpty());
}
