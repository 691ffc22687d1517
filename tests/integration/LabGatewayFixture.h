#pragma once
// A test suite against one lab the whole suite shares, with a gateway whose main connection leads
// to it. The lab's clock stands at labNow(); a suite that needs another day declares its own
// (public) labNow().

#include "../support/RecordingPrompter.h"
#include "LabFixture.h"

#include "core/AppSettings.h"
#include "db/DbGateway.h"

#include <gtest/gtest.h>

namespace labtest {

template<typename Suite>
class LabGatewaySuite : public ::testing::Test
{
public:
    static QString labNow() { return QStringLiteral("2018-09-03 10:00:00"); }

protected:
    static void SetUpTestSuite() { startSuiteLab(s_lab, Suite::labNow()); }
    static void TearDownTestSuite() { stopSuiteLab(s_lab); }
    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        m_settings.mainConnectionString = s_lab->connectionString();
    }

    static inline LabProcess *s_lab = nullptr;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    DbGateway m_db{m_settings, m_prompter};
};

} // namespace labtest
