#pragma once

#include <QString>

// Literals for SQL texts. Every value that goes into an SQL text goes through one of these,
// so a value can never change what the statement does.

// 'text' with each apostrophe doubled; a null string gives ''.
QString sqlQuote(const QString &value);

// A number in the invariant form the server parses ("12", "-3", "0.25"; never a group separator).
QString sqlNumber(qint64 value);
QString sqlNumber(int value);
QString sqlNumber(double value);

// True when the text is a plain SQL identifier, optionally qualified and bracketed
// (Customer, dbo.FNPreAmount, [GetRealOrderSize]); used for table, column and procedure names.
bool isSqlIdentifier(const QString &name);
