#pragma once

class QDialog;
class QHBoxLayout;
class QString;
class QWidget;

// Placement and state helpers for windows and input controls.

// Mode 1 centres the window over the main window (`mainWindow`, or when null the window's
// parent window or else the application's main window); any other mode, or no main window,
// centres it on its screen.
void centreWindow(QWidget *window, int mode, const QWidget *mainWindow = nullptr);

// Keeps the window above all other windows, or releases it, without moving, resizing or
// activating it.
void setTopMost(QWidget *window, bool topMost);

// Enables or disables the control. Text-like controls also take the window background when
// enabled and the button face when disabled; date fields, option buttons and check boxes only
// change their state.
void setControlEnabled(QWidget *control, bool enabled);

// A row holding at its right the dialog's default button, `okButton` captioned `text`, which
// accepts the dialog.
QHBoxLayout *acceptButtonRow(QDialog *dialog, const QString &text);
