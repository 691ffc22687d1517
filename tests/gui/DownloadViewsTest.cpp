// The two download views offscreen against the stand-in's database and file server: the lab data
// view lists, fetches with its bars and asks before closing during a run; the format view fetches
// through its progress window and stops after a file on "취 소".
#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"
#include "../support/RecordingPrompter.h"

#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"
#include "download/FormatDownloadDialog.h"
#include "download/FormatDownloadView.h"
#include "download/LabDownloadView.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The same password is given to the lab process at start and to the FTP account in each test, so
// the login matches.
const QString kFtpPassword = u"gui-내려받기"_s;

class DownloadViews : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One lab process serves the whole suite, with its clock at a fixed server time.
        // "--ftp-port 0" lets it pick a free port, which is read back through serverPort.
        labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s,
                               {"--ftp-port", "0", "--ftp-password", kFtpPassword.toStdString()});
        if (s_lab)
            s_ftpPort = s_lab->serverPort("ftp");
    }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }

    void SetUp() override
    {
        // If the suite's lab failed to start or reported no FTP port, every test stops here.
        ASSERT_NE(s_lab, nullptr);
        ASSERT_GT(s_ftpPort, 0);
        m_settings.mainConnectionString = s_lab->connectionString();
        labtest::useStudio1(m_user);
        m_user.customerName = u"햇살사진관"_s;
        m_user.ftpDownloadRoot = u"/"_s;
        m_account.server = s_lab->host;
        m_account.port = QString::number(s_ftpPort);
        m_account.password = kFtpPassword;
    }

    QString downFolder() const { return m_dir.filePath(u"down"_s); }
    // Returns paths relative to folder, sorted, with hidden files and subfolders included.
    // mid(folder.size() + 1) drops the folder and one separator, so folder must be given without a
    // trailing separator.
    QStringList localFiles(const QString &folder) const
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(folder.size() + 1);
        files.sort();
        return files;
    }
    // Opens and closes its own main connection per query. An empty result means either no
    // connection or no row, so callers compare against exact values.
    QString scalar(const QString &sql)
    {
        if (!m_db.openMainConnection())
            return {};
        DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
        const QString value = rs.eof() ? QString() : rs.text(0);
        rs.close();
        m_db.closeConnection();
        return value;
    }
    static QString cellText(QTableWidget *grid, int row, int column)
    {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : u"<none>"_s;
    }
    static void shoot(QWidget *w, const QString &name)
    {
        // Pictures are written only when QUILLARO_SCREENSHOTS names a folder.
        if (qEnvironmentVariableIsSet("QUILLARO_SCREENSHOTS"))
            w->grab().save(qEnvironmentVariable("QUILLARO_SCREENSHOTS") + u'/' + name);
    }

    // Every control a user can reach has a name for assistive technology and takes the focus.
    static void expectNamedAndReachable(QWidget *root)
    {
        // Unlike guitest::unnamedControls, the walk counts only spin boxes, item views and "qt_"
        // names as parts. It stops the ancestor walk at root, asks every control for a plain name
        // (drop-down lists included), and also demands tab focus.
        for (QWidget *w : root->findChildren<QWidget *>()) {
            bool part = w->objectName().startsWith(u"qt_"_s);
            for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
                part = part || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QAbstractItemView *>(p);
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                || qobject_cast<QPlainTextEdit *>(w);
            if (part || !control)
                continue;
            QAccessibleInterface *ai = QAccessible::queryAccessibleInterface(w);
            // A failed ASSERT here returns from this helper only, so the remaining widgets go
            // unchecked while the test goes on.
            ASSERT_NE(ai, nullptr);
            EXPECT_FALSE(ai->text(QAccessible::Name).trimmed().isEmpty())
                << w->metaObject()->className() << ' ' << w->objectName().toStdString();
            EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
        }
    }

    template<typename T>
    void whenModal(QObject *context, std::function<void(T *)> act)
    {
        // The download click runs a modal window and does not return until it closes, so a timer
        // parented to context polls every 10 ms for the active modal widget of type T. act runs
        // once on it; after 1000 tries, about ten seconds, the timer stops and deletes itself.
        auto *poll = new QTimer(context);
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, context, [poll, tries, act] {
            if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                act(w);
            } else if (++*tries > 1000) {
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(10);
    }

    static inline labtest::LabProcess *s_lab = nullptr;
    static inline int s_ftpPort = 0;
    QTemporaryDir m_dir;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    // Members are built in declaration order: m_db takes m_settings and m_prompter, m_userSettings
    // needs m_dir, and m_context takes all of them, so this order must be kept.
    DbGateway m_db{m_settings, m_prompter};
    UserContext m_user;
    UserSettings m_userSettings{m_dir.filePath(u"user.ini"_s)};
    AppContext m_context{m_settings, m_userSettings, m_user, m_db, m_prompter, nullptr};
    FtpAccount m_account;
};

