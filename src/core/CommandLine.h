#pragma once

#include <QString>
#include <QStringList>

// The launcher hands over the user's credentials as "/u<user id> /p<password>".
struct CommandLineCredentials
{
    QString user;
    QString password;

    // Blank-separated pieces: the user id follows the first "/u" of the first piece, the password
    // the first "/p" of the second piece. Without a blank both stay empty; further pieces (and so
    // the part of a password after a blank) are ignored. A piece without its marker gives an
    // empty value.
    static CommandLineCredentials parse(const QString &commandLine);
    // The command line as one text, from the program's arguments (without the program name).
    static QString join(const QStringList &arguments);
};
