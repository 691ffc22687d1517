// Registration of waiting orders and their partner web orders, against the stand-in lab.
#include "../integration/LabGatewayFixture.h"
#include "../integration/LabUsers.h"

#include "core/UserContext.h"
#include "payment/PaymentHandOver.h"
#include "transmit/OrderRegistration.h"
#include "transmit/PartnerWebOrders.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// An upload tree in memory: folder paths from the root, each with its entries.
class FakeFolders : public UploadFolders
{
public:
    // Maps each folder path, from the root, to the set of names it holds. Paths never added make
    // enterFolder fail.
    QHash<QString, QSet<QString>> entries;
    QString current;
    QString failRenameIn;  // renames in this folder fail
    // Counts every rename attempt, failed ones included, because it is incremented before any
    // check.
    int renames = 0;

    // An unknown path fails without moving `current`, so later renames still act in the folder
    // entered last.
    bool enterFolder(const QString &path) override
    {
        if (!entries.contains(path))
            return false;
        current = path;
        return true;
    }
    // Acts only in the current folder. It fails when that folder is failRenameIn, when `from` is
    // absent, or when `to` already exists. Indexing `entries` with an unset `current` creates an
    // empty set, so the rename fails on the missing source.
    bool renameFolder(const QString &from, const QString &to) override
    {
        ++renames;
        QSet<QString> &here = entries[current];
        if (current == failRenameIn || !here.contains(from) || here.contains(to))
            return false;
        here.remove(from);
        here.insert(to);
        return true;
    }
};

// Builds an option line for a quantity of 1 whose unit prices both equal the amount. Coating and
// edit kinds are the literal "<없음>".
OptionLine line(const QString &a, const QString &b, const QString &c, qint32 amount, const QString &spec = {})
{
    OptionLine l;
    l.CategoryA = a;
    l.CategoryB = b;
    l.CategoryC = c;
    l.Speccode = spec;
    l.Amount = amount;
    l.Qty = 1;
    l.Unitpr = amount;
    l.UnitprB = amount;
    l.CotKind = u"<없음>"_s;
    l.EditKind = u"<없음>"_s;
    return l;
}

// serverPath is serverFolder + "/" + name. The folderPart "wedding" is what Acpt.CFolder is later
// expected to hold.
FileEntry file(const QString &name, const QString &paper, const QString &serverFolder)
{
    FileEntry f;
    f.localPath = u"/photos/wedding/"_s + name;
    f.folderPart = u"wedding"_s;
    f.serverPath = serverFolder + u'/' + name;
    f.sizeBytes = 1000;
    f.quantity = 1;
    f.optionCode = u"PNX"_s;
    f.coating = u"<없음>"_s;
    f.edit = u"<없음>"_s;
    f.sizeCode = u"0406"_s;
    f.dpi = 300;
    f.paper = paper;
    return f;
}

} // namespace

class Registration : public labtest::LabGatewaySuite<Registration>
{
protected:
    void SetUp() override
    {
        // The base suite's SetUp runs first, and only then is the studio1 user filled in.
        LabGatewaySuite::SetUp();
        labtest::useStudio1(user);
        user.customerName = u"햇살사진관"_s;
        // With the upload root at "/", the server paths expected below begin directly with the
        // date folder.
        user.ftpUploadRoot = u"/"_s;
        user.companyTel = u"02-000-0000"_s;
        user.PaymentAddPointPercent = 3;
        run.runStartTime = u"2018-09-03 10:00:00"_s;
        // The server date matches the "2018-09-03" date folders that the tests build.
        run.serverDate = u"2018-09-03"_s;
    }

