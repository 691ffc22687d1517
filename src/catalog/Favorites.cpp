/*
 * Reads and edits the customer's favourite orders: load asks the stored procedure FavoriteSize_new
 * for the favourites of a product group and maps its rows to FavoriteEntry, remove and rename
 * change FavoriteTBL by the favourite's UID, and details reads the option lines of the order
 * behind a favourite's AUID. All of them go through the shared CatalogDb and the logged-in user,
 * held by reference, so both must outlive the object.
 */
#include "catalog/Favorites.h"

#include "core/UserContext.h"
#include "catalog/CatalogDb.h"
#include "db/DbCommand.h"
#include "db/SqlText.h"

using namespace Qt::StringLiterals;

QList<FavoriteEntry> Favorites::load(const QString &group)
{
    DbCommand command(u"FavoriteSize_new"_s);
    // the lab's procedure takes the customer UID under this name
    command.addInput(u"Adscodde"_s, DbType::VarChar, 10, QString::number(m_user.UID))
        .addInput(u"OrderType"_s, DbType::VarChar, 50, group);
    QList<FavoriteEntry> out;
    for (const DbRow &row : m_db.call(command)) {
        FavoriteEntry f;
        f.Title = row.text(u"Title"_s);
        f.Item = row.text(u"Item"_s);
        f.UID = row.toInt(u"UID"_s);
        f.AUID = row.toInt(u"AUID"_s);
        out << f;
    }
    return out;
}

void Favorites::remove(int uid)
{
    // The UID goes into the statement through sqlNumber; nothing else narrows the delete.
    m_db.execute(u"delete from FavoriteTBL where UID="_s + sqlNumber(uid));
}

void Favorites::rename(int uid, const QString &title)
{
    // The new title is passed through sqlQuote before it joins the statement.
    m_db.execute(u"update FavoriteTBL set Title="_s + sqlQuote(title) + u" where UID="_s + sqlNumber(uid));
}

QList<QPair<QString, QString>> Favorites::details(int auid)
{
    QList<QPair<QString, QString>> out;
    for (const DbRow &row : m_db.rows(u"select * from AcptDetail where AUID="_s + sqlNumber(auid)))
        out.append({row.text(u"CategoryB"_s), row.text(u"CategoryC"_s)});
    return out;
}

QString Favorites::deleteQuestion(const QString &group, const QString &title)
{
    // For group "출력" and title "A" the question names both in brackets: "[출력]의 즐겨찾기 [A]를(을) 삭제
    // 하시겠습니까?".
    return u'[' + group + u"]의 즐겨찾기 ["_s + title + u"]를(을) 삭제 하시겠습니까?"_s;
}
