// The queue rules and queueing against the lab's demo catalog (studio1): refusals in their
// order, the split of a selection into waiting orders, the size limit and the reset.
#include "../catalog/CatalogLabFixture.h"

#include "catalog/CatalogMath.h"
#include "order/OrderForm.h"
#include "order/OrderQueue.h"
#include "order/OrderRules.h"
#include "order/OrderWaitList.h"

using namespace Qt::StringLiterals;

namespace {

// state, photos, catalog, prices, amounts, selection, prompter, user, open, choose and rowNamed
// come from CatalogLab; this fixture adds the wait list and the rule and queue objects built over
// them.
class OrderQueueLab : public CatalogLab
{
protected:
    void SetUp() override
    {
        // Each test starts from a named customer and folder; cases that need an empty name clear
        // it themselves.
        CatalogLab::SetUp();
        form.customerName = u"홍길동"_s;
        form.folderPath = u"/photos"_s;
        photos.tolerance = 0.1f;
    }

    // A listed photo: its record and its row, ticked, priced by hand.
    PhotoRow &add(const QString &path, const QString &size, double w, double h, int quantity = 1, int dpi = 300)
    {
        PhotoFile f;
        f.fullPath = path;
        f.folderPath = path.left(path.lastIndexOf(u'/'));
        f.displayFolder = u"/photos"_s;
        f.sizeBytes = 1000;
        f.printPrice = 100;
        f.resolutionText = QString::number(dpi);
        photos.files << f;
        // A separator row opens the list and marks each change of folder from the previous file.
        // So /photos/a.jpg and /photos/b.jpg give rows separator, a, b, which is why cases address
        // a as rows[1] and b as rows[2].
        if (photos.rows.isEmpty() || photos.files.size() < 2
            || photos.files[photos.files.size() - 2].folderPath != f.folderPath) {
            PhotoRow separator;
            separator.separator = true;
            separator.ticked = false;
            separator.folderText = f.folderPath;
            photos.rows << separator;
        }
        PhotoRow r;
        r.fullPath = path;
        r.fileName = path.section(u'/', -1);
        r.sizeName = size;
        r.width = w;
        r.height = h;
        r.quantity = quantity;
        // The resolution text is derived from the size: 4x6 inches at 300 DPI gives
        // "1200x1800(300)". Photos added at the default DPI are therefore in range and share one
        // resolution.
        r.resolution = u"%1x%2(%3)"_s.arg(int(w * dpi)).arg(int(h * dpi)).arg(dpi);
        // Every file weighs 1000 bytes and prints at 100, so three files give 3000 bytes in the
        // queued order.
        r.printUnitPrice = u"100"_s;
        r.fileIndex = int(photos.files.size()) - 1;
        photos.rows << r;
        photos.tag = PhotoRows::Tag::Exists;
        return photos.rows.last();
    }
    void priced(qint64 amount)
    {
        // Sets the total directly and marks it shown, without running the price calculation.
        state.totalAmount = amount;
        state.totalShown = true;
    }
    bool queue() { return orders.queueOrder(form); }

    OrderWaitList list;
    OrderRules rules{state, photos, catalog, prices, amounts, selection, prompter, user};
    // Declared after list and rules because orders takes references to both, and members are built
    // in declaration order.
    OrderQueue orders{state, photos, list, catalog, amounts, selection, rules, prompter, user};
    OrderForm form;
};

} // namespace

