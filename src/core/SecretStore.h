#pragma once

#include <QString>
#include <optional>

// The system's secret store, for the remembered login password (never kept in clear text).
// A store answers at once or within a moment; one that fails or does not answer counts as
// absent for the rest of the run, so the user is told about it once.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The stored secret ("" when none is stored), or nothing when no secret store answers.
    virtual std::optional<QString> read(const QString &key) = 0;
    // Stores the secret; an empty value removes it. False when no secret store answers.
    virtual bool write(const QString &key, const QString &value) = 0;
};
