/*
 * Turns the collected photo files into photo list rows, and `PhotoListFillRun` drives that work on
 * the event loop in short slices. `PhotoListFill::begin()` sorts the files, resets counters, rows
 * and the cursor, and for set albums builds the folder list. `step()` then advances `m_next` over
 * files or folders, calling `fillRecord` or `fillAlbumFolder`, and `finish()` assigns the paper.
 * `PhotoListFillRun` owns a `State` holding the size questions, the catalog session and the fill.
 * Its `slice()` opens the session, begins, steps and finishes, with each phase on its own pass
 * through the event loop.
 */
#include "order/PhotoListFill.h"

#include "catalog/CatalogLookup.h"
#include "catalog/SelectionState.h"
#include "core/Utilities.h"
#include "db/DbError.h"
#include "db/DbGateway.h"
#include "order/ImageFacts.h"
#include "order/PhotoIntake.h"
#include "order/PhotoSizing.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The size name counted in `freeSizeCount`, and the one given to print-group photos for which the
// lab finds no fitting size.
const QString FreeSize = u"비규격"_s;

// Maps the first letter of a photo's option code to the text of the option column. Any other
// letter, including the space added by padding, gives an empty string.
QString optionText(QChar letter)
{
    switch (letter.unicode()) {
    case u'P': return u"페이퍼풀"_s;
    case u'I': return u"이미지풀"_s;
    case u'L': return u"좌시작"_s;
    case u'R': return u"우시작"_s;
    default: return {};
    }
}

} // namespace

PhotoListFill::PhotoListFill(PhotoRows &photos, QList<SpecItem> &specItems, FillContext context, SizeQuestions &sizes,
                             const std::atomic<bool> &stop)
    : m_photos(photos), m_specItems(specItems), m_context(std::move(context)), m_sizes(sizes), m_stop(stop)
{
}

PhotoListFill::~PhotoListFill() = default;

int PhotoListFill::total() const
{
    // Counts folders for set albums and files otherwise, so `m_next` and `position()` index the
    // same list that `step()` walks.
    return int(m_context.isSetAlbum() ? m_albumFolders.size() : m_photos.files.size());
}

void PhotoListFill::begin()
{
    // Sorting comes first so that row order, separators and album folder order all follow the
    // natural order of the files.
    PhotoIntake::sortNatural(m_photos.files);
    if (m_context.isSetAlbum())
        m_photos.layout = PhotoRows::Layout::Album;
    else
        m_photos.layout = m_context.isPrintGroup() ? PhotoRows::Layout::Print : PhotoRows::Layout::General;
    // Counters and rows are cleared so that a second fill over the same selection starts from
    // zero. The tolerance read here is used by every size match and by `finish()`.
    for (SpecItem &item : m_specItems)
        item.fileCount = 0;
    m_totals = FillTotals{};
    m_totals.tolerance = m_sizes.sizeTolerance();
    m_photos.rows.clear();
    m_photos.albumRows.clear();
    m_listedPaths.clear();
    m_albumFolders.clear();
    m_next = 0;
    m_hadPrevious = false;
    m_previousFolder.clear();

    if (m_context.isSetAlbum()) {
        // each folder once, in list order (again only when it recurs after another one)
        for (const PhotoFile &f : std::as_const(m_photos.files)) {
            if (f.fullPath.isEmpty())
                continue;
            // For files in folders A, A, B, A the list becomes A, B, A, so the later A gets a row
            // of its own.
            if (m_albumFolders.isEmpty() || m_albumFolders.last() != f.folderPath)
                m_albumFolders << f.folderPath;
        }
        if (!m_albumFolders.isEmpty())
            m_totals.customerName = PhotoIntake::albumCustomerName(PhotoIntake::ownName(m_albumFolders.first()));
    }
}

