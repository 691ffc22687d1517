/*
 * Answers the order entry view's catalog questions by building SQL text from the group, kind,
 * value, colour and size the user has chosen and the user's UID, reading the rows through
 * CatalogDb, and turning them into the lists, UIDs and structs the view uses. Text spliced into
 * SQL goes through q and numbers through n. Several look-ups try a narrow query first and fall
 * back to a wider one when it returns nothing. Group and value names are classified by fixed
 * texts, and the preview methods turn a stored image path into a lab page URL. Database errors are
 * not caught here.
 */
#include "catalog/CatalogLookup.h"

#include "core/UserContext.h"
#include "catalog/CatalogDb.h"
#include "catalog/LabPageUrl.h"
#include "db/DbCommand.h"
#include "db/SqlText.h"


using namespace Qt::StringLiterals;

namespace {

// Every text value spliced into SQL in this file passes through here.
QString q(const QString &value)
{
    return sqlQuote(value);
}

// UIDs and other integers spliced into SQL pass through here.
QString n(qint64 value)
{
    return sqlNumber(value);
}

} // namespace

// Exact comparison with three fixed group names, without trimming or case folding.
bool CatalogGroups::isSetAlbum(const QString &group)
{
    return group == u"세트앨범"_s || group == u"레드 세트앨범"_s || group == u"잉크젯4도-세트앨범"_s;
}

bool CatalogGroups::isRework(const QString &group)
{
    return group == u"재작업"_s || group == u"재작업(일본)"_s;
}

// Four spellings count as no print: the two CatalogText constants and two fixed texts that differ
// only by a space.
bool CatalogGroups::isNoPrintValue(const QString &value)
{
    return value == CatalogText::None || value == u"출력 없음"_s || value == u"출력없음"_s
        || value == CatalogText::NoneShort;
}

// The database and the user are held by reference, so both must outlive this lookup.
CatalogLookup::CatalogLookup(CatalogDb &db, const UserContext &user, QString webBaseUrl)
    : m_db(db), m_user(user), m_webBaseUrl(std::move(webBaseUrl))
{
}

CompanySwitches CatalogLookup::companySwitches()
{
    CompanySwitches s;
    // Only the first Companyinfo row counts; without a row both switches stay at their defaults.
    if (const auto row = m_db.firstRow(u"select DirectOutsourcing,UsedNoGrossy from Companyinfo"_s)) {
        s.DirectOutsourcing = row->isOne(u"DirectOutsourcing"_s);
        s.UsedNoGrossy = row->isOne(u"UsedNoGrossy"_s);
    }
    return s;
}

QList<CategoryProperty> CatalogLookup::categoryProperties()
{
    QList<CategoryProperty> out;
    // A procedure call with the user's UID; each returned row becomes one CategoryProperty in the
    // returned order, which is the tab order. Null integers become 0.
    for (const DbRow &row : m_db.rows(u"getCategoryProperty "_s + n(m_user.UID))) {
        CategoryProperty p;
        p.CategoryA = row.text(u"CategoryA"_s);
        p.OnlyPrint = row.isNull(u"OnlyPrint"_s) ? 0 : row.toInt(u"OnlyPrint"_s);
        p.EditNeedtime = row.isNull(u"EditNeedtime"_s) ? 0 : row.toInt(u"EditNeedtime"_s);
        // A flag is true only for a non-null, non-zero value.
        p.NoneAmountOrder = !row.isNull(u"NoneAmountOrder"_s) && row.toInt(u"NoneAmountOrder"_s) != 0;
        p.noVisibleA = !row.isNull(u"noVisibleA"_s) && row.toInt(u"noVisibleA"_s) != 0;
        p.ImageBoard = !row.isNull(u"ImageBoard"_s) && row.toInt(u"ImageBoard"_s) != 0;
        p.ImageTrans = !row.isNull(u"ImageTrans"_s) && row.toInt(u"ImageTrans"_s) != 0;
        p.NeedTime = row.isNull(u"NeedTime"_s) ? 0 : row.toInt(u"NeedTime"_s);
        out << p;
    }
    return out;
}

