/*
 * Collects photo files for an order. findFiles walks a folder tree breadth first and matches file
 * names against wildcard patterns. runNow merges a picked tree folder and dropped items into the
 * existing records, reads image facts and sorts the result naturally. IntakeRun runs runNow on a
 * worker QThread and shares a Shared block with it through a shared_ptr: a mutex-guarded latest
 * folder and pending flag coalesce progress reports. One atomic stop flag, cleared by start, is
 * polled throughout, and a stopped run hands back the existing list unchanged.
 */
#include "order/PhotoIntake.h"

#include "core/Utilities.h"
#include "order/ImageFacts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace PhotoIntake {

namespace {

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

qsizetype lastSeparator(const QString &path)
{
    // Either separator counts; with none both calls give -1, so ownName returns the whole path and
    // parentPath an empty string.
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

QList<QRegularExpression> patternList(const QString &patterns)
{
    QList<QRegularExpression> out;
    // Blank entries are dropped, so "*.jpg,,*.jpeg" gives two matchers; each wildcard becomes a
    // case-insensitive expression.
    for (const QString &p : patterns.split(u',')) {
        const QString trimmed = p.trimmed();
        if (trimmed.isEmpty())
            continue;
        out << QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(trimmed),
            QRegularExpression::CaseInsensitiveOption);
    }
    return out;
}

bool lessNatural(const QString &a, const QString &b) { return Utilities::compareLogical(a, b) < 0; }

struct FileEntry
{
    QString name;
    qint64 size = 0;
};

} // namespace

