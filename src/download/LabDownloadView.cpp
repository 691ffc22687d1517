/*
 * Shows the lab's uploads for a date range and receipt option, along with the memo and files of
 * the chosen upload, and downloads the checked uploads through a LabDownloadRun. list fills the
 * upload grid from the database, selecting a row calls showUpload to fill the file grid, and
 * download loads the files of each checked upload and starts the run. While the run goes on, its
 * signals move the shown upload, place progress bars in the state cells of the current upload and
 * file rows, and write each result. finishRun removes the bars, re-enables the controls and lists
 * again. m_selected and m_runRows map the run's upload indices to grid rows, so they stay fixed
 * for the whole run.
 */
#include "download/LabDownloadView.h"

#include "core/AppContext.h"
#include "core/LongWaitCursor.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"
#include "ui/FolderPickerDialog.h"
#include "ui/GridStyle.h"
#include "ui/ScaledImageLoader.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultFolder = u"C:"_s;
const QColor kEvenRow(224, 224, 224);   // the grid's alternate rows

// Converts twips to pixels with the horizontal DPI, rounding to the nearest pixel. At 96 DPI, 1440
// twips is 96 pixels, and 500 twips is 33.3, which rounds to 33.
int twips(const QWidget *w, int value)
{
    return int(value * w->logicalDpiX() / 1440.0 + 0.5);
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    auto *item = new QTableWidgetItem(text);
    // Cells are never editable; list adds the user-checkable flag to the choice cell of uploads
    // that are not done.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

QLabel *captionFor(QWidget *field, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

QDate dateOf(const QString &text)
{
    // Only the first ten characters are parsed, so a trailing time part is ignored. An empty or
    // unparsable text falls back to today's local date.
    const QDate d = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    return d.isValid() ? d : QDate::currentDate();
}

}  // namespace

LabDownloadView::LabDownloadView(AppContext &context, const FtpAccount &account, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_account(account)
    , m_run(new LabDownloadRun(context.db, context.user, this))
{
    setObjectName(u"frmDown"_s);
    // The search range starts one month before the server's date and ends on it.
    const QDate today = dateOf(context.user.serverDate);

    // search bar
    m_from = new QDateEdit(today.addMonths(-1), this);
    m_from->setObjectName(u"fromDate"_s);
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(u"toDate"_s);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
    }
    auto *pending = new QRadioButton(u"받을데이터"_s, this);
    pending->setObjectName(u"pendingOption"_s);
    pending->setChecked(true);
    auto *received = new QRadioButton(u"받은데이터"_s, this);
    received->setObjectName(u"receivedOption"_s);
    auto *all = new QRadioButton(u"전체"_s, this);
    all->setObjectName(u"allOption"_s);
    m_options = new QButtonGroup(this);
    // The button ids are the Option values, so option() can turn checkedId straight into an
    // Option.
    m_options->addButton(pending, int(LabDownloads::Option::Pending));
    m_options->addButton(received, int(LabDownloads::Option::Received));
    m_options->addButton(all, int(LabDownloads::Option::All));
    auto *optionCaption = new QLabel(u"접수구분 :"_s, this);
    auto *search = new QHBoxLayout;
    m_from->setAccessibleName(u"검색구간 시작"_s);
    m_to->setAccessibleName(u"검색구간 끝"_s);
    search->addWidget(captionFor(m_from, u"검색구간 :"_s, this));
    search->addWidget(m_from);
    search->addWidget(new QLabel(u"부터"_s, this));
    search->addWidget(m_to);
    search->addWidget(new QLabel(u"까지"_s, this));
    search->addSpacing(24);
    search->addWidget(optionCaption);
    for (QAbstractButton *b : m_options->buttons()) {
        b->setAccessibleDescription(optionCaption->text());
        search->addWidget(b);
    }
    search->addStretch();

    // the uploads, the memo and the last picture
    m_uploads = new QTableWidget(this);
    m_uploads->setObjectName(u"uploadGrid"_s);
    m_uploads->setAccessibleName(u"업로드 목록"_s);
    applyGridStyle(m_uploads);
    m_uploads->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_uploads->setColumnCount(UploadColumns);
    m_uploads->setHorizontalHeaderLabels({u"선택"_s, u"상태"_s, u"주문번호"_s, u"파일갯수"_s, u"전체파일크기"_s, u"Byte"_s,
                                          u"UID"_s, u"SEQ"_s, u"Doc"_s, u"업로드일자"_s, u"UploadNO"_s});
    // Only the first five columns get widths, given in twips. The rest are hidden but still hold
    // each row's raw values.
    const int uploadWidths[] = {500, 1800, 900, 900, 1400};
    for (int c = 0; c < UploadColumns; ++c) {
        if (c < 5)
            m_uploads->setColumnWidth(c, twips(this, uploadWidths[c]));
        else
            m_uploads->setColumnHidden(c, true);
    }
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(u"memoBox"_s);
    m_memo->setReadOnly(true);
    m_picture = new QLabel(this);
    m_picture->setObjectName(u"pictureBox"_s);
    m_picture->setAccessibleName(u"다운받은 이미지"_s);
    m_picture->setFixedSize(240, 180);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setAlignment(Qt::AlignCenter);
    auto *side = new QVBoxLayout;
    side->addWidget(captionFor(m_memo, u"주문메모:"_s, this));
    side->addWidget(m_memo, 1);
    side->addWidget(new QLabel(u"다운받은 이미지:"_s, this));
    side->addWidget(m_picture);
    auto *upper = new QHBoxLayout;
    upper->addWidget(m_uploads, 1);
    upper->addLayout(side);

    // the files of the upload last chosen
    m_files = new QTableWidget(this);
    m_files->setObjectName(u"fileGrid"_s);
    m_files->setAccessibleName(u"파일 목록"_s);
    applyGridStyle(m_files);
    m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_files->setColumnCount(FileColumns);
    m_files->setHorizontalHeaderLabels({u"주문번호"_s, u"상태"_s, u"파일명"_s, u"파일크기"_s, u"폴더"_s, u"UID"_s});
    // As for the upload grid: four visible columns sized in twips, and the remaining columns
    // hidden.
    const int fileWidths[] = {900, 1800, 1800, 1000};
    for (int c = 0; c < FileColumns; ++c) {
        if (c < 4)
            m_files->setColumnWidth(c, twips(this, fileWidths[c]));
        else
            m_files->setColumnHidden(c, true);
    }

    auto *grids = new QSplitter(Qt::Vertical, this);
    auto *upperPane = new QWidget(grids);
    upperPane->setLayout(upper);
    upper->setContentsMargins(0, 0, 0, 0);
    grids->addWidget(upperPane);
    grids->addWidget(m_files);

    // the folder and the command
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(u"folderField"_s);
    m_folder->setReadOnly(true);
    m_folderButton = new QPushButton(u"..."_s, this);
    m_folderButton->setObjectName(u"folderButton"_s);
    m_folderButton->setAccessibleName(u"저장 폴더 설정"_s);
    m_folderButton->setToolTip(u"저장 폴더 설정"_s);
    m_downloadButton = new QPushButton(u"다운로드"_s, this);
    m_downloadButton->setObjectName(u"downloadButton"_s);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(captionFor(m_folder, u"저장폴더:"_s, this));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_folderButton);
    folderRow->addWidget(m_downloadButton);

    // the bottom bar: the whole run
    m_runBar = new QProgressBar(this);
    m_runBar->setObjectName(u"runProgress"_s);
    m_runBar->setAccessibleName(u"전체 진행"_s);
    m_runBar->setRange(0, 100);
    m_runBar->setValue(0);
    m_status = new QLabel(this);
    m_status->setObjectName(u"statusText"_s);
    m_speed = new QLabel(this);
    m_speed->setObjectName(u"speedText"_s);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_runBar, 1);
    bottom->addWidget(m_status, 2);
    bottom->addWidget(m_speed);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(grids, 1);
    layout->addLayout(folderRow);
    layout->addLayout(bottom);

    setTabOrder(m_from, m_to);
    setTabOrder(m_to, pending);
    setTabOrder(all, m_uploads);
    setTabOrder(m_uploads, m_memo);
    setTabOrder(m_memo, m_files);
    setTabOrder(m_files, m_folder);
    setTabOrder(m_folder, m_folderButton);
    setTabOrder(m_folderButton, m_downloadButton);

    connect(m_from, &QDateEdit::dateChanged, this, [this] { list(); });   // the end date alone does not list
    connect(m_options, &QButtonGroup::buttonClicked, this, [this] { list(); });
    // The signal fires on any move of the current cell. Only a change of row reloads the files, so
    // moving across the columns of one row does not query again.
    connect(m_uploads, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous)
            showUpload(row);
    });
    connect(m_folderButton, &QPushButton::clicked, this, &LabDownloadView::chooseFolder);
    connect(m_downloadButton, &QPushButton::clicked, this, &LabDownloadView::download);

    // the run
    connect(m_run, &LabDownloadRun::uploadStarted, this, [this](int u) {
        // m_runRows maps the run's upload index to the grid row it came from; -1 guards against an
        // index the map does not have.
        const int row = m_runRows.value(u, -1);
        if (row < 0)
            return;
        m_shownUpload = u;
        {
            // The blocker keeps this programmatic move from calling showUpload while the grid
            // follows the upload being fetched.
            const QSignalBlocker quiet(m_uploads);
            m_uploads->setCurrentCell(row, OrderColumn);
        }
        m_memo->setPlainText(DbGateway::decodeText(m_selected[u].upload.memo));
        // The files come from m_selected, the lists loaded when the download started, not from a
        // fresh query.
        fillFiles(m_selected[u].upload, m_selected[u].files);
        m_uploadBar = placeBar(m_uploads, row, StateColumn);
        m_uploadBarRow = row;
    });
    connect(m_run, &LabDownloadRun::fileStarted, this, [this](int u, int f, const QString &status) {
        m_status->setText(status);
        // A file bar is placed only for the upload whose files are shown. Because uploadStarted
        // runs first for each upload, that is normally the upload being fetched.
        if (u == m_shownUpload) {
            m_fileBar = placeBar(m_files, f, FileStateColumn);
            m_fileBarRow = f;
        }
    });
    connect(m_run, &LabDownloadRun::progress, this, [this](const DownloadProgress &p) {
        // Either bar may be null, for example after it was removed at a file's end or when the
        // rows were rebuilt, so each is checked.
        if (m_fileBar)
            m_fileBar->setValue(p.filePercent);
        if (m_uploadBar)
            m_uploadBar->setValue(p.groupPercent);
        m_runBar->setValue(p.runPercent);
        m_speed->setText(QString::number(p.kilobytesPerSecond) + u" KB/s"_s);
    });
    const auto fileEnded = [this](int u, int f, const QString &state, const QString &why) {
        // Ends of files that belong to another upload, or rows beyond the file grid, leave the
        // grid untouched.
        if (u != m_shownUpload || f >= m_files->rowCount())
            return;
        removeBar(m_files, m_fileBar, m_fileBarRow, FileStateColumn);
        QTableWidgetItem *item = m_files->item(f, FileStateColumn);
        item->setText(state);
        item->setToolTip(why);
        m_files->scrollToItem(item);
    };
    connect(m_run, &LabDownloadRun::fileFetched, this, [this, fileEnded](int u, int f, const QString &path) {
        fileEnded(u, f, LabDownloads::stateText(true), QString());
        // Each fetched file is offered to the picture box; a file that yields no image leaves the
        // previous picture (see showPicture).
        showPicture(path);
    });
    connect(m_run, &LabDownloadRun::fileFailed, this,
            [fileEnded](int u, int f, const QString &why) { fileEnded(u, f, u"실패"_s, why); });
    connect(m_run, &LabDownloadRun::uploadFinished, this, [this](int u, bool complete) {
        const int row = m_runRows.value(u, -1);
        if (row < 0)
            return;
        removeBar(m_uploads, m_uploadBar, m_uploadBarRow, StateColumn);
        QTableWidgetItem *item = m_uploads->item(row, StateColumn);
        // The upload row shows the received text only when the whole upload completed and was
        // recorded; otherwise it shows "실패".
        item->setText(complete ? LabDownloads::stateText(true) : u"실패"_s);
        m_uploads->scrollToItem(item);
    });
    connect(m_run, &LabDownloadRun::finished, this, &LabDownloadView::finishRun);

    // open
    UserContext &user = m_context.user;
    // When no download folder is set, the default is stored both in the user settings and in the
    // user context before the notice is shown, so later opens of the view find it set.
    if (user.downFolder.isEmpty()) {
        m_context.userSettings.setValue(QString::fromUtf16(UserSettingKey::Folder),
                                        QString::fromUtf16(UserSettingKey::DownFolder), kDefaultFolder);
        user.downFolder = kDefaultFolder;
        m_context.prompter.information(QString(), u"다운로드 폴더가 설정되지 않았습니다."_s);
    }
    m_folder->setText(user.downFolder);
    list();
}

