// Catalog loading, option grids, dependent rows and spec texts against the lab's demo catalog.
#include "CatalogLabFixture.h"

#include "catalog/CatalogLoader.h"
#include "catalog/CatalogMath.h"
#include "catalog/LabPageUrl.h"

using namespace Qt::StringLiterals;

TEST_F(CatalogLab, LoadingReadsTheCustomersGroupsAndPrintLists)
{
    const LoadedCatalog loaded = CatalogLoader::load(catalog, user.BasicTab);
    ASSERT_EQ(loaded.groups.size(), 11);
    EXPECT_EQ(loaded.groups[0].CategoryA, u"출력"_s);
    EXPECT_EQ(loaded.groups[loaded.firstTab].CategoryA, u"앨범"_s);
    EXPECT_EQ(CatalogLoader::tabRowCount(int(loaded.groups.size())), 3);
    EXPECT_EQ(CatalogLoader::tabRowCount(10), 2);
    EXPECT_EQ(CatalogLoader::tabToOpen(loaded.groups, u"없는그룹"_s), 0);
    EXPECT_TRUE(loaded.switches.DirectOutsourcing);
    EXPECT_EQ(loaded.printTypes, (QStringList{u"은염"_s, u"인디고"_s, u"잉크젯"_s}));
    EXPECT_EQ(loaded.coatings, (QStringList{u"<없음>"_s, u"유광코팅"_s, u"무광코팅"_s}));
    EXPECT_TRUE(loaded.sizeChoices.contains(u"9x12"_s));     // listed, not offered
    EXPECT_FALSE(loaded.offeredSizes.contains(u"9x12"_s));
    EXPECT_EQ(catalog.papers(u"없는종류"_s), QStringList{u"<없음>"_s});
    const CategoryProperty &perFile = loaded.groups[4];
    EXPECT_EQ(perFile.CategoryA, u"액자"_s);
    EXPECT_TRUE(perFile.isPerFile());
    EXPECT_TRUE(loaded.groups[5].ImageBoard);
}

TEST_F(CatalogLab, GridRowsFollowTheGroupsOptionKinds)
{
    struct Case
    {
        QString group;
        QStringList rows;
    };
    const Case cases[] = {
        {u"일반액자"_s, {u"액자종류"_s, u"몰딩종류"_s, u"색상"_s, u"사이즈"_s, u"수량"_s}},
        {u"앨범"_s, {u"커버"_s, u"색상"_s, u"사이즈"_s, u"페이지"_s, u"출력방식"_s, u"코팅"_s, u"시작방향"_s, u"권수"_s}},
        {u"세트앨범"_s,
         {u"커버"_s, u"사이즈"_s, u"종류"_s, u"페이지"_s, u"출력방식"_s, u"코팅"_s, u"속지"_s, u"시작방향"_s,
          u"절단유무"_s, u"권수"_s}},
        // no kind selects sizes and the first has no colours: the size is row 2
        {u"기타상품"_s, {u"상품"_s, u"사이즈"_s, u"수량"_s}},
        {u"액자"_s, {u"액자재질"_s, u"사이즈"_s, u"출력용지"_s, u"수량"_s}},
    };
    for (const Case &c : cases) {
        open(c.group);
        EXPECT_EQ(labels(), c.rows) << c.group.toStdString();
    }

    // a group that starts with pages starts with the size; this customer is shown none of its values
    CategoryProperty partner;
    partner.CategoryA = u"rode 출력의뢰"_s;
    partner.OnlyPrint = CategoryProperty::Album;
    open(partner);
    EXPECT_EQ(labels(), (QStringList{u"사이즈"_s, u"페이지"_s, u"출력방식"_s, u"권수"_s}));

    // values of a group the customer is not shown: the rows stay, the lists are empty
    EXPECT_TRUE(rowNamed(u"출력방식"_s).Values.isEmpty());

    open(u"세트앨범"_s);
    EXPECT_EQ(rowNamed(u"페이지"_s).Values, QStringList{u"<폴더별페이지>"_s});
    EXPECT_EQ(rowNamed(u"페이지"_s).Value, u"<폴더별페이지>"_s);
    EXPECT_EQ(rowNamed(u"권수"_s).Values.size(), 200);
    EXPECT_EQ(rowNamed(u"권수"_s).Value, u"1권"_s);
    choose(u"사이즈"_s, u"10x10"_s);
    EXPECT_TRUE(state.fileHint.startsWith(u"10x10(10x10Inch) = 페이지수\r\n[표지] 10x10 표지(22.5x11.5Inch) = 1장\r\n"_s))
        << state.fileHint.toStdString();
    EXPECT_TRUE(state.fileHint.contains(u"\r\n스냅,원판폴더를 드래그 하세요.\r\n"_s));

    open(u"앨범"_s);
    EXPECT_EQ(rowNamed(u"커버"_s).Value, u"하드커버"_s);
    EXPECT_EQ(rowNamed(u"페이지"_s).Value, QString());  // chosen by the customer
    EXPECT_EQ(rowNamed(u"사이즈"_s).Values, (QStringList{u"8x8"_s, u"10x10"_s, u"11x14"_s}));
    EXPECT_EQ(rowNamed(u"색상"_s).Value, u"없음"_s);
    EXPECT_FALSE(state.totalShown);  // pages not chosen: nothing priced

    open(u"액자"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Values.value(0), u"<파일별 주문생성>"_s);
    EXPECT_EQ(state.sizeSelectingKind, u"액자재질"_s);

    // rework takes the first size with its first reason
    open(u"재작업"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Value, u"4x6"_s);
}

