#pragma once

#include "order/PhotoIntake.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "사진 파일 검색 중....": the small modal window of a photo search. 100 ms after it opens it
// starts the intake run; the label follows the folder being scanned; "취소" (or the close
// picture, or Esc) stops the run, which ends within one folder entry. The window closes when
// the run has finished.
class FileSearchDialog : public QDialog
{
    Q_OBJECT
public:
    FileSearchDialog(PhotoIntake::IntakeRun &run, PhotoIntake::IntakeRequest request, QWidget *parent = nullptr);

    const PhotoIntake::IntakeResult &result() const { return m_result; }
    bool cancelled() const { return m_cancelled; }

    // Opens the window modally and returns the count found (-1 when cancelled); the collected
    // records are in `result`.
    static int search(PhotoIntake::IntakeRun &run, PhotoIntake::IntakeRequest request, QWidget *parent,
                      PhotoIntake::IntakeResult &result);

protected:
    void reject() override;

private:
    void cancel();

    PhotoIntake::IntakeRun &m_run;
    PhotoIntake::IntakeRequest m_request;
    PhotoIntake::IntakeResult m_result;
    QLabel *m_label;
    QPushButton *m_cancel;
    bool m_cancelled = false;
    bool m_finished = false;
};