    OrderToRegister album(const QString &client, qint32 amount)
    {
        OrderToRegister o;
        o.order.customerName = client;
        o.order.orderKind = u"기타상품"_s;
        o.order.productText = u"앨범 케이스/기본/1"_s;
        o.order.amount = QString::number(amount);
        o.order.optionLines[0] = line(u"기타상품"_s, u"상품"_s, u"앨범 케이스"_s, amount, u"G000"_s);
        // A fresh serial is read from the registration for each order built.
        o.orderSerial = registration.readOrderSerial();
        return o;
    }
    // An order whose files the upload left in `temp` of both trees.
    OrderToRegister withFiles(const QString &temp, const QList<std::pair<QString, QString>> &namesAndPapers)
    {
        // Starts from an album-style order, then turns it into a print order with a 4x6 line.
        OrderToRegister o = album(u"신부 김'하나"_s, 10000);
        o.order.orderKind = u"출력"_s;
        o.order.optionLines[0] = line(u"출력"_s, u"4x6"_s, u"은염 유광"_s, 10000, u"0406"_s);
        o.tempFolderName = temp;
        for (const auto &[name, paper] : namesAndPapers)
            o.files << file(name, paper, u"/2018-09-03/출력/"_s + temp);
        o.order.fileCount = int(o.files.size());
        // The temp folder is put in both the thumbnail tree and the file tree, so that
        // registration can rename it to the order number in each.
        folders.entries[u"/tmp_thumb/2018-09-03/출력"_s].insert(temp);
        folders.entries[u"/2018-09-03/출력"_s].insert(temp);
        return o;
    }
    // Opens and closes the main connection around each query and returns an empty string when
    // there is no row.
    QString one(const QString &sql)
    {
        m_db.openMainConnection();
        DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
        const QString v = rs.eof() ? QString() : rs.text(0);
        rs.close();
        m_db.closeConnection();
        return v;
    }
    void exec(const QString &sql)
    {
        m_db.openMainConnection();
        m_db.execute(m_db.mainConnection(), sql);
        m_db.closeConnection();
    }

    UserContext user;
    FakeFolders folders;
    // Members are initialised in declaration order, so user and folders already exist when
    // registration takes them; m_db and m_prompter come from the base.
    OrderRegistration registration{m_db, user, m_prompter, &folders};
    RegistrationRun run;
    PaymentHandOver pay;
};

TEST_F(Registration, DeliveryFeeOnceSettlementsSpreadPointsEarned)
{
    // The two settlement rows just inserted are taken below as max(uid) - 1 and max(uid).
    exec(u"insert into acptSettleINFO (Amount, PayMethod) values (13000, '카드결제'), (10000, '카드결제')"_s);
    const QString first = one(u"select max(uid) - 1 from acptSettleINFO"_s);
    const QString second = one(u"select max(uid) from acptSettleINFO"_s);
    pay.DeliveryAmount = 3000;
    // A comma list of settlement UIDs. Each registered order takes the first UID in turn, so after
    // two orders the list is empty.
    pay.SettlementUID = first + u',' + second;

    QList<int> numbers;
    for (int i = 0; i < 3; ++i) {
        OrderToRegister o = album(u"주문 "_s + QString::number(i), 10000);
        // registerOrder returns the new AUID, which is expected to be above 0. On failure, the
        // prompter's texts are printed.
        numbers << registration.registerOrder(o, pay, run);
        ASSERT_GT(numbers.last(), 0) << m_prompter.texts().join(u'\n').toStdString();
    }
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    // the fee is the first order's only
    EXPECT_EQ(one(u"select count(*) from AcptDetail where CategoryB='배송비' and AUID="_s + QString::number(numbers[0])), u"1"_s);
    EXPECT_EQ(one(u"select count(*) from AcptDetail where CategoryB='배송비' and AUID in ("_s + QString::number(numbers[1])
                  + u',' + QString::number(numbers[2]) + u')'),
              u"0"_s);
    // The fee is cleared from the hand-over once the first order carries it, so orders two and
    // three get no fee row.
    EXPECT_EQ(pay.DeliveryAmount, 0);
    // settlements one per order, the third order none
    EXPECT_EQ(one(u"select auid from acptSettleINFO where uid="_s + first), QString::number(numbers[0]));
    EXPECT_EQ(one(u"select auid from acptSettleINFO where uid="_s + second), QString::number(numbers[1]));
    EXPECT_TRUE(pay.SettlementUID.isEmpty());
    // 3 % of the 10,000 ordered, never of the fee
    EXPECT_EQ(one(u"select AddPoint from CustomerPointTBL where AUID="_s + QString::number(numbers[0])), u"300"_s);
    EXPECT_EQ(one(u"select Doc from CustomerPointTBL where AUID="_s + QString::number(numbers[0])),
              u"주문번호:"_s + QString::number(numbers[0]) + u" 주문금액:10000x3%"_s);
    EXPECT_EQ(one(u"select count(*) from CustomerPointTBL where AUID="_s + QString::number(numbers[2])), u"0"_s);
    // an order without files: no file row and no folder work
    EXPECT_EQ(one(u"select count(*) from AcptFile where AUID="_s + QString::number(numbers[2])), u"0"_s);
    // No rename is even attempted, since the counter also counts failures.
    EXPECT_EQ(folders.renames, 0);
}

