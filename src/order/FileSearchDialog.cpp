/*
 * Ties a PhotoIntake::IntakeRun to a small modal window. The run's progress signal updates the
 * folder label, and its finished signal stores the result and closes the window. The close button,
 * "취소" and Esc all go through cancel(). m_cancelled and m_finished are shared by the start timer,
 * cancel() and the finished handler, so a run that was cancelled or could not start always ends
 * with a count of -1.
 */
#include "order/FileSearchDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FileSearchDialog::FileSearchDialog(PhotoIntake::IntakeRun &run, PhotoIntake::IntakeRequest request, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_run(run), m_request(std::move(request))
{
    setObjectName(u"fileSearchDialog"_s);
    setWindowTitle(u"사진 파일 검색 중...."_s);
    setModal(true);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(u"사진 파일 검색 중...."_s, this);
    title->setObjectName(u"searchTitle"_s);
    titleRow->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"searchCloseButton"_s);
    close->setText(u"✕"_s);
    close->setAccessibleName(u"닫기"_s);
    close->setAutoRaise(true);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);
    m_label = new QLabel(m_request.displayFolder, this);
    m_label->setObjectName(u"searchProgressLabel"_s);
    m_label->setAccessibleName(u"검색 중인 폴더"_s);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(320);
    layout->addWidget(m_label);
    m_cancel = new QPushButton(u"취소"_s, this);
    m_cancel->setObjectName(u"searchCancelButton"_s);
    m_cancel->setDefault(true);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    setStyleSheet(u"QDialog#fileSearchDialog { border: 1px solid palette(dark); }"_s);

    connect(close, &QToolButton::clicked, this, [this] { cancel(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(&m_run, &PhotoIntake::IntakeRun::progress, this, [this](const QString &folder) {
        m_label->setText(folder);
    });
    connect(&m_run, &PhotoIntake::IntakeRun::finished, this, [this](const PhotoIntake::IntakeResult &result) {
        m_result = result;
        m_finished = true;
        // The window is accepted only when nobody cancelled and the run reported a count of 0 or
        // more.
        done(m_cancelled || result.count < 0 ? QDialog::Rejected : QDialog::Accepted);
    });
    // the search starts once the window is on screen
    QTimer::singleShot(100, this, [this] {
        // A cancel made before the timer fires skips the start; cancel() has already set the count
        // to -1 and closed the window.
        if (!m_cancelled && !m_run.start(m_request)) {
            m_result.count = -1;
            m_finished = true;
            done(QDialog::Rejected);
        }
    });
}

void FileSearchDialog::cancel()
{
    m_cancelled = true;
    m_cancel->setEnabled(false);
    // While the run is active, closing waits for finished(). Otherwise m_finished keeps a second
    // close from happening after the finished handler has already called done().
    if (m_run.isRunning()) {
        m_run.cancel();  // finished() follows and closes the window
        return;
    }
    if (!m_finished) {
        m_result.count = -1;
        m_finished = true;
        // The base class is called directly, because this class's reject() calls cancel() and
        // would recurse.
        QDialog::reject();
    }
}

void FileSearchDialog::reject()
{
    // Esc is "취소"
    cancel();
}

int FileSearchDialog::search(PhotoIntake::IntakeRun &run, PhotoIntake::IntakeRequest request, QWidget *parent,
                             PhotoIntake::IntakeResult &result)
{
    FileSearchDialog dialog(run, std::move(request), parent);
    dialog.exec();
    result = dialog.result();
    // Cancelling forces -1 even when the run finished with a count, for example when "취소" was
    // pressed after finished() had stored its result.
    if (dialog.cancelled())
        result.count = -1;
    return result.count;
}