TEST_F(OrderQueueLab, PrintRulesRefuseInTheirOrder)
{
    struct Case
    {
        const char *what;
        std::function<void()> change;
        QString kind;
        QString text;
    };
    // Each case breaks one rule on a valid base of a.jpg (4x6) and b.jpg (5x7) at 300 DPI. With
    // both PhotoCheck flags set, the progressive message is shown; with only the first set, the
    // CMYK one is shown. The unit price is checked on unticked rows too, and the low-resolution
    // count takes in both 150 and 198.
    const Case cases[] = {
        {"progressive", [this] { rules.inspect = [](const QString &) { return PhotoCheck{true, true}; }; },
         u"message"_s,
         u"JPEG저장옵션 포맷옵션이 [Progressive]로 저장된 파일이 2개 있습니다.\r\n\r\nBaseline(\"Standard\")으로 다시 저장후 주문 해 주세요."_s},
        {"cmyk", [this] { rules.inspect = [](const QString &p) { return PhotoCheck{p.endsWith(u"b.jpg"_s), false}; }; },
         u"message"_s, u"CMYK컬러모드 파일이1개 있습니다.\r\n\r\nRGB컬러모드로 변환후 주문 해 주세요."_s},
        {"no amount", [this] { priced(0); }, u"message"_s,
         u"주문된 금액이 없습니다.\r\n\r\n선택 내용을 확인 해 주세요."_s},
        {"no unit price, even unticked", [this] { photos.rows[2].ticked = false; photos.rows[2].printUnitPrice = u"0"_s; },
         u"message"_s, u"[5x7]단가가 없습니다."_s},
        {"no quantity", [this] { photos.rows[1].quantity = 0; }, u"warning"_s,
         u"사이즈또는 수량이 입력되지 않았습니다."_s},
        {"free size without dimensions", [this] { photos.rows[1].sizeName = u"비규격"_s; photos.rows[1].width = 0; },
         u"warning"_s, u"비규격 사이즈의 크기가 입력되지 않았습니다."_s},
        {"free size too small", [this] { photos.rows[1].sizeName = u"비규격"_s; photos.rows[1].width = 3.4; },
         u"message"_s, u"주문할 수 있는 최소 사이즈는 [3.5 Inch]입니다.\r\n\r\n부적합한 사이즈가 [1개] 있습니다."_s},
        {"mixed resolution", [this] { photos.rows[2].resolution = u"1500x2100(350)"_s; }, u"message"_s,
         u"한 주문에 서로 다른 해상도의 파일이 있습니다.\r\n\r\n주문하는 파일의 해상도를 일치 시켜 주세요"_s},
        {"low resolution", [this] { photos.rows[1].resolution = u"600x900(150)"_s; photos.rows[2].resolution = u"600x900(198)"_s; },
         u"message"_s, u"적정해상도가 아닌 파일이 [2]개 있습니다.\r\n\r\n파일 해상도는 200~400DPI로 맞추어서 주문해 주세요."_s},
        {"no name", [this] { form.customerName.clear(); }, u"message"_s, u"고객명이 입력되지 않았습니다."_s},
        {"name used before, cancelled", [this] { form.customerName = u"김민지 돌잔치"_s; prompter.answers.enqueue(false); },
         u"okCancel"_s,
         u"2018-09-03일 같은 고객명[김민지 돌잔치]으로 주문이 생성 되었습니다.\r\n\r\n계속 진행 하시겠습니까?"_s},
    };
    for (const Case &c : cases) {
        // State left by the previous case is cleared and the category reopened, so each case
        // begins from the same valid composition.
        photos.clear();
        list.clear();
        prompter.clear();
        rules.inspect = nullptr;
        form.customerName = u"홍길동"_s;
        form.focusCustomerName = false;
        open(u"출력"_s);
        state.printType = u"은염"_s;
        add(u"/photos/a.jpg"_s, u"4x6"_s, 4, 6);
        add(u"/photos/b.jpg"_s, u"5x7"_s, 5, 7);
        priced(300);
        c.change();
        EXPECT_FALSE(queue()) << c.what;
        // Exactly one message: the first refusal stops the queueing, and no later rule prompts.
        ASSERT_EQ(prompter.messages.size(), 1) << c.what << ": " << prompter.texts().join(u'|').toStdString();
        EXPECT_EQ(prompter.messages[0].kind, c.kind) << c.what;
        EXPECT_EQ(prompter.messages[0].text, c.text) << c.what;
        EXPECT_TRUE(list.isEmpty()) << c.what;
        // Only the missing-name refusal sets focusCustomerName.
        EXPECT_EQ(c.text == u"고객명이 입력되지 않았습니다."_s, form.focusCustomerName) << c.what;
    }

    // the lab's own ordering accounts may queue at 0 won; the print type is written at queueing
    photos.clear();
    open(u"출력"_s);
    state.printType = u"은염"_s;
    add(u"/photos/a.jpg"_s, u"4x6"_s, 4, 6);
    priced(0);
    // For this user id a zero amount is accepted, and the file entry takes its paper from the
    // print type.
    user.userId = u"rode주문"_s;
    EXPECT_TRUE(queue()) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.fileEntries()[0].paper, u"은염"_s);
}

