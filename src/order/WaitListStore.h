#pragma once

#include "order/WaitingOrder.h"

#include <QString>

class OrderWaitList;

// The wait list kept on disk so that a crash or a killed program loses no queued order: one
// JSON file per customer in a per-user data folder, written whole to a temporary file and
// renamed into place at every change.
class WaitListStore
{
public:
    // folder: where the files live (created when missing); customerUid and customerCode name
    // the customer whose list this is.
    WaitListStore(QString folder, qint32 customerUid, QString customerCode);

    QString filePath() const;

    // Writes the list; an empty list removes the file. False (with *error) when the file could
    // not be written; the previous copy is then left as it was.
    bool save(const OrderWaitList &list, QString *error = nullptr) const;

    struct Saved
    {
        QList<WaitingOrder> orders;
        QList<FileEntry> files;
    };
    // The saved list of this customer; false when there is none or it cannot be read (a file
    // of another customer or of an unknown format counts as none).
    bool load(Saved &saved, QString *error = nullptr) const;
    bool exists() const;
    void remove() const;

    // Marks every file entry whose local file is gone or no longer has the queued length;
    // clears the mark of those that are back. Returns the number marked.
    static int checkFiles(OrderWaitList &list);

    static QByteArray toJson(const OrderWaitList &list, qint32 customerUid, const QString &customerCode);
    static bool fromJson(const QByteArray &json, qint32 customerUid, const QString &customerCode, Saved &saved);

private:
    QString m_folder;
    qint32 m_uid;
    QString m_code;
};
