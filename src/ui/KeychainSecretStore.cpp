#include "ui/KeychainSecretStore.h"

#ifdef QUILLARO_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

#include <QEventLoop>
#include <QTimer>

#include <memory>

KeychainSecretStore::KeychainSecretStore(const QString &service) : m_service(service) {}

#ifdef QUILLARO_HAVE_KEYCHAIN
namespace {

// Runs a keychain job to its end. A store that does not answer within the limit counts as absent.
constexpr int JobTimeLimitMs = 5000;

// A job that has not finished in time is left to delete itself when it does.
template <typename JobType>
bool runJob(std::unique_ptr<JobType> &job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(JobTimeLimitMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (!finished) {
        job->setAutoDelete(true);
        job.release();
    }
    return finished;
}

template <typename JobType>
std::unique_ptr<JobType> newJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never a clear-text copy
    job->setKey(key);
    return job;
}

bool storeMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError || error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied;
}

} // namespace
#endif

std::optional<QString> KeychainSecretStore::read(const QString &key)
{
#ifdef QUILLARO_HAVE_KEYCHAIN
    if (m_unavailable)
        return std::nullopt;
    auto job = newJob<QKeychain::ReadPasswordJob>(m_service, key);
    if (!runJob(job) || storeMissing(job->error())) {
        m_unavailable = true;
        return std::nullopt;
    }
    if (job->error() == QKeychain::EntryNotFound)
        return QString();
    return job->textData();
#else
    Q_UNUSED(key);
    return std::nullopt;
#endif
}

bool KeychainSecretStore::write(const QString &key, const QString &value)
{
#ifdef QUILLARO_HAVE_KEYCHAIN
    if (m_unavailable)
        return false;
    if (value.isEmpty()) {
        auto job = newJob<QKeychain::DeletePasswordJob>(m_service, key);
        if (!runJob(job))
            return false;
        return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    }
    auto job = newJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    if (!runJob(job) || storeMissing(job->error())) {
        m_unavailable = true;
        return false;
    }
    return job->error() == QKeychain::NoError;
#else
    Q_UNUSED(key);
    Q_UNUSED(value);
    return false;
#endif
}