QStringList CatalogLookup::printTypes()
{
    // The print types the customer may see, by seqb; column() keeps column 0 only, so seqb is
    // selected just to order the distinct result.
    return m_db.column(u"select distinct Categoryb,seqb from Category where CategoryA='출력' "_s
                       u"and categoryB in (select categoryb from CustomerViewCategoryDetail where CustomerUID="_s
                       + n(m_user.UID) + u" and CategoryA='출력') "_s + u"order by seqb"_s);
}

QStringList CatalogLookup::papers(const QString &printType)
{
    QStringList out = m_db.column(
        u"select distinct CategoryC,seqC from Category where CategoryA='출력' "_s
        u"and categoryC in (select categoryC from CustomerViewCategoryDetail where CustomerUID="_s
        + n(m_user.UID) + u" and CategoryA='출력' and CategoryB="_s + q(printType) + u") "_s + u"order by seqc"_s);
    // An empty result becomes the single None entry, so the paper list is never empty.
    if (out.isEmpty())
        out << CatalogText::None;
    return out;
}

QStringList CatalogLookup::coatings()
{
    // Unlike print types and papers, coatings are not filtered by customer.
    return m_db.column(u"select categoryb from Category where Categorya='코팅' and noVisibleB=0 order by seqa,seqb"_s);
}

QList<PrintSpec> CatalogLookup::printSpecs()
{
    QList<PrintSpec> out;
    for (const DbRow &row : m_db.rows(u"select * from categoryspec where used=1 and categorya='출력'  order by seq"_s)) {
        PrintSpec s;
        s.SpecCode = row.text(u"Speccode"_s);
        s.SpecName = row.text(u"Specname"_s);
        s.Cotting = row.isNull(u"Cotting"_s) ? 0 : row.toInt(u"Cotting"_s);
        s.NonespecSize = !row.isNull(u"NonespecSize"_s) && row.toInt(u"NonespecSize"_s) != 0;
        s.Wsize = row.isNull(u"Wsize"_s) ? 0.0f : float(row.toDouble(u"Wsize"_s));
        s.HSize = row.isNull(u"HSize"_s) ? 0.0f : float(row.toDouble(u"HSize"_s));
        // tmpused marks the sizes the print panel offers.
        s.tmpused = row.isOne(u"tmpused"_s);
        out << s;
    }
    return out;
}

CatalogLookup::OptionKinds CatalogLookup::optionKinds(const QString &group)
{
    // For set album groups the kind 출력유무 is left out of the list.
    const QString tail = CatalogGroups::isSetAlbum(group)
        ? u" and noVisibleB=0 and (categoryb<>'출력유무') order by seqb"_s
        : u" and noVisibleB=0 order by seqb"_s;
    // The subquery sums selectsize over the whole group, so every row carries the same sum.
    const QString sql = u"select distinct categoryB,SelectColor,ProductImage,SelectSize,UnitprCalType,seqb,"_s
                        u"(select sum(selectsize) from category where Categorya="_s + q(group)
        + u") sumSelectSize from Category where CategoryA="_s + q(group) + tail;
    OptionKinds out;
    for (const DbRow &row : m_db.rows(sql)) {
        // Set before the empty-name check, so a row dropped below still supplies the sum.
        if (!row.isNull(u"sumSelectsize"_s))
            out.sumSelectSize = row.toInt64(u"sumSelectsize"_s);
        OptionKind k;
        // Columns are read by position, in the order of the select: kind name, SelectColor,
        // ProductImage, SelectSize, UnitprCalType, seqb.
        k.name = row.text(0);
        if (k.name.isEmpty())
            continue;
        k.SelectColor = row.isNull(1) ? 0 : row.toInt(1);
        k.ProductImage = row.text(2).trimmed();
        k.SelectSize = row.isNull(3) ? 0 : row.toInt(3);
        k.UnitprCalType = row.isNull(4) ? 0 : row.toInt(4);
        k.seqb = row.isNull(5) ? 0 : row.toInt(5);
        out.kinds << k;
    }
    return out;
}