LabDownloadView::~LabDownloadView()
{
    // the transfer ends before the widgets its signals update
    delete m_run;
    // With m_run null, isDownloading returns false for anything called during the rest of
    // destruction.
    m_run = nullptr;
}

bool LabDownloadView::isDownloading() const
{
    return m_run && m_run->isRunning();
}

LabDownloads::Option LabDownloadView::option() const
{
    // checkedId is -1 when no button is checked; std::max turns that into 0, the Option whose
    // value is 0.
    return LabDownloads::Option(std::max(0, m_options->checkedId()));
}

void LabDownloadView::list()
{
    // setRowCount(0) removes the cell widgets along with the rows, so the bar pointer is dropped
    // first to avoid keeping it.
    m_uploadBar = nullptr;   // goes with the rows
    m_uploadBarRow = -1;
    m_uploads->setRowCount(0);
    m_uploadList.clear();
    std::optional<QList<LabDownloads::Upload>> rows;
    // The override cursor is restored on both paths before any error box, so the box is not shown
    // under a wait cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        rows = LabDownloads::uploads(m_context.db, m_context.user, m_from->date().toString(u"yyyy-MM-dd"_s),
                                     m_to->date().toString(u"yyyy-MM-dd"_s), option());
    } catch (const DbError &error) {
        QGuiApplication::restoreOverrideCursor();
        m_context.db.reportError(error);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    // When uploads returns nothing, the grid stays empty and no message is shown here.
    if (!rows)
        return;
    m_uploadList = *rows;
    // The blocker lasts to the end of the method, so filling rows and the final setCurrentCell(-1,
    // -1) never reach showUpload, and the file grid keeps what it showed.
    const QSignalBlocker quiet(m_uploads);
    m_uploads->setRowCount(int(m_uploadList.size()));
    for (int r = 0; r < m_uploadList.size(); ++r) {
        const LabDownloads::Upload &u = m_uploadList[r];
        auto *choice = cell(QString(), Qt::AlignCenter);
        if (u.done) {
            // a received upload shows the done picture and cannot be chosen
            choice->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
            choice->setToolTip(LabDownloads::stateText(true));
        } else {
            choice->setFlags(choice->flags() | Qt::ItemIsUserCheckable);
            choice->setCheckState(Qt::Unchecked);
        }
        m_uploads->setItem(r, ChoiceColumn, choice);
        m_uploads->setItem(r, StateColumn, cell(LabDownloads::stateText(u.done)));
        m_uploads->setItem(r, OrderColumn, cell(u.orderNumber, Qt::AlignCenter));
        m_uploads->setItem(r, CountColumn, cell(QString::number(u.fileCount), Qt::AlignRight));
        m_uploads->setItem(r, SizeColumn, cell(LabDownloads::megabytesText(u.bytes, 1), Qt::AlignRight));
        m_uploads->setItem(r, ByteColumn, cell(QString::number(u.bytes)));
        m_uploads->setItem(r, UidColumn, cell(u.uploadNo));
        m_uploads->setItem(r, SeqColumn, cell(u.sequence));
        m_uploads->setItem(r, DocColumn, cell(u.memo));
        m_uploads->setItem(r, DateColumn, cell(u.uploadDate));
        m_uploads->setItem(r, UploadNoColumn, cell(u.uploadNo));
    }
    m_uploads->setCurrentCell(-1, -1);
}

