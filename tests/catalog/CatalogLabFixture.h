/*
 * Runs OptionSelection and its helpers against a lab database process that is started once for the
 * whole suite, logged in as studio1. SetUpTestSuite starts the shared process. Each SetUp then
 * points the fixture's AppSettings at that process's connection string and host and loads the
 * user, so the members that read settings or user are only ready after SetUp. The helpers stand in
 * for the grid: they open a group by name or by a hand-built property, list the row labels, find a
 * row, and choose a value by its label.
 */
#pragma once
// The order entry view's core against the lab's seeded catalog, logged in as studio1
// (UID 7, code 3010018).

#include "../support/RecordingPrompter.h"
#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLookup.h"
#include "catalog/OptionSelection.h"
#include "catalog/PhotoRows.h"
#include "catalog/PriceLookup.h"
#include "catalog/SelectionState.h"
#include "db/DbGateway.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class CatalogLab : public ::testing::Test
{
protected:
    // The process is shared by every test of the suite and starts with a fixed clock value, so
    // results that depend on the date come out the same on each run.
    static void SetUpTestSuite() { labtest::startSuiteLab(s_lab, QStringLiteral("2018-09-03 10:00:00")); }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }
    void SetUp() override
    {
        // Stops each test at once if the suite-level start left s_lab null.
        ASSERT_NE(s_lab, nullptr);
        settings.mainConnectionString = s_lab->connectionString();
        settings.SMSIP = s_lab->host;
        labtest::useStudio1(user);
    }

    // The product group by name, as the customer's tab would open it.
    CategoryProperty groupNamed(const QString &name)
    {
        // Linear search through the customer's groups; the first exact name match wins.
        for (const CategoryProperty &g : catalog.categoryProperties()) {
            if (g.CategoryA == name)
                return g;
        }
        // For an unknown name this returns a default group carrying only the name, so a test can
        // open a group the customer's list does not hold.
        CategoryProperty g;
        g.CategoryA = name;
        return g;
    }
    void open(const QString &name) { selection.openGroup(0, groupNamed(name)); }
    void open(const CategoryProperty &group) { selection.openGroup(0, group); }
    QStringList labels() const
    {
        QStringList out;
        for (const OptionRow &r : state.rows)
            out << r.Label;
        return out;
    }
    OptionRow &rowNamed(const QString &label)
    {
        // On a miss, find gives a negative index; the expectation records the failure and qMax
        // clamps the index to row 0, so the test goes on instead of indexing out of range.
        const int i = state.find(label);
        EXPECT_GE(i, 0) << label.toStdString();
        return state.rows[qMax(i, 0)];
    }
    void choose(const QString &label, const QString &value) { selection.chooseValue(state.find(label), value); }

    static labtest::LabProcess *s_lab;
    AppSettings settings;
    RecordingPrompter prompter;
    // These members are built in declaration order, and each one takes references to members
    // declared above it, so moving any of them up would hand over an object that is not yet
    // constructed.
    DbGateway gateway{settings, prompter};
    UserContext user;
    CatalogDb db{gateway};
    CatalogLookup catalog{db, user, QStringLiteral("http://lab.test")};
    PriceLookup prices{catalog, user};
    SelectionState state;
    PhotoRows photos;
    AmountCalculator amounts{prices, state, photos, user};
    OptionSelection selection{catalog, state, photos, amounts, prompter, user};
};

// An inline static definition lets several test files include this header without duplicate
// symbols.
inline labtest::LabProcess *CatalogLab::s_lab = nullptr;
