/*
 * Two-tab settings dialog for the report printer, the download folder and the FTP passive mode.
 * Each exec() fills the widgets from the UserContext through load(), so a reused dialog shows the
 * current values. OK hands the chosen values to LocalSettings::store together with the user
 * settings and the context, then accepts; Close and Esc discard them. m_loaded tells the values
 * load() sets apart from the changes the user makes.
 */
#include "account/SettingsDialog.h"

#include "core/AppContext.h"
#include "core/LocalSettings.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "ui/ViewProperties.h"
#include "ui/FolderPickerDialog.h"
#include "ui/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsDialog::SettingsDialog(AppContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(u"SettingsDialog"_s);
    setWindowTitle(u"환경설정"_s);
    setModal(true);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(u"settingsTabs"_s);
    tabs->setAccessibleName(u"환경설정"_s);

    auto *printerPage = new QWidget(tabs);
    m_printer = new QComboBox(printerPage);
    m_printer->setObjectName(u"printerList"_s);
    m_printer->setMinimumWidth(260);
    auto *printerForm = new QFormLayout(printerPage);
    printerForm->addRow(u"리포트 출력:"_s, m_printer);
    tabs->addTab(printerPage, u"프린터 설정"_s);

    auto *folderPage = new QWidget(tabs);
    m_folder = new QLineEdit(folderPage);
    m_folder->setObjectName(u"downFolderField"_s);
    auto *browse = new QPushButton(u"찾 기"_s, folderPage);
    browse->setObjectName(u"browseButton"_s);
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this,
            [this] { pickFolder(this, u"다운로드 폴더 설정"_s, m_folder, m_context.user.downFolder); });
    m_passive = new QCheckBox(u"Passive Mode"_s, folderPage);
    m_passive->setObjectName(u"passiveBox"_s);
    // The warning follows only the user's own toggles: load() sets the box while m_loaded is
    // false, so filling the dialog raises no message.
    connect(m_passive, &QCheckBox::toggled, this, [this] {
        if (m_loaded)
            m_context.prompter.information(QString(), u"이 옵션이 변경 되면 파일 전송이 안될수 있습니다."_s);
    });
    auto *folderRow = new QHBoxLayout;
    auto *folderCaption = new QLabel(u"다운로드 폴더"_s, folderPage);
    folderCaption->setBuddy(m_folder);
    folderRow->addWidget(folderCaption);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    auto *folderLayout = new QVBoxLayout(folderPage);
    folderLayout->addLayout(folderRow);
    folderLayout->addWidget(new QLabel(u"※ 전송받는 폴더를 지정 하세요."_s, folderPage));
    folderLayout->addWidget(m_passive);
    folderLayout->addStretch();
    tabs->addTab(folderPage, u"TMP 설정"_s);

    auto *ok = new QPushButton(u"확 인[Enter]"_s, this);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    auto *close = new QPushButton(u"종 료[&X]"_s, this);
    close->setObjectName(u"closeButton"_s);
    close->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::store);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    resize(460, 240);
}

int SettingsDialog::exec()
{
    // load runs on every exec, before the dialog shows, so it also reapplies the view properties
    // and centres the dialog again.
    load();
    return QDialog::exec();
}

void SettingsDialog::load()
{
    ViewProperties::apply(this);
    centreWindow(this, 1);
    // Cleared first, so the setChecked below stays silent even though it emits toggled whenever
    // the state changes.
    m_loaded = false;
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    m_printer->clear();
    m_printer->addItems(printers);
    // The remembered printer is looked up by name in the list just read, because the installed
    // printers can differ from those of an earlier run.
    m_printer->setCurrentIndex(LocalSettings::printerIndex(printers, m_context.user.rptPrinter));
    m_folder->setText(m_context.user.downFolder);
    // Any stored value other than 1 shows as unchecked.
    m_passive->setChecked(m_context.user.ftpPassive == 1);
    m_loaded = true;
}

void SettingsDialog::store()
{
    // With no current item (index -1, for example when no printer is installed) an empty name is
    // stored.
    const QString printer = m_printer->currentIndex() < 0 ? QString() : m_printer->currentText();
    LocalSettings::store(m_context.userSettings, m_context.user, printer, m_folder->text(), m_passive->isChecked());
    accept();
}
