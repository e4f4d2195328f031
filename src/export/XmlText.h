// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

namespace quorin {

// Text as the content or an attribute value of an XML document in UTF-8:
// the five markup characters as their entities, and what no XML document
// may hold (control characters other than tab, line feed and carriage
// return, bytes that are no UTF-8, surrogates, U+FFFE and U+FFFF) as the
// replacement character U+FFFD. File names are bytes: whatever they hold
// must not make the document unreadable.
std::string XmlText(std::string_view text);

} // namespace quorin
