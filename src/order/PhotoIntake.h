#pragma once

#include "catalog/PhotoRows.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// Collecting photos: the file finder, the intake run that walks folders and reads the photos'
// facts off the user-interface thread, and the small rules of collecting (display folder,
// option code of dropped files, natural order, set-album folder names).
namespace PhotoIntake {

inline const QString JpegPatterns = QStringLiteral("*.jpg,*.jpeg");

// The file finder's result: paths, their sizes in bytes, the count and the sum of the sizes.
// count is -1 when the search was stopped.
struct FoundFiles
{
    QStringList paths;
    QList<qint64> sizes;
    int count = 0;
    qint64 sizeSum = 0;
};

// Called with the folder being scanned, at most once per folder entry.
using ProgressFn = std::function<void(const QString &folder)>;

// findFiles: the files under `startFolder` whose names match one of `patterns` ("*.jpg,*.jpeg",
// letter case ignored), hidden files and folders left out, with sub-folders when `recursive`.
// The files of the start folder come first (first pattern, then the second), then those of each
// sub-folder in the order found (breadth first); names within a folder in natural order.
// Reads `stop` between folder entries and returns count -1 once it is set. Runs on the calling
// thread; a missing start folder gives nothing.
FoundFiles findFiles(const QString &startFolder, const QString &patterns, bool recursive,
                     const std::atomic<bool> &stop, const ProgressFn &progress = {});

// The name's own part: the text after the last "/" or "\".
QString ownName(const QString &path);
// The path up to, not including, the last "/" or "\" ("" when there is none).
QString parentPath(const QString &path);
// A path without its trailing separators (a lone root "/" stays).
QString withoutTrailingSeparator(const QString &path);

// Display folder of a folder picked in the tree: the separator followed by the folder's own name.
QString treeDisplayFolder(const QString &folder);
// Display folder of dropped items: the folder holding the first of them.
QString dropDisplayFolder(const QStringList &droppedPaths);

// A dropped file is taken when its name ends in ".JPG" or ".JPEG" (any case).
bool isJpegName(const QString &path);

// Option code of dropped files from the print panel's option text: "좌시작" "LFX", "우시작" "RFX",
// anything else "PFX". Folder searches always give "PFX".
QString dropOptionCode(const QString &printOption);

// A new record for a collected file: paths, display folder, option code, size and size text,
// quantity 1, unit 0. `searchRoot` is the folder the collection started from (for the separator
// text). Facts are not read here.
PhotoFile makePhotoFile(const QString &path, qint64 sizeBytes, const QString &displayFolder,
                        const QString &searchRoot, const QString &optionCode);

// Reads the facts of the record's file into it (pixel size, DPI, colour, progressive,
// resolution text) and marks it read.
void readFacts(PhotoFile &file);

// Reads the facts of every collected photo again (the queue command's check) and counts the
// CMYK and progressive ones. Records without a path are skipped.
struct FactCounts
{
    int cmyk = 0;
    int progressive = 0;
};
FactCounts reinspectAll(QList<PhotoFile> &files);

// Stable natural order by full path (digit runs by value, letters without case): the order the
// neighbour-swapping sort of the photo list gives, in n log n.
void sortNatural(QList<PhotoFile> &files);

// The text of the separator row that opens `file`'s folder: its folder path from the display
// folder onward ("/Wedding/day 1" for a sub-folder "day 1" of the picked folder "Wedding"; the
// full folder path for dropped items).
QString separatorText(const PhotoFile &file);

// Removes NUL characters from dropped paths.
QStringList cleanDroppedPaths(const QStringList &paths);

// What one intake collects, handed to IntakeRun. Either a folder picked in the tree
// (display folder: treeDisplayFolder) or items dropped on the photo list (display folder:
// dropDisplayFolder of the cleaned paths).
struct IntakeRequest
{
    QList<PhotoFile> existing;      // add mode: the photos already collected; replace mode: empty
    QString treeFolder;             // the folder picked in the tree, searched with the patterns
    QStringList dropped;            // dropped paths in drop order: JPEG files not yet collected (exact
                                    // path) are taken, folders searched, anything else ignored
    QString displayFolder;
    QString patterns = JpegPatterns;
    bool recursive = false;         // "하위폴더포함"
    QString dropOptionCode = QStringLiteral("PFX");   // for dropped files (dropOptionCode)
    bool readFacts = true;          // read every collected photo's facts before handing back
};

struct IntakeResult
{
    int count = 0;                  // files found by the folder searches and taken from the drop;
                                    // -1 when cancelled
    QList<PhotoFile> files;         // existing + new, sorted naturally, facts read;
                                    // when cancelled: the existing list unchanged
    int factsRead = 0;
};

// One intake run. The walk, the facts and the sort run on a worker thread; progress and the
// result arrive on the thread that owns this object. The stop flag is cleared by start() and
// read between folder entries and between photos; a second start while running is refused.
class IntakeRun : public QObject
{
    Q_OBJECT
public:
    explicit IntakeRun(std::atomic<bool> &stop, QObject *parent = nullptr);
    ~IntakeRun() override;  // stops and waits for the worker

    // False (and nothing happens) while a run is going.
    bool start(IntakeRequest request);
    bool isRunning() const { return m_running; }
    // "취소": sets the stop flag; finished() follows with count -1.
    void cancel();
    // Runs an intake on the calling thread (the command line, tests).
    static IntakeResult runNow(const IntakeRequest &request, const std::atomic<bool> &stop,
                               const ProgressFn &progress = {});

signals:
    // The folder being scanned, for the search window's label; coalesced so the receiving
    // thread never has more than one waiting.
    void progress(const QString &folder);
    void finished(const PhotoIntake::IntakeResult &result);

private:
    struct Shared;
    std::atomic<bool> &m_stop;
    std::shared_ptr<Shared> m_shared;
    bool m_running = false;
};

// Set albums: the folder naming rule "_스냅(원판)_권수_". The folder's own name split at "_"
// gives tokens; the chosen item is the first item of `items`, in list order, equal to a token;
// else the item equal to `gridValue`; else the first item (empty for an empty list).
QString albumChoice(const QString &folderName, const QStringList &items, const QString &gridValue);
// The items of "권수": "1권" to "10권".
QStringList albumVolumeItems();
// The items of "종류": "스냅", "원판".
QStringList albumKindItems();
// The customer name a set album takes from its first folder: the eighth "_" part when the name
// has at least eight; empty otherwise (then the name template applies).
QString albumCustomerName(const QString &firstFolderName);

} // namespace PhotoIntake
