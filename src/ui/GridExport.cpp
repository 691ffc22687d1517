#include "ui/GridExport.h"

#include "core/SpreadsheetExport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

const QString WorkbookFilter = u"엑셀 파일(*.xlsx)"_s;
const QString TextFilter = u"Text 파일(*.txt)"_s;

QString chooseFile(QWidget *parent, const QString &proposedName)
{
    QFileDialog dialog(parent, u"파일 저장열기"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({WorkbookFilter, TextFilter});
    dialog.selectNameFilter(WorkbookFilter);
    dialog.setDefaultSuffix(u"xlsx"_s);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == TextFilter ? u"txt"_s : u"xlsx"_s);
    });
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0).trimmed();
}

} // namespace

GridExportOutcome exportGridToSpreadsheet(QAbstractItemView *grid, const QString &fileNamePrefix,
                                          const QString &sheetName, QString *error)
{
    const QAbstractItemModel *model = grid ? grid->model() : nullptr;
    QWidget *parent = grid ? grid->window() : nullptr;
    const QString title = QApplication::applicationDisplayName();
    if (!model || model->rowCount() == 0) {
        QMessageBox::information(parent, title, u"조회된 자료가 없습니다."_s);
        return GridExportOutcome::NoRows;
    }

    const QString proposed =
        fileNamePrefix + u'_' + QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmm"_s);
    const QString path = chooseFile(parent, proposed);
    if (path.isEmpty() || path.endsWith(u'/'))
        return GridExportOutcome::Cancelled;

    if (!SpreadsheetExport::write(path, SpreadsheetExport::tableFromModel(*model), sheetName, error))
        return GridExportOutcome::Failed;
    QMessageBox::information(parent, title, u"저장되었습니다."_s);
    return GridExportOutcome::Saved;
}