QStringList CatalogLookup::optionValues(const QString &group, const QString &kind)
{
    // Visible values of one kind that the customer's CustomerViewCategoryDetail also lists,
    // ordered by seqc.
    return m_db.column(u"select distinct CategoryC,seqc from Category where CategoryA="_s + q(group)
                       + u" and CategoryB="_s + q(kind) + u" and novisibleC=0 "_s
                       + u"and categoryc in (select categoryc from CustomerViewCategoryDetail where CustomerUID="_s
                       + n(m_user.UID) + u" and CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind) + u")"_s
                       + u"order by seqc"_s);
}

QStringList CatalogLookup::optionValuesUnder(const QString &group, const QString &kind, const QString &parentValue)
{
    // As optionValues, but only values whose filter2 contains parentValue; charindex matches
    // substrings, so a parent A also matches a filter2 holding AB.
    return m_db.column(u"select distinct CategoryC,seqc from Category where CategoryA="_s + q(group)
                       + u" and CategoryB="_s + q(kind) + u" and charindex("_s + q(parentValue)
                       + u",filter2)<>0 and novisibleC=0 "_s
                       + u"and categoryc in (select categoryc from CustomerViewCategoryDetail where CustomerUID="_s
                       + n(m_user.UID) + u" and CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind) + u")"_s
                       + u"order by seqc"_s);
}

QString CatalogLookup::dependentKinds(const QString &group, const QString &kind, const QString &value)
{
    // The trimmed filter1 of the first matching row; an empty string when no row matches.
    const auto row = m_db.firstRow(u"select filter1,filter2 from category where categorya="_s + q(group)
                                   + u" and categoryb="_s + q(kind) + u" and categoryc="_s + q(value));
    return row ? row->text(0).trimmed() : QString();
}

QStringList CatalogLookup::colours(const QString &group, const QString &kind, const QString &value)
{
    // Colours with an empty name are skipped; order follows all four sequence columns.
    return m_db.column(u"select CategoryD from category where CategoryA="_s + q(group) + u" and CategoryB="_s
                       + q(kind) + u" and CategoryC="_s + q(value)
                       + u" and CategoryD<>'' order by seqa,seqb,seqc,seqd"_s);
}

QStringList CatalogLookup::groupSizes(const QString &group)
{
    // Only sizes both used and offered (tmpused) for the group, in seq order; column() returns the
    // spec names.
    return m_db.column(u"select specname,ProductImage from CategorySpec where CategoryA="_s + q(group)
                       + u" and used=1 and tmpused=1 order by seq"_s);
}

QStringList CatalogLookup::sizesUnderFirstValue(const QString &group, const QString &parentValue, bool albumGroup)
{
    // albumGroup decides both the select list and the column name spelling of the filter, while
    // the conditions and ordering stay the same.
    const QString head = albumGroup ? u"select specname,ProductImage from CategorySpec where CategoryA="_s + q(group)
                                    : u"select distinct Specname,seq from CategorySpec where CategoryA="_s + q(group);
    const QString condition = albumGroup ? u" and charindex("_s + q(parentValue) + u",filter1)<>0"_s
                                         : u" and charindex("_s + q(parentValue) + u",Filter1)<>0"_s;
    QStringList out = m_db.column(head + condition + u" and used=1 and tmpused=1 order by seq"_s);
    // When no size names parentValue in filter1, sizes whose Filter2 is empty are taken instead.
    if (out.isEmpty())
        out = m_db.column(head + u" and Filter2='' and used=1 and tmpused=1 order by seq"_s);
    return out;
}

QStringList CatalogLookup::sizesOfSelectingValue(const QString &group, const QString &kind, const QString &value,
                                                 bool albumGroup)
{
    // Every query below is limited to the exact group, kind and value.
    const QString head = u"select distinct Specname,seq from CategorySpec where CategoryA="_s + q(group)
        + u" and CategoryB="_s + q(kind) + u" and Categoryc="_s + q(value);
    // First the sizes whose filter1 contains the value itself.
    QStringList out = m_db.column(head + u" and charindex("_s + q(value)
                                  + u",filter1)<>0 and used=1 and tmpused=1 order by seq"_s);
    // The fallback differs: album groups keep only sizes with an empty Filter2, other groups take
    // every used, offered size of the value.
    if (out.isEmpty()) {
        out = m_db.column(head + (albumGroup ? u" and Filter2='' and used=1 and tmpused=1 order by seq"_s
                                             : u" and used=1 and tmpused=1 order by seq"_s));
    }
    return out;
}

