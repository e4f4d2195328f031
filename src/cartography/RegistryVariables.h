// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// Where the maker's programs record their installation: the organisation of
// the settings store and the application name of its App Paths section.
extern const char* const RegistryVendor;
extern const char* const AppPathsKey;

// The string stored under valueName in the current user's App Paths settings,
// or empty when the settings, the value or a string value is missing.
std::string ReadAppPath(const std::string& valueName);

} // namespace quorin
