#pragma once
// Actions, their shortcut lists and the action list in one include.

#include "customization/cstaction.h"
#include "customization/cstactionlist.h"
#include "customization/cstshortcuts.h"
