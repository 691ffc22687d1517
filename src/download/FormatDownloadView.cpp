/*
 * Lists the format publications from the database in a checkable grid, lets the user pick a local
 * folder, and downloads the checked ones through FormatDownloadDialog. list() fills m_publications
 * and the grid rows together, so row r stands for m_publications[r], and download() relies on that
 * to collect the checked rows. After each download the list is read again.
 */
#include "download/FormatDownloadView.h"

#include "core/AppContext.h"
#include "core/Prompter.h"
#include "core/Utilities.h"
#include "db/DbGateway.h"
#include "download/FormatDownloadDialog.h"
#include "ui/FolderPickerDialog.h"
#include "ui/GridStyle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Converts twips (1440 to the inch) to pixels at the widget's logical DPI, rounded to the nearest
// pixel; at 96 DPI, 350 twips give 23 pixels.
int twips(const QWidget *w, int value)
{
    return int(value * w->logicalDpiX() / 1440.0 + 0.5);
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    auto *item = new QTableWidgetItem(text);
    // Items are selectable but not editable; the choice column adds the check box on top of these
    // flags.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

}  // namespace

FormatDownloadView::FormatDownloadView(AppContext &context, const FtpAccount &account, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_account(account)
{
    setObjectName(u"frmDownFile"_s);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"publicationGrid"_s);
    m_grid->setAccessibleName(u"포맷 파일 목록"_s);
    applyGridStyle(m_grid);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColumnCount(Columns);
    m_grid->setHorizontalHeaderLabels(
        {u"선택"_s, u"업로드일자"_s, u"파일명"_s, u"파일설명"_s, u"파일크기"_s, u"Byte"_s, u"UID"_s});
    // Only the first five columns get widths; every column from index 5 on is hidden, which keeps
    // the Byte and UID values out of view.
    const int widths[] = {495, 2055, 2190, 6280, 1005};
    for (int c = 0; c < Columns; ++c) {
        if (c < 5)
            m_grid->setColumnWidth(c, twips(this, widths[c]));
        else
            m_grid->setColumnHidden(c, true);
    }
    m_grid->verticalHeader()->setDefaultSectionSize(twips(this, 350));

    m_folder = new QLineEdit(this);
    m_folder->setObjectName(u"folderField"_s);
    m_folder->setReadOnly(true);
    auto *caption = new QLabel(u"저장폴더:"_s, this);
    caption->setBuddy(m_folder);
    auto *folderButton = new QPushButton(u"..."_s, this);
    folderButton->setObjectName(u"folderButton"_s);
    folderButton->setAccessibleName(u"저장 폴더 설정"_s);
    folderButton->setToolTip(u"저장 폴더 설정"_s);
    auto *downloadButton = new QPushButton(u"다운로드"_s, this);
    downloadButton->setObjectName(u"downloadButton"_s);
    auto *row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(m_folder, 1);
    row->addWidget(folderButton);
    row->addWidget(downloadButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);

    connect(folderButton, &QPushButton::clicked, this, &FormatDownloadView::chooseFolder);
    connect(downloadButton, &QPushButton::clicked, this, &FormatDownloadView::download);
    list();
}

void FormatDownloadView::list()
{
    std::optional<QList<FormatDownloads::Publication>> rows;
    // The wait cursor is restored on both the error path and the normal path, so the override
    // never stays pushed.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        rows = FormatDownloads::list(m_context.db);
    } catch (const DbError &error) {
        QGuiApplication::restoreOverrideCursor();
        m_context.db.reportError(error);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    // An empty or missing result leaves both m_publications and the grid unchanged, so they stay
    // matched row for row.
    if (!rows || rows->isEmpty())
        return;   // no rows: the grid is left as it is
    m_publications = *rows;
    // The row count goes to zero first, so the previous rows' items are dropped before the new
    // ones are set.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_publications.size()));
    for (int r = 0; r < m_publications.size(); ++r) {
        const FormatDownloads::Publication &p = m_publications[r];
        auto *choice = cell(QString(), Qt::AlignCenter);
        choice->setFlags(choice->flags() | Qt::ItemIsUserCheckable);
        choice->setCheckState(Qt::Unchecked);
        m_grid->setItem(r, ChoiceColumn, choice);
        m_grid->setItem(r, DateColumn, cell(p.date));
        m_grid->setItem(r, FilesColumn, cell(p.fileNames));
        m_grid->setItem(r, DocColumn, cell(p.description));
        m_grid->setItem(r, SizeColumn, cell(FormatDownloads::sizeText(p.bytes), Qt::AlignRight));
        m_grid->setItem(r, ByteColumn, cell(QString::number(p.bytes)));
        m_grid->setItem(r, UidColumn, cell(p.uid));
    }
}

void FormatDownloadView::chooseFolder()
{
    pickFolder(this, u"저장 폴더 설정"_s, m_folder, Utilities::desktopFolderPath());
    // When the field holds the desktop's display label, it is replaced by the desktop folder's
    // real path so that the download gets a usable folder.
    if (m_folder->text() == u"바탕 화면"_s)
        m_folder->setText(Utilities::desktopFolderPath());
}

void FormatDownloadView::download()
{
    Prompter &prompter = m_context.prompter;
    // Checks run in order (folder, then selection, then password), and the first one that fails
    // shows its message and nothing is downloaded.
    if (m_folder->text().isEmpty()) {
        prompter.message(QString(), u"다운로드할 경로가 지정되지 않았습니다."_s);
        m_folder->setFocus();
        return;
    }
    QList<FormatDownloads::Publication> selected;
    qint64 bytes = 0;
    for (int r = 0; r < m_publications.size(); ++r) {
        const QTableWidgetItem *choice = m_grid->item(r, ChoiceColumn);
        if (choice && choice->checkState() == Qt::Checked) {
            selected.append(m_publications[r]);
            bytes += m_publications[r].bytes;
        }
    }
    // The test is on total bytes, so checking only publications whose size is 0 counts as no
    // selection.
    if (bytes == 0) {
        prompter.warning(QString(), u"다운로드할 데이터가 선택되지 않았습니다."_s);
        return;
    }
    // Without the installation's FTP password, no connection is tried.
    if (m_account.password.isEmpty()) {
        prompter.error(QString(), FtpAccount::missingPasswordMessage());
        return;
    }
    FormatDownloadDialog dialog(prompter, m_account, selected, m_folder->text(), this);
    // exec() blocks until the dialog closes; list() then reloads the rows, which resets every
    // check box whenever rows come back.
    dialog.exec();
    list();
}

bool FormatDownloadView::event(QEvent *event)
{
    // the view fills the main window whenever it is brought forward
    if (event->type() == QEvent::WindowActivate)
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !frame->isMaximized())
            frame->showMaximized();
    return QWidget::event(event);
}