TEST_F(OrderQueueLab, PrintOrdersOnePerFolderOrOneInAllWithPrintLines)
{
    open(u"출력"_s);
    state.printType = u"은염"_s;
    add(u"/photos/day1/a.jpg"_s, u"4x6"_s, 4, 6, 2);
    add(u"/photos/day1/b.jpg"_s, u"5x7"_s, 5, 7, 2);
    // c's 6x4 row is named 4x6 and is coated at 30 on top of its 100 unit price.
    add(u"/photos/day2/c.jpg"_s, u"4x6"_s, 6, 4, 1).coating = u"유광코팅"_s;
    photos.files[2].coatingPrice = 30;
    priced(530);
    ASSERT_TRUE(queue()) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(list.count(), 1);
    const WaitingOrder &all = list.at(0);
    EXPECT_EQ(all.customerName, u"홍길동"_s);
    // One order for all: "4x6=3" counts a's 2 and c's 1, "5x7=2" counts b's 2, the amount is the
    // priced 530 and the bytes are 3×1000.
    EXPECT_EQ(all.productText, u"4x6=3,5x7=2"_s);
    EXPECT_EQ(all.amount, u"530"_s);
    EXPECT_EQ(all.fileCount, 3);
    EXPECT_EQ(all.bytes, 3000);
    // print lines by size and coating; the turned 6x4 is the same size
    EXPECT_EQ(all.optionLines[0].kind, OptionLine::PrintKind);
    // a alone fills the 0406 line with quantity 2, because coated c gets its own line with amount
    // 100+30; the fourth line stays unused.
    EXPECT_EQ(all.optionLines[0].Speccode, u"0406"_s);
    EXPECT_EQ(all.optionLines[0].Qty, 2);
    EXPECT_EQ(all.optionLines[1].Speccode, u"0507"_s);
    EXPECT_EQ(all.optionLines[2].CotKind, u"유광코팅"_s);
    EXPECT_EQ(all.optionLines[2].CotQty, 1);
    EXPECT_EQ(all.optionLines[2].Amount, 100 + 30);
    EXPECT_FALSE(all.optionLines[3].isUsed());
    EXPECT_EQ(list.fileEntries()[2].coatingQuantity, 1);
    EXPECT_EQ(list.fileEntries()[0].folderPart, u"photos/day1"_s);
    // the composition starts over
    EXPECT_TRUE(photos.files.isEmpty());
    EXPECT_EQ(photos.tag, PhotoRows::Tag::Blank);
    EXPECT_TRUE(form.customerName.isEmpty());

    form.customerName = u"홍길동"_s;
    // Per folder, the new orders follow the first one and take the folder name as customer. day1
    // is 2×100 = 200; day2 holds c and d at 100 each, with 2 files and 2000 bytes. filesOf takes a
    // 1-based order number, so 3 is day2. The total is 530+200+200 = 930.
    form.perFolder = true;
    add(u"/photos/day1/a.jpg"_s, u"4x6"_s, 4, 6, 2);
    add(u"/photos/day2/c.jpg"_s, u"5x7"_s, 5, 7, 1);
    add(u"/photos/day2/d.jpg"_s, u"5x7"_s, 5, 7, 1);
    priced(400);
    ASSERT_TRUE(queue());
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(1).customerName, u"day1"_s);
    EXPECT_EQ(list.at(1).amount, u"200"_s);
    EXPECT_EQ(list.at(2).customerName, u"day2"_s);
    EXPECT_EQ(list.at(2).productText, u"5x7=2"_s);
    EXPECT_EQ(list.at(2).fileCount, 2);
    EXPECT_EQ(list.at(2).bytes, 2000);  // only its own files
    EXPECT_EQ(list.filesOf(3).size(), 2);
    EXPECT_EQ(list.totalAmount(), 530 + 200 + 200);
}

TEST_F(OrderQueueLab, ThirteenSizesAreRefusedBeforeAnythingIsAdded)
{
    open(u"출력"_s);
    state.printType = u"은염"_s;
    form.perFolder = true;
    add(u"/photos/small/a.jpg"_s, u"4x6"_s, 4, 6);
    // Per folder, /photos/big holds 13 free sizes, 4 to 16 wide, one more than the allowed 12. The
    // whole queueing is refused before the small folder's order is added; unticking the last photo
    // leaves 12, and both folders queue.
    for (int i = 0; i < 13; ++i)
        add(u"/photos/big/%1.jpg"_s.arg(i), u"비규격"_s, 4 + i, 20);
    priced(1400);
    EXPECT_FALSE(queue());
    EXPECT_EQ(prompter.texts(), QStringList{u"주문 한건당 주문할 수 있는 사이즈 갯수 12개를 초과 하였습니다."_s});
    EXPECT_TRUE(list.isEmpty());  // not even the first folder's order

    photos.rows.last().ticked = false;
    prompter.clear();
    EXPECT_TRUE(queue()) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(list.count(), 2);
}

