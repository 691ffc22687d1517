#pragma once

#include <QString>

#include <array>
#include <optional>

class DbGateway;

// The lab's two bank accounts for transfers.
struct BankAccounts
{
    static constexpr auto NoAccountMessage = u"계좌 정보가 없습니다.";
    // Two lines of bank name, account number and depositor.
    using Lines = std::array<std::array<QString, 3>, 2>;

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

    // What the bank account dialog shows: both accounts; without a company row the first line
    // says "계좌 정보가 없습니다."; after a failed query nothing.
    static Lines shownLines(const std::optional<BankAccounts> &accounts);
};
