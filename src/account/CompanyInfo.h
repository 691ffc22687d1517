#pragma once

#include <QString>

#include <optional>

class DbGateway;
class Prompter;

// The customer's company data as the lab keeps it, shown read-only.
struct CompanyInfo
{
    static constexpr auto NoDataMessage = u"해당 데이터가 없습니다.";

    bool found = false;  // false: the lab has no row for the customer; the fields are empty
    QString userId;
    QString password;
    QString customerName;
    QString vatCustomerName;
    QString regId;
    QString tel;
    QString fax;
    QString htel;
    QString email;
    QString zip;
    QString addr1;
    QString addr2;
    QString bStatus;
    QString bItems;
    QString owner;
    QString areaCode;
    QString labTel;  // where changes are to be asked for; empty when the lab has none

    // The customer row by UID and the lab's telephone. Nothing when a query failed (the standard
    // error box has been shown).
    static std::optional<CompanyInfo> load(DbGateway &db, qint32 uid);

    // What the company data dialog shows: the data, with "해당 데이터가 없습니다." told when the lab
    // has no row for the customer (the fields then stay empty).
    static std::optional<CompanyInfo> loadForDialog(DbGateway &db, qint32 uid, Prompter &prompter);

    // Customers of areas below "900" (compared as text) may not even look at their id field.
    static bool userIdFieldEnabled(const QString &areaCode);
    // The dialog's user id field: greyed out unless a customer row of such an area was found.
    bool userIdEnabled() const { return found && userIdFieldEnabled(areaCode); }
};