TEST_F(DownloadViews, LabDataViewFetchesTheChosenUploadsAndAsksBeforeClosingDuringARun)
{
    // without a download folder the view says so and keeps "C:"
    LabDownloadView view(m_context, m_account);
    view.resize(1100, 720);
    view.show();
    // With no download folder stored, opening shows exactly one message and stores "C:" as
    // DownFolder.
    EXPECT_EQ(m_prompter.texts(), QStringList{u"다운로드 폴더가 설정되지 않았습니다."_s});
    EXPECT_EQ(m_userSettings.value(u"Folder"_s, u"DownFolder"_s), u"C:"_s);
    m_prompter.clear();
    auto *folder = view.findChild<QLineEdit *>(u"folderField"_s);
    EXPECT_EQ(folder->text(), u"C:"_s);
    EXPECT_TRUE(folder->isReadOnly());
    // The field is read-only for the user, so the test sets its text directly.
    folder->setText(downFolder());
    expectNamedAndReachable(&view);

    auto *uploads = view.findChild<QTableWidget *>(u"uploadGrid"_s);
    auto *files = view.findChild<QTableWidget *>(u"fileGrid"_s);
    auto *download = view.findChild<QPushButton *>(u"downloadButton"_s);
    // "받을데이터" at open: the two pending uploads of the last month
    ASSERT_EQ(uploads->rowCount(), 2);
    EXPECT_EQ(cellText(uploads, 0, LabDownloadView::StateColumn), u"대기중"_s);
    EXPECT_EQ(cellText(uploads, 0, LabDownloadView::OrderColumn), u"0003"_s);
    EXPECT_EQ(cellText(uploads, 0, LabDownloadView::CountColumn), u"2"_s);
    EXPECT_EQ(cellText(uploads, 0, LabDownloadView::SizeColumn), u"1.9 MB"_s);
    EXPECT_TRUE(uploads->isColumnHidden(LabDownloadView::ByteColumn));

    // "전체" adds the received upload: the done picture, no check box, and no download from it
    view.findChild<QRadioButton *>(u"allOption"_s)->click();
    ASSERT_EQ(uploads->rowCount(), 3);
    EXPECT_EQ(cellText(uploads, 1, LabDownloadView::StateColumn), u"완료"_s);
    // A received upload has no check box but an icon. Selecting it disables the download button,
    // yet still fills the file grid and memo.
    EXPECT_FALSE(uploads->item(1, 0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(uploads->item(1, 0)->icon().isNull());
    uploads->setCurrentCell(1, LabDownloadView::OrderColumn);
    EXPECT_FALSE(download->isEnabled());
    EXPECT_EQ(files->rowCount(), 2);
    EXPECT_EQ(cellText(files, 0, LabDownloadView::FileNameColumn), u"프로필_A.jpg"_s);
    EXPECT_EQ(view.findChild<QPlainTextEdit *>(u"memoBox"_s)->toPlainText(), u"프로필 보정본"_s);
    uploads->setCurrentCell(0, LabDownloadView::OrderColumn);
    EXPECT_TRUE(download->isEnabled());
    EXPECT_TRUE(view.findChild<QPlainTextEdit *>(u"memoBox"_s)->toPlainText().endsWith(u"확인 부탁드립니다."_s));

    view.findChild<QRadioButton *>(u"pendingOption"_s)->click();
    ASSERT_EQ(uploads->rowCount(), 2);
    download->click();
    // Clicking download with nothing checked only shows a message.
    EXPECT_EQ(m_prompter.texts(), QStringList{u"다운로드할 데이터가 선택되지 않았습니다."_s});
    m_prompter.clear();

    // both uploads, chosen from the keyboard; the bars move while the pictures come
    uploads->setFocus();
    for (int row : {0, 1}) {
        uploads->setCurrentCell(row, LabDownloadView::ChoiceColumn);
        // Space on the choice column ticks the row's check box.
        QTest::keyClick(uploads, Qt::Key_Space);
        EXPECT_EQ(uploads->item(row, 0)->checkState(), Qt::Checked) << row;
    }
    bool shot = false;
    // The check runs once, when job 3 is at least 40% through, and expects progress bars placed in
    // both the file grid and the upload grid.
    QObject::connect(&view.run(), &LabDownloadRun::progress, &view, [&](const DownloadProgress &p) {
        if (!shot && p.job == 3 && p.filePercent >= 40) {
            shot = true;
            EXPECT_NE(files->cellWidget(1, LabDownloadView::FileStateColumn), nullptr);   // the file's bar
            EXPECT_NE(uploads->cellWidget(1, LabDownloadView::StateColumn), nullptr);     // the upload's bar
            shoot(&view, u"lab-download-running.png"_s);
        }
    });
    download->click();
    // The click returns while the run goes on, so the test waits up to 60 s for it to end.
    EXPECT_TRUE(view.isDownloading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isDownloading(); }, 60000));
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(view.findChild<QLabel *>(u"statusText"_s)->text(), u"다운로드 완료."_s);
    EXPECT_EQ(view.findChild<QProgressBar *>(u"runProgress"_s)->value(), 0);
    // Once both uploads are done they leave the pending list, their five files lie on disk, and
    // both are marked complete in the database.
    EXPECT_EQ(uploads->rowCount(), 0);   // nothing left to receive
    EXPECT_EQ(localFiles(downFolder()).size(), 5);
    EXPECT_EQ(scalar(u"select count(*) from ClientUpload where DownComplit=1 and UID in (1,3)"_s), u"2"_s);
    // The preview picture appears only later, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.findChild<QLabel *>(u"pictureBox"_s)->pixmap().isNull(); }, 5000));
    view.findChild<QRadioButton *>(u"allOption"_s)->click();
    shoot(&view, u"lab-download-done.png"_s);

    // closing during a run asks; "no" keeps the run, "yes" stops it after telling the lab what arrived
    ASSERT_TRUE(m_db.openMainConnection());
    // Upload 1 is reset to pending with its files unfetched, and the local files are removed, so
    // the same upload can run again.
    m_db.execute(m_db.mainConnection(), u"update ClientUpload set DownComplit=0 where UID=1"_s);
    m_db.execute(m_db.mainConnection(), u"update ClientUploadSub set Fetched=0 where PUID=1"_s);
    m_db.closeConnection();
    QDir(downFolder()).removeRecursively();
    view.findChild<QRadioButton *>(u"pendingOption"_s)->click();
    ASSERT_EQ(uploads->rowCount(), 1);
    uploads->item(0, 0)->setCheckState(Qt::Checked);
    // The first close is answered "no" and the second "yes".
    m_prompter.answers.enqueue(false);
    m_prompter.answers.enqueue(true);
    bool kept = false;
    std::atomic<bool> asked{false};
    // The observer runs on the thread carrying the download, once per block. On the first block of
    // job 1 it queues two closes on the GUI thread and then holds the download until a stop is
    // requested. asked.exchange makes sure this happens only once.
    view.run().setBlockObserver([&](int job, qint64) {
        if (job != 1 || asked.exchange(true))
            return;
        // the user closes the window during the second file; the file waits for the answer
        QMetaObject::invokeMethod(&view, [&] {
            view.close();
            // Between the two closes, the "no" answer must leave the window shown and the run
            // going.
            kept = view.isVisible() && view.isDownloading();
            view.close();
        }, Qt::QueuedConnection);
        while (!view.run().stopRequested())
            QThread::yieldCurrentThread();
    });
    download->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isVisible(); }, 60000));
    EXPECT_TRUE(kept);
    EXPECT_FALSE(view.isDownloading());
    EXPECT_EQ(m_prompter.texts(), (QStringList(2, u"이미지를 다운로드 중 입니다. 종료 하시겠습니까?"_s)));
    // Only the first file is recorded as fetched, the upload stays incomplete, and only that file
    // is on disk.
    EXPECT_EQ(scalar(u"select count(*) from ClientUploadSub where Fetched=1 and PUID=1"_s), u"1"_s);
    EXPECT_EQ(scalar(u"select DownComplit from ClientUpload where UID=1"_s), u"0"_s);
    EXPECT_EQ(localFiles(downFolder()), QStringList{u"2018-09-03/웨딩/보정본/웨딩_보정_001.jpg"_s});
}

