#pragma once

#include "transmit/cDirList.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// The client's FTP connection to the lab's file server, on libcurl: directory commands, block
// transfers with a progress signal and the stop flag read between blocks, a verified upload,
// listings, and one readable text for the last failure. One connection (one libcurl handle) serves
// every command until OpenConnection or CloseConnection; libcurl reopens it by itself when the
// server dropped it between commands.
//
// Names and paths cross the wire in code page 949, converted here and nowhere else. Paths use
// "/"; relative ones are taken from the working directory, which this object keeps (every
// command names its absolute path, so a reopened connection does not lose it).
//
// Blocking and GUI-free: use it from one thread at a time (a worker thread in the program).
// No operation throws; failures return false (or 0, or nothing) and set GetLastErrorMessage(),
// "<operation> error code: <N> Message: <text>", where the text is the server's last reply when
// the server refused, else the library's description (N is libcurl's code, 0 for our own checks).
class cFTP : public QObject
{
    Q_OBJECT

public:
    // Transfers move data in blocks of this many bytes (not 32768).
    static constexpr qint64 BlockSize = 32767;

    // `stopFlag` is the run's shared stop flag: read between blocks, and set here when the
    // remote file of an upload cannot be opened. It must outlive this object.
    explicit cFTP(std::atomic<bool> &stopFlag, QObject *parent = nullptr);
    ~cFTP() override;

    // Used by the next OpenConnection; active until set.
    void SetModePassive();
    void SetModeActive();
    // Transfer type of later transfers; ASCII until set. Size queries always count bytes.
    void SetTransferBinary();
    void SetTransferASCII();

    // Closes any open connection, then connects and logs in. The working directory becomes the
    // account's login directory.
    bool OpenConnection(const QString &sServer, const QString &sPort, const QString &sUser, const QString &sPassword);
    // Always succeeds.
    bool CloseConnection();

    bool SetFTPDirectory(const QString &sDir);
    // The working directory; empty without a connection.
    QString GetFTPDirectory();
    bool CreateFTPDirectory(const QString &sDirectory);
    bool RemoveFTPDirectory(const QString &sDirectory);
    // Creates and enters each level of sDir ("/" or "\" separated) from the working directory;
    // a level that exists is only entered. Failures of single levels are ignored.
    void CreateMultDirectory(const QString &sDir);
    // Enters sDir level by level from the root; false at the first level that cannot be entered,
    // the working directory staying at the deepest level reached.
    bool setMultDirectory(const QString &sDir);
    bool DeleteFTPFile(const QString &sRemote);
    bool RenameFTPFile(const QString &sExisting, const QString &sNewName);

    // The remote file's size in bytes, 0 when it is missing (the error text is left alone).
    // Sizes from 4 GiB up read as 0xFFFFFFFF.
    quint32 GetFTPFileSize(const QString &sFile);

    // Sends sLocal in blocks, raising FileTransferProgress after each full block and once at the
    // end; the stop flag ends it between blocks ("User Cancel", the remote file left partly
    // written). A remote file shorter than the local one (an interrupted upload) is continued from
    // the server's size. Succeeds only when FileByte bytes were sent and, in binary mode, the
    // server holds exactly the local file's size.
    bool FTPUploadFile(const QString &sLocal, const QString &sRemote, bool bProgressbarView, quint32 FileByte);
    // Fetches sRemote in blocks with progress; false without an error text when the remote file
    // is missing or empty. The local file is replaced only when the whole file arrived (in
    // binary mode: exactly the server's size). The stop flag ends it between blocks ("User
    // Cancel"), the local file left as it was.
    bool FTPDownloadFile(const QString &sLocal, const QString &sRemote, bool bProgressbarView);
    // Whole-file transfers without progress or stop flag.
    bool SimpleFTPPutFile(const QString &sLocal, const QString &sRemote);
    bool SimpleFTPGetFile(const QString &sLocal, const QString &sRemote);

    // Lists the working directory (names matching sFilter, "*" and "?" wildcards, any letter
    // case; "*.*" or empty for all) into a new listing that also becomes Directory(). Nothing when
    // the directory has no matching entries (no error text) or on failure.
    std::optional<cDirList> GetDirectoryListing(const QString &sFilter);
    const cDirList &Directory() const;

    QString GetLastErrorMessage() const;
    // Connections made to the server so far (each OpenConnection, and each reopening by libcurl).
    int connectionsOpened() const;

signals:
    // During block transfers: bytes done, bytes in all, and the caller's flag unchanged.
    void FileTransferProgress(double lCurrentBytes, double lTotalBytes, bool bViewProgress);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