TEST_F(Registration, FilesGoToTheNumberedFolderInBothTrees)
{
    // The temp folder name stands where the upload left the files. On success, that folder is
    // renamed to the AUID in both trees.
    OrderToRegister o = withFiles(u"햇살사진관(3010018_tmp1)"_s, {{u"a.jpg"_s, u"은염"_s}, {u"b.jpg"_s, u"은염"_s}});
    const int auid = registration.registerOrder(o, pay, run);
    ASSERT_GT(auid, 0) << m_prompter.texts().join(u'\n').toStdString();
    const QString number = QString::number(auid);
    EXPECT_TRUE(folders.entries[u"/tmp_thumb/2018-09-03/출력"_s].contains(number));
    EXPECT_TRUE(folders.entries[u"/2018-09-03/출력"_s].contains(number));
    // The first file by uid gets the AUID folder in place of the temp folder:
    // "/2018-09-03/출력/<auid>/a.jpg".
    EXPECT_EQ(one(u"select FullPath from AcptFile where AUID="_s + number + u" order by uid"_s),
              u"/2018-09-03/출력/"_s + number + u"/a.jpg"_s);
    EXPECT_EQ(one(u"select CFolder from Acpt where AUID="_s + number), u"wedding"_s);
}

TEST_F(Registration, AFailedRenameLeavesNothingBehind)
{
    exec(u"insert into acptSettleINFO (Amount, PayMethod) values (10000, '카드결제')"_s);
    const QString settlement = one(u"select max(uid) from acptSettleINFO"_s);
    pay.SettlementUID = settlement;
    pay.DeliveryAmount = 3000;
    const QString ordersBefore = one(u"select count(*) from Acpt"_s);
    const QString pointsBefore = one(u"select count(*) from CustomerPointTBL"_s);

    // the thumbnail tree renames, the file tree refuses: the thumbnails go back as well
    OrderToRegister o = withFiles(u"햇살사진관(3010018_tmp2)"_s, {{u"c.jpg"_s, u"은염"_s}});
    // Only the file tree refuses. The thumbnail tree's rename succeeds and must then be reversed.
    folders.failRenameIn = u"/2018-09-03/출력"_s;
    // Pre-filled errors check the append format: entries are separated by a blank line and read
    // "[kind]-[client] 주문 오류".
    run.orderErrors = u"[앨범]-[앞 주문] 주문 오류"_s;
    EXPECT_LE(registration.registerOrder(o, pay, run), 0);

    EXPECT_EQ(one(u"select count(*) from Acpt"_s), ordersBefore);
    EXPECT_EQ(one(u"select count(*) from AcptFile where FileName='c.jpg'"_s), u"0"_s);
    EXPECT_EQ(one(u"select count(*) from CustomerPointTBL"_s), pointsBefore);
    // The settlement stays unassigned, its auid reading -1.
    EXPECT_EQ(one(u"select auid from acptSettleINFO where uid="_s + settlement), u"-1"_s);
    EXPECT_TRUE(folders.entries[u"/tmp_thumb/2018-09-03/출력"_s].contains(u"햇살사진관(3010018_tmp2)"_s));
    // Size 1 means the temp name is back and no AUID folder was left.
    EXPECT_EQ(folders.entries[u"/tmp_thumb/2018-09-03/출력"_s].size(), 1);
    // the hand-over is as it was, for the next order
    EXPECT_EQ(pay.SettlementUID, settlement);
    EXPECT_EQ(pay.DeliveryAmount, 3000);
    EXPECT_EQ(run.orderErrors, u"[앨범]-[앞 주문] 주문 오류\r\n\r\n[출력]-[신부 김'하나] 주문 오류"_s);
    ASSERT_FALSE(m_prompter.messages.isEmpty());
    EXPECT_EQ(m_prompter.messages.first().title, u"InputData"_s);
    EXPECT_TRUE(m_prompter.messages.first().text.startsWith(u"전송이 완료되었으나 서버폴더 변경에 실패 했습니다."_s));
    // One prompt is expected per attempt, OrderRegistration::Attempts in all.
    EXPECT_EQ(m_prompter.messages.size(), OrderRegistration::Attempts);
}

