#pragma once

class QApplication;
class QCoreApplication;

// What the program sets on its application object before the first window: its names, Qt's own
// texts in Korean and the input-field convention of the dialogs. Tests of windows set up their
// application the same way.
namespace ApplicationSetup {

// Loads Qt's Korean translations (buttons of message boxes, file and print dialogs); false when
// they are not installed (Debian: qt6-translations-l10n), and Qt's English texts stay.
bool loadQtTranslations(QCoreApplication &app);

void apply(QApplication &app);

} // namespace ApplicationSetup
