/*
 * Shows a modal progress dialog that builds download jobs from the chosen publications and runs
 * them with its DownloadRun member. Showing the dialog arms a single-shot timer, and the timer's
 * timeout starts the run. Run signals update the labels and bars, and the finished signal reports
 * the outcome and closes the dialog through accept(). Cancelling asks first, then either stops
 * between files or drops the current file.
 */
#include "download/FormatDownloadDialog.h"

#include "core/Prompter.h"
#include "ui/WindowHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FormatDownloadDialog::FormatDownloadDialog(Prompter &prompter, const FtpAccount &account,
                                           const QList<FormatDownloads::Publication> &selected,
                                           const QString &downFolder, QWidget *parent)
    : QDialog(parent)
    , m_prompter(prompter)
    , m_account(account)
    , m_selected(selected)
    , m_downFolder(downFolder)
{
    setObjectName(u"frmDownFileProcess"_s);
    setWindowTitle(u"포멧 다운로드 중 . . ."_s);
    setModal(true);
    // The summed publication sizes become the run's totalBytes, so the overall bar is measured
    // against the publications' listed sizes.
    for (const FormatDownloads::Publication &p : selected)
        m_totalBytes += p.bytes;

    m_fileName = new QLabel(this);
    m_fileName->setObjectName(u"fileNameText"_s);
    m_fileBar = new QProgressBar(this);
    m_fileBar->setObjectName(u"fileProgress"_s);
    m_fileBar->setAccessibleName(u"파일 진행"_s);
    m_count = new QLabel(this);
    m_count->setObjectName(u"countText"_s);
    m_totalBar = new QProgressBar(this);
    m_totalBar->setObjectName(u"totalProgress"_s);
    m_totalBar->setAccessibleName(u"전체 진행"_s);
    for (QProgressBar *bar : {m_fileBar, m_totalBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    m_cancel = new QPushButton(u"취 소"_s, this);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_cancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(u"파일 : "_s, this), 0, 0);
    grid->addWidget(m_fileName, 0, 1);
    grid->addWidget(m_fileBar, 1, 0, 1, 2);
    grid->addWidget(new QLabel(u"전체 : "_s, this), 2, 0);
    grid->addWidget(m_count, 2, 1);
    grid->addWidget(m_totalBar, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(420, 170);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(StartDelayMs);
    connect(m_timer, &QTimer::timeout, this, &FormatDownloadDialog::startRun);
    connect(m_cancel, &QPushButton::clicked, this, &FormatDownloadDialog::cancelAfterFile);

    connect(&m_run, &DownloadRun::jobStarted, this, [this](int job) {
        const DownloadJob &j = m_run.jobs()[job];
        // Shows the job's group counted from 1 over the number of chosen publications, for example
        // "2 / 5" for a job of group 1.
        m_count->setText(QString::number(j.group + 1) + u" / "_s + QString::number(m_selected.size()));
        m_fileName->setText(j.localName);
    });
    connect(&m_run, &DownloadRun::progress, this, [this](const DownloadProgress &p) {
        m_fileBar->setValue(p.filePercent);
        m_totalBar->setValue(p.runPercent);
    });
    // The file bar goes back to zero between files, whether the file arrived or failed.
    connect(&m_run, &DownloadRun::jobFetched, this, [this] { m_fileBar->setValue(0); });
    connect(&m_run, &DownloadRun::jobFailed, this, [this] { m_fileBar->setValue(0); });
    connect(&m_run, &DownloadRun::finished, this, &FormatDownloadDialog::finishRun);
}

FormatDownloadDialog::~FormatDownloadDialog() = default;

void FormatDownloadDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreWindow(this, 1);
    // The timer starts only when no run is going on and none is pending, so showing the dialog
    // again does not queue a second start.
    if (!m_run.isRunning() && !m_timer->isActive())
        m_timer->start();
}

void FormatDownloadDialog::startRun()
{
    // missingFolderEndsRun stays false, so a missing remote folder fails only its own file and the
    // run never ends as FolderMissing.
    DownloadRun::Params params;
    params.account = m_account;
    params.jobs = FormatDownloads::jobsFor(m_selected, m_downFolder);
    params.totalBytes = m_totalBytes;
    m_run.start(std::move(params));
}

void FormatDownloadDialog::cancelAfterFile()
{
    // Before the run has started, the button stops the pending start and closes the dialog at
    // once.
    if (!m_run.isRunning()) {
        m_timer->stop();
        QDialog::reject();
        return;
    }
    // Answering yes sets only the cancel flag: the current file finishes, the run ends before the
    // next one, and finishRun then closes the dialog.
    if (m_prompter.warningYesNo(QString(), u"포멧 파일을 다운로드 중 입니다. 종료 하시겠습니까?"_s))
        m_run.cancel();
}

// The close box and Escape: the file being fetched is dropped at once.
void FormatDownloadDialog::reject()
{
    if (!m_run.isRunning()) {
        m_timer->stop();
        QDialog::reject();
        return;
    }
    // Same question, but yes aborts, so the current file is discarded at its next block and the
    // run ends as Cancelled.
    if (m_prompter.warningYesNo(QString(), u"포멧 파일을 다운로드 중 입니다. 종료 하시겠습니까?"_s))
        m_run.abort();
}

void FormatDownloadDialog::finishRun(const DownloadRun::Result &result)
{
    switch (result.end) {
    case DownloadRun::End::ConnectionFailed:
        m_prompter.message(QString(), u"Connection Error!!!"_s);
        break;
    case DownloadRun::End::Cancelled:
        m_prompter.message(QString(), u"다운로드가 취소 되었습니다."_s);
        break;
    // Completed and ConnectionLost land here (FolderMissing cannot arise, see startRun); each
    // failure is listed as its job's local path and reason.
    default: {
        m_totalBar->setValue(0);
        if (result.failures.isEmpty()) {
            m_prompter.message(QString(), u"다운로드가 완료 되었습니다."_s);
            break;
        }
        QStringList lines;
        for (const DownloadRun::Failure &f : result.failures)
            lines.append(m_run.jobs()[f.job].localPath() + u" - "_s + f.reason);
        m_prompter.warning(QString(), DownloadRun::notArrivedMessage(lines));
        break;
    }
    }
    // Every outcome closes the dialog with accept() after its message.
    accept();
}