QString CatalogLookup::specNameOfCode(const QString &code)
{
    // An empty string when no spec has the code.
    return m_db.firstText(u"select Specname from CategorySpec where speccode="_s + q(code));
}

QString CatalogLookup::specCodeOfUid(int uid)
{
    // An empty string when no spec has the UID.
    return m_db.firstText(u"Select speccode from categoryspec where UID="_s + n(uid));
}

int CatalogLookup::productSpecUid(const QString &group, const QString &kind, const QString &value,
                                  const QString &size)
{
    // The inner join keeps only specs that have at least one categoryspecitem row.
    const QString head = u"select a.UID from CategorySpec a inner join categoryspecitem b on a.UID=b.CategoryspecUID "_s
                         u"where a.CategoryA="_s + q(group);
    // The exact kind, value and size first; -1 stands for no row or a null UID.
    int uid = m_db.firstInt(head + u" and a.CategoryB="_s + q(kind) + u" and a.CategoryC="_s + q(value)
                                + u" and a.specname="_s + q(size),
                            -1);
    // Then any spec of the group with that size name; still -1 when there is none.
    if (uid == -1)
        uid = m_db.firstInt(head + u" and a.specname="_s + q(size), -1);
    return uid;
}

int CatalogLookup::pricingSpecUid(const QString &group, const QString &size,
                                  const std::function<QString(const QString &)> &chosenValue)
{
    // The group's size-selecting kind, the first one when several have selectsize set.
    const auto kindRow = m_db.firstRow(u"select distinct categoryb from category where CategoryA="_s + q(group)
                                       + u"  and selectsize=1"_s);
    // A group without a size-selecting kind is matched by group and size name alone.
    if (!kindRow)
        return m_db.firstInt(u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and specname="_s
                                 + q(size),
                             -1);
    const QString kind = kindRow->text(0);
    // The caller supplies the value chosen for that kind; an empty callback or an empty value
    // falls back to matching by kind and size name only.
    const QString value = chosenValue ? chosenValue(kind) : QString();
    if (!value.isEmpty())
        return m_db.firstInt(u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and CategoryB="_s
                                 + q(kind) + u" and CategoryC="_s + q(value) + u" and  specname="_s + q(size),
                             -1);
    return m_db.firstInt(u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind)
                             + u" and  specname="_s + q(size),
                         -1);
}

// An empty string when nothing matches.
QString CatalogLookup::specCodeByName(const QString &group, const QString &sizeName)
{
    return m_db.firstText(u"select Speccode from CategorySpec where CategoryA="_s + q(group) + u" and specname="_s
                          + q(sizeName));
}

int CatalogLookup::specUidByParts(const QString &group, const QString &kind, const QString &value,
                                  const QString &size)
{
    QString sql;
    // The query narrows as far as the parts given: no kind and no value match group and size; a
    // kind alone adds the kind; a value adds kind and value, the kind matched as given even when
    // empty.
    if (kind.isEmpty() && value.isEmpty())
        sql = u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and specname="_s + q(size);
    else if (value.isEmpty())
        sql = u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind)
            + u" and  specname="_s + q(size);
    else
        sql = u"select UID from CategorySpec where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind)
            + u" and CategoryC="_s + q(value) + u" and  specname="_s + q(size);
    return m_db.firstInt(sql, -1);
}