TEST_F(CatalogLab, SizesChosenByARuleOrFirstInTheGridStay)
{
    // the rework's first size fixes the spec as the customer's choice of it would
    open(u"기타상품"_s);
    EXPECT_FALSE(state.needsFiles);
    open(u"재작업"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Value, u"4x6"_s);
    EXPECT_NE(state.categorySpecUid, -1);
    ASSERT_EQ(state.specItems.size(), 1);
    EXPECT_EQ(state.specItems.first().Spec, u"4x6"_s);
    EXPECT_FALSE(state.needsFiles);  // the rework group's own rule, not the previous tab's
    choose(u"재작업사유"_s, u"파손"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Value, u"4x6"_s);
    EXPECT_NE(state.categorySpecUid, -1);

    // a group whose only option is its size: choosing one keeps it
    db.execute(u"insert into Category (CategoryA, seqa, ImageTrans, NeedTime) values ('증명사진', 30, 1, 1)"_s);
    db.execute(u"insert into CategorySpec (CategoryA, SpecCode, SpecName, Wsize, HSize, seq) values "_s
                           u"('증명사진', 'ID35', '3.5x4.5cm', 1.38, 1.77, 1), ('증명사진', 'ID57', '5x7cm', 1.97, 2.76, 2)"_s);
    CategoryProperty idPhotos;  // no customer sees it yet: its properties as the tab would carry them
    idPhotos.CategoryA = u"증명사진"_s;
    idPhotos.ImageTrans = true;
    open(idPhotos);
    ASSERT_EQ(labels().value(0), u"사이즈"_s);
    choose(u"사이즈"_s, u"5x7cm"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Value, u"5x7cm"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Values, (QStringList{u"3.5x4.5cm"_s, u"5x7cm"_s}));
    EXPECT_TRUE(state.needsFiles);
}

