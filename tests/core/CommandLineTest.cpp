// The launcher's "/u<user> /p<password>" command line.
#include "core/CommandLine.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CommandLine, SplitsUserAndPassword)
{
    struct Case {
        QString commandLine, user, password;
    } cases[] = {
        {u"/ustudio1 /pstudio1"_s, u"studio1"_s, u"studio1"_s},
        {u"/ustudio1"_s, u""_s, u""_s},                               // no blank: both empty
        {u"/ustudio1 /pmy pass"_s, u"studio1"_s, u"my"_s},            // a blank cuts the password
        {u"/ustudio1 /pa /pb extra"_s, u"studio1"_s, u"a"_s},         // further pieces are ignored
        {u"/u햇살 /p비밀'번호"_s, u"햇살"_s, u"비밀'번호"_s},
        {u"/ustudio1 /p"_s, u"studio1"_s, u""_s},
        {u"studio1 pass"_s, u""_s, u""_s},                            // pieces without their marker
        {u"x/uid y/ppw"_s, u"id"_s, u"pw"_s},                         // from after the first marker
        {u""_s, u""_s, u""_s},
    };
    for (const Case &c : cases) {
        const CommandLineCredentials got = CommandLineCredentials::parse(c.commandLine);
        EXPECT_EQ(got.user, c.user) << c.commandLine.toStdString();
        EXPECT_EQ(got.password, c.password) << c.commandLine.toStdString();
    }
}

TEST(CommandLine, ArgumentsJoinWithBlanks)
{
    EXPECT_EQ(CommandLineCredentials::join({u"/ustudio1"_s, u"/pstudio1"_s}), u"/ustudio1 /pstudio1"_s);
    EXPECT_TRUE(CommandLineCredentials::join({}).isEmpty());
}
