#pragma once

#include <QString>

class PhotoRows;
struct SelectionState;

// The pattern of the customer name ("고객명") above the photo list: placeholders for the folder,
// the file and the parent folder of the first chosen photo.
namespace NameTemplate {

inline const QString Folder = QStringLiteral("{폴더명}");
inline const QString File = QStringLiteral("{파일명}");
inline const QString ParentFolder = QStringLiteral("{상위폴더명}");
inline const QString Initial = Folder;

struct Insertion
{
    QString text;       // the template afterwards
    int caret = 0;      // the caret afterwards
    QString message;    // shown when the placeholder was there already (nothing inserted)
};
// One of the three links: inserts `placeholder` at `caret` unless it is present; then every
// "}{" becomes "}_{".
Insertion insert(const QString &templateText, int caret, const QString &placeholder);

// The customer name for the photo list (expandNameTemplate). path: the folder path used by
// the set-album groups; the others read the first chosen photo of the list.
QString expand(const QString &templateText, const PhotoRows &photos, const SelectionState &state,
               const QString &path = {});

// The template filled from one photo path: the parent folder, folder and file name (file name
// without its last four characters) of `photoPath`. The per-file customer name.
QString fillFromPhoto(const QString &templateText, const QString &photoPath);

// A local path split at either separator ("/" here, "\\" in paths from Windows).
QStringList pathParts(const QString &path);

} // namespace NameTemplate
