/*
 * Checks IntakeChecks::refusal, which gives the message refusing photo intake for a selection, and
 * allowed. allowed shows that message once as information through a prompter and returns whether
 * intake may go on. Each case builds a selection from its group, kind, whether it needs files and
 * its option rows, then names the source of the photos and the expected message, empty when intake
 * is allowed.
 */
#include "../support/RecordingPrompter.h"

#include "catalog/SelectionState.h"
#include "order/IntakeChecks.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using IntakeChecks::Source;

namespace {

// A selection: the group, its kind, whether it carries files, and option rows "label=value".
SelectionState selection(const QString &group, int onlyPrint, bool needsFiles, const QStringList &rows,
                         const QString &sizeSelectingKind = {})
{
    SelectionState s;
    s.group.CategoryA = group;
    s.group.OnlyPrint = onlyPrint;
    s.needsFiles = needsFiles;
    s.sizeSelectingKind = sizeSelectingKind;
    for (const QString &r : rows) {
        OptionRow row;
        // The label is the text before the first '='. The value is everything after it, so "사이즈="
        // gives an empty value.
        row.Label = r.section(u'=', 0, 0);
        row.Value = r.section(u'=', 1);
        s.rows << row;
    }
    return s;
}

} // namespace

TEST(IntakeChecks, refusalsInTheirOrder)
{
    const int Album = CategoryProperty::Album;
    const int PerFile = CategoryProperty::PerFile;
    // Groups that need no files are refused, but the rework groups pass from either source and the
    // Japanese other-goods group passes by drop. A per-file order from the tree needs its size
    // first. An album names every empty row up to and including the size (coating, below it, is
    // not counted). A per-file order names its selecting kind, or else its first empty row above
    // the size.
    const struct
    {
        const char *name;
        SelectionState state;
        Source source;
        QString message;
    } cases[] = {
        {"no files needed", selection(u"액자"_s, 0, false, {}), Source::FolderTree, u"이 주문은 사진전송이 필요 없습니다."_s},
        {"rework takes photos anyway", selection(u"재작업"_s, 0, false, {}), Source::FolderTree, {}},
        {"rework japan by drop", selection(u"재작업(일본)"_s, 0, false, {}), Source::Drop, {}},
        {"other goods only by drop", selection(u"기타상품"_s, 0, false, {}), Source::FolderTree, u"이 주문은 사진전송이 필요 없습니다."_s},
        {"other goods by drop", selection(u"기타상품(일본)"_s, 0, false, {}), Source::Drop, {}},
        {"per-file size first (tree)", selection(u"액자"_s, PerFile, true, {u"액자종류=원목"_s, u"사이즈="_s}), Source::FolderTree,
         u"좌측에서 주문할 사이즈를 먼저 선택해 주세요."_s},
        {"per-file size not asked on a drop", selection(u"액자"_s, PerFile, true, {u"액자종류=원목"_s, u"사이즈="_s}), Source::Drop, {}},
        {"album rows up to the size", selection(u"앨범"_s, Album, true, {u"커버="_s, u"종류=스냅"_s, u"표지="_s, u"사이즈="_s, u"코팅="_s}),
         Source::Drop, u"좌측에서 선택항목 [커버][표지][사이즈]을(를) 먼저 선택해 주세요."_s},
        {"album all chosen above the size", selection(u"앨범"_s, Album, true, {u"커버=가죽"_s, u"사이즈=10x10"_s, u"코팅="_s}),
         Source::FolderTree, {}},
        {"per-file selecting kind", selection(u"액자"_s, PerFile, true, {u"몰딩종류="_s, u"액자종류="_s, u"사이즈=8x10"_s}, u"액자종류"_s),
         Source::FolderTree, u"좌측항목 [액자종류]를(을) 먼저 선택 하세요."_s},
        {"per-file first empty row above the size", selection(u"액자"_s, PerFile, true, {u"몰딩종류=A"_s, u"액자종류="_s, u"사이즈=8x10"_s, u"수량="_s}),
         Source::Drop, u"좌측항목 [액자종류]를(을) 먼저 선택 하세요."_s},
        {"per-file rows below the size do not count", selection(u"액자"_s, PerFile, true, {u"몰딩종류=A"_s, u"사이즈=8x10"_s, u"수량="_s}),
         Source::Drop, {}},
        {"prints", selection(u"출력"_s, 1, true, {}), Source::FolderTree, {}},
    };
    // A refusal must give exactly one information prompt with the same text, and an allowed
    // selection must give none.
    for (const auto &c : cases) {
        EXPECT_EQ(IntakeChecks::refusal(c.state, c.source), c.message) << c.name;
        RecordingPrompter prompter;
        EXPECT_EQ(IntakeChecks::allowed(c.state, c.source, prompter), c.message.isEmpty()) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(prompter.messages.size(), 1) << c.name;
            EXPECT_EQ(prompter.messages[0].kind, u"information"_s);
            EXPECT_EQ(prompter.messages[0].text, c.message);
        }
    }
}
