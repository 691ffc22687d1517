// quillaro-client: the lab's ordering program.
#include "app/DatabaseConnectionDialog.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "account/LoginService.h"
#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "core/CommandLine.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"
#include "ui/ApplicationSetup.h"
#include "ui/KeychainSecretStore.h"
#include "ui/LabWaitCursor.h"
#include "ui/WidgetPrompter.h"
#include "order/InspectCommand.h"

#include <QApplication>
#include <QTimer>
#include <QCoreApplication>

#include <clocale>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    // inspection from the command line needs neither a display nor the database
    if (InspectCommand::requested(argc, argv)) {
        QCoreApplication core(argc, argv);
        return InspectCommand::run(QCoreApplication::arguments().mid(2), stdout, stderr);
    }
    // the ODBC driver takes the narrow character set from the locale
    std::setlocale(LC_ALL, "");
    // the embedded browsers share their GL contexts with the application's
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ApplicationSetup::apply(app);

    const QString commandLine = CommandLineCredentials::join(QCoreApplication::arguments().mid(1));
    AppSettings settings = AppSettings::load(QCoreApplication::applicationDirPath());
    UserSettings userSettings;
    UserContext user;
    WidgetPrompter prompter;
    // the lab sessions kept for reuse end with the program, after every connection of its own
    struct IdleSessionsEnd
    {
        ~IdleSessionsEnd() { DbConnection::closeIdle(); }
    } idleSessionsEnd;
    DbGateway db(settings, prompter);
    // a program left idle does not hold lab sessions for longer than they are kept
    QTimer idleSessions;
    QObject::connect(&idleSessions, &QTimer::timeout, &app, [] { DbConnection::closeExpired(); });
    idleSessions.start(15000);
    // a lab across the internet: a click that waits on it for long shows that it waits
    LabWaitCursor waitCursor;
    db.setExchangeRunner([&waitCursor](const std::function<void()> &exchange) { waitCursor.run(exchange); });
    KeychainSecretStore secrets(QString::fromUtf16(UserSettings::ApplicationName));
    // the secret store answers while the database connects, so that the login does not wait on it
    secrets.prefetch(QString::fromUtf16(LoginService::PasswordSecretKey));
    AppContext context{settings, userSettings, user, db, prompter, &secrets};

    std::unique_ptr<MainWindow> mainWindow;
    const auto startMainWindow = [&] {
        mainWindow = std::make_unique<MainWindow>(context, commandLine);
        if (!mainWindow->load()) {
            mainWindow->hide();
            return false;
        }
        // a view to open after the login, by its key: the demo reaches the lab data download
        // ("frmDown") this way, which no menu opens
        if (const QString view = qEnvironmentVariable("QUILLARO_OPEN_VIEW"); !view.isEmpty())
            mainWindow->LoadForm_Select(view);
        return true;
    };

    if (Startup::openConfiguredDatabase(settings, userSettings, db)) {
        if (!startMainWindow())
            return 0;
        return app.exec();
    }

    auto *dialog = new DatabaseConnectionDialog(context);
    QObject::connect(dialog, &DatabaseConnectionDialog::connected, &app, [&] {
        if (!startMainWindow())
            QCoreApplication::quit();
    });
    dialog->show();
    return app.exec();
}
