#pragma once
// Free-form node properties of a scene file: the "Props" directory of a node
// definition, whose entries are texts or arrays and objects of them.
// Properties are looked up with inheritance: a definition that has a "Props"
// directory inherits every property it lacks from the nearest ancestor
// definition that has one, then from the next, and so on. Property names
// match without regard to letter case; the name "Props" itself must match
// exactly.

#include "data/DataNode.h"
#include "foundation/OrderedMap.h"
#include "foundation/PropertyNode.h"
#include "foundation/String.h"

// A set of texts compared without regard to letter case.
using PropNameSet = OrderedMap<String, NoValue, NoCaseKeyOrder>;

// The property's node, looked up from the definition's "Props" (or, when it
// has none, among the definition's own children); with inherit, from the
// ancestors' "Props" as well. Null when absent.
const DataNode* FindProp(const DataNode* definition, const String& name, bool inherit);

// The property's data as text (empty when it has none); false, text
// unchanged, when the property is absent.
bool GetPropText(const DataNode* definition, const String& name, String& text, bool inherit);

// Whether the inherited property's text is "1"; false, out unchanged, when
// the property is absent.
bool PropIsOne(const DataNode& definition, const char* name, bool& out);

// Adds the texts of the property's leaf entries to names, or the property's
// own text when it has no entries; false when the property is absent.
bool CollectPropNames(const DataNode* definition, const String& name, PropNameSet& names, bool inherit);

// Copies the definition's "Props" entries into target, then, with inherit,
// those of every ancestor that has a "Props", nearest first. An entry whose
// name target already has (value or children) is skipped, so nearer
// definitions win. A definition without "Props" copies nothing. True.
bool LoadProps(const DataNode* definition, PropertyNode& target, bool inherit);

// Copies node's entries into target: an entry with children becomes a child
// node filled the same way, one without becomes a text value. Entries whose
// name target already has are left alone.
void FlattenPropsInto(const DataNode* node, PropertyNode& target);
