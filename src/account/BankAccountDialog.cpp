/*
 * Shows the lab's two transfer accounts as a 2×3 grid of selectable labels. The constructor only
 * builds the empty grid. exec() reloads the accounts each time the dialog opens, fills the labels
 * from BankAccounts::shownLines, then resizes and centres before running modally.
 */
#include "account/BankAccountDialog.h"

#include "core/AppContext.h"
#include "account/BankAccounts.h"
#include "ui/WindowHelpers.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BankAccountDialog::BankAccountDialog(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(u"BankAccountDialog"_s);
    setWindowTitle(u"MyApp 정보"_s);
    setModal(true);

    auto *heading = new QLabel(u"입금하실 계좌 정보 입니다."_s, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    auto *grid = new QGridLayout;
    const char16_t *parts[3] = {u"bankName", u"account", u"depositor"};
    for (int line = 0; line < 2; ++line) {
        for (int part = 0; part < 3; ++part) {
            auto *label = new QLabel(this);
            // Names run "bankName1", "account1", "depositor1" for the first line and end in 2 for
            // the second.
            label->setObjectName(QString::fromUtf16(parts[part]) + QString::number(line + 1));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(label, line, part);
            m_lines[line][part] = label;
        }
    }
    grid->setHorizontalSpacing(16);

    QHBoxLayout *buttons = acceptButtonRow(this, u"확인"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

int BankAccountDialog::exec()
{
    // After a failed load every label is set to an empty string; with no company row only the
    // first label gets the "no account" message.
    const BankAccounts::Lines lines = BankAccounts::shownLines(BankAccounts::load(m_context.db));
    for (size_t line = 0; line < 2; ++line)
        for (size_t part = 0; part < 3; ++part)
            m_lines[line][part]->setText(lines[line][part]);
    adjustSize();
    centreWindow(this, 1);
    return QDialog::exec();
}
