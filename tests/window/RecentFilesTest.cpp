// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecentFiles.h"

#include <gtest/gtest.h>

using namespace quorin;

// Checks that RecentMenuText adds the folder only to entries whose file name occurs more than once
// in the list, shortens a long folder, and doubles the ampersands a menu would otherwise take as
// mnemonics.
TEST(RecentFiles, NamesShowTheirFolderOnlyWhenAnotherEntrySharesTheName)
{
    // These 74 characters come out as 48: the first 16, an ellipsis and the last 31.
    const QString longFolder = "/data/ocean-colour/monthly/archive-of-the-project/2023/northern-hemisphere";
    const QStringList recent = {"/data/2023/A.nc", "/data/2024/A.nc", "/data/2024/B.nc", longFolder + "/B.nc",
                                "/data/R&D/C.nc"};
    struct Case {
        qsizetype index;
        QString text;
    };
    const std::vector<Case> cases = {
        {0, "A.nc \u2014 /data/2023"},
        {1, "A.nc \u2014 /data/2024"},
        {2, "B.nc \u2014 /data/2024"},
        {3, "B.nc \u2014 /data/ocean-colo\u2026roject/2023/northern-hemisphere"},
        {4, "C.nc"}, // the folder's ampersand is not shown, so nothing to double
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(RecentMenuText(recent, c.index), c.text);
    }
    EXPECT_EQ(RecentMenuText({"/data/R&D.nc"}, 0), "R&&D.nc") << "a menu shows one ampersand";
}