QList<SpecItem> CatalogLookup::specItems(int specUid, bool albumGroup)
{
    // Item rows of one spec joined to their print spec, as b for name, unit and sizes and as c for
    // speccode. When sizeunit is not 0, sizes are divided by 2.54 and truncated to one decimal: 30
    // becomes 11.8.
    const QString sql =
        u"select a.*,c.speccode,b.specname Spec,b.sizeunit,"_s
        u"case when b.sizeunit=0 then b.wsize else  convert(numeric(18,2),Round(b.wsize/2.54,1,-1)) end wsize,"_s
        u"case when b.sizeunit=0 then b.hsize else  convert(numeric(18,2),Round(b.hsize/2.54,1,-1)) end hsize,"_s
        u"b.CategoryA "_s
        u"from categoryspecitem a "_s
        u"inner join categoryspec b on a.printspecuid=b.uid "_s
        u"inner join Categoryspec c on a.printspecuid=c.uid "_s
        u"Where CategorySpecUID ="_s + n(specUid);
    QList<SpecItem> out;
    for (const DbRow &row : m_db.rows(sql)) {
        SpecItem item;
        item.SpecCode = row.text(u"Speccode"_s);
        item.PrintspecUID = row.isNull(u"PrintspecUID"_s) ? 0 : row.toInt(u"PrintspecUID"_s);
        item.Spec = row.text(u"Spec"_s);
        item.Wsize = row.isNull(u"Wsize"_s) ? 0 : row.toDouble(u"Wsize"_s);
        item.HSize = row.isNull(u"HSize"_s) ? 0 : row.toDouble(u"HSize"_s);
        item.SizeUnit = row.isNull(u"sizeunit"_s) ? 0 : row.toInt(u"sizeunit"_s);
        item.PrintQty = row.isNull(u"PrintQty"_s) ? 0 : row.toInt(u"PrintQty"_s);
        item.CategoryA = row.text(u"CategoryA"_s);
        item.Paper = row.text(u"Paper"_s);
        // Only album groups have covers: there every item whose PrintQty is not -1 counts as a
        // cover.
        item.IsCover = albumGroup && item.PrintQty != -1;
        out << item;
    }
    return out;
}

QList<CatalogLookup::FixedItem> CatalogLookup::fixedQuantityItems(int specUid)
{
    // Only items with a fixed quantity (PrintQty other than -1), with the same unit conversion of
    // sizes as specItems.
    const QString sql =
        u"select b.specname,a.PrintQty,a.PrintspecUID,"_s
        u"case when b.sizeunit=0 then b.wsize else convert(numeric(18,2),round(b.wsize/2.54,1,-1)) end wsize,"_s
        u"case when b.sizeunit=0 then b.hsize else convert(numeric(18,2),round(b.hsize/2.54,1,-1)) end hsize,"_s
        u"b.SizeUnit from CategorySpecitem a inner join categoryspec b on b.UID=a.PrintspecUID where a.categoryspecUID="_s
        + n(specUid) + u" and a.PrintQty<>-1"_s;
    QList<FixedItem> out;
    for (const DbRow &row : m_db.rows(sql)) {
        FixedItem item;
        item.PrintQty = row.toInt(u"PrintQty"_s);
        item.SizeUnit = row.isNull(u"SizeUnit"_s) ? 0 : row.toInt(u"SizeUnit"_s);
        item.wsize = row.isNull(u"wsize"_s) ? 0 : row.toDouble(u"wsize"_s);
        item.hsize = row.isNull(u"hsize"_s) ? 0 : row.toDouble(u"hsize"_s);
        item.PrintSpecUID = row.toInt(u"PrintSpecUID"_s);
        out << item;
    }
    return out;
}

QString CatalogLookup::perFileSizeSelectingKind(const QString &group, const QString &value,
                                                QList<PerFileSize> *sizes)
{
    // The group's first size-selecting kind, overridden below by the procedure's first row when it
    // returns any.
    QString kind = m_db.firstText(u"select top 1 CategoryB from Category where CategoryA="_s + q(group)
                                  + u" and Selectsize=1"_s);
    // One procedure call serves both the selecting kind and the size list.
    const auto rows = m_db.rows(u"getCategorySpecItemAll "_s + q(group) + u',' + q(value));
    if (!rows.isEmpty())
        kind = rows.first().text(u"SelectSizeCategory"_s);
    // sizes may be null; when given it is cleared first, so it ends empty when the procedure
    // returns no rows.
    if (sizes) {
        sizes->clear();
        for (const DbRow &row : rows) {
            PerFileSize size;
            size.name = row.text(u"specname"_s);
            size.Wsize = row.isNull(u"Wsize"_s) ? 0 : row.toDouble(u"Wsize"_s);
            size.HSize = row.isNull(u"HSize"_s) ? 0 : row.toDouble(u"HSize"_s);
            *sizes << size;
        }
    }
    return kind;
}

