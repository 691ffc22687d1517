/*
 * Works out print sizes and paper for a photo order. SizeQuestions asks the database's size
 * function, the company tolerance and spec names, and caches each answer for the life of the
 * object. The SizeMatch tests compare a photo's width and height with a spec item's size within a
 * tolerance. assignPaper uses those tests to give each photo row the paper of the first matching
 * item, the cover item or the print method's paper kind. surveyFolderSizes asks a size code for
 * each photo of one folder and tallies the sizes that fit, and countAlbumPages turns that tally
 * into pages and a list of misfit sizes.
 */
#include "order/PhotoSizing.h"

#include "db/SqlText.h"
#include "order/ImageFacts.h"
#include "order/PhotoIntake.h"

using namespace Qt::StringLiterals;

SizeCodeResult SizeCodeResult::parse(const QString &text)
{
    // Missing fields come back empty, because QStringList::value returns a default QString past
    // the end. "A1" gives code "A1" with an empty width and height, and an empty answer gives an
    // empty code, which fits() treats as no size.
    const QStringList parts = text.split(u'|');
    SizeCodeResult r;
    r.code = parts.value(0);
    r.width = parts.value(1);
    r.height = parts.value(2);
    return r;
}

SizeQuestions::SizeQuestions(DbGateway &db) : m_db(db) {}

QString SizeQuestions::autoSizeCodeSql(const QString &group, int unit, double pixelWidth, double pixelHeight,
                                       double dpi)
{
    return u"Select dbo.FNFindSize_Category_new("_s + sqlQuote(group) + u',' + QString::number(unit) + u','
           + numberText(pixelWidth) + u',' + numberText(pixelHeight) + u',' + numberText(dpi) + u')';
}

SizeCodeResult SizeQuestions::autoSizeCode(const QString &group, int unit, double pixelWidth, double pixelHeight,
                                           double dpi)
{
    // the question as sent is the key: equal texts are equal questions
    const QString sql = autoSizeCodeSql(group, unit, pixelWidth, pixelHeight, dpi);
    // A hit returns the stored result with no round trip. Empty answers are stored too, so a
    // question that found no size is not asked again by this object.
    const auto known = m_sizes.constFind(sql);
    if (known != m_sizes.cend())
        return *known;
    const SizeCodeResult result = SizeCodeResult::parse(m_db.firstText(sql));
    m_sizes.insert(sql, result);
    return result;
}

float SizeQuestions::sizeTolerance()
{
    const auto row = m_db.firstRow(u"Select top 1 Tolerance from Companyinfo"_s);
    // No row and a NULL Tolerance both give 0, so matching then accepts only exact sizes.
    if (!row || row->isNull(0))
        return 0;
    return float(row->toDouble(0));
}

QString SizeQuestions::specName(const QString &code)
{
    const auto known = m_names.constFind(code);
    if (known != m_names.cend())
        return *known;
    // The name is cached even when empty, so an unknown code costs one query per object.
    const QString name = m_db.firstText(u"select Specname from CategorySpec where speccode="_s + sqlQuote(code));
    m_names.insert(code, name);
    return name;
}

namespace SizeMatch {

namespace {
// |a - b| <= t written as two comparisons, as the lab's own checks do
bool near(double a, double b, double t) { return b >= a - t && b <= a + t; }
} // namespace

bool upright(double w, double h, double W, double H, double T) { return near(w, W, T) && near(h, H, T); }
// turned swaps the target sides, so a 6x4 photo fits a 4x6 item: near(6, 6) and near(4, 4).
bool turned(double w, double h, double W, double H, double T) { return near(w, H, T) && near(h, W, T); }
bool doubleHeight(double w, double h, double W, double H, double T)
{
    // A photo 8 wide and 20 high fits an 8x10 page, since 20 / 2 = 10.
    return near(w, W, T) && near(h / 2, H, T);
}
bool doubleWidth(double w, double h, double W, double H, double T)
{
    // A 16x10 photo fits an 8x10 page, since 16 / 2 = 8.
    return near(w / 2, W, T) && near(h, H, T);
}
bool spread(double w, double h, double W, double H, double T)
{
    // The last two calls swap W and H so the pages may be turned. A 10x16 photo against 8x10
    // passes doubleHeight(10, 16, 10, 8), because 16 / 2 = 8.
    return doubleHeight(w, h, W, H, T) || doubleWidth(w, h, W, H, T) || doubleHeight(w, h, H, W, T)
           || doubleWidth(w, h, H, W, T);
}

} // namespace SizeMatch

