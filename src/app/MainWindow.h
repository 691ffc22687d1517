#pragma once

#include <QMainWindow>

struct AppContext;

// The program's frame. For now: the start checks, the login and the caption.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(AppContext &context, const QString &commandLine, QWidget *parent = nullptr);

    // The load sequence; false when the program is to end (no launcher credentials, no
    // database, or the user gave up the login).
    bool load();
    bool closeMe() const { return m_closeMe; }

private:
    bool logIn();
    void updateCaption();

    AppContext &m_context;
    QString m_commandLine;
    bool m_closeMe = false;
};