QString ownName(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString parentPath(const QString &path)
{
    const qsizetype at = lastSeparator(path);
    return at < 0 ? QString() : path.left(at);
}

QString withoutTrailingSeparator(const QString &path)
{
    QString p = path;
    // Stops at one character, so "/" stays while "/a/b//" becomes "/a/b".
    while (p.size() > 1 && isSeparator(p.back()))
        p.chop(1);
    return p;
}

QString treeDisplayFolder(const QString &folder)
{
    // Uses the platform's separator: "/photos/Wedding/" gives "/Wedding" on Unix and "\Wedding" on
    // Windows.
    return QDir::separator() + ownName(withoutTrailingSeparator(folder));
}

QString dropDisplayFolder(const QStringList &droppedPaths)
{
    return droppedPaths.isEmpty() ? QString() : parentPath(droppedPaths.first());
}

bool isJpegName(const QString &path)
{
    return path.endsWith(u".JPG"_s, Qt::CaseInsensitive) || path.endsWith(u".JPEG"_s, Qt::CaseInsensitive);
}

QString dropOptionCode(const QString &printOption)
{
    if (printOption == u"좌시작"_s)
        return u"LFX"_s;
    if (printOption == u"우시작"_s)
        return u"RFX"_s;
    return u"PFX"_s;
}

PhotoFile makePhotoFile(const QString &path, qint64 sizeBytes, const QString &displayFolder,
                        const QString &searchRoot, const QString &optionCode)
{
    PhotoFile f;
    f.displayFolder = displayFolder;
    f.folderPath = parentPath(path);
    f.fullPath = path;
    f.optionCode = optionCode;
    // the record keeps 32 bits; a larger file (never a real photo) saturates instead of wrapping
    f.sizeBytes = qint32(std::clamp<qint64>(sizeBytes, 0, std::numeric_limits<qint32>::max()));
    // The text is made from the unclamped size, so it stays right even when the stored number
    // saturates.
    f.sizeText = Utilities::sizeText(sizeBytes);
    f.quantity = 1;
    f.unit = 0;
    f.searchRoot = searchRoot;
    return f;
}

void readFacts(PhotoFile &file)
{
    const ImageFacts facts = inspectImage(file.fullPath);
    file.pixelWidth = qint32(facts.pixelWidth);
    file.pixelHeight = qint32(facts.pixelHeight);
    file.dpi = float(facts.dpi);
    file.colourKind = facts.colourKind;
    file.progressive = facts.progressiveCount != 0;
    file.resolutionText = facts.resolutionText();
    file.factsRead = true;
}

FactCounts reinspectAll(QList<PhotoFile> &files)
{
    FactCounts counts;
    for (PhotoFile &f : files) {
        if (f.fullPath.isEmpty())
            continue;
        readFacts(f);
        counts.cmyk += f.colourKind == u"CMYK"_s ? 1 : 0;
        counts.progressive += f.progressive ? 1 : 0;
    }
    return counts;
}

void sortNatural(QList<PhotoFile> &files)
{
    const auto less = [](const PhotoFile &a, const PhotoFile &b) { return lessNatural(a.fullPath, b.fullPath); };
    // the intake run hands its list over sorted; the fill sorts again and then only checks
    if (!std::is_sorted(files.cbegin(), files.cend(), less))
        std::stable_sort(files.begin(), files.end(), less);
}

QString separatorText(const PhotoFile &file)
{
    const QString &folder = file.folderPath;
    const QString root = withoutTrailingSeparator(file.searchRoot);
    // The boundary test keeps root "/p/Wedding" from matching folder "/p/Wedding2": the match must
    // end at the folder's end or at a separator, or the root itself must end in one.
    if (!root.isEmpty() && folder.startsWith(root)
        && (folder.size() == root.size() || isSeparator(folder.at(root.size())) || isSeparator(root.back()))) {
        const QString rest = folder.mid(root.size());
        // a dropped collection shows the whole path; a picked folder its own name onward
        if (file.displayFolder == root)
            return folder;
        return file.displayFolder + rest;
    }
    // Outside the root, the text starts where the display folder first appears in the path; if it
    // is absent or empty, the whole folder path is shown.
    const qsizetype at = file.displayFolder.isEmpty() ? -1 : folder.indexOf(file.displayFolder);
    return at < 0 ? folder : folder.mid(at);
}

QStringList cleanDroppedPaths(const QStringList &paths)
{
    QStringList out;
    out.reserve(paths.size());
    for (QString p : paths)
        out << p.remove(QChar(u'\0'));
    return out;
}

FoundFiles findFiles(const QString &startFolder, const QString &patterns, bool recursive,
                     const std::atomic<bool> &stop, const ProgressFn &progress)
{
    FoundFiles out;
    const QString start = withoutTrailingSeparator(startFolder);
    const QFileInfo startInfo(start);
    if (start.isEmpty() || !startInfo.isDir())
        return out;
    const QList<QRegularExpression> matchers = patternList(patterns);
    // Clears what was gathered so far, so a stopped search never hands back a partial list
    // alongside count -1.
    const auto stopped = [&] {
        out = FoundFiles{};
        out.count = -1;
        return out;
    };

    QStringList folders{start};
    // Holds canonical paths for links and absolute paths for plain folders; it is seeded with the
    // start folder so that a link back to it is skipped.
    QSet<QString> visited{startInfo.canonicalFilePath()};
    // one pass over each folder's entries: its sub-folders join the end of the list (breadth
    // first, as found), its files are matched against the patterns
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (stop.load())
            return stopped();
        const QString folder = folders.at(i);
        if (progress)
            progress(folder);
        QList<FileEntry> files;
        QStringList subFolders;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        while (it.hasNext()) {
            if (stop.load())
                return stopped();
            it.next();
            const QFileInfo info = it.fileInfo();
            // Hidden entries are skipped before the folder test, so hidden folders are never
            // descended into.
            if (info.isHidden())
                continue;
            if (info.isDir()) {
                if (!recursive)
                    continue;
                // a link back up the tree would never end the walk
                if (info.isSymLink() && visited.contains(info.canonicalFilePath()))
                    continue;
                visited.insert(info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath());
                subFolders << info.fileName();
            } else if (info.isFile()) {
                files.append({info.fileName(), info.size()});
            }
        }
        // Sub-folders are sorted before they are queued, so each level is visited in natural
        // order, e.g. "day 2" before "day 10".
        std::sort(subFolders.begin(), subFolders.end(), lessNatural);
        for (const QString &name : std::as_const(subFolders))
            folders << folder + u'/' + name;
        std::sort(files.begin(), files.end(), [](const FileEntry &a, const FileEntry &b) {
            return lessNatural(a.name, b.name);
        });
        // the first pattern's files, then the second's; a file matching both is taken once
        QList<bool> taken(files.size(), false);
        for (const QRegularExpression &re : matchers) {
            for (qsizetype k = 0; k < files.size(); ++k) {
                if (taken[k] || !re.match(files[k].name).hasMatch())
                    continue;
                // Marking the file keeps a later pattern from adding it again; with "*.jpg,*.jp*",
                // "a.jpg" is listed once, under the first pattern.
                taken[k] = true;
                out.paths << folder + u'/' + files[k].name;
                out.sizes << files[k].size;
                out.sizeSum += files[k].size;
            }
        }
    }
    out.count = int(out.paths.size());
    return out;
}

