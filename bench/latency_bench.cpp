// What each action of an order costs with the lab on this machine and with the lab 20 ms away:
// database round trips and the time until the view is ready. The lab's database and web servers
// run in this process (their replies held back by the delay), the client is the real order entry
// view, offscreen, driven as a customer drives it. One table at the end.
//
//   latency_bench [--runs N] [--photos N] [--latency-ms A,B]
#include "account/LoginService.h"
#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "catalog/CatalogDb.h"
#include "db/DbGateway.h"
#include "engine/Engine.h"
#include "order/OrderEntryView.h"
#include "order/OrderWaitList.h"
#include "tracking/StatusView.h"
#include "transmit/OrderRegistration.h"
#include "payment/PaymentHandOver.h"
#include "ui/LabWaitCursor.h"
#include "HeaderOnlyJpeg.h"
#include "../tests/support/TestOdbcDriver.h"
#include "core/AppContext.h"
#include "procedures/LabCatalog.h"
#include "seed/DemoPartners.h"
#include "tds/TdsServer.h"
#include "web/WebServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The same password is handed to the database server in Lab::start and put into the client's
// connection string in Script, so the two always agree.
const std::string kPassword = "quillaro-bench";
// Passed with the lab folder when the engine is opened in main; one value serves every Lab and
// every round.
const std::string kNow = "2018-09-03 10:00:00";

// Says nothing and agrees; counts what would have been shown.
class QuietPrompter : public Prompter
{
public:
    // Every kind of message only records its text. Both questions answer true, so the script never
    // stops at a dialog.
    void information(const QString &, const QString &t) override { note(t); }
    void warning(const QString &, const QString &t) override { note(t); }
    void error(const QString &, const QString &t) override { note(t); }
    bool yesNo(const QString &, const QString &t) override { note(t); return true; }
    bool okCancel(const QString &, const QString &t) override { note(t); return true; }
    // Collects every message of a Script's life. run joins it into its failure text when queueing
    // or registering fails.
    QStringList shown;

private:
    void note(const QString &t) { shown << t; }
};

