#pragma once
// The list screens keep one address per menu line in a g_DoubleList<AKA>; the browsers only
// add, clear and go to a position, so every element matches.
#include "container/double_list.h"
#include "nodelist/aka.h"

inline int g_listMatch(const AKA&, const AKA&) { return 0; }

using AKAList = g_DoubleList<AKA>;
using AKAListIterator = g_DoubleListIterator<AKA>;