bool CatalogLookup::sizeHasPicture(const QString &group, const QString &selectingKind,
                                   const QString &selectingValue, const QString &size)
{
    // Without a selecting kind the size is matched within the group alone; otherwise the kind and
    // value must match too.
    const QString sql = selectingKind.isEmpty()
        ? u"select specname,ProductImage from CategorySpec where CategoryA="_s + q(group) + u" and specname="_s + q(size)
        : u"select specname,ProductImage from CategorySpec where CategoryA="_s + q(group) + u" and categoryb="_s
            + q(selectingKind) + u" and CategoryC="_s + q(selectingValue) + u" and specname="_s + q(size);
    const auto row = m_db.firstRow(sql);
    // True only when the first row's ProductImage, trimmed, is exactly "1".
    return row && !row->isNull(1) && row->text(1).trimmed() == u"1"_s;
}

QString CatalogLookup::pictureName(const QString &group, const QString &kind, const QString &value,
                                   const QString &colour, const QString &storedPath)
{
    // Characters that file names cannot hold become underscores: group A, kind B/C, value D,
    // colour E give A_B_C_D_E.
    QString name = group + u'_' + kind + u'_' + value + u'_' + colour;
    for (const QChar c : u"\\/:*?\"<>|"_s)
        name.replace(c, u'_');
    const QString stored = storedPath.trimmed();
    // The extension is the last three characters of the stored path, jpg when none is stored:
    // c:\img\a.png gives png.
    const QString type = stored.isEmpty() ? u"jpg"_s : stored.right(3);
    return name + u'.' + type;
}

QUrl CatalogLookup::imageViewUrl(const QString &name, int paneWidth, int paneHeight) const
{
    // The page gets the pane size less margins: a 400 by 300 pane sends pW 350 and pH 245.
    return labPageUrl(m_webBaseUrl, u"/imageview.asp"_s,
                      {{u"imgn"_s, name},
                       {u"pW"_s, QString::number(paneWidth - 50)},
                       {u"pH"_s, QString::number(paneHeight - 55)}});
}

QUrl CatalogLookup::blankPreviewUrl(int paneWidth, int paneHeight) const
{
    // An empty image name asks the page for a blank view.
    return imageViewUrl(QString(), paneWidth, paneHeight);
}

QUrl CatalogLookup::previewUrl(const QString &group, const QString &kind, const QString &value, const QString &colour,
                               const QString &flag, int paneWidth, int paneHeight)
{
    // The CategorySpec look-up by group, kind and value serves both as the query for other flags
    // and as the fallback.
    const QString byE = u"select LocalImagePath from CategorySpec where  CategoryA="_s + q(group) + u" and CategoryB="_s
        + q(kind) + u" and CategoryC="_s + q(value);
    QString sql;
    // The flag picks the Category level the image path is read at: B by kind, C adds the value, D
    // adds the colour.
    if (flag == u"B"_s)
        sql = u"select localimagepath from category where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind);
    else if (flag == u"C"_s)
        sql = u"select LocalimagePath from category where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind)
            + u" and CategoryC="_s + q(value);
    else if (flag == u"D"_s)
        sql = u"select LocalimagePath from category  where CategoryA="_s + q(group) + u" and CategoryB="_s + q(kind)
            + u" and CategoryC="_s + q(value) + u" and CategoryD="_s + q(colour);
    else
        sql = byE;

    std::optional<QString> stored;
    // A row whose path is blank counts as no image.
    if (const auto row = m_db.firstRow(sql); row && !row->text(0).trimmed().isEmpty())
        stored = row->text(0);
    // The fallback is asked only when the first query was not already the CategorySpec one.
    if (!stored && sql != byE) {
        if (const auto row = m_db.firstRow(byE); row && !row->text(0).trimmed().isEmpty())
            stored = row->text(0);
    }
    // No stored path either way gives the blank preview.
    if (!stored)
        return blankPreviewUrl(paneWidth, paneHeight);
    // The stored path only supplies the extension; the name itself is built from the chosen parts.
    return imageViewUrl(pictureName(group, kind, value, colour, *stored), paneWidth, paneHeight);
}