QString paperKind(const QString &printMethod)
{
    // The tests run in this order, so text holding both "은염" and "잉크젯" gives "은염". Unrecognised or
    // empty text also falls back to "은염".
    if (printMethod.contains(u"은염"_s))
        return u"은염"_s;
    if (printMethod.contains(u"잉크젯"_s))
        return u"잉크젯"_s;
    if (printMethod.contains(u"단면"_s) || printMethod.contains(u"양면"_s))
        return u"인디고"_s;
    return u"은염"_s;
}

void assignPaper(PhotoRows &photos, const QList<SpecItem> &specItems, const std::optional<QString> &printMethod,
                 double tolerance)
{
    // Without the option row, P stays empty, and rows that take their paper from the print method
    // get an empty paper.
    const QString P = printMethod ? paperKind(*printMethod) : QString();
    const SpecItem *cover = nullptr;
    for (const SpecItem &item : specItems) {
        if (item.IsCover) {
            cover = &item;
            break;
        }
    }
    for (PhotoRow &row : photos.rows) {
        if (!row.isPhoto())
            continue;
        if (specItems.isEmpty()) {
            row.paper = u"은염"_s;
            continue;
        }
        const SpecItem *match = nullptr;
        // A file name containing "표지" skips matching, so the row takes the cover item's paper, or
        // P when there is no cover item.
        if (!row.fileName.contains(u"표지"_s)) {
            // The first item that fits upright, turned or as any spread wins, so the order of the
            // items decides between overlapping sizes.
            for (const SpecItem &item : specItems) {
                if (SizeMatch::either(row.width, row.height, item.Wsize, item.HSize, tolerance)
                    || SizeMatch::spread(row.width, row.height, item.Wsize, item.HSize, tolerance)) {
                    match = &item;
                    break;
                }
            }
        }
        if (match)
            row.paper = match->PrintQty == -1 ? P : match->Paper;
        else
            row.paper = cover ? cover->Paper : P;
    }
}

void assignAlbumPaper(PhotoRows &photos)
{
    for (AlbumRow &row : photos.albumRows) {
        // Separator rows keep whatever paper they already had.
        if (!row.separator)
            row.paper = paperKind(row.printMethod);
    }
}

QList<SurveyedSize> surveyFolderSizes(QList<PhotoFile> &files, const QString &folder, const QString &group,
                                      SizeQuestions &sizes)
{
    QList<SurveyedSize> out;
    for (PhotoFile &f : files) {
        // Files with no path, or from another folder (compared as exact text), are skipped and
        // left untouched.
        if (f.fullPath.isEmpty() || f.folderPath != folder)
            continue;
        if (!f.factsRead)
            PhotoIntake::readFacts(f);
        // the album's records keep the DPI alone in their resolution text
        f.resolutionText = numberText(f.dpi);
        const SizeCodeResult r = sizes.autoSizeCode(group, f.unit, f.pixelWidth, f.pixelHeight, f.dpi);
        // The found code and size are written back even when empty, so a photo that fits no size
        // carries an empty code.
        f.foundSizeCode = r.code;
        f.foundWidth = r.width;
        f.foundHeight = r.height;
        if (!r.fits())
            continue;
        const double w = r.widthValue();
        const double h = r.heightValue();
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const SurveyedSize &s) { return s.width == w && s.height == h; });
        if (it == out.end())
            out.append({w, h, 1});
        else
            ++it->count;
    }
    return out;
}

AlbumPages countAlbumPages(const QList<SurveyedSize> &survey, double pageWidth, double pageHeight, double tolerance)
{
    AlbumPages out;
    const auto near = [tolerance](double a, double b) { return b >= a - tolerance && b <= a + tolerance; };
    for (const SurveyedSize &s : survey) {
        // Only the upright single page and the double width are tried here; any other size goes to
        // errorText. With an 8x10 page, three 8x10 photos and two 16x10 photos give 3 + 2*2 = 7
        // pages and 3 single photos.
        if (near(s.width, pageWidth) && near(s.height, pageHeight)) {
            out.pages += s.count;
            out.singlePhotos += s.count;
        } else if (near(s.width / 2, pageWidth) && near(s.height, pageHeight)) {
            out.pages += 2 * s.count;
        } else {
            // Each misfit size appears once, because the survey has already merged equal sizes.
            out.errorText += numberText(s.width) + u'x' + numberText(s.height) + u" 사이즈오류"_s + u'\n';
        }
    }
    return out;
}
