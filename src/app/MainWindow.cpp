#include "app/MainWindow.h"

#include "app/AppContext.h"
#include "app/AppSettings.h"
#include "app/AppVersion.h"
#include "app/CommandLine.h"
#include "app/LoginDialog.h"
#include "app/Prompter.h"
#include "app/Startup.h"
#include "app/UserContext.h"
#include "db/DbGateway.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

MainWindow::MainWindow(AppContext &context, const QString &commandLine, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_commandLine(commandLine)
{
    setObjectName(u"MainWindow"_s);
    resize(900, 660);
}

bool MainWindow::load()
{
    if (m_commandLine.isEmpty()) {
        m_context.prompter.information(QString(), QString::fromUtf16(Startup::StandaloneMessage));
        return false;
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();

    DbGateway &db = m_context.db;
    if (!db.openMainConnection())
        return false;
    db.closeConnection();

    if (!logIn())
        return false;
    updateCaption();
    m_context.settings.computeTempFolder();
    return true;
}

bool MainWindow::logIn()
{
    const CommandLineCredentials credentials = CommandLineCredentials::parse(m_commandLine);
    LoginDialog dialog(m_context, this);
    dialog.setFromAdmin(credentials.user, credentials.password);
    dialog.exec();
    m_closeMe = dialog.closeMe();
    return !m_closeMe;
}

void MainWindow::updateCaption()
{
    setWindowTitle(Startup::mainCaption(m_context.user.customerName, m_context.user.LabCompany,
                                        QString::fromUtf16(AppVersion::Text)));
}
