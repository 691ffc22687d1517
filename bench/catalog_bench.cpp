// Opening the order entry view's catalog and re-pricing a large print order against the
// lab stand-in (in this process, over loopback and the real ODBC driver). Prints database
// round trips and wall time; not part of the test run.
#include "../tests/support/RecordingPrompter.h"
#include "../tests/support/TestOdbcDriver.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLoader.h"
#include "catalog/CatalogLookup.h"
#include "catalog/OptionSelection.h"
#include "catalog/PhotoRows.h"
#include "catalog/PriceLookup.h"
#include "catalog/SelectionState.h"
#include "db/DbGateway.h"
#include "engine/Engine.h"
#include "procedures/LabCatalog.h"
#include "tds/TdsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One timed run: the wall time in milliseconds and the round trips the CatalogDb counted during
// it.
struct Sample
{
    double ms = 0;
    quint64 roundTrips = 0;
};

// Sorts by time and reports the element at size/2: the third of 5 runs, the slower of 2. Round
// trips come from the fastest run. Needs at least one sample, which runs ≥ 1 guarantees.
void report(const char *name, std::vector<Sample> samples)
{
    std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.ms < b.ms; });
    std::printf("%-58s median %8.1f ms  min %8.1f ms  round trips %llu  (%zu runs)\n", name,
                samples[samples.size() / 2].ms, samples.front().ms,
                static_cast<unsigned long long>(samples.front().roundTrips), samples.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!labtest::useTestOdbcDriver()) {
        std::fprintf(stderr, "the FreeTDS ODBC driver is not installed\n");
        return 1;
    }

    QTemporaryDir root;
    std::string error;
    // The engine keeps its data in the temporary folder and runs on a fixed clock, so every run
    // sees the same date.
    const lab::Engine::Options options = lab::labEngineOptions(root.path().toStdString(), "2018-09-03 10:00:00");
    auto engine = lab::Engine::open(options, &error);
    if (!engine) {
        std::fprintf(stderr, "lab: %s\n", error.c_str());
        return 1;
    }
    // Fixed loopback host. Port 0 lets the server pick a free port, which server.port() reads back
    // for the connection string.
    const std::string host = "127.0.91.17";
    lab::TdsServer server;
    if (!server.start(host, 0, *engine, "quillaro-db", &error)) {
        std::fprintf(stderr, "lab: %s\n", error.c_str());
        return 1;
    }

    AppSettings settings;
    settings.mainConnectionString =
        u"Driver={SQL Server};Server=%1,%2;Database=quillaro;UID=quillaro;PWD=quillaro-db;"_s
            .arg(QString::fromStdString(host))
            .arg(server.port());
    RecordingPrompter prompter;
    DbGateway gateway(settings, prompter);
    UserContext user;
    // A fixed user. Its adscode also feeds areaBaseCode in the uncached loop below.
    user.UID = 7;
    user.adscode = u"3010018"_s;
    user.serverDate = u"2018-09-03"_s;
    user.StartPage = u"<기본>"_s;
    user.BasicTab = u"앨범"_s;

    CatalogDb db(gateway);
    CatalogLookup catalog(db, user, u"http://lab.test"_s);
    PriceLookup prices(catalog, user);
    SelectionState state;
    PhotoRows photos;
    AmountCalculator amounts(prices, state, photos, user);
    OptionSelection selection(catalog, state, photos, amounts, prompter, user);
    // the preview look-ups run as in the view; the page itself is not loaded here
    selection.hooks.showPreview = [](const QUrl &) {};
    // Run count from the first argument, at least 1. A non-numeric argument gives 0 from atoi and
    // so 1 run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    // 1. the catalog load of the view: lists, tab 0, then the customer's first tab
    std::vector<Sample> load;
    for (int r = 0; r < runs; ++r) {
        // Reset before each run so the sample counts only that run's round trips.
        db.resetRoundTrips();
        QElapsedTimer t;
        t.start();
        // The session spans the timed work and ends with each iteration.
        CatalogDb::Session session(db);
        const LoadedCatalog loaded = CatalogLoader::load(catalog, user.BasicTab);
        selection.setPrintSpecs(loaded.printSpecs);
        amounts.setPrintSpecs(loaded.printSpecs);
        selection.openGroup(0, loaded.groups[0]);
        // Tab 0 is opened first, then the customer's first tab, indexed in groups by firstTab.
        selection.openGroup(loaded.firstTab, loaded.groups[loaded.firstTab]);
        load.push_back({double(t.nsecsElapsed()) / 1e6, db.roundTrips()});
    }
    report("open the view: catalog load, tab 0 and the first tab", load);

    // 2. a print order of 1,000 photos in 8 size/coating combinations
    const QStringList sizes = {u"3x5"_s, u"4x6"_s, u"5x7"_s, u"8x10"_s};
    const QStringList coatings = {u"<없음>"_s, u"유광코팅"_s};
    {
        CatalogDb::Session session(db);
        const LoadedCatalog loaded = CatalogLoader::load(catalog, user.BasicTab);
        amounts.setPrintSpecs(loaded.printSpecs);
        selection.openGroup(0, loaded.groups[0]);
    }
    state.printType = u"은염"_s;
    state.paper = u"유광"_s;
    photos.clear();
    // Sizes cycle with i % 4 and the coating flips every four photos through (i / 4) % 2, giving 4
    // × 2 = 8 combinations; photo 5 is 4x6 with the second coating. Quantities run 1..3.
    for (int i = 0; i < 1000; ++i) {
        PhotoFile file;
        file.fullPath = u"/photos/IMG_%1.JPG"_s.arg(i, 4, 10, QLatin1Char('0'));
        photos.files << file;
        PhotoRow row;
        // mid(8) drops the eight characters of "/photos/", leaving e.g. "IMG_0005.JPG".
        row.fileName = file.fullPath.mid(8);
        row.fullPath = file.fullPath;
        row.sizeName = sizes[i % 4];
        row.coating = coatings[(i / 4) % 2];
        row.quantity = 1 + i % 3;
        row.fileIndex = i;
        photos.rows << row;
    }
    std::vector<Sample> reprice;
    qint64 total = 0;
    for (int r = 0; r < runs; ++r) {
        db.resetRoundTrips();
        QElapsedTimer t;
        t.start();
        CatalogDb::Session session(db);
        amounts.recalcPrintAmounts(-1);
        reprice.push_back({double(t.nsecsElapsed()) / 1e6, db.roundTrips()});
        // Taken after each run; the value printed at the end is the last run's total.
        total = state.totalAmount;
    }
    report("re-price 1,000 photos, 8 combinations (one run cache)", reprice);

    // the same print questions asked one by one, as without the cache
    std::vector<Sample> uncached;
    // At most two runs, because each asks 2,000 questions one at a time.
    for (int r = 0; r < std::min(runs, 2); ++r) {
        db.resetRoundTrips();
        QElapsedTimer t;
        t.start();
        CatalogDb::Session session(db);
        for (const PhotoRow &row : photos.rows) {
            // Each row asks twice, once with the user's own code and once with its area base code:
            // 1,000 rows × 2.
            for (const QString &code : {user.adscode, PriceLookup::areaBaseCode(user.adscode)}) {
                PrintPriceQuestion q;
                q.Adscode = code;
                // Maps the size name to its spec code. Any name other than the first three falls
                // to 0810.
                q.Speccode = row.sizeName == u"3x5"_s ? u"0305"_s
                    : row.sizeName == u"4x6"_s        ? u"0406"_s
                    : row.sizeName == u"5x7"_s        ? u"0507"_s
                                                      : u"0810"_s;
                q.PaperType = state.printType;
                q.PaperCode = state.paper;
                q.Cotting = row.coating;
                prices.getPrintUnitprice(q);
            }
        }
        uncached.push_back({double(t.nsecsElapsed()) / 1e6, db.roundTrips()});
    }
    report("the same 2,000 print questions without the cache", uncached);
    std::printf("order total %lld won\n", static_cast<long long>(total));
    server.stop();
    return 0;
}
