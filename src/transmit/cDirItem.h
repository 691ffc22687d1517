#pragma once

#include <QDateTime>
#include <QString>

// One entry of a remote directory listing, with the attribute flags of the lab's old
// directory entries (set from what the FTP server reports: type and permissions).
struct cDirItem
{
    QString FileName;
    quint32 FileSize = 0;      // bytes; larger files report 0xFFFFFFFF
    QDateTime CreationTime;    // local time; servers give one time, the last write
    QDateTime LastAccessTime;
    QDateTime LastWriteTime;
    bool ReadOnly = false;
    bool Hidden = false;
    bool System = false;
    bool Directory = false;
    bool Archive = false;
    bool Normal = false;       // a plain file with none of the other flags
    bool Temporary = false;
    bool Compressed = false;
    bool Offline = false;
};
