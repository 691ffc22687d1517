#pragma once

#include "catalog/CatalogTypes.h"
#include "catalog/PhotoRows.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class DbGateway;
class SizeQuestions;

// Builds the photo list rows from the collected photos (fillPhotoList without its checks and
// pricing, which the caller runs afterwards): the print or general layout with a separator row
// per folder, each photo's facts and the print size the lab finds for it, the spec items'
// counters and the paper; for set albums one album row per folder with its pages and the
// choices its folder name gives. Widget-free: the photo list model only shows the result.
struct FillContext
{
    QString group;                  // CategoryA of the open group
    int onlyPrint = 0;              // CategoryProperty::OnlyPrint
    bool perFileMode = false;
    std::optional<QString> printMethod;   // value of the option row "출력방식"; nothing without that row
    // set albums: the option values of "출력방식", "코팅", "속지", "시작방향", "절단유무" for the
    // group, and the value chosen for each kind in the option grid ("종류" and "권수" too)
    QHash<QString, QStringList> albumLists;
    QHash<QString, QString> gridValues;

    bool isPrintGroup() const { return group == CatalogText::PrintGroup; }
    bool isSetAlbum() const { return CatalogGroups::isSetAlbum(group); }
};

// The context of the open group: group, kind, per-file mode, "출력방식" and every row's value.
// For set albums `catalog` gives the option values of the album row's kinds (it may throw
// DbError); without it those lists stay empty.
class CatalogLookup;
struct SelectionState;
FillContext fillContextOf(const SelectionState &state, CatalogLookup *catalog);

// What a fill found besides the rows.
struct FillTotals
{
    int cmykCount = 0;
    int progressiveCount = 0;
    int freeSizeCount = 0;          // photos given "비규격" by the lab
    int photoRows = 0;
    bool stopped = false;           // the stop flag ended the fill early
    float tolerance = 0;
    QString customerName;           // set albums: from the first folder's name (may be empty)
};

// One fill, done all at once (run) or in steps that let the event loop run between them.
// The spec items are the selection's own: their counters are reset and raised here.
// Database failures throw DbError out of begin()/step()/run().
class PhotoListFill
{
public:
    PhotoListFill(PhotoRows &photos, QList<SpecItem> &specItems, FillContext context, SizeQuestions &sizes,
                  const std::atomic<bool> &stop);
    ~PhotoListFill();

    // Sorts the collected photos, chooses the layout, resets the counters, reads the tolerance,
    // removes all rows.
    void begin();
    // Fills up to `maxRecords` more records (set albums: folders); true when all are done (or stopped).
    bool step(int maxRecords);
    // After the last step: assigns the paper.
    void finish();
    // begin, every step, finish.
    void run();

    const FillTotals &totals() const { return m_totals; }
    int position() const { return m_next; }
    int total() const;

private:
    void fillRecord(int index);
    void fillAlbumFolder(const QString &folder);

    PhotoRows &m_photos;
    QList<SpecItem> &m_specItems;
    FillContext m_context;
    SizeQuestions &m_sizes;
    const std::atomic<bool> &m_stop;
    FillTotals m_totals;
    int m_next = 0;
    QString m_previousFolder;
    bool m_hadPrevious = false;
    QSet<QString> m_listedPaths;
    QStringList m_albumFolders;
};

// Runs a fill on the event loop of the calling thread in slices of a few milliseconds, holding
// the main connection open from start to end. progress() after each slice; finished() once
// (ok false when a database failure ended it: the error has been reported through the gateway).
class PhotoListFillRun : public QObject
{
    Q_OBJECT
public:
    PhotoListFillRun(DbGateway &db, PhotoRows &photos, QList<SpecItem> &specItems, FillContext context,
                     const std::atomic<bool> &stop, QObject *parent = nullptr);
    ~PhotoListFillRun() override;

    // False while a fill is going.
    bool start();
    bool isRunning() const { return m_running; }
    const FillTotals &totals() const;
    quint64 roundTrips() const;
    int sizeQuestionsAsked() const;
    // Longest slice of work done between two returns to the event loop, for the benchmark.
    qint64 longestSliceMicroseconds() const { return m_longestSlice; }

signals:
    void progress(int done, int total);
    void finished(bool ok);

private:
    void slice();

    struct State;
    DbGateway &m_db;
    PhotoRows &m_photos;
    QList<SpecItem> &m_specItems;
    FillContext m_context;
    const std::atomic<bool> &m_stop;
    std::unique_ptr<State> m_state;
    bool m_running = false;
    qint64 m_longestSlice = 0;
};