void LabDownloadView::showUpload(int row)
{
    // During a run the file grid belongs to the run's upload, so a row selection does not replace
    // it.
    if (isDownloading() || row < 0 || row >= m_uploadList.size())
        return;
    const LabDownloads::Upload &u = m_uploadList[row];
    m_memo->setPlainText(DbGateway::decodeText(u.memo));
    // A received upload disables the download button while it is the selected row.
    m_downloadButton->setEnabled(!u.done);
    std::optional<QList<LabDownloads::File>> files;
    try {
        files = LabDownloads::files(m_context.db, u.uploadNo);
    } catch (const DbError &error) {
        m_context.db.reportError(error);
        return;
    }
    // An empty or missing file list leaves the previous files shown.
    if (files && !files->isEmpty())
        fillFiles(u, *files);
}

void LabDownloadView::fillFiles(const LabDownloads::Upload &upload, const QList<LabDownloads::File> &files)
{
    // The bar is hidden before its row goes so it does not stay visible until the grid deletes it.
    if (m_fileBar)
        m_fileBar->hide();   // goes with its row
    m_fileBar = nullptr;
    m_fileBarRow = -1;
    // Setting the count to 0 first drops every old item and cell widget before the new rows are
    // made.
    m_files->setRowCount(0);
    m_files->setRowCount(int(files.size()));
    for (int r = 0; r < files.size(); ++r) {
        const LabDownloads::File &f = files[r];
        m_files->setItem(r, FileOrderColumn, cell(upload.orderNumber, Qt::AlignCenter));
        m_files->setItem(r, FileStateColumn, cell(LabDownloads::stateText(upload.done)));
        m_files->setItem(r, FileNameColumn, cell(f.name));
        m_files->setItem(r, FileSizeColumn, cell(LabDownloads::megabytesText(f.bytes, 2), Qt::AlignRight));
        m_files->setItem(r, FolderColumn, cell(f.folder));
        m_files->setItem(r, FileUidColumn, cell(QString::number(f.uid)));
    }
}