bool PhotoListFill::step(int maxRecords)
{
    // `m_next` advances even when `fillRecord` skips an empty or already listed path, so skipped
    // records still count toward progress.
    for (int done = 0; done < maxRecords && m_next < total(); ++done) {
        // Checked before each record, so a stop raised mid-batch leaves the rest unfilled and
        // marks the totals as stopped.
        if (m_stop.load()) {
            m_totals.stopped = true;
            return true;
        }
        if (m_context.isSetAlbum())
            fillAlbumFolder(m_albumFolders.at(m_next));
        else
            fillRecord(m_next);
        ++m_next;
    }
    // A stop seen after the batch with records still left is reported the same way. A stop that
    // arrives after the last record is ignored, and the fill counts as complete.
    if (m_stop.load() && m_next < total()) {
        m_totals.stopped = true;
        return true;
    }
    return m_next >= total();
}

void PhotoListFill::finish()
{
    if (m_context.isSetAlbum())
        assignAlbumPaper(m_photos);
    else
        assignPaper(m_photos, m_specItems, m_context.printMethod, m_totals.tolerance);
}

void PhotoListFill::run()
{
    begin();
    // Blocks in batches of 256 until `step()` returns true, which also happens on a stop.
    // `finish()` still runs afterwards.
    while (!step(256)) {
    }
    finish();
}

void PhotoListFill::fillRecord(int index)
{
    PhotoFile &f = m_photos.files[index];
    // A path collected twice gets only one row; the first occurrence in sorted order wins.
    if (f.fullPath.isEmpty() || m_listedPaths.contains(f.fullPath))
        return;
    m_listedPaths.insert(f.fullPath);

    // A separator goes before the first record and before every change of folder. Sorted folders
    // A, A, B give separator, A, A, separator, B.
    if (!m_hadPrevious || f.folderPath != m_previousFolder) {
        PhotoRow separator;
        separator.separator = true;
        separator.ticked = false;
        separator.folderText = PhotoIntake::separatorText(f);
        m_photos.rows << separator;
    }
    // The previous folder is updated before the text-file check, so text files also suppress a
    // repeated separator.
    m_hadPrevious = true;
    m_previousFolder = f.folderPath;

    PhotoRow row;
    row.fileName = PhotoIntake::ownName(f.fullPath);
    row.fullPath = f.fullPath;
    row.fileIndex = index;
    // Text files keep only name, path and index. They take no part in facts, size search or spec
    // counters, and they are not counted in `photoRows`.
    if (row.isTextFile()) {
        m_photos.rows << row;
        return;
    }

    // Facts are read only once per file; the flag stops a later fill from reading them again.
    if (!f.factsRead)
        PhotoIntake::readFacts(f);
    if (f.colourKind == u"CMYK"_s)
        ++m_totals.cmykCount;
    if (f.progressive)
        ++m_totals.progressiveCount;

    row.ticked = true;
    // A quantity of 0 shows as 1. Unit 0 means Inch and any other value means Cm.
    row.quantity = f.quantity == 0 ? 1 : f.quantity;
    row.unit = f.unit == 0 ? u"Inch"_s : u"Cm"_s;
    row.fileSize = f.sizeText;
    row.bytes = f.sizeBytes;
    row.resolution = f.resolutionText;
    row.coating = CatalogText::None;
    // Padding to three characters keeps `at(0)`, `at(1)` and `at(2)` valid for empty or short
    // codes. For example, "PF" becomes "PF ", which gives the 'P' option, the 'F' gloss text, and
    // the framed border because the third character is not 'X'.
    const QString code = f.optionCode.leftJustified(3, u' ');
    row.border = code.at(2) == u'X' ? u"무테"_s : u"유테"_s;
    row.option = optionText(code.at(0));
    row.gloss = code.at(1) == u'F' ? u"유광"_s : u"무광"_s;

    // the print size the lab finds for the photo
    const QString group = m_specItems.isEmpty() ? CatalogText::PrintGroup : m_specItems.first().CategoryA;
    const SizeCodeResult r = m_sizes.autoSizeCode(group, f.unit, f.pixelWidth, f.pixelHeight, f.dpi);
    // The found size is stored on the file record itself as well as on the row.
    f.foundSizeCode = r.code;
    f.foundWidth = r.width;
    f.foundHeight = r.height;
    if (r.fits()) {
        const QString name = m_sizes.specName(r.code);
        row.frameSize = name;
        // When the group prints per file only and per-file mode is on, only the frame size is set.
        // The size column stays empty, and a free size is not counted.
        if (!(m_context.onlyPrint == CategoryProperty::PerFile && m_context.perFileMode)) {
            row.sizeName = name;
            if (name == FreeSize)
                ++m_totals.freeSizeCount;
        }
    } else if (!m_context.isPrintGroup()) {
        row.sizeName = f.sizeCode.isEmpty() ? QString() : m_sizes.specName(f.sizeCode);
    } else {
        row.sizeName = FreeSize;
        row.dimensionsEditable = true;
    }
    const double w = r.widthValue();
    const double h = r.heightValue();
    // Each photo raises at most one counter: that of the first spec item whose size matches in
    // either orientation within the tolerance.
    for (SpecItem &item : m_specItems) {
        if (SizeMatch::either(w, h, item.Wsize, item.HSize, m_totals.tolerance)) {
            ++item.fileCount;
            break;
        }
    }
    row.width = w;
    row.height = h;
    m_photos.rows << row;
    ++m_totals.photoRows;
}

