#pragma once

#include "core/SecretStore.h"

// The system's secret store (Secret Service on Linux) through QtKeychain. Answers nothing when
// the program was built without it or when no store responds (for example without a D-Bus
// session); after one such failure it stops asking.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service);
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;

private:
    QString m_service;
    bool m_unavailable = false;
};
