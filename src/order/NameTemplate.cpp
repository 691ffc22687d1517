/*
 * Builds and fills the customer-name template. `insert` adds a placeholder at the caret, and
 * `fillFromPhoto` and `expand` replace the placeholders with path parts of a photo. Both `\` and
 * `/` count as separators, so paths from either platform split the same way.
 */
#include "order/NameTemplate.h"

#include "catalog/PhotoRows.h"
#include "catalog/SelectionState.h"
#include "db/DbGateway.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace NameTemplate {

namespace {

qsizetype lastSeparator(const QString &path)
{
    // Gives -1 when neither separator occurs, so mid(cut + 1) then yields the whole path.
    return qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

QString withoutPlaceholders(QString text)
{
    // Removes every occurrence of the three placeholders. Other text in the template stays as it
    // is.
    return text.remove(ParentFolder).remove(Folder).remove(File);
}

} // namespace

QStringList pathParts(const QString &path)
{
    static const QRegularExpression separators(u"[/\\\\]"_s);
    return path.split(separators);
}

Insertion insert(const QString &templateText, int caret, const QString &placeholder)
{
    Insertion out{templateText, caret, {}};
    // A placeholder that is already present is never inserted again. The message shows it with its
    // final "}" dropped and "]" written after it.
    if (templateText.contains(placeholder)) {
        // the old program's text, with its mismatched bracket
        QString shown = placeholder;
        shown.chop(1);
        out.message = u"이미 "_s + shown + u"]이 있습니다."_s;
        return out;
    }
    // The caret is clamped to the text, so a stale caret past the end inserts at the end.
    const int at = qBound(0, caret, int(templateText.size()));
    QString text = templateText;
    text.insert(at, placeholder);
    int newCaret = at + int(placeholder.size());
    // joined placeholders get a "_" between them; the caret keeps its place after the insertion
    QString joined;
    for (int i = 0; i < text.size(); ++i) {
        joined += text[i];
        // Example: "{폴더명}" with the caret at 5, plus "{파일명}", gives "{폴더명}{파일명}" with the caret at
        // 10. The "}{" at index 4 gains "_", and since 4 < 10 the caret moves to 11, which is
        // still the end of "{폴더명}_{파일명}".
        if (text[i] == u'}' && i + 1 < text.size() && text[i + 1] == u'{') {
            joined += u'_';
            if (i < newCaret)
                ++newCaret;
        }
    }
    out.text = joined;
    out.caret = newCaret;
    return out;
}

QString fillFromPhoto(const QString &templateText, const QString &photoPath)
{
    const QStringList parts = pathParts(photoPath);
    const QString fileName = parts.value(parts.size() - 1);
    QString out = templateText;
    // Example: "C:/photos/trip/IMG_1.jpg" splits into four parts. The parent folder is "photos",
    // the folder is "trip", and the file is "IMG_1" (the last four characters are cut off). A part
    // that does not exist becomes empty.
    out.replace(ParentFolder, parts.size() >= 3 ? parts[parts.size() - 3] : QString());
    out.replace(Folder, parts.size() >= 2 ? parts[parts.size() - 2] : QString());
    out.replace(File, fileName.left(qMax<qsizetype>(0, fileName.size() - 4)));
    return out;
}

QString expand(const QString &templateText, const PhotoRows &photos, const SelectionState &state,
               const QString &path)
{
    // Set-album groups ignore the template and the photo list. For example,
    // "D:/orders/albums/book1/" is trimmed and gives "albums".
    if (CatalogGroups::isSetAlbum(state.group.CategoryA)) {
        // the name of the folder that holds the album folders
        QString p = path;
        while (p.endsWith(u'/') || p.endsWith(u'\\'))
            p.chop(1);
        const QStringList parts = pathParts(p);
        return parts.size() >= 2 ? parts[parts.size() - 2] : QString();
    }
    // A blank list gives an empty name for products that need files. Otherwise it gives the
    // template with its placeholders taken out.
    if (photos.tag == PhotoRows::Tag::Blank)
        return state.needsFiles ? QString() : withoutPlaceholders(templateText);
    if (photos.rows.isEmpty())
        return {};

    QString chosen;
    QString first;
    // The first ticked photo row wins. Without one, the first photo row is used. Separator and
    // other non-photo rows are skipped.
    for (const PhotoRow &row : photos.rows) {
        if (!row.isPhoto())
            continue;
        if (first.isEmpty())
            first = row.fullPath;
        if (row.ticked) {
            chosen = row.fullPath;
            break;
        }
    }
    const QString p = chosen.isEmpty() ? first : chosen;
    if (p.isEmpty())
        return {};

    const qsizetype cut = lastSeparator(p);
    const QString fileName = p.mid(cut + 1);
    const QString filePart = fileName.left(qMax<qsizetype>(0, fileName.size() - 4));
    QString folder = cut >= 0 ? p.left(cut) : QString();
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    const QStringList parts = pathParts(folder);

    QString r;
    // The template text is used only when the folder has at least two parts. Example:
    // "{상위폴더명}_{폴더명}_{파일명}" with "C:/photos/trip/IMG_0001.jpg" fills in as "photos_trip_IMG_0001"
    // before sanitizeTransferName.
    if (parts.size() >= 2) {
        r = templateText;
        r.replace(ParentFolder, parts[parts.size() - 2]);
    }
    r.replace(Folder, parts.last());
    r.replace(File, filePart);
    return DbGateway::sanitizeTransferName(r, false);
}

} // namespace NameTemplate