TEST_F(OrderQueueLab, PerFilePhotosBecomeOneOrderEach)
{
    open(u"액자"_s);
    choose(u"액자재질"_s, u"원목"_s);
    // Choosing this size value turns on per-file mode, in which each photo row becomes its own
    // order with the row's customer name and order amount.
    choose(u"사이즈"_s, u"<파일별 주문생성>"_s);
    ASSERT_TRUE(state.perFileMode);
    choose(u"수량"_s, u"2"_s);
    for (const QString &name : {u"지민"_s, u"서연"_s, u"도윤"_s}) {
        PhotoRow &r = add(u"/photos/"_s + name + u".jpg"_s, u"8x10"_s, 8, 10, 2);
        r.customerName = name;
        r.memo = u"메모 \"1\""_s;
        r.frameSize = u"8x10"_s;
        r.orderAmount = u"21000"_s;
    }
    priced(63000);
    ASSERT_TRUE(queue()) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(list.count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.at(i).fileCount, 1);
        EXPECT_EQ(list.at(i).amount, u"21000"_s);
        // Double quotes in the memo are stored as "_|_".
        EXPECT_EQ(list.at(i).memo, u"메모 _|_1_|_"_s);
        // The 8x10 photos get size code 0810, and each file keeps quantity 2.
        EXPECT_EQ(list.filesOf(i + 1).value(0).sizeCode, u"0810"_s);
        EXPECT_EQ(list.filesOf(i + 1).value(0).quantity, 2);
        EXPECT_EQ(list.at(i).printOrderKind, u"출력"_s);
    }
    EXPECT_EQ(list.at(1).customerName, u"서연"_s);
    EXPECT_EQ(list.at(1).optionLines[0].customerName, u"서연"_s);
    // after queueing the quantity stays, the other rows take their first values
    EXPECT_FALSE(state.perFileMode);
    EXPECT_EQ(rowNamed(u"수량"_s).Value, u"2"_s);
    EXPECT_EQ(rowNamed(u"액자재질"_s).Value, rowNamed(u"액자재질"_s).Values.value(0));
}

TEST_F(OrderQueueLab, SetAlbumFoldersShareTheNextSetNumber)
{
    // An earlier order with set number 3 makes the next set number 4 for both new folders.
    WaitingOrder earlier;
    earlier.customerName = u"이전"_s;
    earlier.amount = u"1,000"_s;
    earlier.setNumber = u"3"_s;
    list.append(earlier, {});

    open(u"세트앨범"_s);
    choose(u"사이즈"_s, u"10x10"_s);
    // Each folder gets a separator, one album row and two files; "2권" in the folder name gives
    // that album two volumes.
    for (const QString &folder : {u"a_스냅_2권"_s, u"b_원판"_s}) {
        AlbumRow separator;
        separator.separator = true;
        separator.folderText = folder;
        photos.albumRows << separator;
        AlbumRow album;
        album.kind = folder.contains(u"원판"_s) ? u"원판"_s : u"스냅"_s;
        album.printMethod = u"은염 무광"_s;
        album.coating = u"코팅없음"_s;
        album.innerPaper = u"속지없음"_s;
        album.startDirection = u"좌시작"_s;
        album.cut = u"절단있음"_s;
        album.size = u"10x10"_s;
        album.pages = 20;
        album.volumes = folder.contains(u"2권"_s) ? u"2권"_s : u"1권"_s;
        album.coverAmount = u"30,000"_s;
        album.printMethodAmount = u"16,000"_s;
        album.paper = u"은염"_s;
        photos.albumRows << album;
        for (int i = 1; i <= 2; ++i) {
            PhotoFile f;
            f.fullPath = u"/photos/"_s + folder + u"/%1.jpg"_s.arg(i);
            f.folderPath = u"/photos/"_s + folder;
            // 6000x3000 pixels at 300 DPI are 20x10 inches, the free size expected on the file
            // entries.
            f.pixelWidth = 6000;
            f.pixelHeight = 3000;
            f.resolutionText = u"300"_s;
            f.sizeBytes = 10;
            photos.files << f;
        }
    }
    photos.tag = PhotoRows::Tag::Exists;
    priced(92000);
    ASSERT_TRUE(queue()) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.at(1).setNumber, u"4"_s);
    EXPECT_EQ(list.at(2).setNumber, u"4"_s);
    EXPECT_EQ(list.at(1).customerName, u"a_스냅_2권"_s);
    // 46,000 is the cover's 30,000 plus the print method's 16,000 from that folder's album row.
    EXPECT_EQ(list.at(1).amount, u"46,000"_s);
    EXPECT_EQ(list.at(1).fileCount, 2);
    EXPECT_EQ(list.at(1).partnerMade, u"1"_s);
    EXPECT_TRUE(list.at(1).productText.endsWith(u'/'));
    // filesOf(2) is the first album order, since order 1 is the earlier one. Its two volumes give
    // quantity 2, and the second folder's files get 1.
    const QList<FileEntry> files = list.filesOf(2);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].quantity, 2);
    EXPECT_DOUBLE_EQ(files[0].nonStandardWidth, 20.0);
    EXPECT_DOUBLE_EQ(files[0].nonStandardHeight, 10.0);
    EXPECT_TRUE(files[0].sizeCode.isEmpty());
    EXPECT_EQ(list.filesOf(3).value(0).quantity, 1);
}

