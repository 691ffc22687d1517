/*
 * Decides, in a fixed order, whether photos may be taken in for the current product. The first
 * failing check gives its message. `allowed` shows that message through the prompter and turns it
 * into a yes or no.
 */
#include "order/IntakeChecks.h"

#include "catalog/SelectionState.h"
#include "core/Prompter.h"

using namespace Qt::StringLiterals;

namespace IntakeChecks {

bool takesPhotosAnyway(const QString &group, Source source)
{
    // Rework groups take photos from either source. The two "기타상품" groups take them only from a
    // drop.
    if (CatalogGroups::isRework(group))
        return true;
    return source == Source::Drop && (group == u"기타상품"_s || group == u"기타상품(일본)"_s);
}

QString refusal(const SelectionState &state, Source source)
{
    const QString &group = state.group.CategoryA;
    if (!state.needsFiles && !takesPhotosAnyway(group, source))
        return u"이 주문은 사진전송이 필요 없습니다."_s;

    const int sizeRow = state.find(CatalogText::Size);
    // This check applies only to a folder picked in the tree. A drop on a per-file product with an
    // empty size row passes to the later checks.
    if (source == Source::FolderTree && state.group.isPerFile() && sizeRow >= 0 && state.rows[sizeRow].Value.isEmpty())
        return u"좌측에서 주문할 사이즈를 먼저 선택해 주세요."_s;

    // Album products list every empty row up to and including the size row in one message. For
    // example, empty rows "표지" and "사이즈" give "[표지][사이즈]".
    if (state.group.isAlbum()) {
        // every row from the top down to "사이즈" (all rows when there is none)
        const int last = sizeRow >= 0 ? sizeRow : int(state.rows.size()) - 1;
        QString missing;
        for (int i = 0; i <= last; ++i) {
            if (state.rows[i].Value.isEmpty())
                missing += u'[' + state.rows[i].Label + u']';
        }
        if (!missing.isEmpty())
            return u"좌측에서 선택항목 "_s + missing + u"을(를) 먼저 선택해 주세요."_s;
    }

    if (state.group.isPerFile()) {
        if (!state.sizeSelectingKind.isEmpty()) {
            const int row = state.find(state.sizeSelectingKind);
            if (row >= 0 && state.rows[row].Value.isEmpty())
                return u"좌측항목 ["_s + state.sizeSelectingKind + u"]를(을) 먼저 선택 하세요."_s;
        } else {
            // Here the size row itself is excluded (i < last). When there is no size row, every
            // row is checked. Only the first empty row is named.
            const int last = sizeRow >= 0 ? sizeRow : int(state.rows.size());
            for (int i = 0; i < last; ++i) {
                if (state.rows[i].Value.isEmpty())
                    return u"좌측항목 ["_s + state.rows[i].Label + u"]를(을) 먼저 선택 하세요."_s;
            }
        }
    }
    return {};
}

bool allowed(const SelectionState &state, Source source, Prompter &prompter)
{
    const QString message = refusal(state, source);
    if (message.isEmpty())
        return true;
    prompter.information(QString(), message);
    return false;
}

} // namespace IntakeChecks
