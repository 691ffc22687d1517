// Prices, discounts, due dates and favourites from the lab's demo data.
#include "CatalogLabFixture.h"

#include "catalog/CatalogMath.h"
#include "catalog/Favorites.h"

using namespace Qt::StringLiterals;

TEST_F(CatalogLab, OptionPricesCarryTheCustomerDiscount)
{
    // Opening 기타상품 preselects 기본 as the 사이즈 value before any product is chosen.
    open(u"기타상품"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Value, u"기본"_s);  // the only size
    struct Case
    {
        QString product;
        QString quantity;
        qint64 amount;
        qint64 areaAmount;
    };
    // Each case picks a product, picks the size again and sets a quantity, then checks the row's
    // discounted amount and its undiscounted area amount. For the album case at quantity 3, 3336
    // is exactly three times the single-unit 1112, and 4200 is three times 1400. Three times the
    // unrounded 1111.5 would not give 3336, so the unit amount is rounded before the quantity
    // multiplies it.
    for (const Case &c : {Case{u"앨범 케이스"_s, u"1"_s, 1112, 1400}, Case{u"쇼핑백"_s, u"1"_s, 1102, 1400},
                          Case{u"앨범 케이스"_s, u"3"_s, 3336, 4200}, Case{u"USB 메모리 16GB"_s, u"1"_s, 10200, 12000}}) {
        choose(u"상품"_s, c.product);
        EXPECT_EQ(rowNamed(u"사이즈"_s).Value, QString());  // a new first choice asks for the size again
        choose(u"사이즈"_s, u"기본"_s);
        choose(u"수량"_s, c.quantity);
        EXPECT_EQ(rowNamed(u"상품"_s).Amount, c.amount) << c.product.toStdString();
        EXPECT_EQ(rowNamed(u"상품"_s).AreaAmount, c.areaAmount) << c.product.toStdString();
        // The total equals this one row's amount on every pass, so choosing a new product replaces
        // the previous product's amount instead of adding to it.
        EXPECT_EQ(state.totalAmount, c.amount);
    }
    EXPECT_EQ(state.dueDate, u"2018-09-05"_s);  // the group's own two days from Monday
}

// Opening the group gives the due date from the group's lead time. Choosing 8x10 gives the 액자종류
// row a lead time of 2, and the due date moves back to two days, so it follows that row rather
// than the group.
TEST_F(CatalogLab, LeadTimesMoveTheDueDate)
{
    open(u"일반액자"_s);
    EXPECT_EQ(state.dueDate, u"2018-09-07"_s);  // four days
    choose(u"사이즈"_s, u"8x10"_s);
    // frame 12000 x 85 % - 5 %, moulding 3000 x 85 %
    EXPECT_EQ(rowNamed(u"액자종류"_s).Amount, 9690);
    // The frame row is 12000 x 0.85 = 10200, then less 5 % = 9690. The moulding row is only 3000 x
    // 0.85 = 2550, so the extra 5 % applies to the frame row alone.
    EXPECT_EQ(rowNamed(u"몰딩종류"_s).Amount, 2550);
    // The total is the plain sum of the two priced rows.
    EXPECT_EQ(state.totalAmount, 9690 + 2550);
    EXPECT_EQ(rowNamed(u"액자종류"_s).LeadTime, 2);
    EXPECT_EQ(state.dueDate, u"2018-09-05"_s);
}

