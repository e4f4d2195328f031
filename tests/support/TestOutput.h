// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Folder for pictures that tests write so that a person can look at them.
inline std::string TestOutputPath(const std::string& name)
{
    return std::string(QUORIN_TEST_OUTPUT_DIR) + "/" + name;
}
