// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileNames.h"

#include <gtest/gtest.h>

using namespace quorin;

TEST(FileNames, SplitsEveryKindOfPathAlike)
{
    // Each row holds one path and the result of all five functions, so their views of the same
    // name cannot drift apart.
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* stem;
        const char* extension; // ExtensionOf: with its dot, in its case
        const char* lower;     // LowerExtension: without it, lower case
    };
    const Case cases[] = {
        {"/d/x.tif", "/d", "x.tif", "x", ".tif", "tif"},
        {"x.TIF", ".", "x.TIF", "x", ".TIF", "tif"},
        {"plain", ".", "plain", "plain", "", ""},
        // A dot that opens a name makes it hidden, not an extension.
        {"/d/.hidden", "/d", ".hidden", ".hidden", "", ""},
        {".tif", ".", ".tif", ".tif", "", ""},
        {"/d/.cfg.nc", "/d", ".cfg.nc", ".cfg", ".nc", "nc"},
        // The folder's dot is not the name's.
        {"a.b/c", "a.b", "c", "c", "", ""},
        {"/a.b/c.Nc", "/a.b", "c.Nc", "c", ".Nc", "nc"},
        // A trailing dot is an empty extension.
        {"clip.", ".", "clip.", "clip", ".", ""},
        // Only the last of two extensions.
        {"/d/A2023.L3m_MO_CHL_chlor_a_4km.nc.bz2", "/d", "A2023.L3m_MO_CHL_chlor_a_4km.nc.bz2",
         "A2023.L3m_MO_CHL_chlor_a_4km.nc", ".bz2", "bz2"},
        {"/x", "/", "x", "x", "", ""},
        {"d/", "d", "", "", "", ""},
    };
    // Folder and name follow the last slash: "d/" has an empty name, and a path without a slash
    // has the folder ".". Stem and extension together always give the name again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderPart(c.path), c.folder);
        EXPECT_EQ(FileNamePart(c.path), c.name);
        EXPECT_EQ(StemPart(c.path), c.stem);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
        EXPECT_EQ(LowerExtension(c.path), c.lower);
    }
}

TEST(FileNames, ChangesOnlyTheNamesOwnExtension)
{
    // The new extension brings its own dot. It replaces only what follows the name's last dot, and
    // is appended where the name has no extension, as in "/d.e/x" or the hidden ".bz2".
    const std::pair<const char*, const char*> cases[] = {
        {"/d/x.bz2", "/d/x.hdf4"},
        {"/d/x.L3m_MO.bz2", "/d/x.L3m_MO.hdf4"},
        {"/d.e/x", "/d.e/x.hdf4"},
        {"/d/.bz2", "/d/.bz2.hdf4"},
    };
    for (const auto& [path, changed] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ChangeExtension(path, ".hdf4"), changed);
    }
}

TEST(FileNames, CutsListedExtensionsWhileAStemIsLeft)
{
    // Extensions are cut from the end, in any order and any case, until one is not listed:
    // "x.nc.bz2" loses both, while "x.tar.bz2" stops at "x.tar". The name ".nc" stays because
    // cutting it would leave nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/A20230501_20230531.L3m_MO_CHL_chlor_a_4km.nc", "A20230501_20230531.L3m_MO_CHL_chlor_a_4km"},
        {"A20230012023031.L3m_MO_CHL_chlor_a_9km.BZ2", "A20230012023031.L3m_MO_CHL_chlor_a_9km"},
        {"x.nc.bz2", "x"},
        {"x.bz2.nc", "x"},
        {"A20230012023031.L3m_MO_CHL_chlor_a_4km", "A20230012023031.L3m_MO_CHL_chlor_a_4km"},
        {".nc", ".nc"},
        {"x.tar.bz2", "x.tar"},
    };
    for (const auto& [path, stem] : cases) {
        SCOPED_TRACE(path);
        // The list is given without dots and in lower case.
        EXPECT_EQ(StemWithout(path, {"bz2", "nc"}), stem);
    }
}
