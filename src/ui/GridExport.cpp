/*
 * Exports an item view's whole model to a file the user names. Rows are first checked through
 * SpreadsheetExport and the prompter, and then a save dialog asks for the file, proposing .xlsx.
 * The table is built from the model and written, and each early stop returns its own
 * GridExportOutcome.
 */
#include "ui/GridExport.h"

#include "core/Prompter.h"
#include "core/SpreadsheetExport.h"

#include <QAbstractItemView>
#include <QFileDialog>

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
    // Switching the filter changes the suffix appended to a bare name: "report" saved under the
    // text filter becomes "report.txt".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == TextFilter ? u"txt"_s : u"xlsx"_s);
    });
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string when no file is selected.
    return dialog.selectedFiles().value(0);
}

} // namespace

GridExportOutcome exportGridToSpreadsheet(QAbstractItemView *grid, const QString &fileNamePrefix,
                                          const QString &sheetName, Prompter &prompter, QString *error,
                                          const QDateTime &now)
{
    const QAbstractItemModel *model = grid ? grid->model() : nullptr;
    // A null grid or a grid without a model counts as zero rows for hasRowsToExport.
    if (!SpreadsheetExport::hasRowsToExport(model ? model->rowCount() : 0, prompter))
        return GridExportOutcome::NoRows;

    // The chosen name passes through SpreadsheetExport::savePath; an empty result, as after a
    // cancelled dialog, ends the export as Cancelled.
    const QString path = SpreadsheetExport::savePath(
        chooseFile(grid->window(), SpreadsheetExport::proposedFileName(fileNamePrefix, now)));
    if (path.isEmpty())
        return GridExportOutcome::Cancelled;

    // On failure the reason is left in *error and nothing is shown to the user here.
    if (!SpreadsheetExport::write(path, SpreadsheetExport::tableFromModel(*model), sheetName, error))
        return GridExportOutcome::Failed;
    prompter.information(QString(), QString::fromUtf16(SpreadsheetExport::SavedMessage));
    return GridExportOutcome::Saved;
}
