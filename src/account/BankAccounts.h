#pragma once

#include <QString>

#include <optional>

class DbGateway;

// The lab's two bank accounts for transfers.
struct BankAccounts
{
    struct Account
    {
        QString bankName;
        QString account;
        QString depositor;
    };

    bool found = false;  // false: the lab has no company row
    Account first;
    Account second;

    // The first company row. Nothing when the query failed (the standard error box has been shown).
    static std::optional<BankAccounts> load(DbGateway &db);
};