void LabDownloadView::chooseFolder()
{
    pickFolder(this, u"저장 폴더 설정"_s, m_folder, m_folder->text());
}

void LabDownloadView::download()
{
    if (isDownloading())
        return;
    QList<int> rows;
    qint64 bytes = 0;
    for (int r = 0; r < m_uploadList.size(); ++r) {
        const QTableWidgetItem *choice = m_uploads->item(r, ChoiceColumn);
        // Only rows that are not done and are checked count. bytes sums their sizes.
        if (!m_uploadList[r].done && choice && choice->checkState() == Qt::Checked) {
            rows.append(r);
            bytes += m_uploadList[r].bytes;
        }
    }
    // The choice is judged by total bytes, so checked uploads whose sizes are all 0 count as no
    // selection.
    if (bytes == 0) {
        m_context.prompter.warning(QString(), u"다운로드할 데이터가 선택되지 않았습니다."_s);
        return;
    }
    if (m_account.password.isEmpty()) {
        m_context.prompter.error(QString(), FtpAccount::missingPasswordMessage());
        return;
    }
    QList<LabDownloads::Selected> selected;
    // All file lists are loaded before any member changes. A failure or a missing list returns
    // with the view as it was and no run started.
    for (int r : std::as_const(rows)) {
        std::optional<QList<LabDownloads::File>> files;
        try {
            files = LabDownloads::files(m_context.db, m_uploadList[r].uploadNo);
        } catch (const DbError &error) {
            m_context.db.reportError(error);
            return;
        }
        if (!files)
            return;
        selected.append({m_uploadList[r], *files});
    }
    // The run numbers uploads by their position in `selected`. For example, checking rows 2 and 5
    // makes run upload 1 map to grid row 5 through m_runRows.
    m_selected = selected;
    m_runRows = rows;
    m_shownUpload = -1;
    m_status->clear();
    m_speed->clear();
    m_runBar->setValue(0);
    setRunning(true);
    // The fourth member, the block observer, is left empty.
    m_run->start({m_account, m_folder->text(), selected, {}});
}

