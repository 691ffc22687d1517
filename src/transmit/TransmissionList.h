#pragma once

#include <QList>
#include <QString>

// One line of the transmission file list: a file of an order being sent and what became of it.
struct TransmissionRow
{
    enum class State { Waiting, Making, Sending, Sent, Failed };

    QString orderLabel;     // "주문번호": "tmp_003" until the order has its number
    int orderInRun = 0;     // 1 for the run's first order
    int fileIndex = 0;      // "aFileIndex": the file's place among its order's files, from 0
    QString fileName;       // "파일명": the local file name
    qint64 bytes = 0;
    State state = State::Waiting;
    int percent = 0;        // of the transfer under way
    QString reason;         // why the file could not be sent

    // "전송대기", "생성중", "전송중", "전송완료", "전송실패"
    static QString stateText(State state);
};

// The rows of a run in send order; the rows of one order are contiguous.
struct TransmissionList
{
    QList<TransmissionRow> rows;

    // The row of an order's file; -1 when there is none.
    int rowOf(int orderInRun, int fileIndex) const
    {
        for (int r = 0; r < rows.size(); ++r) {
            if (rows[r].orderInRun == orderInRun && rows[r].fileIndex == fileIndex)
                return r;
        }
        return -1;
    }
};

// How far a run has come, for the speed and the time left.
struct TransmissionProgress
{
    qint64 bytesDone = 0;       // of every file of the run, those found complete included
    qint64 bytesTotal = 0;
    double bytesPerSecond = 0;  // over the last seconds of sending; 0 before there is a measure
    qint64 secondsLeft = -1;    // -1 while unknown

    // "12.3MB/s", "850KB/s"
    static QString speedText(double bytesPerSecond);
    // "1:05:09", "03:12"
    static QString timeText(qint64 seconds);
};
