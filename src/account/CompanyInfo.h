#pragma once

#include <QString>

#include <optional>

class DbGateway;

// The customer's company data as the lab keeps it, shown read-only.
struct CompanyInfo
{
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

    // Customers of areas below "900" (compared as text) may not even look at their id field.
    static bool userIdFieldEnabled(const QString &areaCode);
};