TEST_F(CatalogLab, ChoosingAValueReloadsItsDependentRows)
{
    open(u"일반액자"_s);
    EXPECT_EQ(rowNamed(u"액자종류"_s).Value, u"원목액자"_s);
    EXPECT_EQ(rowNamed(u"몰딩종류"_s).Values, (QStringList{u"클래식 몰딩"_s, u"모던 몰딩"_s}));
    EXPECT_EQ(rowNamed(u"몰딩종류"_s).Value, u"클래식 몰딩"_s);
    EXPECT_EQ(rowNamed(u"색상"_s).Values, (QStringList{u"월넛"_s, u"오크"_s}));
    EXPECT_EQ(rowNamed(u"사이즈"_s).Values, (QStringList{u"5x7"_s, u"8x10"_s, u"11x14"_s}));
    EXPECT_EQ(rowNamed(u"사이즈"_s).Value, QString());

    choose(u"액자종류"_s, u"알루미늄액자"_s);
    EXPECT_EQ(rowNamed(u"몰딩종류"_s).Values, (QStringList{u"모던 몰딩"_s, u"슬림 몰딩"_s}));
    EXPECT_EQ(rowNamed(u"몰딩종류"_s).Value, QString());
    EXPECT_EQ(rowNamed(u"사이즈"_s).Values, (QStringList{u"8x10"_s, u"11x14"_s}));

    choose(u"몰딩종류"_s, u"슬림 몰딩"_s);
    EXPECT_EQ(rowNamed(u"색상"_s).Values, (QStringList{u"실버"_s, u"골드"_s}));
    EXPECT_EQ(rowNamed(u"색상"_s).Value, u"실버"_s);

    // no moulding fits a canvas frame
    choose(u"액자종류"_s, u"캔버스액자"_s);
    EXPECT_EQ(rowNamed(u"몰딩종류"_s).Value, u"<없음>"_s);
    EXPECT_TRUE(rowNamed(u"몰딩종류"_s).Values.isEmpty());
    EXPECT_EQ(rowNamed(u"사이즈"_s).Values, QStringList{u"11x14"_s});
}

TEST_F(CatalogLab, SizeFixesTheSpecAndItsFileHint)
{
    open(u"일반액자"_s);
    int emptied = 0;
    selection.hooks.emptyPhotoList = [&] { ++emptied; };
    choose(u"사이즈"_s, u"8x10"_s);
    EXPECT_GT(state.categorySpecUid, 0);
    EXPECT_EQ(state.fileHint, u"8x10(8x10Inch) = 1장\r\n"_s);
    ASSERT_EQ(state.specItems.size(), 1);
    EXPECT_EQ(state.specItems[0].SpecCode, u"0810"_s);
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(state.summary, u"원목액자/클래식 몰딩/월넛/8x10/1"_s);

    // centimetres arrive as inches, truncated to one decimal
    open(u"앨범"_s);
    choose(u"커버"_s, u"린넨커버"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Values, QStringList{u"8x8"_s});
    EXPECT_EQ(rowNamed(u"색상"_s).Values, (QStringList{u"베이지"_s, u"네이비"_s}));
    choose(u"사이즈"_s, u"8x8"_s);
    EXPECT_EQ(state.fileHint, u"[표지] 20x20 표지(18.5x9.5Inch) = 1장\r\n20x20 내지(8x8Inch) = 페이지수\r\n"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).SpecCode, u"AN08"_s);
    ASSERT_EQ(state.specItems.size(), 2);
    EXPECT_TRUE(state.specItems[0].IsCover);
    EXPECT_FALSE(state.specItems[1].IsCover);
}

TEST_F(CatalogLab, StartDirectionFollowsTheCustomersPreset)
{
    user.StartPage = u"우시작"_s;
    open(u"앨범"_s);
    EXPECT_EQ(rowNamed(u"시작방향"_s).Value, u"우시작"_s);
    user.StartPage = u"없는값"_s;
    open(u"앨범"_s);
    EXPECT_EQ(rowNamed(u"시작방향"_s).Value, u"좌시작"_s);
}

TEST_F(CatalogLab, PreviewAddressesNameThePicture)
{
    QList<QUrl> shown;
    selection.hooks.showPreview = [&](const QUrl &url) { shown << url; };
    selection.hooks.previewSize = [] { return QSize(350, 300); };
    open(u"일반액자"_s);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().toString(),
              u"http://lab.test/imageview.asp?imgn=일반액자_액자종류_원목액자_.jpg&pW=300&pH=245"_s);
    // a size without a picture of its own under flag "E": the blank page
    EXPECT_EQ(catalog.previewUrl(u"일반액자"_s, u"액자종류"_s, u"없는액자"_s, u"8x10"_s, u"E"_s, 350, 300)
                  .toString(),
              u"http://lab.test/imageview.asp?imgn=&pW=300&pH=245"_s);
    // values travel encoded: an ampersand in a value cannot start a query key
    EXPECT_EQ(labPageUrl(u"http://lab.test"_s, u"/imageview.asp"_s, {{u"imgn"_s, u"a&pW=1 #"_s}}).toString(QUrl::FullyEncoded),
              u"http://lab.test/imageview.asp?imgn=a%26pW%3D1%20%23"_s);
}
