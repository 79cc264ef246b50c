/*
 * Edits a bar's item list in place: moving an entry, adding or removing the separator that starts
 * a group, inserting a new entry and tidying separators. Each function works only through the
 * list's Insert, Delete and Move, so the owner hears ListChanged for every real change.
 */
#include "customization/cstediting.h"

#include "customization/cstaction.h"

#include <algorithm>

namespace tessaro {

bool IsSeparatorEntry(const TCSTItem& item) {
    return !item.HasSubItemList() && item.CSTAction() && item.CSTAction()->Kind() == akSeparator;
}

// Indices out of range, or moving onto itself, leave the list alone and answer the old index. With
// a,b,c,d,e, moving b (1) before e (4) gives 4-1=3, which yields a,c,d,b,e. With `after` it gives
// 4, which yields a,c,d,e,b.
int MoveEntry(TCSTItemList& list, int index, int target, bool after) {
    if (index < 0 || index >= list.Count() || target < 0 || target >= list.Count() ||
        index == target)
        return index;
    // Where it goes once it is out of the list.
    int to = target > index ? target - 1 : target;
    if (after)
        ++to;
    list.Move(index, to);
    return to;
}

void CleanSeparators(TCSTItemList& list) {
    // Walking down from the end keeps the lower indices valid after a delete. A run of three
    // separators loses two and keeps the first.
    for (int i = list.Count() - 1; i > 0; --i)
        if (IsSeparatorEntry(*list.Items(i)) && IsSeparatorEntry(*list.Items(i - 1)))
            list.Delete(i);
    while (list.Count() > 0 && IsSeparatorEntry(*list.Items(list.Count() - 1)))
        list.Delete(list.Count() - 1);
    while (list.Count() > 0 && IsSeparatorEntry(*list.Items(0)))
        list.Delete(0);
}

bool HasGroupStart(const TCSTItemList& list, int index) {
    return index > 0 && index < list.Count() && IsSeparatorEntry(*list.Items(index - 1));
}

// The first entry and separator entries never get a group start. Turning it on without a separator
// action does nothing. The inserted separator pushes the entry to index+1.
void SetGroupStart(TCSTItemList& list, int index, bool on, TCSTAction* separator) {
    if (index <= 0 || index >= list.Count() || IsSeparatorEntry(*list.Items(index)))
        return;
    if (on == HasGroupStart(list, index))
        return;
    if (on) {
        if (!separator)
            return;
        list.Insert(index)->SetCSTAction(separator);
    } else {
        list.Delete(index - 1);
    }
}

TCSTItem* InsertEntry(TCSTItemList& list, int position, bool after, TCSTAction* action,
                      bool defaultStyle, TCSTActionStyle style, int width) {
    // Any position outside the list, -1 included, appends.
    int at = list.Count();
    if (position >= 0 && position < list.Count())
        at = after ? position + 1 : position;
    TCSTItem* item = list.Insert(at);
    item->SetCSTAction(action);
    item->SetStyle(style);
    item->SetDefaultStyle(defaultStyle);
    item->SetWidth(width);
    return item;
}

} // namespace tessaro
