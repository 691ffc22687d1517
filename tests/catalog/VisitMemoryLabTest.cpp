// Catalog questions remembered for one visit of a product tab and independent questions sent
// together: the same order, scripted, gives every amount, due date and text that asking the
// lab every time gives, in fewer round trips; a change at the lab shows at the next visit.
#include "CatalogLabFixture.h"

#include "catalog/CatalogLoader.h"
#include "catalog/CatalogMath.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Prints an empty optional as "-" so that an unknown amount and an amount of 0 give different
// snapshot lines.
QString amountText(const std::optional<qint64> &amount)
{
    return amount ? QString::number(*amount) : u"-"_s;
}

} // namespace

// Adds a snapshot of everything visible after a step and a scripted customer session to
// CatalogLab. The tests run that script with remembering off and then on and compare the two runs
// step by step.
class VisitMemory : public CatalogLab
{
protected:
    // Everything the view shows or queueing reads after a step, one line per thing.
    QStringList snapshot() const
    {
        // Every field is turned into a text line so two runs compare as plain QStringList
        // equality, and a failing step shows which line differs.
        QStringList out;
        out << u"group %1 spec %2 needsFiles %3 perFile %4"_s.arg(state.group.CategoryA)
                   .arg(state.categorySpecUid)
                   .arg(state.needsFiles)
                   .arg(state.perFileMode);
        for (const OptionRow &r : state.rows) {
            out << u"row %1=%2 [%3] amount %4 area %5 lead %6/%7 code %8 flag %9"_s.arg(
                r.Label, r.Value, r.Values.join(u'|'), amountText(r.Amount), amountText(r.AreaAmount),
                QString::number(r.LeadTime), QString::number(r.EditLeadTime), r.SpecCode, r.ImageFlag);
        }
        out << u"total %1 shown %2 unknown %3/%4 due %5"_s.arg(state.totalAmount)
                   .arg(state.totalShown)
                   .arg(state.pricesUnknown)
                   .arg(state.dueDateUnknown)
                   .arg(state.dueDate);
        out << u"summary "_s + state.summary << u"hint "_s + state.fileHint
            << u"selecting "_s + state.sizeSelectingKind;
        for (const SpecItem &i : state.specItems)
            out << u"item %1 %2 %3x%4 qty %5 cover %6"_s.arg(i.SpecCode, i.Spec)
                       .arg(i.Wsize)
                       .arg(i.HSize)
                       .arg(i.PrintQty)
                       .arg(i.IsCover);
        for (const PerFileSize &s : state.perFileSizes)
            out << u"per-file size %1 %2x%3"_s.arg(s.name).arg(s.Wsize).arg(s.HSize);
        for (const PhotoRow &p : photos.rows)
            out << u"photo %1 %2 x%3 unit %4 coating %5/%6 edit %7/%8 spec %9 amount %10"_s.arg(
                p.fileName, p.sizeName, QString::number(p.quantity), p.printUnitPrice, p.coating,
                p.coatingUnitPrice, p.edit, p.editPrice, p.specUid)
                       .arg(p.orderAmount);
        for (const PhotoFile &f : photos.files)
            out << u"file %1 size %2 prices %3/%4 %5/%6 %7"_s.arg(f.fullPath, f.sizeCode)
                       .arg(f.printPrice)
                       .arg(f.printPriceB)
                       .arg(f.coatingPrice)
                       .arg(f.coatingPriceB)
                       .arg(f.editPrice);
        for (const AlbumRow &a : photos.albumRows)
            out << u"album %1 %2: %3 cover %4 method %5 coating %6 inner %7 pages %8"_s.arg(
                a.kind, a.size, a.amount, a.coverAmount, a.printMethodAmount, a.coatingAmount, a.innerPaperAmount,
                a.pageAmount);
        // Previews and prompter texts come last. The prompter is emptied only at script start, so
        // each snapshot carries every message shown so far in the run.
        out << previews << prompter.texts();
        return out;
    }