TEST(RegistrationRules, FlagsPointsAndNames)
{
    // Expected image-full, glossy and border flags per option code. An unknown code such as "?"
    // gives 0, 0, 1.
    struct Case { QString code; int imageFull, glossy, border; };
    for (const Case &c : {Case{u"PFX"_s, 0, 1, 0}, Case{u"INO"_s, 1, 0, 1}, Case{u"LFX"_s, 2, 1, 0},
                          Case{u"RNX"_s, 3, 0, 0}, Case{u"?"_s, 0, 0, 1}}) {
        EXPECT_EQ(OrderRegistration::imageFullFlag(c.code), c.imageFull) << c.code.toStdString();
        EXPECT_EQ(OrderRegistration::glossyFlag(c.code), c.glossy) << c.code.toStdString();
        EXPECT_EQ(OrderRegistration::borderFlag(c.code), c.border) << c.code.toStdString();
    }
    EXPECT_EQ(OrderRegistration::earnedPoints(10000, 3), 300);
    EXPECT_EQ(OrderRegistration::earnedPoints(50, 1), 0);   // 0.5 goes to the even 0
    EXPECT_EQ(OrderRegistration::earnedPoints(150, 1), 2);  // 1.5 goes to the even 2
    // Reserved file-name characters are replaced or dropped: "*" becomes "x" and "/" becomes "_",
    // so 14 input characters give 11.
    EXPECT_EQ(OrderRegistration::headerClientName(u"a*b/c<d>:\"e\"|?"_s), u"axb_cd__e__"_s);
    // Names are cut to 4000 characters.
    EXPECT_EQ(OrderRegistration::headerClientName(QString(5000, u'가')).size(), 4000);
}

// ---- partner web orders -----------------------------------------------------------------

class PartnerOrders : public Registration
{
protected:
    void SetUp() override
    {
        Registration::SetUp();
        // Partner site settings on .test hosts; uploadBaseUrl is the prefix of the file links
        // checked below.
        site.partnerBSiteId = u"1234567"_s;
        site.partnerBWebPassword = u"7093"_s;
        site.partnerAWebPassword = u"hjkt2461"_s;
        site.partnerBOrderHost = u"zentra.test"_s;
        site.partnerAOrderHost = u"corvel.test"_s;
        site.briscoHost = u"brisco.test"_s;
        site.briscoSiteCode = u"QLR"_s;
        site.uploadBaseUrl = u"http://lab.test/tmp_client"_s;
    }
    QList<QStringList> rows(int auid)
    {
        m_db.openMainConnection();
        // isnull maps a missing Status to -1, so an unsent row reads "-1".
        DbRecordset rs = m_db.openQuery(u"select ProductCompanyUID, URL, Postdata, isnull(Status,-1) from WebPostData "_s
                                        u"where AUID="_s + QString::number(auid) + u" order by UID"_s,
                                        m_db.mainConnection());
        QList<QStringList> out;
        for (; !rs.eof(); rs.moveNext())
            out << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.text(3)};
        rs.close();
        m_db.closeConnection();
        return out;
    }

    SiteValues site;
    // Declared after site, so site exists when partners is built from it.
    PartnerWebOrders partners{m_db, user, site};
};

