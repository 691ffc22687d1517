#pragma once

#include "catalog/CatalogTypes.h"

#include <QPair>

class CatalogDb;
struct UserContext;

// The customer's favourite orders of a product group. Throws DbError.
class Favorites
{
public:
    Favorites(CatalogDb &db, const UserContext &user) : m_db(db), m_user(user) {}

    QList<FavoriteEntry> load(const QString &group);
    void remove(int uid);
    void rename(int uid, const QString &title);
    // The option lines (kind, value) of the favourite's order, in stored order.
    QList<QPair<QString, QString>> details(int auid);

    static QString deleteQuestion(const QString &group, const QString &title);

private:
    CatalogDb &m_db;
    const UserContext &m_user;
};
