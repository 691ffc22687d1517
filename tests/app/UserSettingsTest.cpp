// The per-user settings store and what the login dialog takes from it and leaves in it.
#include "../support/FakeSecretStore.h"
#include "../support/RecordingPrompter.h"

#include "core/AppSettings.h"
#include "account/LoginService.h"
#include "core/SecretStore.h"
#include "app/Startup.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives every test a fresh temporary directory for the settings file. m_db is built from
// m_appSettings and m_prompter, which is why it is declared after both.
class LoginPreparation : public ::testing::Test
{
protected:
    // The file lives inside the per-test temporary directory, so no test sees values stored by
    // another.
    QString settingsPath() const { return m_dir.filePath(u"user.ini"_s); }

    QTemporaryDir m_dir;
    AppSettings m_appSettings;
    RecordingPrompter m_prompter;
    DbGateway m_db{m_appSettings, m_prompter};
};

} // namespace

// valueOrStoreDefault returns a built-in default for a missing key and also writes it, whereas
// value() returns an empty string for a missing key and writes nothing.
TEST(UserSettingsStore, DefaultsAreStoredWhenReadEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.ini"_s);
    {
        // The inner scope ends this object's life before the file is opened again; sync() flushes
        // the writes first.
        UserSettings s(path);
        EXPECT_TRUE(s.value(u"ID"_s, u"ID"_s).isEmpty());  // missing key: empty
        EXPECT_EQ(s.valueOrStoreDefault(u"Display"_s, u"Width"_s), u"13170"_s);
        EXPECT_EQ(s.valueOrStoreDefault(u"Display"_s, u"Height"_s), u"9460"_s);
        EXPECT_EQ(s.valueOrStoreDefault(u"FTP"_s, u"Passive"_s), u"1"_s);
        EXPECT_EQ(s.valueOrStoreDefault(u"Printer"_s, u"RptPrinter"_s), u""_s);
        EXPECT_FALSE(s.valueOrStoreDefault(u"Folder"_s, u"DownFolder"_s).isEmpty());
        s.setValue(u"StatusView"_s, u"ColWidth"_s, u"10,20,30"_s);
        s.setValue(u"Display"_s, u"Width"_s, u"15000"_s);
        s.sync();
    }
    // A second object on the same path shows what reached the file. The explicit 15000 replaced
    // the default 13170 that was stored when it was first read.
    UserSettings again(path);
    EXPECT_EQ(again.value(u"Display"_s, u"Width"_s), u"15000"_s);
    EXPECT_EQ(again.valueOrStoreDefault(u"Display"_s, u"Width"_s), u"15000"_s);  // a stored value stays
    EXPECT_EQ(again.value(u"StatusView"_s, u"ColWidth"_s), u"10,20,30"_s);
    // Passive was never set, only read through valueOrStoreDefault. Reading "1" back with plain
    // value() proves that the default was written.
    EXPECT_EQ(again.value(u"FTP"_s, u"Passive"_s), u"1"_s);
}

// With no command-line credentials, prepare fills the form from the remembered ID and from the
// store's "PW" entry and ticks both boxes because both were found. It also copies the download
// folder, the FTP passive flag and the report printer into the UserContext, and shows no message.
TEST_F(LoginPreparation, RememberedValuesAndLocalSettings)
{
    UserSettings settings(settingsPath());
    settings.setValue(u"ID"_s, u"ID"_s, u"studio1"_s);
    settings.setValue(u"Folder"_s, u"DownFolder"_s, u"/data/down"_s);
    settings.setValue(u"FTP"_s, u"Passive"_s, u"0"_s);
    FakeSecretStore secrets(true);
    secrets.secrets.insert(u"PW"_s, u"studio1"_s);
    LoginService service(m_db, m_prompter, settings, &secrets);

    UserContext user;
    const LoginForm form = service.prepare({}, {}, user);
    EXPECT_EQ(form.user, u"studio1"_s);
    EXPECT_EQ(form.password, u"studio1"_s);
    EXPECT_TRUE(form.rememberId);
    EXPECT_TRUE(form.rememberPassword);
    EXPECT_TRUE(form.secretStoreAvailable);
    EXPECT_EQ(user.downFolder, u"/data/down"_s);
    EXPECT_EQ(user.ftpPassive, 0);
    // RptPrinter was never set, so the user gets the empty default seen in the first test.
    EXPECT_EQ(user.rptPrinter, u""_s);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST_F(LoginPreparation, CommandLineCredentialsWinAndTickBothBoxes)
{
    UserSettings settings(settingsPath());
    settings.setValue(u"ID"_s, u"ID"_s, u"someone"_s);
    FakeSecretStore secrets(true);
    LoginService service(m_db, m_prompter, settings, &secrets);

    UserContext user;
    // Credentials passed to prepare replace the remembered "someone" and tick both boxes, even
    // though the store holds no password.
    const LoginForm form = service.prepare(u"studio2"_s, u"Studio2"_s, user);
    EXPECT_EQ(form.user, u"studio2"_s);
    EXPECT_EQ(form.password, u"Studio2"_s);
    EXPECT_TRUE(form.rememberId);
    EXPECT_TRUE(form.rememberPassword);

    // nothing remembered: empty fields, cleared boxes
    UserSettings fresh(m_dir.filePath(u"other.ini"_s));
    // This uses a different settings file with nothing remembered and a store with no "PW" entry,
    // so the user field comes back empty and both boxes are cleared.
    const LoginForm empty = LoginService(m_db, m_prompter, fresh, &secrets).prepare({}, {}, user);
    EXPECT_TRUE(empty.user.isEmpty());
    EXPECT_FALSE(empty.rememberId);
    EXPECT_FALSE(empty.rememberPassword);
}

// With both boxes ticked, remember puts the password into the secret store under "PW" and the ID
// into the settings. It also removes any clear-text PW already in the settings; the raw file is
// read to check that neither the new password nor the old one is left.
TEST_F(LoginPreparation, PasswordGoesToTheSecretStoreNeverToTheSettings)
{
    FakeSecretStore secrets(true);
    {
        UserSettings settings(settingsPath());
        settings.setValue(u"PW"_s, u"PW"_s, u"left-over-clear-text"_s);
        LoginService service(m_db, m_prompter, settings, &secrets);
        // As the later cases bear out, the form fields here are user, password, remember ID,
        // remember password and store available.
        service.remember({u"studio1"_s, u"studio1"_s, true, true, true});
    }
    EXPECT_EQ(secrets.secrets.value(u"PW"_s), u"studio1"_s);
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains("PW=studio1"));
    EXPECT_FALSE(stored.contains("left-over-clear-text"));
    UserSettings settings(settingsPath());
    EXPECT_EQ(settings.value(u"ID"_s, u"ID"_s), u"studio1"_s);
    EXPECT_EQ(settings.value(u"PW"_s, u"PW"_s), u""_s);

    // boxes cleared: both forgotten, so the next start shows empty fields
    LoginService service(m_db, m_prompter, settings, &secrets);
    // With both boxes cleared, the ID and the stored password are both dropped, so the next
    // prepare finds nothing to fill in.
    service.remember({u"studio1"_s, u"studio1"_s, false, false, true});
    EXPECT_FALSE(secrets.secrets.contains(u"PW"_s));
    UserContext user;
    const LoginForm next = service.prepare({}, {}, user);
    EXPECT_TRUE(next.user.isEmpty());
    EXPECT_TRUE(next.password.isEmpty());
    EXPECT_FALSE(next.rememberPassword);
}

