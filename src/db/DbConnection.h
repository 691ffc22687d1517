#pragma once

#include <QString>
#include <chrono>
#include <memory>

struct ConnectionState;

// One ODBC connection. open() with an empty string reuses the string given before.
// Closing frees every statement still open on it and rolls back an unfinished transaction.
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    bool isOpen() const;
    // Throws DbError; a failure of the driver to connect has number DbErrorNumber::ConnectionFailed.
    void open(const QString &connectionString);
    void close();

    // Transactions are the caller's: autocommit is off from begin until commit or rollback.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

    // Closed connections are kept a while for the next opening with the same string; this ends
    // the kept ones now (the program's end).
    static void closeIdle();
    // Ends the kept ones that have waited longer than they may (the program calls it now and then).
    static void closeExpired();
    // How long a closed connection is kept (a minute; zero keeps none).
    static void setKeepIdleFor(std::chrono::milliseconds limit);

private:
    friend class DbGateway;
    std::shared_ptr<ConnectionState> d;
};