TEST_F(PartnerOrders, OneRowPerPaperInPartnerOrder)
{
    // Three files on two kinds of paper: the two "잉크젯" files are expected to share one row and the
    // "은염" file to get a row of its own.
    OrderToRegister o = withFiles(u"햇살사진관(3010018_tmp3)"_s,
                                  {{u"a.jpg"_s, u"잉크젯"_s}, {u"b.jpg"_s, u"은염"_s}, {u"표지.jpg"_s, u"잉크젯"_s}});
    const int auid = registration.registerOrder(o, pay, run);
    ASSERT_GT(auid, 0);
    // createOrder is expected to return an empty QString here.
    EXPECT_EQ(partners.createOrder(auid, user.adscode, u"신부 김'하나"_s, u"밝게 'A'"_s, u"출력"_s, u"출력"_s), QString());
    const QList<QStringList> got = rows(auid);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0][0], u"130"_s);
    EXPECT_EQ(got[0][1], u"http://zentra.test/weborder/kivoweborder_quillaro.asp"_s);
    const QString zentra = got[0][2];
    // transno carries the AUID, and the site id and password come from SetUp.
    EXPECT_TRUE(zentra.startsWith(u"siteid=1234567&pw=7093&transno="_s + QString::number(auid) + u"&ordertype=인화"_s))
        << zentra.toStdString();
    // blanks become "+", apostrophes are stored doubled, the name is cleaned
    EXPECT_TRUE(zentra.contains(u"&ordername=신부+김_하나&"_s)) << zentra.toStdString();
    EXPECT_TRUE(zentra.contains(u"&doc=밝게+''A''&"_s)) << zentra.toStdString();
    // The file link is uploadBaseUrl followed by the file's final server path under the AUID
    // folder. filecnt counts the files in this row.
    EXPECT_TRUE(zentra.endsWith(u"&file=http://lab.test/tmp_client/2018-09-03/출력/"_s + QString::number(auid)
                                + u"/b.jpg&filecnt=1"_s))
        << zentra.toStdString();
    EXPECT_EQ(got[1][0], u"131"_s);
    const QString corvel = got[1][2];
    EXPECT_TRUE(corvel.contains(u"&ordertype=출력&"_s));
    EXPECT_TRUE(corvel.contains(u"&ink_papertype=P-Matte&"_s)) << corvel.toStdString();
    // The two inkjet files are counted in the second row.
    EXPECT_TRUE(corvel.contains(u"&filecnt=2"_s));
    EXPECT_EQ(got[1][3], u"-1"_s);  // no status: to be sent
}

TEST_F(PartnerOrders, NothingForDirectGroupsOrNoPrintCustomers)
{
    OrderToRegister o = withFiles(u"햇살사진관(3010018_tmp4)"_s, {{u"a.jpg"_s, u"은염"_s}});
    const int auid = registration.registerOrder(o, pay, run);
    ASSERT_GT(auid, 0);
    // Neither the group "E-출력" nor a customer flagged noPrintProduct produces any row, and both
    // calls still return an empty string.
    EXPECT_EQ(partners.createOrder(auid, user.adscode, u"x"_s, u"y"_s, u"출력"_s, u"E-출력"_s), QString());
    user.noPrintProduct = true;
    EXPECT_EQ(partners.createOrder(auid, user.adscode, u"x"_s, u"y"_s, u"출력"_s, u"출력"_s), QString());
    EXPECT_TRUE(rows(auid).isEmpty());
}

TEST(PartnerRules, PaperNames)
{
    // With "미색" in the name the code starts with RDY, without it RDW. An unknown paper gives an
    // empty code.
    for (const auto &[source, code] : {std::pair{u"인디고 랑데뷰 240g 미색"_s, u"RDY240"_s},
                                       {u"랑데뷰 210g 미색"_s, u"RDY210"_s},
                                       {u"랑데뷰 240g"_s, u"RDW240"_s},
                                       {u"앙상블 230g"_s, u"RNS230"_s},
                                       {u"은염 유광"_s, QString()}})
        EXPECT_EQ(PartnerWebOrders::indigoPaperCode(source), code) << source.toStdString();
    // An empty name and "은염 유광" both give P-Matte. "크리미쉬-N" is mapped, "매트-MFL" is kept unchanged,
    // and an unknown inkjet paper gives an empty name.
    for (const auto &[source, name] : {std::pair{QString(), u"P-Matte"_s},
                                       {u"은염 유광"_s, u"P-Matte"_s},
                                       {u"잉크젯 크리미쉬-N"_s, u"Matte-Creamish-N"_s},
                                       {u"잉크젯 매트-MFL"_s, u"잉크젯 매트-MFL"_s},
                                       {u"잉크젯 새종이"_s, QString()}})
        EXPECT_EQ(PartnerWebOrders::inkjetPaperName(source), name) << source.toStdString();
}