    // A customer's session: every tab, then an order of each kind, every step a view operation.
    QList<QStringList> runScript()
    {
        QList<QStringList> steps;
        previews.clear();
        prompter.clear();
        // The hook collects every preview URL the selection asks to show, so previews also have to
        // match between the runs.
        selection.hooks.showPreview = [this](const QUrl &url) { previews << url.toString(); };
        // Each step runs its work inside its own CatalogDb::Session, takes a snapshot right after,
        // and clears previews so the next snapshot lists only its own step's previews.
        const auto step = [&](const std::function<void()> &work) {
            CatalogDb::Session session(db);
            work();
            steps << snapshot();
            previews.clear();
        };
        // The catalog is loaded once under its own session. Loading is not a step, so it adds no
        // snapshot.
        const LoadedCatalog loaded = [&] {
            CatalogDb::Session session(db);
            return CatalogLoader::load(catalog, user.BasicTab);
        }();
        // Both selection and amounts get the loaded print specs before any step, since both the
        // selection and the print pricing below read them.
        selection.setPrintSpecs(loaded.printSpecs);
        amounts.setPrintSpecs(loaded.printSpecs);
        // The group is found by CategoryA. A name missing from loaded.groups runs no step, and a
        // repeated name would run one step per match, changing the step count.
        const auto openGroup = [&](const QString &name) {
            for (int i = 0; i < loaded.groups.size(); ++i) {
                if (loaded.groups[i].CategoryA == name)
                    step([&] { selection.openGroup(i, loaded.groups[i]); });
            }
        };
        const auto choose = [&](const QString &label, const QString &value) {
            // The row is looked up by label when the step runs, after earlier choices may have
            // rebuilt the rows.
            step([&] { selection.chooseValue(state.find(label), value); });
        };
        // Every loaded group is opened once in catalog order before the scripted orders, so each
        // tab's initial state is snapshotted too.
        for (const CategoryProperty &group : loaded.groups)
            openGroup(group.CategoryA);

        openGroup(u"앨범"_s);
        // 커버, 사이즈 and 페이지 are chosen a second time after later rows were set, so changing an
        // earlier choice is covered as well.
        for (const auto &[label, value] : QList<QPair<QString, QString>>{
                 {u"커버"_s, u"레더커버"_s}, {u"색상"_s, u"브라운"_s}, {u"사이즈"_s, u"10x10"_s},
                 {u"페이지"_s, u"30페이지"_s}, {u"출력방식"_s, u"인디고 양면 랑데뷰 210g"_s}, {u"코팅"_s, u"유광코팅"_s},
                 {u"시작방향"_s, u"우시작"_s}, {u"권수"_s, u"2권"_s}, {u"커버"_s, u"하드커버"_s}, {u"사이즈"_s, u"8x8"_s},
                 {u"페이지"_s, u"20페이지"_s}})
            choose(label, value);

        openGroup(u"일반액자"_s);
        for (const auto &[label, value] : QList<QPair<QString, QString>>{
                 {u"액자종류"_s, u"알루미늄액자"_s}, {u"몰딩종류"_s, u"슬림 몰딩"_s}, {u"색상"_s, u"골드"_s},
                 {u"사이즈"_s, u"8x10"_s}, {u"수량"_s, u"3"_s}, {u"액자종류"_s, u"원목액자"_s},
                 {u"몰딩종류"_s, u"클래식 몰딩"_s}, {u"사이즈"_s, u"5x7"_s}, {u"액자종류"_s, u"캔버스액자"_s}})
            choose(label, value);

        openGroup(u"기타상품"_s);
        // 쇼핑백 comes twice in the same visit of the tab, so its second round can be answered from
        // what the first one asked.
        for (const QString &product : {u"쇼핑백"_s, u"USB 메모리 16GB"_s, u"쇼핑백"_s}) {
            choose(u"상품"_s, product);
            choose(u"사이즈"_s, u"기본"_s);
            choose(u"수량"_s, u"2"_s);
        }

        openGroup(u"재작업"_s);
        choose(u"재작업사유"_s, u"파손"_s);

        // a set album of two folders, priced by the album rule
        openGroup(u"세트앨범"_s);
        choose(u"커버"_s, u"가죽커버"_s);
        choose(u"사이즈"_s, u"10x10"_s);
        // The album rows are built and priced in one step, so the snapshot shows them already
        // priced by priceAlbumRows.
        step([&] {
            AlbumRow snap;
            snap.kind = u"스냅"_s;
            snap.printMethod = u"은염 유광"_s;
            snap.coating = u"유광코팅"_s;
            snap.innerPaper = u"0.6mm"_s;
            snap.size = u"10x10"_s;
            snap.pages = 24;
            snap.volumes = u"2권"_s;
            AlbumRow plate = snap;
            plate.kind = u"원판"_s;
            plate.coating = u"코팅없음"_s;
            plate.innerPaper = u"1.0mm"_s;
            plate.pages = 12;
            photos.albumRows = {snap, plate};
            amounts.priceAlbumRows();
        });
        // Clearing happens outside a step, so the cleared photos first appear in the next step's
        // snapshot.
        photos.clear();

        // frames per file: each photo its own size
        openGroup(u"액자"_s);
        choose(u"사이즈"_s, u"<파일별 주문생성>"_s);
        step([&] {
            // Sizes alternate 5x7 and 8x10 with quantities 1 to 4, and pricePerFile(-1) prices all
            // four rows.
            for (int i = 0; i < 4; ++i) {
                PhotoRow row;
                row.fileName = u"FRAME_%1.jpg"_s.arg(i);
                row.fullPath = u"/photos/"_s + row.fileName;
                row.sizeName = i % 2 ? u"8x10"_s : u"5x7"_s;
                row.quantity = 1 + i;
                photos.rows << row;
            }
            amounts.pricePerFile(-1);
        });
        // 액자재질 is chosen after the per-file rows exist, so that step's snapshot shows those rows
        // after the change.
        choose(u"액자재질"_s, u"알루미늄"_s);
        photos.clear();

        // prints: two sizes, coated and not, with a discount
        openGroup(u"출력"_s);
        step([&] {
            state.printType = u"은염"_s;
            state.paper = u"유광"_s;
            // Index i % 3 == 0 gives 5x7 for files 0 and 3 and 4x6 for the others. Odd indexes are
            // coated, and quantities run 1, 2, 3, 1, 2, 3.
            for (int i = 0; i < 6; ++i) {
                PhotoFile file;
                file.fullPath = u"/photos/IMG_%1.JPG"_s.arg(i);
                photos.files << file;
                PhotoRow row;
                // mid(8) drops the eight characters of "/photos/", leaving the IMG_n.JPG name.
                row.fileName = file.fullPath.mid(8);
                row.fullPath = file.fullPath;
                row.sizeName = i % 3 ? u"4x6"_s : u"5x7"_s;
                row.coating = i % 2 ? u"유광코팅"_s : u"<없음>"_s;
                row.quantity = 1 + i % 3;
                row.fileIndex = i;
                photos.rows << row;
            }
            amounts.recalcPrintAmounts(-1);
        });
        // Only the paper changes, so this step shows what a paper change alone does to the same
        // six files.
        step([&] {
            state.paper = u"무광"_s;
            amounts.recalcPrintAmounts(-1);
        });
        photos.clear();
        return steps;
    }