IntakeResult IntakeRun::runNow(const IntakeRequest &request, const std::atomic<bool> &stop,
                               const ProgressFn &progress)
{
    IntakeResult result;
    // Starts from the existing records and seeds collected with their paths, so a dropped JPEG
    // already in the list is not taken twice.
    result.files = request.existing;
    QSet<QString> collected;
    for (const PhotoFile &f : std::as_const(result.files))
        collected.insert(f.fullPath);

    // Discards everything gathered in this run and returns the existing records with count -1.
    const auto cancelled = [&] {
        IntakeResult r;
        r.count = -1;
        r.files = request.existing;
        return r;
    };
    const auto searchFolder = [&](const QString &folder, const QString &root) {
        const FoundFiles found = findFiles(folder, request.patterns, request.recursive, stop, progress);
        if (found.count < 0)
            return false;
        for (int i = 0; i < found.count; ++i) {
            // Folder hits always get option code "PFX"; a dropped folder uses the display folder
            // as its root, so separatorText shows its full folder path.
            result.files << makePhotoFile(found.paths[i], found.sizes[i], request.displayFolder, root, u"PFX"_s);
            collected.insert(found.paths[i]);
        }
        result.count += found.count;
        return true;
    };
    const auto takeFile = [&](const QString &path) {
        if (!isJpegName(path) || collected.contains(path))
            return;
        const QFileInfo info(path);
        if (!info.isFile())
            return;
        result.files << makePhotoFile(path, info.size(), request.displayFolder, request.displayFolder,
                                      request.dropOptionCode);
        collected.insert(path);
        ++result.count;
    };

    // The tree folder's root is the folder itself without trailing separators, which is what
    // separatorText compares against.
    if (!request.treeFolder.isEmpty() && !searchFolder(request.treeFolder, withoutTrailingSeparator(request.treeFolder)))
        return cancelled();
    for (const QString &path : request.dropped) {
        if (QFileInfo(path).isDir()) {
            if (!searchFolder(path, request.displayFolder))
                return cancelled();
        } else {
            takeFile(path);
        }
    }
    // takeFile never polls the flag, so a cancel during a long drop loop is caught here.
    if (stop.load())
        return cancelled();

    if (request.readFacts) {
        for (PhotoFile &f : result.files) {
            if (stop.load())
                return cancelled();
            // Records that already carry facts are skipped; factsRead counts only those read in
            // this run.
            if (!f.factsRead && !f.fullPath.isEmpty()) {
                PhotoIntake::readFacts(f);
                ++result.factsRead;
            }
        }
    }
    sortNatural(result.files);
    return result;
}

struct IntakeRun::Shared
{
    // The mutex guards latest and pending, which are shared between the worker's report calls and
    // the queued calls on the owner's thread.
    QMutex mutex;
    QString latest;
    bool pending = false;
    // Set by start and cleared after joining, either by the completion call or by the destructor,
    // both on the owner's thread.
    QThread *thread = nullptr;
};

IntakeRun::IntakeRun(std::atomic<bool> &stop, QObject *parent)
    : QObject(parent), m_stop(stop), m_shared(std::make_shared<Shared>())
{
}

IntakeRun::~IntakeRun()
{
    // Setting the stop flag first makes runNow return soon, so wait() does not block for a full
    // walk.
    if (m_shared->thread) {
        m_stop.store(true);
        m_shared->thread->wait();
        delete m_shared->thread;
        m_shared->thread = nullptr;
    }
}

bool IntakeRun::start(IntakeRequest request)
{
    if (m_running)
        return false;
    m_running = true;
    // Cleared here so a cancel from an earlier run does not stop this one at once.
    m_stop.store(false);
    // the destructor waits for the worker, so `self` outlives every call made from it; calls
    // posted to it are dropped when it is gone
    IntakeRun *self = this;
    std::shared_ptr<Shared> shared = m_shared;
    std::atomic<bool> *stop = &m_stop;
    const auto report = [self, shared](const QString &folder) {
        QMutexLocker lock(&shared->mutex);
        shared->latest = folder;
        // While a call is already queued, only latest is updated; that call reads whichever folder
        // is newest when it runs, so the owner's queue holds at most one.
        if (shared->pending)
            return;
        shared->pending = true;
        QMetaObject::invokeMethod(self, [self, shared] {
            QString text;
            {
                QMutexLocker lock(&shared->mutex);
                text = shared->latest;
                shared->pending = false;
            }
            emit self->progress(text);
        }, Qt::QueuedConnection);
    };
    m_shared->thread = QThread::create([self, shared, stop, report, request = std::move(request)] {
        IntakeResult result = runNow(request, *stop, report);
        // Posted last from the worker, so by the time it runs the thread is ending; wait() joins
        // it before it is deleted.
        QMetaObject::invokeMethod(self, [self, shared, result = std::move(result)] {
            if (shared->thread) {
                shared->thread->wait();
                delete shared->thread;
                shared->thread = nullptr;
            }
            // Cleared before finished is emitted, so a handler may start the next run.
            self->m_running = false;
            emit self->finished(result);
        }, Qt::QueuedConnection);
    });
    m_shared->thread->start();
    return true;
}

void IntakeRun::cancel()
{
    m_stop.store(true);
}

QString albumChoice(const QString &folderName, const QStringList &items, const QString &gridValue)
{
    // For example, folder "A_스냅_3권" splits into "A", "스냅" and "3권"; with the kind items it chooses
    // "스냅", and with the volume items "3권".
    const QStringList tokens = folderName.split(u'_');
    for (const QString &item : items) {
        if (tokens.contains(item))
            return item;
    }
    if (!gridValue.isEmpty() && items.contains(gridValue))
        return gridValue;
    return items.isEmpty() ? QString() : items.first();
}

QStringList albumVolumeItems()
{
    QStringList out;
    for (int i = 1; i <= 10; ++i)
        out << QString::number(i) + u"권"_s;
    return out;
}

QStringList albumKindItems()
{
    return {u"스냅"_s, u"원판"_s};
}

QString albumCustomerName(const QString &firstFolderName)
{
    const QStringList parts = firstFolderName.split(u'_');
    return parts.size() >= 8 ? parts.at(7) : QString();
}

} // namespace PhotoIntake
