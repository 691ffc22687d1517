#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
struct AppContext;

// "환경설정": the report printer, the download folder and the FTP passive-mode choice.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsDialog(AppContext &context, QWidget *parent = nullptr);

    int exec() override;

private:
    void load();
    void store();

    AppContext &m_context;
    QComboBox *m_printer = nullptr;
    QLineEdit *m_folder = nullptr;
    QCheckBox *m_passive = nullptr;
    bool m_loaded = false;
};