// A spec uid belonging to another group yields a customer price equal to discounting nothing and
// an area price of 0. A uid of -1 yields a customer price of 0. Neither lookup raises a message,
// so a missing price column is silent, unlike the failed connection in the next test.
TEST_F(CatalogLab, RejectedPriceQuestionsAreMissingPrices)
{
    // a spec of another group: its price column is not in this group's table
    const OptionPrice p = prices.lookupOptionPrice(u"기타상품"_s, u"상품"_s, u"앨범 케이스"_s, 1, QString());
    EXPECT_EQ(p.CustomerPrice, CatalogMath::applyDiscount(0, 10));
    EXPECT_EQ(p.AreaPrice, 0);
    const OptionPrice none = prices.lookupOptionPrice(u"기타상품"_s, u"상품"_s, u"앨범 케이스"_s, -1, QString(), 5, 5);
    EXPECT_EQ(none.CustomerPrice, 0);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(CatalogLab, AQuestionTheLabCannotAnswerLeavesTheAmountsUnknown)
{
    int reported = 0;
    // The failed hook counts each DbError the amounts code reports, so the test can tell one
    // report per failing run from one report per query.
    amounts.failed = [&](const DbError &) { ++reported; };
    open(u"일반액자"_s);
    choose(u"사이즈"_s, u"8x10"_s);
    // These checks are fatal so that everything after them starts from known good prices.
    ASSERT_EQ(state.totalAmount, 9690 + 2550);
    ASSERT_FALSE(state.amountsUnknown());

    // the lab goes away: a recomputation has no prices, which is not a price of 0
    const QString reachable = settings.mainConnectionString;
    // The original string is kept in reachable so it can be restored below. With this string,
    // every query made during priceOptions fails to connect.
    settings.mainConnectionString = u"Driver={SQL Server};Server=127.0.0.1,1;Database=quillaro;UID=quillaro;PWD=x;"_s;
    // The prompter is emptied so the message count below sees only this run.
    prompter.clear();
    amounts.priceOptions();
    // A failed run sets both unknown flags instead of leaving a total of 0 that would read as a
    // real price.
    EXPECT_TRUE(state.pricesUnknown);
    EXPECT_TRUE(state.dueDateUnknown);
    EXPECT_EQ(reported, 1);
    // one failed connection is told once, not once per question of the run
    EXPECT_EQ(prompter.texts().count(u"데이터베이스 연결 실패!!!"_s), 1);

    // still gone: the amounts stay unknown and the failure is not reported again
    amounts.priceOptions();
    EXPECT_TRUE(state.amountsUnknown());
    EXPECT_EQ(reported, 1);

    // back: the next recomputation has the lab's prices again
    settings.mainConnectionString = reachable;
    amounts.priceOptions();
    EXPECT_FALSE(state.amountsUnknown());
    EXPECT_EQ(state.totalAmount, 9690 + 2550);
    // The due date also comes back to the value from the 8x10 lead time of 2, not only the
    // amounts.
    EXPECT_EQ(state.dueDate, u"2018-09-05"_s);
}

TEST_F(CatalogLab, ARunAsksEachQuestionOnceWithTheSameAnswers)
{
    open(u"일반액자"_s);
    choose(u"사이즈"_s, u"8x10"_s);
    // This lambda hides the fixture member of the same name inside the test body, which is why the
    // run below reaches the member as this->amounts.
    const auto amounts = [&] {
        QList<std::optional<qint64>> out;
        for (const OptionRow &r : state.rows)
            out << r.Amount << r.AreaAmount << std::optional<qint64>(r.LeadTime);
        return out;
    };
    // cached holds each row's amount, area amount and lead time from the run that choose()
    // triggered.
    const auto cached = amounts();

    // the same questions asked one by one, outside a run
    const int uid = prices.pricingSpecUid(u"일반액자"_s, u"8x10"_s, [&](const QString &l) { return state.valueOf(l); });
    for (const OptionRow &r : state.rows) {
        if (r.Label == u"사이즈"_s)
            continue;
        const OptionPrice p = prices.lookupOptionPrice(u"일반액자"_s, r.Label, r.Value, uid, QString());
        EXPECT_EQ(r.Amount, p.CustomerPrice * 1) << r.Label.toStdString();
        EXPECT_EQ(r.AreaAmount, p.AreaPrice * 1);
    }

    db.resetRoundTrips();
    {
        // The session ends with this block. The run inside it must reproduce cached exactly while
        // costing fewer round trips than one lookup per row below.
        CatalogDb::Session session(db);
        this->amounts.priceOptions();
    }
    const quint64 withCache = db.roundTrips();
    EXPECT_EQ(amounts(), cached);

    db.resetRoundTrips();
    for (const OptionRow &r : state.rows)
        prices.lookupOptionPrice(u"일반액자"_s, r.Label, r.Value, uid, QString());
    const quint64 uncachedPrices = db.roundTrips();
    // The per-row loop includes every row, so uncachedPrices counts one set of questions per row,
    // asked without a session.
    EXPECT_LT(withCache, uncachedPrices);
}

TEST_F(CatalogLab, PrintRuleUsesTheLabsSplitPrices)
{
    open(u"출력"_s);
    state.printType = u"은염"_s;
    state.paper = u"유광"_s;
    // Two PhotoFile entries exist so that fileIndex 0 and 1 address slots that recalcPrintAmounts
    // writes prices into.
    photos.files.resize(2);
    PhotoRow photo;
    photo.fileName = u"IMG_0001.JPG"_s;
    photo.fullPath = u"/photos/IMG_0001.JPG"_s;
    photo.sizeName = u"4x6"_s;
    photo.quantity = 3;
    photo.fileIndex = 0;
    PhotoRow coated = photo;
    coated.fileName = u"IMG_0002.JPG"_s;
    coated.coating = u"유광코팅"_s;
    coated.quantity = 1;
    coated.fileIndex = 1;
    photos.rows = {photo, coated};
    // An argument of -1 recalculates every photo row, not a single one.
    amounts.recalcPrintAmounts(-1);

    EXPECT_EQ(photos.rows[0].printUnitPrice, u"229.49999392032623"_s);  // 255 less 10 %
    // The row keeps the unit price as text with its full fraction, while the file holds it
    // rounded: 229.4999… becomes 229.
    EXPECT_EQ(photos.files[0].printPrice, 229);
    EXPECT_EQ(photos.files[0].printPriceB, 300);
    EXPECT_EQ(photos.files[0].sizeCode, u"0406"_s);
    EXPECT_EQ(photos.files[1].coatingPriceB, 100);
    // The coating price is 85 times the print discount factor for 10 %, rounded half to even.
    const qint64 coating = CatalogMath::roundHalfEven(85 * double(CatalogMath::printDiscountFactor(10)));
    EXPECT_EQ(photos.files[1].coatingPrice, coating);
    // The plain row is 3 x 229 and the coated row is 1 x 229 plus its coating. Each quantity
    // multiplies the already rounded 229.
    EXPECT_EQ(state.totalAmount, 3 * 229 + 229 + coating);
    EXPECT_EQ(state.dueDate, u"2018-09-04"_s);  // one day for this paper
}

TEST_F(CatalogLab, FavouritesApplyRenameAndDelete)
{
    // Favourites are read through the fixture's db for the fixture's user, and the fixture's data
    // holds exactly one favourite per group tested here.
    Favorites favorites(db, user);
    open(u"앨범"_s);
    const QList<FavoriteEntry> album = favorites.load(u"앨범"_s);
    ASSERT_EQ(album.size(), 1);
    const auto details = favorites.details(album[0].AUID);
    ASSERT_FALSE(details.isEmpty());
    QList<QPair<QString, QString>> threeVolumes = details;
    for (auto &d : threeVolumes) {
        if (d.first == u"권수"_s)
            d.second = u"3권"_s;
    }
    // The 권수 value is replaced by 3권 before applying, yet the row ends as 1권, so applyDetails does
    // not take that pair's value as given.
    selection.applyDetails(threeVolumes);
    EXPECT_EQ(rowNamed(u"커버"_s).Value, u"하드커버"_s);
    EXPECT_EQ(rowNamed(u"사이즈"_s).Value, u"8x8"_s);
    EXPECT_EQ(rowNamed(u"출력방식"_s).Value, u"은염 러스터"_s);
    EXPECT_EQ(rowNamed(u"권수"_s).Value, u"1권"_s);
    EXPECT_EQ(rowNamed(u"페이지"_s).Value, QString());  // pages are never taken over
    // Applying the size also sets that row's spec code, not only its shown value.
    EXPECT_EQ(rowNamed(u"사이즈"_s).SpecCode, u"AH08"_s);

    open(u"일반액자"_s);
    QList<FavoriteEntry> frames = favorites.load(u"일반액자"_s);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].Title, u"원목액자 8x10 단골"_s);
    selection.applyDetails(favorites.details(frames[0].AUID));
    // The summary joins the applied values with '/' in row order.
    EXPECT_EQ(state.summary, u"원목액자/클래식 몰딩/월넛/8x10/1"_s);
    // The total matches the 8x10 frame amounts checked earlier, so applying a favourite reprices
    // exactly as choosing by hand does.
    EXPECT_EQ(state.totalAmount, 9690 + 2550);

    // Apostrophes in a title are stored and read back unchanged, and an empty title reads back as
    // empty rather than as the old one.
    favorites.rename(frames[0].UID, u"it's 'quoted'"_s);
    EXPECT_EQ(favorites.load(u"일반액자"_s).value(0).Title, u"it's 'quoted'"_s);
    favorites.rename(frames[0].UID, QString());
    EXPECT_EQ(favorites.load(u"일반액자"_s).value(0).Title, QString());
    // Removing the only entry leaves load with nothing for the group.
    favorites.remove(frames[0].UID);
    EXPECT_TRUE(favorites.load(u"일반액자"_s).isEmpty());
}