void LabDownloadView::setRunning(bool running)
{
    // The grids and the memo stay enabled during a run; showUpload ignores row changes on its own
    // while downloading.
    for (QWidget *w : std::initializer_list<QWidget *>{m_from, m_to, m_folderButton, m_downloadButton})
        w->setEnabled(!running);
    for (QAbstractButton *b : m_options->buttons())
        b->setEnabled(!running);
}

void LabDownloadView::finishRun(const LabDownloadRun::Result &result)
{
    // Both bars are removed first, even when the window is closing, so none is left over a state
    // cell.
    removeBar(m_files, m_fileBar, m_fileBarRow, FileStateColumn);
    removeBar(m_uploads, m_uploadBar, m_uploadBarRow, StateColumn);
    setRunning(false);
    m_shownUpload = -1;
    // While closing, no message is shown and the list is not reloaded.
    if (m_closing)
        return;
    m_runBar->setValue(0);
    if (result.end == DownloadRun::End::Cancelled) {
        // stopped because the lab could not be told (the box has been shown): show what it knows
        if (result.databaseFailed)
            list();
        return;
    }
    Prompter &prompter = m_context.prompter;
    switch (result.end) {
    // A failed connection shows only its message and does not list again, so the grid keeps its
    // rows and check marks.
    case DownloadRun::End::ConnectionFailed:
        m_status->clear();
        prompter.message(QString(), u"Connection Error!!!"_s);
        return;
    case DownloadRun::End::FolderMissing:
        m_status->setText(u"경로 에러!!!"_s);
        prompter.message(QString(), u"경로 에러!!!"_s);
        break;
    default:
        m_status->setText(result.notArrived.isEmpty() ? u"다운로드 완료."_s
                                                      : u"다운로드하지 못한 파일이 있습니다."_s);
        break;
    }
    // Files that did not arrive are listed in a warning after a missing folder and after a normal
    // end. The grid is then reloaded, so the uploads just received show their new state.
    if (!result.notArrived.isEmpty())
        prompter.warning(QString(), DownloadRun::notArrivedMessage(result.notArrived));
    list();
}

