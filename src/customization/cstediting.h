#pragma once
// Editing the entries of a bar while the user customizes it: moving an entry,
// starting or ending a group before it, inserting a new one and keeping the
// separators tidy. The bars and the drag and drop on them call these on the
// item list of the toolbar or status line; none of them touches controls.

#include "customization/cstitems.h"

namespace tessaro {

// An entry of a separator action (a nested list never is one).
bool IsSeparatorEntry(const TCSTItem& item);

// Moves the entry at `index` to the `after` side of the entry at `target`,
// unless it already stands there. Answers the entry's new index.
int MoveEntry(TCSTItemList& list, int index, int target, bool after);

// Deletes a separator that directly follows another, then one at the end,
// then one at the start.
void CleanSeparators(TCSTItemList& list);

// A group starts at `index` when the entry before it is a separator.
bool HasGroupStart(const TCSTItemList& list, int index);
// On: a separator entry of `separator` goes before the entry (never before
// the first, nor twice). Off: the separator just before it goes.
void SetGroupStart(TCSTItemList& list, int index, bool on, TCSTAction* separator);

// A new entry for `action` before or after the entry at `position` (-1: at
// the end), with the given style data. Answers it.
TCSTItem* InsertEntry(TCSTItemList& list, int position, bool after, TCSTAction* action,
                      bool defaultStyle, TCSTActionStyle style, int width);

} // namespace tessaro