    QStringList previews;
};

TEST_F(VisitMemory, RememberedAnswersGiveWhatAskingEveryTimeGives)
{
    // The run with remembering off is the reference that every remembered step must equal.
    db.setRemembering(false);
    db.resetRoundTrips();
    const QList<QStringList> asked = runScript();
    const quint64 askedTrips = db.roundTrips();

    db.setRemembering(true);
    db.resetRoundTrips();
    const QList<QStringList> remembered = runScript();
    const quint64 rememberedTrips = db.roundTrips();

    // Equal step counts are asserted first so the per-step loop compares matching steps.
    ASSERT_EQ(remembered.size(), asked.size());
    for (qsizetype i = 0; i < asked.size(); ++i)
        EXPECT_EQ(remembered[i], asked[i]) << "step " << i;
    // The prompter was emptied when the remembered run started, so this checks that run shows no
    // message at all.
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();
    // the script priced something of every kind
    EXPECT_NE(asked.last().filter(u"file /photos/IMG_1.JPG size 0406 prices 2"_s).size(), 0)
        << asked.last().join(u'\n').toStdString();
    // Remembering must save more than half of the round trips, not merely some.
    EXPECT_LT(rememberedTrips * 2, askedTrips) << rememberedTrips << " of " << askedTrips;
}

TEST_F(VisitMemory, ALabChangeShowsAtTheNextVisit)
{
    // Each call runs in its own session and chooses the album case again, so it reports whatever
    // the current visit answers for that row.
    const auto priceOfCase = [&] {
        CatalogDb::Session session(db);
        choose(u"상품"_s, u"앨범 케이스"_s);
        choose(u"사이즈"_s, u"기본"_s);
        return rowNamed(u"상품"_s).Amount;
    };
    // Opening the tab again starts a new visit.
    const auto openProducts = [&] {
        CatalogDb::Session session(db);
        open(u"기타상품"_s);
    };
    openProducts();
    ASSERT_EQ(priceOfCase(), 1112);  // 1,235 less 10 %

    // the lab raises the price (of the customer's row of this value) while the tab is open
    const QString table = db.firstText(u"select min(uid) from category where categorya='기타상품'"_s);
    const QString row = db.firstText(u"select uid from category where CategoryA='기타상품' and CategoryB='상품' "_s
                                     u"and CategoryC='앨범 케이스'"_s);
    const QString column = u"P_"_s + db.firstText(u"select newUID from CategorySpec where CategoryA='기타상품'"_s);
    const QString where = u" where categoryUID="_s + row + u" and customerUID='7'"_s;
    // The current text value is kept so the last statement can put it back.
    const QString before = db.firstText(u"select "_s + column + u" from CategoryUnitprice_"_s + table + where);
    db.execute(u"update CategoryUnitprice_"_s + table + u" set "_s + column + u"=2000"_s + where);

    // Choosing another product and then the case again stays within the same visit.
    choose(u"상품"_s, u"쇼핑백"_s);
    EXPECT_EQ(priceOfCase(), 1112);  // the same visit: the answer it had
    openProducts();
    EXPECT_EQ(priceOfCase(), 1800);  // the next visit asks again: 2,000 less 10 %

    // The checks above are EXPECT, not ASSERT, so this restore is reached even when they fail.
    db.execute(u"update CategoryUnitprice_"_s + table + u" set "_s + column + u"="_s + before + where);
}
