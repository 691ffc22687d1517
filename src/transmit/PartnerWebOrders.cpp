/*
 * Builds the order forms that the printing partners receive for a registered order and queues each
 * one as a row of the WebPostData table. createOrder opens the secondary connection and walks the
 * three paper kinds in a fixed order. For each kind that has files it calls fileList, then the
 * matching form builder, and inserts the form with its file list appended. The builders read order
 * options through firstValue, optionValue and countRule, all on that same secondary connection,
 * which the Own guard closes when createOrder returns. A DbError ends the loop; it is written as a
 * status-7 row and its description is returned.
 */
#include "transmit/PartnerWebOrders.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The acpt.ordertype value that marks a print order. corvelForm also sends it as the order type
// when every ink-jet file is a cover.
const QString PrintKind = u"출력"_s;

// One paper kind, with the path of its order page and its product company id. The id picks both
// the host and the form builder in createOrder.
struct Partner
{
    QString paper;
    QString path;
    int company;
};

// The leading number of a text ("3권" is 3), made whole with halves to even; 0 when none.
qint64 wholeNumber(const QString &text)
{
    // Takes an optional sign and a decimal part. "12.5장" matches "12.5", which std::nearbyint in
    // the default rounding mode makes 12, while "13.5" gives 14 and "-3" gives -3. Text whose
    // first non-space is not a digit or a dot gives 0.
    static const QRegularExpression leading(u"^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"_s);
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return 0;
    return qint64(std::nearbyint(m.captured(0).trimmed().toDouble()));
}

// Every pair carries its own leading "&", so pair lists built separately can simply be
// concatenated.
QString pair(const QString &key, const QString &value)
{
    return u'&' + key + u'=' + value;
}

// Pairs joined as the partners read them: no "&" before the first.
QString form(const QList<std::pair<QString, QString>> &pairs)
{
    QString out;
    for (const auto &[key, value] : pairs)
        out += pair(key, value);
    // Only the first pair loses its "&". The file list appended after this result keeps its own
    // separator, and no pairs give an empty string.
    return out.mid(1);
}

// Closes the connection it was given when it goes.
struct Own
{
    DbGateway &db;
    DbConnection &c;
    // In createOrder the guard is declared before the try block. After a successful open, the
    // connection is therefore closed on every return, including after a caught DbError.
    ~Own() { db.closeConnection(c); }
};

} // namespace

// Only references are kept, so the gateway, user and site values must outlive this object.
PartnerWebOrders::PartnerWebOrders(DbGateway &db, const UserContext &user, const SiteValues &site)
    : m_db(db), m_user(user), m_site(site)
{
}