TEST_F(DownloadViews, FormatViewFetchesThroughItsProgressWindowAndStopsAfterAFileOnCancel)
{
    FormatDownloadView view(m_context, m_account);
    view.resize(1100, 500);
    view.show();
    expectNamedAndReachable(&view);
    auto *grid = view.findChild<QTableWidget *>(u"publicationGrid"_s);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(cellText(grid, 0, FormatDownloadView::DateColumn), u"2018-03-02"_s);
    EXPECT_EQ(cellText(grid, 0, FormatDownloadView::FilesColumn), u"앨범표지_10x10.psd,앨범표지_11x14.psd"_s);
    EXPECT_EQ(cellText(grid, 0, FormatDownloadView::DocColumn), u"앨범 표지 템플릿(10x10, 11x14)/포토샵 PSD 파일입니다."_s);
    EXPECT_EQ(cellText(grid, 1, FormatDownloadView::DocColumn), u"주문서 양식/'작업요청서' 엑셀 파일"_s);
    EXPECT_EQ(cellText(grid, 0, FormatDownloadView::SizeColumn), u"2.1 MB"_s);
    auto *download = view.findChild<QPushButton *>(u"downloadButton"_s);
    auto *folder = view.findChild<QLineEdit *>(u"folderField"_s);
    EXPECT_TRUE(folder->text().isEmpty());

    // Without a path the view shows one message; with a path but nothing checked, it shows
    // another.
    download->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{u"다운로드할 경로가 지정되지 않았습니다."_s});
    folder->setText(downFolder());
    download->click();
    EXPECT_EQ(m_prompter.texts().last(), u"다운로드할 데이터가 선택되지 않았습니다."_s);
    m_prompter.clear();
    shoot(&view, u"format-download.png"_s);

    // two publications: five files, the window shown while they come
    grid->item(0, 0)->setCheckState(Qt::Checked);
    grid->item(2, 0)->setCheckState(Qt::Checked);
    QString count;
    // The watcher must be armed before the click, since the click blocks in the modal dialog until
    // it closes.
    whenModal<FormatDownloadDialog>(&view, [&](FormatDownloadDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"포멧 다운로드 중 . . ."_s);
        expectNamedAndReachable(dialog);
        // The count is read when job 1, the second publication, is half done, so it shows "1 / 2".
        QObject::connect(&dialog->run(), &DownloadRun::progress, dialog, [dialog, &count](const DownloadProgress &p) {
            if (count.isEmpty() && p.job == 1 && p.filePercent >= 50) {
                count = dialog->findChild<QLabel *>(u"countText"_s)->text();
                shoot(dialog, u"format-download-progress.png"_s);
            }
        });
    });
    download->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{u"다운로드가 완료 되었습니다."_s});
    EXPECT_EQ(count, u"1 / 2"_s);
    EXPECT_EQ(localFiles(downFolder()), (QStringList{u"readme.txt"_s, u"세트앨범_예시.zip"_s, u"세트앨범_폴더구성.pdf"_s,
                                                     u"앨범표지_10x10.psd"_s, u"앨범표지_11x14.psd"_s}));

    // "취 소" answered "yes" during the first file: that file is finished, nothing after it
    QDir(downFolder()).removeRecursively();
    m_prompter.clear();
    m_prompter.answers.enqueue(true);
    grid->item(0, 0)->setCheckState(Qt::Checked);
    std::atomic<bool> clicked{false};
    // The observer queues a click on "취 소" during the first block of job 0 and then holds the
    // download until the cancel is requested. The file keeps coming while the queued "yes" is
    // given.
    whenModal<FormatDownloadDialog>(&view, [&clicked](FormatDownloadDialog *dialog) {
        dialog->run().setBlockObserver([dialog, &clicked](int job, qint64) {
            if (job != 0 || clicked.exchange(true))
                return;
            // "취 소" during the first file, which goes on while the question is answered
            QMetaObject::invokeMethod(dialog, [dialog] { dialog->findChild<QPushButton *>(u"cancelButton"_s)->click(); },
                                      Qt::QueuedConnection);
            while (!dialog->run().cancelRequested())
                QThread::yieldCurrentThread();
        });
    });
    download->click();
    // The confirmation comes first, then the cancel notice, and only the file that was under way
    // when cancel was pressed lands on disk.
    EXPECT_EQ(m_prompter.texts(), (QStringList{u"포멧 파일을 다운로드 중 입니다. 종료 하시겠습니까?"_s,
                                               u"다운로드가 취소 되었습니다."_s}));
    EXPECT_EQ(localFiles(downFolder()), QStringList{u"앨범표지_10x10.psd"_s});
}

}  // namespace
