/*
 * Sets up the application object before the first window: its name and version from the program's
 * constants, Qt's Korean texts and the focus colours of dialogs. loadQtTranslations can be called
 * on its own, and apply calls it and ignores the result, so the application starts even when the
 * translations are missing.
 */
#include "ui/ApplicationSetup.h"

#include "core/AppVersion.h"
#include "core/UserSettings.h"
#include "ui/FocusColours.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ApplicationSetup {

bool loadQtTranslations(QCoreApplication &app)
{
    // An earlier call's translator is found by its object name, so repeated calls install it only
    // once and still return true.
    if (app.findChild<QTranslator *>(QStringLiteral("qtbaseKorean")))
        return true;
    auto *translator = new QTranslator(&app);
    translator->setObjectName(QStringLiteral("qtbaseKorean"));
    // the whole program speaks Korean, whatever the system's language
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is a child of app, so it is deleted here instead of
        // lingering unused.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void apply(QApplication &app)
{
    QCoreApplication::setApplicationName(QString::fromUtf16(UserSettings::ApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromUtf16(AppVersion::Text));
    loadQtTranslations(app);
    FocusColours::installForDialogs(&app);
}

} // namespace ApplicationSetup