TEST_F(OrderQueueLab, AlbumPagesCountSpreadsTwiceAndKeepTheirChoicesAfterQueueing)
{
    open(u"앨범"_s);
    choose(u"사이즈"_s, u"8x8"_s);
    choose(u"권수"_s, u"3권"_s);
    // Two spec items must be present after the size and volume choices.
    ASSERT_EQ(state.specItems.size(), 2);
    // One 18.5x9.5 cover, ten 16x8 spreads and one 8x8 single page.
    add(u"/photos/album/표지.jpg"_s, u"8x8 표지"_s, 18.5, 9.5);
    for (int i = 0; i < 10; ++i)
        add(u"/photos/album/%1.jpg"_s.arg(i, 2, 10, QChar(u'0')), u"8x8 내지"_s, 16, 8);
    add(u"/photos/album/99.jpg"_s, u"8x8 내지"_s, 8, 8);

    // 10 spreads and one page: 21 pages, which the page list does not offer
    choose(u"페이지"_s, u"20페이지"_s);
    prompter.clear();
    EXPECT_FALSE(rules.albumRule(OrderRules::Mode::Queue));
    EXPECT_EQ(prompter.texts(), QStringList{u"선택된 페이지수와 사진갯수가 일치하지 않습니다."_s});

    // without the single page it is 20
    photos.rows.last().ticked = false;
    prompter.clear();
    // Intake mode with 20 pages passes and leaves the page choice at 20.
    EXPECT_TRUE(rules.albumRule(OrderRules::Mode::Intake)) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(rowNamed(u"페이지"_s).Value, u"20페이지"_s);

    // a cover too many
    add(u"/photos/album/표지2.jpg"_s, u"8x8 표지"_s, 18.5, 9.5);
    prompter.clear();
    EXPECT_FALSE(rules.albumRule(OrderRules::Mode::Queue));
    EXPECT_TRUE(prompter.texts().value(0).startsWith(u"표지파일 수량 초과 입니다.\r\n\r\n일치하는 표지 사이즈가 없습니다."_s))
        << prompter.texts().value(0).toStdString();
    photos.rows.last().ticked = false;

    prompter.clear();
    // Prices the options so the total is above zero, since queueing refuses a zero amount for an
    // ordinary user.
    amounts.priceOptions();
    ASSERT_TRUE(state.totalAmount > 0);
    ASSERT_TRUE(queue()) << prompter.texts().join(u'|').toStdString();
    ASSERT_EQ(list.count(), 1);
    // The 11 files are the cover and the ten spreads, and the chosen three volumes become the
    // quantity. The amount equals the list total in thousands format. The volume and page choices
    // stay, while the cover resets to its first value.
    EXPECT_EQ(list.at(0).fileCount, 11);
    EXPECT_EQ(list.fileEntries()[0].quantity, 3);
    EXPECT_EQ(list.at(0).amount, CatalogMath::thousands(list.totalAmount()));
    EXPECT_EQ(rowNamed(u"권수"_s).Value, u"3권"_s);
    EXPECT_EQ(rowNamed(u"페이지"_s).Value, u"20페이지"_s);
    EXPECT_EQ(rowNamed(u"커버"_s).Value, rowNamed(u"커버"_s).Values.value(0));
}
