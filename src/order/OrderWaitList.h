#pragma once

#include "order/WaitingOrder.h"

#include <QObject>

// The wait list: the orders queued and not yet sent, their option lines and the one list of
// their file entries. Queueing appends at the bottom; removal takes a row out and renumbers
// the file entries of the rows below it, so that a file entry's position is always its
// order's row number. Every change is announced (before and after) for the grid and for the
// copy kept on disk.
class OrderWaitList : public QObject
{
    Q_OBJECT
public:
    explicit OrderWaitList(QObject *parent = nullptr);

    int count() const { return int(m_orders.size()); }
    bool isEmpty() const { return m_orders.isEmpty(); }
    // index counts from 0; the order's position (row number) is index + 1.
    const WaitingOrder &at(int index) const { return m_orders.at(index); }
    const QList<WaitingOrder> &orders() const { return m_orders; }
    const QList<FileEntry> &fileEntries() const { return m_files; }
    // The file entries of the order at `position` (from 1), in queued order.
    QList<FileEntry> filesOf(int position) const;

    // Appends an order; its files get the order's position. Returns the new index.
    int append(const WaitingOrder &order, QList<FileEntry> files);
    // removeWaitingOrder: the row, its option lines and its file entries go; later positions
    // move up by one. Out-of-range indexes change nothing.
    void removeWaitingOrder(int index);
    void clear();
    // Replaces the whole list (a restored copy). File positions must lie within the orders.
    void restore(const QList<WaitingOrder> &orders, const QList<FileEntry> &files);
    // Sets the staleness marks of fileEntries(), one per entry, in that order.
    void setStaleMarks(const QList<bool> &marks);

    // "주문합계:": the sum of "금액" over every row, separators removed.
    qint64 totalAmount() const;
    // The largest "세트" number in the list, 0 for none.
    int largestSetNumber() const;
    // Orders with a file that is gone or changed since it was queued.
    int staleFileCount(int position) const;
    bool hasStaleFiles() const;

signals:
    void aboutToAppend(int index);
    void appended(int index);
    void aboutToRemove(int index);
    void removed(int index);
    void aboutToReset();
    void reset();
    // Only staleness marks changed; rows stay where they are.
    void filesMarked();
    // After any of the changes above.
    void changed();

private:
    QList<WaitingOrder> m_orders;
    QList<FileEntry> m_files;
};