void PhotoListFill::fillAlbumFolder(const QString &folder)
{
    const QString name = PhotoIntake::ownName(folder);
    // Each folder adds a separator and then one album row, so `albumRows` holds two rows per
    // folder while `photoRows` counts only one.
    AlbumRow separator;
    separator.separator = true;
    separator.folderText = name;
    separator.folderPath = folder;
    m_photos.albumRows << separator;

    for (PhotoFile &f : m_photos.files) {
        if (f.fullPath.isEmpty() || f.folderPath != folder)
            continue;
        if (!f.factsRead)
            PhotoIntake::readFacts(f);
        if (f.colourKind == u"CMYK"_s)
            ++m_totals.cmykCount;
        if (f.progressive)
            ++m_totals.progressiveCount;
    }

    AlbumRow row;
    row.folderPath = folder;
    // Without spec items, pages, single photos, error text and size keep their defaults.
    if (!m_specItems.isEmpty()) {
        const SpecItem &page = m_specItems.first();
        const QList<SurveyedSize> survey = surveyFolderSizes(m_photos.files, folder, page.CategoryA, m_sizes);
        const AlbumPages pages = countAlbumPages(survey, page.Wsize, page.HSize, m_totals.tolerance);
        row.pages = pages.pages;
        row.singlePhotos = pages.singlePhotos;
        row.sizeErrorText = pages.errorText;
        // An error text from page counting replaces the spec name with "(오류)", which the model
        // paints red.
        row.size = pages.errorText.isEmpty() ? page.Spec : u"(오류)"_s;
    }
    // Each choice is made from the folder name, the kind's item list and the grid's value for that
    // kind. "종류" and "권수" use PhotoIntake's fixed lists rather than catalog values.
    const auto choose = [&](const QString &kind, const QStringList &items) {
        return PhotoIntake::albumChoice(name, items, m_context.gridValues.value(kind));
    };
    row.kind = choose(u"종류"_s, PhotoIntake::albumKindItems());
    row.printMethod = choose(u"출력방식"_s, m_context.albumLists.value(u"출력방식"_s));
    row.coating = choose(u"코팅"_s, m_context.albumLists.value(u"코팅"_s));
    row.innerPaper = choose(u"속지"_s, m_context.albumLists.value(u"속지"_s));
    row.startDirection = choose(u"시작방향"_s, m_context.albumLists.value(u"시작방향"_s));
    row.cut = choose(u"절단유무"_s, m_context.albumLists.value(u"절단유무"_s));
    row.volumes = choose(u"권수"_s, PhotoIntake::albumVolumeItems());
    m_photos.albumRows << row;
    ++m_totals.photoRows;
}

FillContext fillContextOf(const SelectionState &state, CatalogLookup *catalog)
{
    FillContext c;
    c.group = state.group.CategoryA;
    c.onlyPrint = state.group.OnlyPrint;
    c.perFileMode = state.perFileMode;
    // `printMethod` stays empty when the state has no "출력방식" row.
    const int method = state.find(CatalogText::PrintMethod);
    if (method >= 0)
        c.printMethod = state.rows[method].Value;
    // The first row with a given label wins; later rows with the same label are ignored.
    for (const OptionRow &row : state.rows) {
        if (!c.gridValues.contains(row.Label))
            c.gridValues.insert(row.Label, row.Value);
    }
    // The catalog lists are loaded only for set albums and only when a catalog is given.
    if (c.isSetAlbum() && catalog) {
        for (const QString &kind : {u"출력방식"_s, u"코팅"_s, u"속지"_s, u"시작방향"_s, u"절단유무"_s})
            c.albumLists.insert(kind, catalog->optionValues(c.group, kind));
    }
    return c;
}