// When the store reports itself unavailable, prepare leaves the password box cleared even for
// command-line credentials. remember then keeps only the ID, and the password never goes into the
// settings file.
TEST_F(LoginPreparation, WithoutSecretStoreOnlyTheIdIsRemembered)
{
    UserSettings settings(settingsPath());
    FakeSecretStore absent(false);
    LoginService service(m_db, m_prompter, settings, &absent);
    UserContext user;
    const LoginForm form = service.prepare(u"studio1"_s, u"studio1"_s, user);
    EXPECT_FALSE(form.secretStoreAvailable);
    EXPECT_FALSE(form.rememberPassword);
    EXPECT_TRUE(form.rememberId);

    service.remember({u"studio1"_s, u"studio1"_s, true, true, false});
    EXPECT_EQ(settings.value(u"ID"_s, u"ID"_s), u"studio1"_s);
    EXPECT_EQ(settings.value(u"PW"_s, u"PW"_s), u""_s);
}

// A failed write to an available store gives exactly one PasswordNotStoredMessage, and the
// settings get no clear-text copy instead.
TEST_F(LoginPreparation, APasswordTheStoreCouldNotKeepIsToldOnce)
{
    UserSettings settings(settingsPath());
    FakeSecretStore failing(true);
    failing.failWrites = true;
    UserContext user;
    {
        LoginService service(m_db, m_prompter, settings, &failing);
        LoginForm form = service.prepare(u"studio1"_s, u"studio1"_s, user);
        ASSERT_TRUE(form.secretStoreAvailable);
        ASSERT_TRUE(form.rememberPassword);
        service.remember(form);
    }
    EXPECT_EQ(m_prompter.texts(), QStringList{QString::fromUtf16(LoginService::PasswordNotStoredMessage)});
    EXPECT_EQ(settings.value(u"ID"_s, u"ID"_s), u"studio1"_s);
    EXPECT_EQ(settings.value(u"PW"_s, u"PW"_s), u""_s);  // never a clear-text copy instead

    // the next login of the run (after a logout) knows there is no store: no second message
    m_prompter.clear();
    // A fresh service over the same failing store now reports the store as unavailable, so it
    // neither retries the write nor shows the message again.
    LoginService again(m_db, m_prompter, settings, &failing);
    LoginForm next = again.prepare(u"studio1"_s, u"studio1"_s, user);
    EXPECT_FALSE(next.secretStoreAvailable);
    EXPECT_FALSE(next.rememberPassword);
    again.remember(next);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    // There was one write attempt across both services: the second remember did not try again.
    EXPECT_EQ(failing.writes, 1);

    // forgetting a password is not news
    FakeSecretStore failingDelete(true);
    failingDelete.failWrites = true;
    LoginService forget(m_db, m_prompter, settings, &failingDelete);
    forget.remember({u"studio1"_s, u"studio1"_s, true, false, true});
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST(MainCaption, CustomerLabAndVersion)
{
    // The caption is the customer name followed, in parentheses, by the lab name, fixed text and
    // the version.
    EXPECT_EQ(Startup::mainCaption(u"햇살사진관"_s, u"퀼라로 현상소"_s, u"1.1.70"_s),
              u"햇살사진관(퀼라로 현상소 주문 프로그램 Ver 1.1.70)"_s);
}
