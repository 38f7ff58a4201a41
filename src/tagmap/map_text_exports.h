#pragma once

// The map commands that hand a map's items to the core's text exports and to the creation of items from a tag's
// content: "Print map (export to Wordpad)", "Copy items to clipboard (separated by comma)" and "Create referenced
// map with items from content of selected tag". A command another part registered first is left in place.
void Register_map_text_exports();
