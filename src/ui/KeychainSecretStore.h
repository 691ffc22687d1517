#pragma once

#include "core/SecretStore.h"

#include <QHash>
#include <QObject>

#include <memory>

// The system's secret store (Secret Service on Linux) through QtKeychain. Answers nothing when
// the program was built without it or when no store responds (for example without a D-Bus
// session); after one such failure it stops asking for the rest of the run.
//
// The store is never waited on for more than AnswerLimitMs: a read asked for early with
// prefetch() is usually answered by the time it is needed, and a store that has not answered
// in time counts as absent.
class KeychainSecretStore : public SecretStore
{
public:
    static constexpr int AnswerLimitMs = 500;

    explicit KeychainSecretStore(const QString &service);
    ~KeychainSecretStore() override;

    // Starts reading `key` in the background.
    void prefetch(const QString &key);

    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;

private:
    struct Answer
    {
        bool done = false;
        bool storeMissing = false;
        std::optional<QString> value;  // "" when nothing is stored
    };

    QString m_service;
    bool m_unavailable = false;
    QHash<QString, std::shared_ptr<Answer>> m_reads;
    QObject m_context;  // ends the job connections with the store
};