QString PartnerWebOrders::fileBase() const
{
    QString base = m_site.uploadBaseUrl;
    // Every trailing slash goes, so "…/upload//" becomes "…/upload". fileList appends stored paths
    // straight after this base.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString PartnerWebOrders::firstValue(const QString &sql)
{
    DbRecordset rs = m_db.openQuery(sql, m_db.secondaryConnection());
    // Only the first column of the first row is read. No row and a NULL both give an empty string,
    // as does a stored empty text, so callers cannot tell them apart.
    if (rs.eof() || rs.row().isNull(0))
        return {};
    return rs.text(0);
}

QString PartnerWebOrders::optionValue(int auid, const QString &kind)
{
    // The categoryc of the detail row whose categoryb equals kind. With several such rows, the
    // first one the query yields wins.
    return firstValue(u"select categoryc from acptdetail where auid="_s + sqlNumber(auid) + u" and categoryb="_s
                      + sqlQuote(kind));
}

bool PartnerWebOrders::isPrintOrder(int auid)
{
    // Trimmed, so a padded ordertype still matches PrintKind.
    return firstValue(u"select ordertype from acpt where auid="_s + sqlNumber(auid)).trimmed() == PrintKind;
}

// Three cases. A non-print order takes the leading number of its 권수 or 수량 option ("20권" gives 20).
// A print order on 인디고 takes the qty of one acptfile row. Any other print order takes the sum of
// its acptdetail quantities.
qint64 PartnerWebOrders::countRule(int auid, const QString &paper)
{
    const QString id = sqlNumber(auid);
    if (!isPrintOrder(auid))
        return wholeNumber(firstValue(u"select categoryc from acptdetail where auid="_s + id
                                      + u" and (categoryb='권수' or categoryb='수량')"_s));
    if (paper == u"인디고"_s)
        return wholeNumber(firstValue(u"select top 1 qty from acptfile where auid="_s + id));
    // A sum over no rows is NULL, which firstValue turns into empty text and wholeNumber into 0.
    return wholeNumber(firstValue(u"select sum(qty) from acptdetail where auid="_s + id));
}

QString PartnerWebOrders::fileList(int auid, const QString &paper, bool *allCovers)
{
    const QString base = fileBase();
    // Reset first, so each early empty return leaves it false.
    if (allCovers)
        *allCovers = false;
    if (paper != u"인디고"_s) {
        DbRecordset rs = m_db.openQuery(u"select fullpath from acptfile where auid="_s + sqlNumber(auid)
                                            + u" and paper="_s + sqlQuote(paper) + u" order by uid"_s,
                                        m_db.secondaryConnection());
        QString list;
        int count = 0;
        bool covers = true;
        for (; !rs.eof(); rs.moveNext()) {
            const QString path = rs.text(0);
            list += pair(u"file"_s, base + path);
            // covers stays true only while every file name after the last "/" contains 표지. A path
            // without "/" is tested whole, since lastIndexOf gives -1 and mid(0) is the full text.
            covers = covers && path.mid(path.lastIndexOf(u'/') + 1).contains(u"표지"_s);
            ++count;
        }
        // With no rows the result is empty and *allCovers stays false, even though covers is still
        // true.
        if (count == 0)
            return {};
        if (allCovers)
            *allCovers = covers;
        // Two files give "&file=<base>a&file=<base>b&filecnt=2".
        return list + pair(u"filecnt"_s, QString::number(count));
    }

    // The indigo list comes from the procedure's rows, read by column position: 2 and 3 are width
    // and height, 4 the path and 5 the file size.
    DbRecordset rs = m_db.openQuery(u"[GetRealOrderSize] "_s + sqlNumber(auid) + u",'인디고'"_s, m_db.secondaryConnection());
    // A recordset that did not open counts as no rows.
    const QList<DbRow> rows = rs.isOpen() ? rs.fetchAll() : QList<DbRow>();
    if (rows.isEmpty())
        return {};
    // Only the first row's size is sent, rounded by wholeNumber, for every file.
    const qint64 width = wholeNumber(rows.first().text(2));
    const qint64 height = wholeNumber(rows.first().text(3));
    QString files, sizes, names;
    for (int i = 0; i < rows.size(); ++i) {
        const QString n = QString::number(i + 1);
        files += pair(u"File"_s + n, base + rows[i].text(4));
        sizes += pair(u"FileSize"_s + n, rows[i].text(5));
        // One Fname pair per file, each with an empty value.
        names += pair(u"Fname"_s + n, QString());
    }
    // Pairs are grouped by kind, not by file. Two rows with width "210.4" and height "297" give
    // "&FileCount=2&File1=…&File2=…&FileSize1=…&FileSize2=…&Fname1=&Fname2=&File1_Size=210x297".
    return pair(u"FileCount"_s, QString::number(rows.size())) + files + sizes + names
        + pair(u"File1_Size"_s, QString::number(width) + u'x' + QString::number(height));
}

QString PartnerWebOrders::inkjetPaperName(const QString &source)
{
    // An empty source, or one without 잉크젯, falls back to the default matte name, so "유광" yields
    // "P-Matte".
    const QString name = source.isEmpty() || !source.contains(u"잉크젯"_s) ? u"잉크젯 매트"_s : source;
    static const QHash<QString, QString> names = {
        {u"잉크젯 매트"_s, u"P-Matte"_s},
        {u"잉크젯 매트-W"_s, u"P-Matte-W"_s},
        {u"잉크젯 매트-MFL"_s, u"잉크젯 매트-MFL"_s},
        {u"잉크젯 매트-DAL"_s, u"P-Matte-Dal"_s},
        {u"잉크젯 아이보리"_s, u"Ivory-Matte"_s},
        {u"잉크젯 크리미쉬"_s, u"Matte-Creamish"_s},
        {u"잉크젯 크리미쉬-W"_s, u"Matte-Creamish-W"_s},
        {u"잉크젯 크리미쉬-N"_s, u"Matte-Creamish-N"_s},
        {u"잉크젯 캔버스"_s, u"Canvas"_s},
        {u"잉크젯 매트-본식"_s, u"P-Matte SP"_s},
        {u"잉크젯 아이보리-R"_s, u"Ivory-Matte-R"_s},
    };
    // A 잉크젯 name missing from the table gives an empty string.
    return names.value(name);
}

QString PartnerWebOrders::indigoPaperCode(const QString &paperName)
{
    // tested in this order by containment; a later match replaces an earlier one
    static const QList<std::pair<QString, QString>> table = {
        {u"르네상스 160g"_s, u"RNS160"_s}, {u"르네상스 190g"_s, u"RNS190"_s},   {u"르네상스 210g"_s, u"RNS210"_s},
        {u"르네상스 230g"_s, u"RNS230"_s}, {u"르네상스 270g"_s, u"RNS270"_s},   {u"랑데뷰 210g"_s, u"RDV210"_s},
        {u"랑데뷰 240g"_s, u"RDW240"_s},   {u"랑데뷰 210g 미색"_s, u"RDY210"_s}, {u"랑데뷰 240g 미색"_s, u"RDY240"_s},
        {u"르느와르 210g"_s, u"RNW210"_s}, {u"르느와르 230g"_s, u"RNW230"_s},   {u"르느와르 210g 미색"_s, u"RNY210"_s},
        {u"르느와르 230g 미색"_s, u"RNY230"_s}, {u"몽블랑 210g"_s, u"MBN210"_s}, {u"키아라지 200g"_s, u"KAR200"_s},
        {u"앙상블 210g"_s, u"RNS210"_s},   {u"앙상블 230g"_s, u"RNS230"_s},
    };
    // Some names contain earlier ones, so the last match decides. "랑데뷰 210g 미색" also contains "랑데뷰
    // 210g" and ends as "RDY210", not "RDV210". A name with no match gives an empty code.
    QString code;
    for (const auto &[name, value] : table) {
        if (paperName.contains(name))
            code = value;
    }
    return code;
}

QString PartnerWebOrders::zentraForm(int auid, const QString &clientName, const QString &requestText,
                                     const QString &files)
{
    const QString id = sqlNumber(auid);
    // A print order takes the first detail row's categoryc as its print source; any other order
    // takes its 출력방식 option.
    const QString printSource = isPrintOrder(auid)
        ? firstValue(u"select top 1 categoryc from acptdetail where auid="_s + id)
        : optionValue(auid, u"출력방식"_s);
    // Anything without 무광, including an empty source, is sent as 유광.
    const QString gloss = printSource.contains(u"무광"_s) ? u"무광"_s : u"유광"_s;
    // Only the exact value 절단있음 gives 절단.
    const QString cut = optionValue(auid, u"절단유무"_s) == u"절단있음"_s ? u"절단"_s : u"없음"_s;
    // ordercnt uses the 은염 rule, so a print order sends the sum of its detail quantities.
    // createOrder later turns the spaces of this form into "+".
    return form({{u"siteid"_s, m_site.partnerBSiteId},
                 {u"pw"_s, m_site.partnerBWebPassword},
                 {u"transno"_s, QString::number(auid)},
                 {u"ordertype"_s, u"인화"_s},
                 {u"ordername"_s, DbGateway::sanitizeTransferName(clientName, false)},
                 {u"sitecustomercode"_s, m_user.adscode},
                 {u"sitecustomername"_s, m_user.customerName},
                 {u"papercd"_s, gloss},
                 {u"papercut"_s, cut},
                 {u"frametype"_s, {}},
                 {u"framesize"_s, {}},
                 {u"edit"_s, {}},
                 {u"doc"_s, requestText},
                 {u"postcode"_s, {}},
                 {u"postaddr"_s, {}},
                 {u"recvname"_s, {}},
                 {u"ordercnt"_s, QString::number(countRule(auid, u"은염"_s))}})
        + files;
}

QString PartnerWebOrders::corvelForm(int auid, const QString &clientName, const QString &requestText,
                                     const QString &orderKind, const QString &files, bool allCovers)
{
    const QString id = sqlNumber(auid);
    const bool print = isPrintOrder(auid);
    const QString firstOption = print ? firstValue(u"select categoryc from acptdetail where auid="_s + id) : QString();
    // Only non-print orders can be mini albums.
    const bool mini = !print && optionValue(auid, u"사이즈"_s).contains(u"미니앨범"_s);
    const QString paperSource = print ? firstOption : optionValue(auid, u"출력방식"_s);
    // Print orders, and orders without a 시작방향 option, start from 좌시작.
    QString start = u"좌시작"_s;
    if (!print) {
        const QString direction = optionValue(auid, u"시작방향"_s);
        if (!direction.isEmpty())
            start = direction;
    }
    const qint64 pages = print ? wholeNumber(firstValue(u"select qty from acptdetail where auid="_s + id))
                               : wholeNumber(optionValue(auid, u"페이지"_s));
    QString albumSize = u"0x0"_s;
    if (!print) {
        const QString spec =
            firstValue(u"select SpecUID from acptdetail where auid="_s + id + u" and categoryB='사이즈'"_s);
        // A SpecUID that does not parse becomes -1, so the size query finds no row and the album
        // size stays "0x0". So does an empty result.
        bool ok = false;
        const qint64 specUid = spec.trimmed().toLongLong(&ok);
        const QString size = firstValue(
            u"select isnull(dbo.Fnnonesizetostring(isnull(c.SizeUnit,a.sizeunit), isnull(c.Wsize,a.Wsize),"_s
            u"isnull(c.HSize,a.HSize)),'0x0')from CategorySpec a left join CategorySpecItem b on "_s
            u"a.UID=b.CategoryspecUID left join categoryspec c on b.PrintspecUID=c.UID Where a.UID = "_s
            + sqlNumber(ok ? specUid : -1) + u" and b.PrintQty=-1 order by b.uid"_s);
        if (!size.isEmpty())
            albumSize = size;
    }
    // With allCovers the order is sent as PrintKind whatever orderKind says.
    return form({{u"siteid"_s, u"quillaro"_s},
                 {u"pw"_s, m_site.partnerAWebPassword},
                 {u"transno"_s, QString::number(auid)},
                 {u"bminialbum"_s, mini ? u"1"_s : u"0"_s},
                 {u"ordertype"_s, allCovers ? PrintKind : orderKind},
                 {u"ordername"_s, DbGateway::sanitizeTransferName(clientName, false)},
                 {u"sitecustomercode"_s, m_user.adscode},
                 {u"sitecustomername"_s, m_user.customerName},
                 {u"papercd"_s, u"유광"_s},
                 {u"papercut"_s, u"없음"_s},
                 {u"ink_papertype"_s, inkjetPaperName(paperSource)},
                 {u"ink_cotting"_s, u"코팅없음"_s},
                 {u"ink_startpage"_s, start},
                 {u"ink_page"_s, QString::number(pages)},
                 {u"doc"_s, requestText},
                 {u"postcode"_s, {}},
                 {u"postaddr"_s, {}},
                 {u"recvname"_s, {}},
                 {u"ordercnt"_s, QString::number(countRule(auid, u"잉크젯"_s))},
                 {u"hxv"_s, albumSize}})
        + files;
}

QString PartnerWebOrders::briscoForm(int auid, const QString &clientName, const QString &requestText,
                                     const QString &files)
{
    const QString id = sqlNumber(auid);
    const bool print = isPrintOrder(auid);
    const QString source = print ? firstValue(u"select categoryc from acptdetail where auid="_s + id)
                                 : optionValue(auid, u"출력방식"_s);
    // Two sides whenever the source contains 양면, else one. This choice also sets Binding below.
    const int side = source.contains(u"양면"_s) ? 2 : 1;
    const qint64 pages = print ? wholeNumber(firstValue(u"select sum(qty) from acptfile where auid="_s + id))
                               : wholeNumber(optionValue(auid, u"페이지"_s));
    QString design;
    QString start;
    if (!print) {
        DbRecordset rs = m_db.openQuery(u"[GetRealOrderSize] "_s + id + u",''"_s, m_db.secondaryConnection());
        const QList<DbRow> rows = rs.isOpen() ? rs.fetchAll() : QList<DbRow>();
        // Without procedure rows, PageDesign stays empty for a non-print order.
        if (!rows.isEmpty()) {
            design = u"DSNPG1"_s;
            for (const DbRow &row : rows) {
                // One row whose NoneSpecSizeH is exactly twice its Wsize switches the design to
                // DSNPG2.
                if (row.value(u"NoneSpecSizeH"_s).toDouble() == 2 * row.value(u"Wsize"_s).toDouble()) {
                    design = u"DSNPG2"_s;
                    break;
                }
            }
        }
        const QString direction = optionValue(auid, u"시작방향"_s);
        // An empty or 좌시작 direction binds from the left (BNDLF); any other value gives BNDRF.
        start = direction.isEmpty() || direction == u"좌시작"_s ? u"BNDLF"_s : u"BNDRF"_s;
    } else {
        DbRecordset rs = m_db.openQuery(u"select top 1 nonespecsizeh,nonespecsizev from acptfile where auid="_s + id,
                                        m_db.secondaryConnection());
        // A print order is wide when either size of its first file exceeds 17. With no file row it
        // is not wide.
        const bool wide = !rs.eof() && (rs.value(0).toDouble() > 17 || rs.value(1).toDouble() > 17);
        design = wide ? u"DSNPG2"_s : u"DSNPG1"_s;
        // Closed before firstValue opens the next query on the same secondary connection.
        rs.close();
        // Only an imagefull whose leading number is 2 gives BNDLF.
        start = wholeNumber(firstValue(u"select top 1 imagefull from acptfile where auid="_s + id)) == 2 ? u"BNDLF"_s
                                                                                                      : u"BNDRF"_s;
    }
    // With a delivery course set, "[course] client" is sent; otherwise just the client name.
    const QString memoAdd =
        m_user.Deliverycourse.isEmpty() ? clientName : u'[' + m_user.Deliverycourse + u"] "_s + clientName;
    // Unlike the other two forms, this one keeps its spaces, because createOrder replaces spaces
    // only for the ZentraUid and CorvelUid forms.
    return form({{u"SITE"_s, m_site.briscoSiteCode},
                 {u"OrderID"_s, QString::number(auid)},
                 {u"OrderTag"_s, DbGateway::sanitizeTransferName(clientName, false)},
                 {u"OrderMemo"_s, requestText},
                 {u"OrderMemoAdd"_s, memoAdd},
                 {u"OrderType"_s, u"0"_s},
                 {u"DeliveryType"_s, u"0"_s},
                 {u"B_PostCode"_s, {}},
                 {u"B_Sender"_s, {}},
                 {u"B_Address1"_s, {}},
                 {u"B_Address2"_s, {}},
                 {u"PrintQuantity"_s, QString::number(countRule(auid, u"인디고"_s))},
                 {u"PrintSide"_s, QString::number(side)},
                 {u"PageNum"_s, QString::number(pages)},
                 {u"PageLayout"_s, firstValue(u"select dbo.FNGetIndigoUP("_s + id + u')')},
                 {u"PageFlip"_s, u"1"_s},
                 {u"PageDesign"_s, design},
                 {u"StartPage"_s, start},
                 {u"Paper"_s, indigoPaperCode(source)},
                 {u"OHP"_s, u"0"_s},
                 {u"Fold"_s, u"PRFD0"_s},
                 {u"Coating"_s, {}},
                 {u"Binding"_s, side == 1 ? u"BNDXXX"_s : u"BNDPIN"_s},
                 {u"RtnPage"_s, {}}})
        + files;
}

QString PartnerWebOrders::createOrder(int auid, const QString &adscode, const QString &clientName,
                                      const QString &requestText, const QString &orderKind,
                                      const QString &currentGroup)
{
    Q_UNUSED(adscode);  // the forms carry the logged-in customer's code, which is the same
    // Returns the same empty text as success, without calling busy or touching the database.
    if (m_user.noPrintProduct)
        return {};
    if (busy)
        busy(true);
    QString url;
    QString text;
    int company = -1;
    QString failure;
    DbConnection &c = m_db.secondaryConnection();
    // On a failed open, busy is hidden, no row is queued, and a fixed message is returned.
    if (!m_db.openConnection(c, m_db.mainConnectionString())) {
        if (busy)
            busy(false);
        return u"데이터베이스 연결 실패!!!"_s;
    }
    Own own{m_db, c};
    try {
        // In these groups the loop breaks on its first pass, so nothing is queued and the result
        // is empty.
        const bool directGroup = currentGroup == u"E-잉크젯출력앨범"_s || currentGroup == u"E-출력"_s;
        const QList<Partner> partners = {
            {u"은염"_s, u"/weborder/kivoweborder_quillaro.asp"_s, ZentraUid},
            {u"잉크젯"_s, u"/weborder/kivoweborder_v4.asp"_s, CorvelUid},
            {u"인디고"_s, u"/order_request/order_request_w2b.php"_s, BriscoUid},
        };
        const QHash<int, QString> hosts = {{ZentraUid, m_site.partnerBOrderHost},
                                           {CorvelUid, m_site.partnerAOrderHost},
                                           {BriscoUid, m_site.briscoHost}};
        // Each paper kind that has files gets its own row, so an order with files on two papers
        // queues two forms.
        for (const Partner &partner : partners) {
            if (directGroup)
                break;
            // company and url are set before any query of this pass, so an error row names the
            // partner being prepared.
            company = partner.company;
            url = u"http://"_s + hosts.value(partner.company) + partner.path;
            // Cleared, so an error before this pass's form is built records empty text rather than
            // the previous partner's form.
            text.clear();
            bool allCovers = false;
            const QString files = fileList(auid, partner.paper, &allCovers);
            if (files.isEmpty())
                continue;
            if (partner.company == ZentraUid)
                text = zentraForm(auid, clientName, requestText, files).replace(u' ', u'+');
            else if (partner.company == CorvelUid)
                text = corvelForm(auid, clientName, requestText, orderKind, files, allCovers).replace(u' ', u'+');
            else
                text = briscoForm(auid, clientName, requestText, files);
            // the lab's server reads the form with its apostrophes doubled
            text.replace(u"'"_s, u"''"_s);
            // For the test user, rows for partners other than ZentraUid get Status 9; otherwise no
            // Status is written.
            const bool testAccount = partner.company != ZentraUid && m_user.userId == u"test"_s;
            m_db.execute(c, u"insert into WebPostData (AUID,URL,Postdata,"_s + (testAccount ? u"Status,"_s : QString())
                                + u"ProductCompanyUID,InputDate) values ("_s + sqlNumber(auid) + u',' + sqlQuote(url)
                                + u',' + sqlQuote(text) + u',' + (testAccount ? u"9,"_s : QString())
                                + sqlNumber(partner.company) + u",convert(varchar(50),getdate(),120))"_s);
        }
    } catch (const DbError &error) {
        // The error row carries the url, text and company of the pass that failed, with status 7.
        failure = error.description();
        try {
            m_db.execute(c, u"insert into WebPostData (AUID,URL,Postdata,RetMsg,Status,ProductCompanyUID,InputDate) "_s
                            u"values ("_s + sqlNumber(auid) + u',' + sqlQuote(url) + u',' + sqlQuote(text) + u','
                                + sqlQuote(u"WebPostData생성오류("_s + failure + u')') + u",7,"_s + sqlNumber(company)
                                + u",convert(varchar(50),getdate(),120))"_s);
        } catch (const DbError &) {
            // the description still goes back to the run
        }
    }
    // Hidden after both a finished loop and a caught DbError.
    if (busy)
        busy(false);
    // Empty when every pass completed; otherwise the DbError's description.
    return failure;
}
