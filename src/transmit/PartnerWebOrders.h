#pragma once

#include <QString>

#include <functional>

class DbGateway;
struct SiteValues;
struct UserContext;

// Prepares a registered order for the partners that print it: per paper kind of its files a
// web order (address and form) queued in the lab's WebPostData table, which the lab's server
// sends on. Silver halide goes to service B (Zentra), ink-jet to service A (Corvel), indigo to
// Brisco.
class PartnerWebOrders
{
public:
    static constexpr int ZentraUid = 130;
    static constexpr int CorvelUid = 131;
    static constexpr int BriscoUid = 132;

    PartnerWebOrders(DbGateway &db, const UserContext &user, const SiteValues &site);

    // ProductWebCreateOrder_i: the error description, empty when all went well. Every row is
    // queued on a connection of its own; an error leaves a status-7 row naming it.
    // `currentGroup` is the product group open in the order entry view.
    QString createOrder(int auid, const QString &adscode, const QString &clientName, const QString &requestText,
                        const QString &orderKind, const QString &currentGroup);

    // "생산업체 주문 생성 중 . . ." shown (true) and hidden (false) around the work.
    std::function<void(bool)> busy;

    // The three forms as queued, for the order's paper kind (public for tests).
    QString zentraForm(int auid, const QString &clientName, const QString &requestText, const QString &fileList);
    QString corvelForm(int auid, const QString &clientName, const QString &requestText, const QString &orderKind,
                       const QString &fileList, bool allCovers);
    QString briscoForm(int auid, const QString &clientName, const QString &requestText, const QString &fileList);
    // "&file=…&filecnt=n" or the indigo list; empty when the order has no file on that paper.
    QString fileList(int auid, const QString &paper, bool *allCovers = nullptr);

    // The indigo paper code of a paper name: the last matching name of the lab's table wins.
    static QString indigoPaperCode(const QString &paperName);
    // The ink-jet paper name service A knows.
    static QString inkjetPaperName(const QString &source);

private:
    QString firstValue(const QString &sql);
    QString optionValue(int auid, const QString &kind);
    bool isPrintOrder(int auid);
    qint64 countRule(int auid, const QString &paper);
    QString fileBase() const;

    DbGateway &m_db;
    const UserContext &m_user;
    const SiteValues &m_site;
};