// A studio's folder: three in four photos 4x6, the rest 5x7 and 8x10, both ways round.
bool writeFolder(const QString &folder, int count)
{
    // The first two entries are one size in portrait and landscape; the last two are the larger
    // sizes.
    const QList<QSize> sizes = {{1200, 1800}, {1800, 1200}, {1500, 2100}, {2400, 3000}};
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // i % 4 picks the size. i = 0, 1, 2 take sizes[0], sizes[1], sizes[0]. i = 3 takes sizes[2
        // + 0], and i = 7 takes sizes[2 + 1]. So every fourth photo alternates between the two
        // larger sizes.
        const QSize s = i % 4 != 3 ? sizes[i % 2] : sizes[2 + (i / 4) % 2];
        // Numbers are zero-padded to four digits, so i = 0 gives IMG_0001.JPG and the names sort
        // in writing order up to 9999.
        QFile f(folder + u"/IMG_%1.JPG"_s.arg(i + 1, 4, 10, QChar(u'0')));
        const QByteArray bytes = bench::headerOnlyJpeg(s.width(), s.height(), 200);
        // Stops at the first file that cannot be opened or is written short; files already written
        // stay in the folder.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// The lab's database and web servers on a loopback address of their own, every reply `delay` late.
struct Lab
{
    lab::TdsServer database;
    lab::WebServer web;
    QString host;

    // Both delays are set before the servers start, so even their first replies are late. Port 0
    // is passed, and the ports in use are read back later through port().
    bool start(lab::Engine &engine, const QString &fileRoot, int delayMs)
    {
        auto *rng = QRandomGenerator::global();
        host = u"127.%1.%2.%3"_s.arg(rng->bounded(1, 250)).arg(rng->bounded(1, 250)).arg(rng->bounded(2, 250));
        database.setReplyDelay(std::chrono::milliseconds(delayMs));
        web.setReplyDelay(std::chrono::milliseconds(delayMs));
        std::string error;
        // If the database server fails to start, the web server is never started; error then holds
        // the failing server's message.
        if (!database.start(host.toStdString(), 0, engine, kPassword, &error)
            || !web.start(host.toStdString(), 0, engine, fileRoot.toStdString(), &error)) {
            std::fprintf(stderr, "latency_bench: %s\n", error.c_str());
            return false;
        }
        return true;
    }
    // Round trips on the wire: every reply, and every new connection's TCP handshake.
    quint64 trips() const { return database.repliesSent() + database.connectionsAccepted(); }
    // Only the database server is counted; traffic to the web server never enters trips or
    // connections.
    quint64 connections() const { return database.connectionsAccepted(); }
};

// One action's samples: one entry of ms per run, the counts of the latest run, and whether those
// counts ever changed between runs.
struct Figure
{
    std::vector<double> ms;
    quint64 trips = 0;
    quint64 connections = 0;
    bool tripsVary = false;
};

// One action's figures at one distance, the actions in script order.
class Sheet
{
public:
    // The first add for an action only records. A later add whose trips or connections differ from
    // the stored ones sets tripsVary, and nothing clears it again.
    void add(const QString &action, double ms, quint64 trips, quint64 connections)
    {
        // QHash keeps no order, so m_order remembers the order in which actions first appear;
        // printTable lists rows in that order.
        if (!m_figures.contains(action))
            m_order << action;
        Figure &f = m_figures[action];
        if (!f.ms.empty() && (f.trips != trips || f.connections != connections))
            f.tripsVary = true;
        f.ms.push_back(ms);
        f.trips = trips;
        f.connections = connections;
    }
    const QStringList &order() const { return m_order; }
    // The pointer points into the QHash and is only good until the next add, which may rehash.
    const Figure *find(const QString &action) const
    {
        const auto it = m_figures.constFind(action);
        return it == m_figures.constEnd() ? nullptr : &*it;
    }

private:
    QStringList m_order;
    QHash<QString, Figure> m_figures;
};

// Lets the event loop run until `done` holds or `timeoutMs` passed.
template<typename Predicate>
bool waitFor(Predicate done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // done is checked before any waiting, so a condition that already holds returns true at once.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Waits up to 5 ms for events instead of spinning. The timeout is checked only between
        // these waits, so it can be overshot by one wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Takes its own copy to sort. With an even count the upper middle wins: {4, 1, 3, 2} sorts to {1,
// 2, 3, 4} and gives 3. Empty gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Options
{
    // Default run without flags: 3 runs, 1000 photos, at 0 ms and at 20 ms.
    int runs = 3;
    int photos = 1000;
    std::vector<int> latencies = {0, 20};
};

// One customer's session as the program runs it: log in, open the order entry view, every
// product tab, a scripted album, a print order of a photo folder, queueing it; then the status
// view of the orders sent.
class Script
{
public:
    Script(Lab &lab, const Options &options, const QString &work, const QString &photoFolder, Sheet &sheet)
        : m_lab(lab), m_options(options), m_work(work), m_photoFolder(photoFolder), m_sheet(sheet)
    {
        // The ODBC "Server=host,port" form points at the in-process database server on its random
        // loopback host and chosen port.
        m_settings.mainConnectionString = u"Driver={SQL Server};Server=%1,%2;Database=quillaro;UID=quillaro;PWD=%3;"_s
                                              .arg(lab.host)
                                              .arg(lab.database.port())
                                              .arg(QString::fromStdString(kPassword));
        m_settings.SMSIP = lab.host;
        m_settings.TMPIP = lab.host;
        m_settings.site.webPort = lab.web.port();
        // the print partner's status service is among the lab's pages
        m_settings.site.briscoHost = lab.host + u':' + QString::number(lab.web.port());
        m_settings.site.briscoSiteCode = QString::fromLatin1(lab::seed::kBriscoSiteCode);
        // The temp folder lies in the shared work folder, so all rounds share it.
        m_settings.tempFolder = work + u"/temp"_s;
        QDir().mkpath(m_settings.tempFolder);
    }

    // round keeps each round's files apart. main passes the latency's index times 1000 plus the
    // run, so the second latency's third run is round 1002.
    bool run(int round)
    {
        // a program just started: no lab session kept from an earlier round
        DbConnection::closeIdle();
        DbGateway db(m_settings, m_prompter);
        // exchanges go as in the program: through the wait cursor's runner
        LabWaitCursor waitCursor;
        // Database exchanges run through the wait cursor's run, as they do in the program, so its
        // cost is part of every measured time.
        db.setExchangeRunner([&waitCursor](const std::function<void()> &exchange) { waitCursor.run(exchange); });
        if (!logIn(db))
            return false;
        // a wait list of its own: a saved one would be offered back
        const QString dataFolder = m_work + u"/data-%1"_s.arg(round);
        // The time covers construction, show and the wait until isOpened. On a 60 s timeout the
        // time is recorded anyway, and the check below ends the round.
        std::unique_ptr<OrderEntryView> view;
        measure(u"open the order entry view"_s, [&] {
            view = std::make_unique<OrderEntryView>(db, m_settings, m_user, m_prompter);
            view->setDataFolder(dataFolder);
            // Any item question from the view is answered with an empty string.
            view->setItemPicker([](const QString &, const QString &, const QString &) { return QString(); });
            view->resize(1400, 900);
            view->show();
            waitFor([&] { return view->isOpened(); }, 60000);
        });
        if (!view->isOpened())
            return fail("the order entry view did not open");

        // Each tab becomes its own row in the sheet, named by its index and CategoryA.
        for (int i = 0; i < view->groups().size(); ++i) {
            const QString group = view->groups()[i].CategoryA;
            measure(u"open tab %1 %2"_s.arg(i).arg(group), [&] { view->openTab(i); });
        }

        // a photo album, every option chosen in grid order
        if (!openGroup(*view, u"앨범"_s))
            return fail("no album group");
        // Chosen in this order, one measured action each. After each choice the value is read
        // back, so a choice the view ignored stops the round.
        const QList<QPair<QString, QString>> album = {
            {u"커버"_s, u"레더커버"_s},   {u"색상"_s, u"브라운"_s},       {u"사이즈"_s, u"10x10"_s},
            {u"페이지"_s, u"30페이지"_s}, {u"출력방식"_s, u"인디고 양면 랑데뷰 210g"_s},
            {u"코팅"_s, u"유광코팅"_s},   {u"시작방향"_s, u"우시작"_s},   {u"권수"_s, u"2권"_s},
        };
        for (const auto &[label, value] : album) {
            const int row = view->selectionState().find(label);
            if (row < 0)
                return fail("no album row " + label.toStdString());
            measure(u"album: %1 = %2"_s.arg(label, value), [&] { view->chooseOption(row, value); });
            if (view->selectionState().valueOf(label) != value)
                return fail("album choice not taken: " + label.toStdString());
        }
        // Read after the last choice and printed per run by main.
        m_albumTotal = view->selectionState().totalAmount;

        // prints: the panel's paper first, then the folder, then coating and quantity for all
        if (!openGroup(*view, u"출력"_s))
            return fail("no print group");
        measure(u"prints: paper = 무광"_s, [&] { pick(*view, u"paperCombo"_s, u"무광"_s); });
        // The single-shot connection is made before dropPaths, so even a photosFilled emitted
        // during the call is seen. It is dropped after one emission. The wait allows up to 600 s.
        measure(u"intake of %1 photos (search + list)"_s.arg(m_options.photos), [&] {
            bool filled = false;
            QObject::connect(view.get(), &OrderEntryView::photosFilled, view.get(), [&] { filled = true; },
                             Qt::SingleShotConnection);
            view->dropPaths({m_photoFolder});
            waitFor([&] { return filled; }, 600000);
        });
        // writeFolder wrote exactly options.photos files, so any other count means the intake lost
        // or added photos.
        if (view->photoRows().files.size() != qsizetype(m_options.photos))
            return fail("the intake did not list every photo");
        // Coating and quantity come after the intake, so they apply to every listed photo.
        measure(u"prints: coating = 유광코팅 (all photos)"_s, [&] { pick(*view, u"coatingCombo"_s, u"유광코팅"_s); });
        measure(u"prints: quantity = 각2매 (all photos)"_s, [&] { pick(*view, u"quantityCombo"_s, u"각2매"_s); });
        m_printTotal = view->selectionState().totalAmount;
        // Each round has its own data folder, so the wait list starts empty, and exactly one entry
        // means this order was queued.
        measure(u"queue the print order"_s, [&] { view->queueOrder(); });
        if (view->waitList().count() != 1)
            return fail("the print order was not queued: " + m_prompter.shown.join(u" | "_s).toStdString());

        // the database part of sending it (its files as if uploaded): header, rows, payment
        OrderToRegister print;
        // The order is taken from the wait list. Each file gets a server path from its file name
        // alone, as if it had been uploaded.
        print.order = view->waitList().at(0);
        print.files = view->waitList().filesOf(1);
        for (FileEntry &file : print.files)
            file.serverPath = u"/2018-09-03/출력/"_s + QFileInfo(file.localPath).fileName();
        OrderRegistration registration(db, m_user, m_prompter, nullptr);
        // The serial is read outside the measurement, so only the registration itself is timed.
        print.orderSerial = registration.readOrderSerial();
        PaymentHandOver handOver;
        RegistrationRun values{u"2018-09-03 10:00:00"_s, u"2018-09-03"_s, {}};
        // auid starts at -1, and any value of 0 or below counts as refused.
        int auid = -1;
        measure(u"register the print order (%1 files)"_s.arg(print.files.size()),
                [&] { auid = registration.registerOrder(print, handOver, values); });
        if (auid <= 0)
            return fail("the print order was not registered: " + m_prompter.shown.join(u" | "_s).toStdString());
        // The order entry view is gone before the status view opens, so only one view is live at a
        // time.
        view.reset();

        // the orders sent so far, with their work and delivery states
        UserSettings userSettings(m_work + u"/status-%1.ini"_s.arg(round));
        // The user settings file is per round, so the status view reads nothing saved by an
        // earlier round.
        AppContext context{m_settings, userSettings, m_user, db, m_prompter};
        std::unique_ptr<StatusView> status;
        bool listed = false;
        measure(u"open the status view (list searched)"_s, [&] {
            status = std::make_unique<StatusView>(context);
            // Connected before show, so a search started by showing the view is caught.
            QObject::connect(status.get(), &StatusView::searchFinished, status.get(), [&] { listed = true; },
                             Qt::SingleShotConnection);
            status->resize(1400, 900);
            status->show();
            waitFor([&] { return listed; }, 60000);
        });
        if (!listed)
            return fail("the status view did not list the orders");
        // The engine is shared by every Lab and every round, so orders registered in earlier
        // rounds can be listed here too.
        m_listedOrders = status->list()->rowCount();
        status.reset();
        return true;
    }

    qint64 albumTotal() const { return m_albumTotal; }
    int listedOrders() const { return m_listedOrders; }
    qint64 printTotal() const { return m_printTotal; }

private:
    template<typename F>
    void measure(const QString &action, F &&work)
    {
        // Events already pending are handled first, so their replies are not charged to this
        // action.
        QCoreApplication::processEvents();
        const quint64 trips = m_lab.trips();
        const quint64 connections = m_lab.connections();
        QElapsedTimer clock;
        clock.start();
        work();
        // Nanoseconds give sub-millisecond times. The trips are the difference of the counters:
        // 120 before and 131 after records 11.
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        m_sheet.add(action, ms, m_lab.trips() - trips, m_lab.connections() - connections);
    }

    bool logIn(DbGateway &db)
    {
        // Unlike the data and status files, this user settings file is shared by every round.
        UserSettings userSettings(m_work + u"/user.ini"_s);
        LoginService service(db, m_prompter, userSettings, nullptr);
        const LoginForm form{u"studio1"_s, u"STUDIO1"_s, true, false, false};
        LoginOutcome outcome;
        // m_user is cleared before logging in, so no earlier round's user can stand in for a
        // refused login.
        m_user = UserContext();
        measure(u"log in"_s, [&] { outcome = service.logIn(form, m_user); });
        // fail prints and returns false. So the message is printed only when loggedIn is false,
        // and run gets false.
        return outcome.loggedIn || fail("the login was refused");
    }

    bool openGroup(OrderEntryView &view, const QString &group)
    {
        // Opens the first tab whose CategoryA matches, without measuring; each tab's opening was
        // already measured once above.
        for (int i = 0; i < view.groups().size(); ++i) {
            if (view.groups()[i].CategoryA == group) {
                view.openTab(i);
                return true;
            }
        }
        return false;
    }

    void pick(OrderEntryView &view, const QString &combo, const QString &text)
    {
        // findChild searches by object name. A missing box or a missing entry both give -1.
        auto *box = view.findChild<QComboBox *>(combo);
        const int i = box ? box->findText(text) : -1;
        if (i < 0) {
            fail("no " + combo.toStdString() + " entry " + text.toStdString());
            return;
        }
        box->setCurrentIndex(i);
        // setCurrentIndex does not emit QComboBox::activated, which fires only for user choices.
        // It is emitted by hand so the view reacts as it would to a customer.
        emit box->activated(i);
    }

    bool fail(const std::string &why)
    {
        // Always returns false, so callers can write return fail(...). Within pick, the failure is
        // only printed, and the measured time is still recorded.
        std::fprintf(stderr, "latency_bench: %s\n", why.c_str());
        return false;
    }

    Lab &m_lab;
    // Held by reference, like m_lab and m_sheet, so each Script must not outlive the objects main
    // passes in.
    const Options &m_options;
    QString m_work;
    QString m_photoFolder;
    Sheet &m_sheet;
    AppSettings m_settings;
    QuietPrompter m_prompter;
    UserContext m_user;
    qint64 m_albumTotal = 0;
    qint64 m_printTotal = 0;
    int m_listedOrders = 0;
};

Options parse(const QStringList &args)
{
    Options o;
    // args[0] is the program's name. Unknown arguments are skipped.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        // value() gives an empty string past the end. toInt then yields 0, which clamps runs and
        // photos to 1 and a latency to 0.
        const QString next = args.value(i + 1);
        if (a == u"--runs"_s) {
            o.runs = qMax(1, next.toInt());
            ++i;
        } else if (a == u"--photos"_s) {
            o.photos = qMax(1, next.toInt());
            ++i;
        } else if (a == u"--latency-ms"_s) {
            // The flag replaces the defaults. "5,-3" gives {5, 0}, and even an empty value splits
            // into one entry, so the list is never empty.
            o.latencies.clear();
            for (const QString &v : next.split(u','))
                o.latencies.push_back(qMax(0, v.toInt()));
            ++i;
        }
    }
    return o;
}

void printTable(const Options &o, const std::vector<Sheet> &sheets)
{
    // One column group per latency: trips, conn and the median time.
    std::printf("\n%-44s", "action (median of the runs)");
    for (int ms : o.latencies)
        std::printf(" | %5s %5s %9s", "trips", "conn", (std::to_string(ms) + " ms").c_str());
    std::printf("\n");
    // Rows follow the first sheet's action order. An action seen only at a later distance is not
    // printed.
    const QStringList &order = sheets.front().order();
    for (const QString &action : order) {
        // the name column is padded by characters, not bytes: Hangul takes three bytes
        const QByteArray name = action.toUtf8();
        // size() counts UTF-16 units, one per Hangul syllable. A 10-unit name with two Hangul
        // syllables is 14 bytes but still gets 34 spaces, so the columns line up.
        std::printf("%s%*s", name.constData(), qMax(0, 44 - int(action.size())), "");
        for (const Sheet &s : sheets) {
            const Figure *f = s.find(action);
            // An action the first distance had but this one lacks shows a dash in its columns.
            if (!f) {
                std::printf(" | %21s", "-");
            } else {
                std::printf(" | %5llu %5llu %9.1f%s", static_cast<unsigned long long>(f->trips),
                            static_cast<unsigned long long>(f->connections), median(f->ms), f->tripsVary ? "*" : "");
            }
        }
        std::printf("\n");
    }
    std::printf("trips: database replies plus new connections (a TCP handshake each); conn: new connections.\n"
                "ms: until the view is ready (the view's opening includes its fixed 100 ms start timer).\n"
                "* the count differed between runs (the last run's is shown).\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Makes the C library treat text as UTF-8 for the output.
    std::setlocale(LC_ALL, "C.UTF-8");
    // A write to a socket the other side has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // Offscreen only when the caller has not chosen a platform, so a visible run stays possible.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt accepts this attribute only before the application object exists, so the order of these
    // lines matters.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());

    // The folder, with everything written into it, is removed when main returns, early returns
    // included.
    QTemporaryDir work(QDir::tempPath() + u"/quillaro-latency-bench-XXXXXX"_s);
    if (!work.isValid() || !labtest::useTestOdbcDriver()) {
        std::fprintf(stderr, "latency_bench: no temporary folder or no FreeTDS ODBC driver\n");
        return 1;
    }
    // Written once, and the same folder feeds every latency and every run.
    const QString photoFolder = work.filePath(u"studio/2018-09-03 졸업"_s);
    if (!writeFolder(photoFolder, options.photos))
        return 1;
    std::string error;
    // One engine serves every Lab, so the data written at one distance is there at the next.
    auto engine = lab::Engine::open(lab::labEngineOptions(work.filePath(u"lab"_s).toStdString(), kNow), &error);
    if (!engine) {
        std::fprintf(stderr, "latency_bench: lab: %s\n", error.c_str());
        return 1;
    }
    // The web server's file root; it must exist before the first Lab starts.
    QDir().mkpath(work.filePath(u"lab/ftp"_s));
    std::printf("latency_bench: %d runs, %d photos\n", options.runs, options.photos);

    std::vector<Sheet> sheets;
    for (const int latency : options.latencies) {
        // Each latency gets a fresh Sheet and a fresh Lab on a new random host, with its own
        // delay.
        Sheet sheet;
        Lab lab;
        if (!lab.start(*engine, work.filePath(u"lab/ftp"_s), latency))
            return 1;
        for (int r = 0; r < options.runs; ++r) {
            // A new Script per run gives fresh settings, prompter messages and user, while all
            // runs add to the same sheet.
            Script script(lab, options, work.path(), photoFolder, sheet);
            // sheets.size() equals the current latency's index, because the sheet is pushed only
            // after its runs.
            if (!script.run(int(sheets.size()) * 1000 + r)) {
                std::fprintf(stderr, "latency_bench: the script stopped at %d ms\n", latency);
                return 1;
            }
            std::printf("  %d ms, run %d: album %lld won, prints %lld won, %d orders listed\n", latency, r + 1,
                        static_cast<long long>(script.albumTotal()), static_cast<long long>(script.printTotal()),
                        script.listedOrders());
            std::fflush(stdout);
        }
        // Both servers are stopped before the Lab is destroyed at the end of the iteration.
        lab.web.stop();
        lab.database.stop();
        sheets.push_back(std::move(sheet));
    }
    // Every latency reached this point, so sheets is not empty and printTable may use its front.
    printTable(options, sheets);
    return 0;
}
