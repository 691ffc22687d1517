#pragma once

#include "transmit/cDirItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Reading directory listings as FTP servers send them; names are decoded by the caller's codec.
namespace FtpListing {

using NameDecoder = std::function<QString(const QByteArray &)>;

// Machine listing lines ("type=file;size=12;modify=20180903101500; name"). The entries for the
// directory itself and its parent are left out.
QList<cDirItem> parseMlsd(const QByteArray &data, const NameDecoder &decode);

// LIST lines of Unix ("-rw-r--r-- 1 owner group 12 Sep  3 10:15 name") or Windows
// ("09-03-18  10:15AM  <DIR>  name") servers, for servers without machine listings.
// `today` places Unix dates given without a year.
QList<cDirItem> parseList(const QByteArray &data, const NameDecoder &decode, const QDate &today);

// Whether name matches the wildcard pattern ("*", "?"; any letter case; "*.*" and "" match all).
bool matchesFilter(const QString &name, const QString &filter);

}  // namespace FtpListing
