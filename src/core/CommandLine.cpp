/*
 * Takes a user name and password from a command line of space-separated pieces: the text after
 * "/u" in the first piece and after "/p" in the second.
 */
#include "core/CommandLine.h"

using namespace Qt::StringLiterals;

static QString afterMarker(const QString &piece, QStringView marker)
{
    const qsizetype at = piece.indexOf(marker);
    return at < 0 ? QString() : piece.mid(at + marker.size());
}

CommandLineCredentials CommandLineCredentials::parse(const QString &commandLine)
{
    CommandLineCredentials c;
    // Without a space, both stay empty.
    if (!commandLine.contains(u' '))
        return c;
    const QStringList pieces = commandLine.split(u' ');
    c.user = afterMarker(pieces.at(0), u"/u");
    c.password = afterMarker(pieces.at(1), u"/p");
    return c;
}

QString CommandLineCredentials::join(const QStringList &arguments)
{
    return arguments.join(u' ');
}