// ---- the run on the event loop

struct PhotoListFillRun::State
{
    // The size questions are built on the gateway afresh for each run. The session is kept here so
    // the connection stays open until the run ends.
    explicit State(DbGateway &db) : sizes(db) {}
    SizeQuestions sizes;
    std::unique_ptr<CatalogDb::Session> session;
    std::unique_ptr<PhotoListFill> fill;
    bool begun = false;
    bool stepsDone = false;
};

PhotoListFillRun::PhotoListFillRun(DbGateway &db, PhotoRows &photos, QList<SpecItem> &specItems, FillContext context,
                                   const std::atomic<bool> &stop, QObject *parent)
    : QObject(parent), m_db(db), m_photos(photos), m_specItems(specItems), m_context(std::move(context)), m_stop(stop)
{
}

PhotoListFillRun::~PhotoListFillRun() = default;

bool PhotoListFillRun::start()
{
    // A fresh `State` is made on each start, so totals and round trips describe only the latest
    // run.
    if (m_running)
        return false;
    m_running = true;
    m_longestSlice = 0;
    m_state = std::make_unique<State>(m_db);
    m_state->fill = std::make_unique<PhotoListFill>(m_photos, m_specItems, m_context, m_state->sizes, m_stop);
    // The first slice is queued, so `start()` returns before any work is done and `finished()` is
    // never emitted from inside it.
    QTimer::singleShot(0, this, &PhotoListFillRun::slice);
    return true;
}

const FillTotals &PhotoListFillRun::totals() const
{
    // Returned before any start, or before the fill exists.
    static const FillTotals none;
    return m_state && m_state->fill ? m_state->fill->totals() : none;
}

quint64 PhotoListFillRun::roundTrips() const
{
    return m_state ? m_state->sizes.roundTrips() : 0;
}

int PhotoListFillRun::sizeQuestionsAsked() const
{
    return m_state ? m_state->sizes.sizeQuestionsAsked() : 0;
}

void PhotoListFillRun::slice()
{
    // a slice of work between two returns to the event loop: a few milliseconds at most, so
    // the view keeps painting and a cancel is seen
    constexpr qint64 SliceNanoseconds = 8'000'000;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    bool ok = true;
    try {
        // the connection, the start and the end each get a slice of their own
        if (!m_state->session) {
            m_state->session = std::make_unique<CatalogDb::Session>(m_state->sizes.db());
            if (!m_state->session->ok()) {
                ok = false;
                done = true;
            }
        } else if (!m_state->begun) {
            m_state->fill->begin();
            m_state->begun = true;
        } else if (!m_state->stepsDone) {
            // Steps one record at a time until 8 ms have passed. At least one record runs per
            // slice, and a slow record can overrun the budget by its own length.
            while (!m_state->stepsDone && clock.nsecsElapsed() < SliceNanoseconds)
                m_state->stepsDone = m_state->fill->step(1);
        } else {
            m_state->fill->finish();
            done = true;
        }
    } catch (const DbError &error) {
        m_db.reportError(error);
        ok = false;
        done = true;
    }
    // Slice lengths are recorded in microseconds and include the session and finish phases.
    m_longestSlice = std::max(m_longestSlice, clock.nsecsElapsed() / 1000);
    // Progress is sent only after `begin()`, since position and total mean nothing before it.
    if (m_state->begun)
        emit progress(m_state->fill->position(), m_state->fill->total());
    if (!done) {
        QTimer::singleShot(0, this, &PhotoListFillRun::slice);
        return;
    }
    // `m_running` is cleared before `finished()` is emitted, so a slot connected to that signal
    // can call `start()` again.
    m_state->session.reset();
    m_running = false;
    emit finished(ok);
}