// Each bar is a new widget that the grid cell takes. Its background follows the grid's alternating
// rows, gray on odd rows and white on even ones, so the cell matches its row.
QProgressBar *LabDownloadView::placeBar(QTableWidget *grid, int row, int column)
{
    auto *bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFormat(u"전송중 %p%"_s);
    bar->setAlignment(Qt::AlignCenter);
    bar->setAccessibleName(u"전송중"_s);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, row % 2 ? kEvenRow : QColor(Qt::white));
    bar->setPalette(palette);
    grid->setCellWidget(row, column, bar);
    return bar;
}

void LabDownloadView::removeBar(QTableWidget *grid, QProgressBar *&bar, int row, int column)
{
    // The cell is checked to still hold this bar, so a bar whose row has already been rebuilt is
    // not touched again.
    if (bar && row >= 0 && grid->cellWidget(row, column) == bar) {
        bar->hide();   // the grid deletes it later
        grid->removeCellWidget(row, column);
    }
    // The caller's pointer is cleared through the reference in every case, so the member never
    // keeps a removed bar.
    bar = nullptr;
}

void LabDownloadView::showPicture(const QString &path)
{
    // The image is scaled to the picture box's fixed 240×180 size. A null image leaves the
    // previous picture in place.
    ScaledImageLoader::load(this, path, m_picture->size(), [this](const QImage &image) {
        if (!image.isNull())
            m_picture->setPixmap(QPixmap::fromImage(image));
    });
}

void LabDownloadView::closeEvent(QCloseEvent *event)
{
    if (isDownloading()) {
        if (!m_context.prompter.warningYesNo(QString(), u"이미지를 다운로드 중 입니다. 종료 하시겠습니까?"_s)) {
            event->ignore();
            return;
        }
        // stop now, and let the lab hear of every file that arrived before the window goes
        m_closing = true;
        const LongWaitCursor waitCursor;
        // The local loop waits for the run's finished signal. It is connected before abort so that
        // a finish during abort is not missed, and it runs only if the run is still going after
        // abort.
        QEventLoop loop;
        connect(m_run, &LabDownloadRun::finished, &loop, &QEventLoop::quit);
        m_run->abort();
        if (m_run->isRunning())
            loop.exec();
    }
    // The close goes ahead after the wait, or at once when no run was going on.
    event->accept();
}

bool LabDownloadView::event(QEvent *event)
{
    // the view fills the main window whenever it is brought forward
    if (event->type() == QEvent::WindowActivate)
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !frame->isMaximized())
            frame->showMaximized();
    return QWidget::event(event);
}
